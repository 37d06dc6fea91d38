#pragma once

// The equalizer popover of the player bar: a popup window at the equalizer
// button that switches the equalizer on and off, picks a built-in or a user
// preset (the menu's title names the current one, or "Custom"), saves the
// current curve as a user preset, deletes user presets, and moves the preamp
// and the ten band gains on vertical faders (-12...+12 dB in steps of 0.5).
//
// It keeps no equalizer state: the controls follow the view model's signals
// and write its members, whose handlers apply and store the curve. While the
// equalizer is off the presets, the save button and the faders are disabled,
// the faders dimmed to half.
//
// It closes on a click outside it or on Esc, and is deleted when closed; each
// opening is a new popover. "Save Preset..." asks for the name in a prompt
// laid over the popover (a separate dialog would close the popup), which
// always opens empty; Esc there closes only the prompt.
//
// Thread: main thread.

#include "library/LibraryViewModel.h"

#include <QList>
#include <QWidget>

#include <array>

class QLineEdit;
class QMenu;

namespace quillmere {

class BorderedButton;
class FittedLabel;
class PlayerSlider;
class ToggleSwitch;

class EQPopover : public QWidget {
    Q_OBJECT

public:
    explicit EQPopover(LibraryViewModel& library, QWidget* parent = nullptr);

    static constexpr int kWidth = 470;
    static constexpr int kBandCount = 10;
    static constexpr double kMinimumGain = -12;
    static constexpr double kMaximumGain = 12;
    static constexpr double kGainStep = 0.5;
    static const std::array<QString, kBandCount>& bandLabels();

    // The preset menu's title for a preset id: the built-in preset's label,
    // the user preset's name as written, else "Custom".
    static QString presetTitle(const std::optional<QString>& presetID, ResolvedLanguage language);
    // A gain as the faders' captions show it: sign always, no decimals, halves to even.
    static QString gainText(double decibels);

    // Shows the popover at `anchor`: below it with its centre under the
    // anchor's centre, or above it when the screen has no room below.
    void showAt(QWidget* anchor);

    ToggleSwitch* enabledSwitch() const { return m_switch; }
    BorderedButton* presetButton() const { return m_presetButton; }
    BorderedButton* saveButton() const { return m_saveButton; }
    PlayerSlider* preampFader() const { return m_preamp; }
    PlayerSlider* bandFader(int band) const { return m_bands.at(size_t(band)); }
    FittedLabel* preampValue() const { return m_preampValue; }
    FittedLabel* preampCaption() const { return m_preampCaption; }
    FittedLabel* bandValue(int band) const { return m_bandValues.at(size_t(band)); }
    QWidget* faderRow() const { return m_faderRow; }

    // The preset menu as it would open now, owned by the popover.
    QMenu* buildPresetMenu();
    QMenu* openPresetMenu() const { return m_presetMenu; }

    // The save prompt: opens empty; Done saves the name as typed, Cancel drops it.
    bool isSavePromptShown() const;
    QLineEdit* presetNameField() const { return m_nameField; }
    BorderedButton* savePromptDone() const { return m_promptDone; }
    BorderedButton* savePromptCancel() const { return m_promptCancel; }

    // The gain of a fader position (0...1 from the bottom), on the 0.5 dB grid.
    static double gainAt(double fraction);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* makeHeader();
    QWidget* makeFaderRow();
    QWidget* makeSavePrompt();
    void showSavePrompt();
    void closeSavePrompt();
    void showPresetMenu();

    void updateEnabled();
    void updateGains();
    void updatePresetTitle();
    void updateTexts();

    LibraryViewModel& m_library;
    ToggleSwitch* m_switch = nullptr;
    FittedLabel* m_switchLabel = nullptr;
    BorderedButton* m_presetButton = nullptr;
    BorderedButton* m_saveButton = nullptr;
    QWidget* m_faderRow = nullptr;
    PlayerSlider* m_preamp = nullptr;
    FittedLabel* m_preampValue = nullptr;
    FittedLabel* m_preampCaption = nullptr;
    std::array<PlayerSlider*, kBandCount> m_bands {};
    std::array<FittedLabel*, kBandCount> m_bandValues {};
    QMenu* m_presetMenu = nullptr;
    QWidget* m_prompt = nullptr;
    FittedLabel* m_promptTitle = nullptr;
    QLineEdit* m_nameField = nullptr;
    BorderedButton* m_promptDone = nullptr;
    BorderedButton* m_promptCancel = nullptr;
};

} // namespace quillmere
