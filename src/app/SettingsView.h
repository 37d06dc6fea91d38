#pragma once

// The content of the settings window: one form, 380 px wide with 20 px
// padding, that edits the user's preferences directly on the view model.
//
//   Language         English / 中文 / Auto (radio buttons), with its hint
//   Spectrum Color   pop-up; a colour well below it while "Custom"; a live
//                    preview strip in the resulting spectrum colour
//   Sound Check      switch, with its hint
//   Theme            Accent Color (pop-up; a colour well while "Custom"),
//                    Corner Style and Background (segmented)
//
// There is no apply or cancel step: every control writes its property at
// once (the view model stores and applies it), and every control follows its
// property, so the form shows the settings as they are. All texts but the
// language names follow the language in force, at once when it changes.
//
// Thread: main thread.

#include "model/SettingEnums.h"

#include <QList>
#include <QWidget>

class QComboBox;
class QGridLayout;
class QLabel;
class QRadioButton;

namespace quillmere {

class ColorWell;
class LibraryViewModel;
class SegmentedPicker;
class SpectrumStrip;
class ToggleSwitch;

class SettingsView : public QWidget {
    Q_OBJECT

public:
    explicit SettingsView(LibraryViewModel& library, QWidget* parent = nullptr);

    static constexpr int kWidth = 380;

    // The language options' texts: fixed names, and "Auto" in the language in force.
    static QString languageOptionText(AppLanguage language, ResolvedLanguage inForce);

    QRadioButton* languageButton(AppLanguage language) const { return m_languageButtons[int(caseIndex(language))]; }
    QComboBox* spectrumColorPicker() const { return m_spectrumPicker; }
    ColorWell* spectrumColorWell() const { return m_spectrumWell; }
    SpectrumStrip* preview() const { return m_preview; }
    ToggleSwitch* soundCheckSwitch() const { return m_soundCheck; }
    QComboBox* accentColorPicker() const { return m_accentPicker; }
    ColorWell* accentColorWell() const { return m_accentWell; }
    SegmentedPicker* cornerStylePicker() const { return m_cornerPicker; }
    SegmentedPicker* backgroundPicker() const { return m_backgroundPicker; }
    // The form's height at its fixed width.
    int preferredHeight() const;
    // Every label, hint and heading of the form, top to bottom, as shown now.
    QStringList texts() const;

Q_SIGNALS:
    // The form's height changed (a colour well came or went).
    void preferredHeightChanged(int height);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void followLanguage();
    void followSettings();
    void followPreview();
    void followWells();

    LibraryViewModel& m_library;
    QGridLayout* m_grid;
    QList<QRadioButton*> m_languageButtons;
    QComboBox* m_spectrumPicker;
    ColorWell* m_spectrumWell;
    SpectrumStrip* m_preview;
    ToggleSwitch* m_soundCheck;
    QComboBox* m_accentPicker;
    ColorWell* m_accentWell;
    SegmentedPicker* m_cornerPicker;
    SegmentedPicker* m_backgroundPicker;

    QLabel* m_languageLabel;
    QLabel* m_languageHint;
    QLabel* m_spectrumLabel;
    QLabel* m_spectrumWellLabel;
    QLabel* m_soundCheckLabel;
    QLabel* m_soundCheckHint;
    QLabel* m_themeTitle;
    QLabel* m_accentLabel;
    QLabel* m_accentWellLabel;
    QLabel* m_cornerLabel;
    QLabel* m_backgroundLabel;
};

} // namespace quillmere
