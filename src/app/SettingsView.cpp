/*
 * Builds the settings form as a two-column grid, with labels on the left and controls on the
 * right, and keeps it in step with the library view model both ways. User actions call the view
 * model's setters directly. The view model's change signals come back to followLanguage for every
 * text, followSettings for every control's state and followPreview for the spectrum sample.
 * Control states are set under signal blockers, so mirroring a setting does not call its setter
 * again. Whenever the form's height may change, preferredHeightChanged carries the new height.
 */
#include "app/SettingsView.h"

#include "app/ColorWell.h"
#include "app/SegmentedPicker.h"
#include "app/ThemeFollow.h"
#include "browser/BrowserText.h"
#include "library/LibraryViewModel.h"
#include "player/SpectrumStrip.h"
#include "player/ToggleSwitch.h"
#include "theme/AppTheme.h"
#include "theme/ThemeFonts.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace quillmere {
namespace {

constexpr int kPadding = 20;
constexpr int kRowSpacing = 10;
constexpr int kColumnSpacing = 12;
constexpr int kDividerPadding = 6;
constexpr int kPreviewHeight = 16;
constexpr int kPreviewTopPadding = 4;

QLabel* makeLabel(const QFont& font, const QColor& color, bool wraps = false)
{
    auto* label = new QLabel;
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    label->setWordWrap(wraps);
    return label;
}

QLabel* rowLabel()
{
    QLabel* label = makeLabel(ThemeFonts::font(13), AppTheme::primaryText());
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// Hints wrap, which is why the form's height depends on its width.
QLabel* hint()
{
    return makeLabel(ThemeFonts::font(11), AppTheme::secondaryText(), true);
}

// A 1 px line with room above and below.
QWidget* divider()
{
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, kDividerPadding, 0, kDividerPadding);
    auto* line = new QFrame;
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, AppTheme::line());
    line->setPalette(palette);
    layout->addWidget(line);
    return box;
}

// Texts follow the order of allCases<E>(), the same order the pickers' indices are mapped back
// through when the user chooses.
template <typename E> QStringList optionTexts(const LibraryViewModel& library)
{
    QStringList texts;
    for (E value : allCases<E>())
        texts.append(uiText(library, labelKey(value)));
    return texts;
}

template <typename E> void fillPicker(QComboBox* picker, const LibraryViewModel& library)
{
    const QStringList texts = optionTexts<E>(library);
    const QSignalBlocker blocker(picker);
    // Existing items are renamed in place, so a language change keeps each picker's count and
    // current item; items are only added while the box is shorter than the list, as on the first
    // fill. The blocker silences the current-index change that the first added item causes.
    for (int i = 0; i < texts.size(); ++i) {
        if (i < picker->count())
            picker->setItemText(i, texts[i]);
        else
            picker->addItem(texts[i]);
    }
}

// A radio button whose circle stands out on the dark form: the style draws the
// circle's outline from a shade of the window colour and its dot in the text colour.
QRadioButton* makeRadioButton()
{
    auto* button = new QRadioButton;
    button->setFont(ThemeFonts::font(13));
    QPalette palette = button->palette();
    palette.setColor(QPalette::Window, AppTheme::secondaryText());
    // Base fills the circle, and WindowText draws the button's own label.
    palette.setColor(QPalette::Base, AppTheme::controlBackground());
    palette.setColor(QPalette::Text, AppTheme::primaryText());
    palette.setColor(QPalette::WindowText, AppTheme::primaryText());
    button->setPalette(palette);
    return button;
}

QComboBox* makePicker()
{
    auto* picker = new QComboBox;
    picker->setFont(ThemeFonts::font(13));
    // The box grows to its longest item, which changes with the language.
    picker->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return picker;
}

} // namespace

QString SettingsView::languageOptionText(AppLanguage language, ResolvedLanguage inForce)
{
    // English and Chinese are always named in their own language; only the system option follows
    // the language in force.
    switch (language) {
    case AppLanguage::english:
        return QStringLiteral("English");
    case AppLanguage::simplifiedChinese:
        return QStringLiteral("中文");
    case AppLanguage::system:
        return inForce == ResolvedLanguage::simplifiedChinese ? QStringLiteral("自动") : QStringLiteral("Auto");
    }
    return {};
}

SettingsView::SettingsView(LibraryViewModel& library, QWidget* parent)
    : QWidget(parent)
    , m_library(library)
    , m_grid(new QGridLayout(this))
    , m_spectrumPicker(makePicker())
    , m_spectrumWell(new ColorWell)
    , m_preview(new SpectrumStrip(library.spectrum(), library.isPlaying(), library.spectrumTint(), kPreviewHeight))
    , m_soundCheck(new ToggleSwitch)
    , m_accentPicker(makePicker())
    , m_accentWell(new ColorWell)
    , m_cornerPicker(new SegmentedPicker)
    , m_backgroundPicker(new SegmentedPicker)
    , m_languageLabel(rowLabel())
    , m_languageHint(hint())
    , m_spectrumLabel(rowLabel())
    , m_spectrumWellLabel(rowLabel())
    , m_soundCheckLabel(rowLabel())
    , m_soundCheckHint(hint())
    , m_themeTitle(makeLabel(ThemeFonts::font(13, FontWeight::bold), AppTheme::primaryText()))
    , m_accentLabel(rowLabel())
    , m_accentWellLabel(rowLabel())
    , m_cornerLabel(rowLabel())
    , m_backgroundLabel(rowLabel())
{
    // The width is fixed; only the height varies, through preferredHeight.
    setFixedWidth(kWidth);
    m_grid->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    m_grid->setHorizontalSpacing(kColumnSpacing);
    m_grid->setVerticalSpacing(kRowSpacing);
    // Column 1 takes all extra width, and column 0 stays as wide as its longest label.
    m_grid->setColumnStretch(1, 1);

    auto* languages = new QVBoxLayout;
    languages->setSpacing(4);
    // Creates one button per language, in allCases order. The buttons react to clicked, which
    // setChecked does not emit.
    for (AppLanguage language : allCases<AppLanguage>()) {
        QRadioButton* button = makeRadioButton();
        connect(button, &QRadioButton::clicked, this, [this, language] { m_library.setLanguageSetting(language); });
        languages->addWidget(button);
        m_languageButtons.append(button);
    }
    auto* previewBox = new QWidget;
    auto* previewLayout = new QVBoxLayout(previewBox);
    previewLayout->setContentsMargins(0, kPreviewTopPadding, 0, 0);
    previewLayout->addWidget(m_preview);

    const Qt::Alignment leading = Qt::AlignLeft | Qt::AlignVCenter;
    // A label and its control share a row, and row advances after the control, so each hint,
    // preview and divider gets a row of its own; dividers span both columns.
    int row = 0;
    // The label is aligned to the top because the radio list beside it is several lines tall.
    m_grid->addWidget(m_languageLabel, row, 0, Qt::AlignRight | Qt::AlignTop);
    m_grid->addLayout(languages, row++, 1);
    m_grid->addWidget(m_languageHint, row++, 1);
    m_grid->addWidget(divider(), row++, 0, 1, 2);
    m_grid->addWidget(m_spectrumLabel, row, 0);
    m_grid->addWidget(m_spectrumPicker, row++, 1, leading);
    m_grid->addWidget(m_spectrumWellLabel, row, 0);
    m_grid->addWidget(m_spectrumWell, row++, 1, leading);
    m_grid->addWidget(previewBox, row++, 1);
    m_grid->addWidget(divider(), row++, 0, 1, 2);
    m_grid->addWidget(m_soundCheckLabel, row, 0);
    m_grid->addWidget(m_soundCheck, row++, 1, leading);
    m_grid->addWidget(m_soundCheckHint, row++, 1);
    m_grid->addWidget(divider(), row++, 0, 1, 2);
    m_grid->addWidget(m_themeTitle, row++, 1);
    m_grid->addWidget(m_accentLabel, row, 0);
    m_grid->addWidget(m_accentPicker, row++, 1, leading);
    m_grid->addWidget(m_accentWellLabel, row, 0);
    m_grid->addWidget(m_accentWell, row++, 1, leading);
    m_grid->addWidget(m_cornerLabel, row, 0);
    m_grid->addWidget(m_cornerPicker, row++, 1);
    m_grid->addWidget(m_backgroundLabel, row, 0);
    m_grid->addWidget(m_backgroundPicker, row++, 1);

    // The index maps back through the same allCases order the items were filled in; activated
    // fires only on a user choice, never on setCurrentIndex.
    connect(m_spectrumPicker, &QComboBox::activated, this,
        [this](int index) { m_library.setSpectrumTintMode(allCases<SpectrumTintMode>()[size_t(index)]); });
    connect(m_spectrumWell, &ColorWell::colorPicked, this,
        [this](const QColor& color) { m_library.setCustomSpectrumColor(color); });
    connect(m_soundCheck, &ToggleSwitch::clicked, this, [this](bool on) { m_library.setSoundCheckEnabled(on); });
    // The accent picker lists the same SpectrumTintMode cases as the spectrum picker.
    connect(m_accentPicker, &QComboBox::activated, this,
        [this](int index) { m_library.setThemeAccentMode(allCases<SpectrumTintMode>()[size_t(index)]); });
    connect(m_accentWell, &ColorWell::colorPicked, this,
        [this](const QColor& color) { m_library.setCustomThemeAccent(color); });
    connect(m_cornerPicker, &SegmentedPicker::activated, this,
        [this](int index) { m_library.setThemeCornerStyle(allCases<CornerStyle>()[size_t(index)]); });
    connect(m_backgroundPicker, &SegmentedPicker::activated, this,
        [this](int index) { m_library.setThemeBackgroundStyle(allCases<BackgroundStyle>()[size_t(index)]); });

    // This is connected before the loop below, so on a language change the texts are renewed
    // before followSettings checks the buttons.
    connect(&library, &LibraryViewModel::languageSettingChanged, this, &SettingsView::followLanguage);
    for (auto signal : { &LibraryViewModel::languageSettingChanged, &LibraryViewModel::spectrumTintModeChanged,
             &LibraryViewModel::customSpectrumColorChanged, &LibraryViewModel::soundCheckEnabledChanged,
             &LibraryViewModel::themeAccentModeChanged, &LibraryViewModel::customThemeAccentChanged,
             &LibraryViewModel::themeCornerStyleChanged, &LibraryViewModel::themeBackgroundStyleChanged })
        connect(&library, signal, this, &SettingsView::followSettings);
    // The preview's colour: the spectrum colour, which may follow the accent or the artwork.
    for (auto signal : { &LibraryViewModel::spectrumTintModeChanged, &LibraryViewModel::customSpectrumColorChanged,
             &LibraryViewModel::themeAccentModeChanged, &LibraryViewModel::customThemeAccentChanged,
             &LibraryViewModel::ambientColorChanged, &LibraryViewModel::isPlayingChanged })
        connect(&library, signal, this, &SettingsView::followPreview);
    repaintOnThemeChange(library, this);

    // Texts come first: they fill the combo boxes, which start empty, so the indices that
    // followSettings sets exist by then.
    followLanguage();
    followSettings();
}

int SettingsView::preferredHeight() const
{
    // The hints wrap: their height depends on the fixed width.
    const int forWidth = heightForWidth(kWidth);
    // heightForWidth returns -1 when the layout has no height-for-width relation, and the size
    // hint is used then.
    return forWidth > 0 ? forWidth : sizeHint().height();
}

QStringList SettingsView::texts() const
{
    QStringList texts;
    // Collects the label texts in grid order; the buttons' and pickers' texts are not included.
    for (const QLabel* label :
        { m_languageLabel, m_languageHint, m_spectrumLabel, m_spectrumWellLabel, m_soundCheckLabel, m_soundCheckHint,
            m_themeTitle, m_accentLabel, m_accentWellLabel, m_cornerLabel, m_backgroundLabel })
        texts.append(label->text());
    return texts;
}

void SettingsView::followLanguage()
{
    const ResolvedLanguage language = m_library.resolvedLanguage();
    for (AppLanguage option : allCases<AppLanguage>())
        languageButton(option)->setText(languageOptionText(option, language));
    m_languageLabel->setText(uiText(m_library, L10nKey::language));
    m_languageHint->setText(uiText(m_library, L10nKey::languageSettingHint));
    m_spectrumLabel->setText(uiText(m_library, L10nKey::spectrumColor));
    m_spectrumWellLabel->setText(uiText(m_library, L10nKey::tintCustom));
    m_soundCheckLabel->setText(uiText(m_library, L10nKey::soundCheck));
    m_soundCheckHint->setText(uiText(m_library, L10nKey::soundCheckHint));
    m_themeTitle->setText(uiText(m_library, L10nKey::themeSection));
    m_accentLabel->setText(uiText(m_library, L10nKey::accentColor));
    m_accentWellLabel->setText(uiText(m_library, L10nKey::tintCustom));
    m_cornerLabel->setText(uiText(m_library, L10nKey::cornerStyle));
    m_backgroundLabel->setText(uiText(m_library, L10nKey::backgroundStyle));
    fillPicker<SpectrumTintMode>(m_spectrumPicker, m_library);
    fillPicker<SpectrumTintMode>(m_accentPicker, m_library);
    m_cornerPicker->setOptions(optionTexts<CornerStyle>(m_library));
    m_backgroundPicker->setOptions(optionTexts<BackgroundStyle>(m_library));
    // Longer or shorter texts can change how the hints wrap, and so the height.
    Q_EMIT preferredHeightChanged(preferredHeight());
}

void SettingsView::followSettings()
{
    for (AppLanguage option : allCases<AppLanguage>()) {
        // The blocker keeps mirroring the setting from emitting anything from the buttons.
        const QSignalBlocker blocker(languageButton(option));
        languageButton(option)->setChecked(m_library.languageSetting() == option);
    }
    {
        const QSignalBlocker spectrum(m_spectrumPicker);
        m_spectrumPicker->setCurrentIndex(int(caseIndex(m_library.spectrumTintMode())));
        const QSignalBlocker accent(m_accentPicker);
        m_accentPicker->setCurrentIndex(int(caseIndex(m_library.themeAccentMode())));
        const QSignalBlocker soundCheck(m_soundCheck);
        m_soundCheck->setChecked(m_library.soundCheckEnabled());
    }
    m_spectrumWell->setColor(m_library.customSpectrumColor());
    m_accentWell->setColor(m_library.customThemeAccent());
    // SegmentedPicker's setCurrentIndex emits nothing, so it needs no blocker.
    m_cornerPicker->setCurrentIndex(int(caseIndex(m_library.themeCornerStyle())));
    m_backgroundPicker->setCurrentIndex(int(caseIndex(m_library.themeBackgroundStyle())));
    followWells();
    followPreview();
}

void SettingsView::followWells()
{
    // Each well stands below its picker only while the picker is on "Custom"; the stored colour stays.
    const bool spectrum = m_library.spectrumTintMode() == SpectrumTintMode::custom;
    const bool accent = m_library.themeAccentMode() == SpectrumTintMode::custom;
    // isHidden reads the widget's own hidden state, which holds even while the window is closed,
    // unlike isVisible. When both wells already match their modes, the grid and the height are
    // left alone, so settings that touch neither mode cost nothing here.
    if (spectrum == !m_spectrumWell->isHidden() && accent == !m_accentWell->isHidden())
        return;
    m_spectrumWell->setVisible(spectrum);
    m_spectrumWellLabel->setVisible(spectrum);
    m_accentWell->setVisible(accent);
    m_accentWellLabel->setVisible(accent);
    // The rows of newly hidden widgets collapse only once the layout is recomputed; the height is
    // then taken again.
    m_grid->invalidate();
    Q_EMIT preferredHeightChanged(preferredHeight());
}

void SettingsView::followPreview()
{
    // Tint and playback changes all land here, and both values are read fresh from the view model
    // rather than from the signal.
    m_preview->setTint(m_library.spectrumTint());
    m_preview->setPlaying(m_library.isPlaying());
}

void SettingsView::paintEvent(QPaintEvent*)
{
    // A plain QWidget fills no background of its own, so the form paints it, and the children draw
    // over it.
    QPainter painter(this);
    painter.fillRect(rect(), AppTheme::windowBackground());
}

} // namespace quillmere
