/*
 * Builds the equalizer popup: a header with the on/off switch, the preset menu button and the save
 * button; a row of faders (the preamp, a divider, then ten bands); and a hidden save prompt that
 * is not in any layout and is laid over the whole popover. The constructor builds the widgets,
 * connects the view model's change signals to the update methods and calls each update once, so
 * the controls show the current state from the first paint. Edits flow the other way: a fader
 * position becomes a gain on the 0.5 dB grid and is written to the view model, whose signals then
 * move every fader. The preset menu is built anew on each click and deleted when it closes.
 */
#include "player/EQPopover.h"

#include "player/PlayerSlider.h"
#include "player/PlayerText.h"
#include "player/ToggleSwitch.h"
#include "theme/AppTheme.h"
#include "theme/BorderedButton.h"
#include "theme/FittedLabel.h"
#include "theme/Glyphs.h"
#include "theme/Shapes.h"
#include "theme/ThemeFonts.h"

#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

#include <cmath>
#include <cstdio>

namespace quillmere {
namespace {

constexpr int kInset = 16;
constexpr int kStackSpacing = 14;
constexpr int kHeaderSpacing = 10;
constexpr int kPresetMenuWidth = 140;
constexpr int kFaderRowSpacing = 6;
constexpr int kColumnSpacing = 5;
constexpr int kDividerHeight = 130;
constexpr int kFaderWidth = 30;
constexpr int kFaderLength = 110;
// Grid steps across the gain range: (12 - (-12)) / 0.5 = 48, so each fader has 49 positions, 0 dB
// being step 24.
constexpr int kFaderSteps = int((EQPopover::kMaximumGain - EQPopover::kMinimumGain) / EQPopover::kGainStep);
constexpr qreal kDisabledRowOpacity = 0.5;
constexpr int kAnchorGap = 6;

// Preset ids are these prefixes followed by the built-in preset's id or the user preset's name.
const QString kBuiltInPrefix = QStringLiteral("builtin:");
const QString kUserPrefix = QStringLiteral("user:");

// A hairline standing between the preamp and the bands.
class VerticalDivider : public QWidget {
public:
    VerticalDivider() { setFixedSize(1, kDividerHeight); }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), AppTheme::line()); }
};

// The save prompt's layer: it darkens the popover beneath its card.
class PromptLayer : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(0, 0, 0, 140)); }
};

// Vertical fader with one step per 0.5 dB, at a fixed size so all eleven columns line up.
PlayerSlider* makeFader()
{
    auto* fader = new PlayerSlider(Qt::Vertical, kFaderSteps);
    fader->setFixedSize(kFaderWidth, kFaderLength);
    return fader;
}

void setGain(PlayerSlider& fader, double decibels)
{
    // Maps decibels linearly onto 0...1 from the bottom: -12 dB gives 0, 0 dB gives 0.5, +12 dB
    // gives 1.
    fader.setFraction((decibels - EQPopover::kMinimumGain) / (EQPopover::kMaximumGain - EQPopover::kMinimumGain));
}

// Small monospaced caption above a fader, so the gain text keeps its width as the digits change.
FittedLabel* valueLabel()
{
    auto* label = new FittedLabel(
        {}, ThemeFonts::font(9, FontWeight::semibold, FontDesign::monospaced), AppTheme::secondaryText());
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// A column with no margins, shared by the preamp and each band: value above, fader, caption below.
QVBoxLayout* faderColumn(QWidget* owner)
{
    auto* column = new QVBoxLayout(owner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kColumnSpacing);
    return column;
}

} // namespace

const std::array<QString, EQPopover::kBandCount>& EQPopover::bandLabels()
{
    static const std::array<QString, kBandCount> labels { QStringLiteral("31"), QStringLiteral("63"),
        QStringLiteral("125"), QStringLiteral("250"), QStringLiteral("500"), QStringLiteral("1K"), QStringLiteral("2K"),
        QStringLiteral("4K"), QStringLiteral("8K"), QStringLiteral("16K") };
    return labels;
}

QString EQPopover::presetTitle(const std::optional<QString>& presetID, ResolvedLanguage language)
{
    // A built-in id must equal the prefix plus a listed preset's id exactly; a prefixed id that
    // matches none falls through to "Custom".
    if (presetID && presetID->startsWith(kBuiltInPrefix)) {
        for (const LibraryViewModel::EQPreset& preset : LibraryViewModel::builtInEQPresets()) {
            if (*presetID == kBuiltInPrefix + preset.id)
                return L10n::text(preset.labelKey, language);
        }
    } else if (presetID && presetID->startsWith(kUserPrefix)) {
        // Everything after the prefix is the title, so "user:Late Night" shows as "Late Night".
        return presetID->mid(kUserPrefix.size());
    }
    // Reached for a missing id, an unknown prefix or an unmatched built-in id.
    return L10n::text(L10nKey::tintCustom, language);
}

QString EQPopover::gainText(double decibels)
{
    char text[32];
    // "%+.0f" prints the sign always and no decimals: 0 gives "+0", 2.5 gives "+2".
    std::snprintf(text, sizeof text, "%+.0f", decibels);
    return QString::fromLatin1(text);
}

double EQPopover::gainAt(double fraction)
{
    // NaN or infinity is treated as the bottom of the fader, -12 dB.
    const double clamped = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
    // Snaps to the nearest step: 0.51 gives 24.48, rounded to 24 steps, which is 0 dB; 0.52 gives
    // 24.96, rounded to 25 steps, which is +0.5 dB.
    return kMinimumGain + std::round(clamped * kFaderSteps) * kGainStep;
}

// Qt::Popup makes the window close on a click outside it.
EQPopover::EQPopover(LibraryViewModel& library, QWidget* parent)
    : QWidget(parent, Qt::Popup)
    , m_library(library)
{
    // Each close destroys the popover, so the caller must create a new one for each opening.
    setAttribute(Qt::WA_DeleteOnClose);
    // A click on the equalizer button that closes the popover must not open it again.
    setAttribute(Qt::WA_NoMouseReplay);
    setFixedWidth(kWidth);
    // Plain text in the popover and the name field uses the theme's primary colour.
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, AppTheme::primaryText());
    palette.setColor(QPalette::Text, AppTheme::primaryText());
    setPalette(palette);

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(kInset, kInset, kInset, kInset);
    stack->setSpacing(kStackSpacing);
    stack->addWidget(makeHeader());
    stack->addWidget(makeFaderRow());
    // The prompt is a child of the popover but not added to the stack; showSavePrompt and
    // resizeEvent size it to cover the popover.
    m_prompt = makeSavePrompt();
    m_prompt->hide();

    using VM = LibraryViewModel;
    // The two gain signals share updateGains, which redraws all faders and captions together.
    connect(&library, &VM::eqEnabledChanged, this, &EQPopover::updateEnabled);
    connect(&library, &VM::eqGainsChanged, this, &EQPopover::updateGains);
    connect(&library, &VM::eqPreampChanged, this, &EQPopover::updateGains);
    connect(&library, &VM::currentEQPresetIDChanged, this, &EQPopover::updatePresetTitle);
    connect(&library, &VM::languageSettingChanged, this, &EQPopover::updateTexts);
    // updateTexts also sets the preset button's title through updatePresetTitle.
    updateEnabled();
    updateGains();
    updateTexts();
}

QWidget* EQPopover::makeHeader()
{
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kHeaderSpacing);
    m_switch = new ToggleSwitch;
    m_switchLabel = new FittedLabel({}, ThemeFonts::font(13, FontWeight::bold), AppTheme::primaryText());
    row->addWidget(m_switch);
    row->addWidget(m_switchLabel);
    row->addStretch(1);
    m_presetButton = new BorderedButton({}, {}, AppTheme::primaryText(), BorderedButton::Style::bordered);
    m_presetButton->setFixedWidth(kPresetMenuWidth);
    m_saveButton = new BorderedButton({}, {}, AppTheme::primaryText(), BorderedButton::Style::bordered);
    row->addWidget(m_presetButton);
    row->addWidget(m_saveButton);

    // The switch only writes the view model; its checked state and the enabled controls come back
    // through eqEnabledChanged.
    connect(m_switch, &QAbstractButton::clicked, this, [this](bool on) { m_library.setEqEnabled(on); });
    connect(m_presetButton, &QAbstractButton::clicked, this, &EQPopover::showPresetMenu);
    connect(m_saveButton, &QAbstractButton::clicked, this, &EQPopover::showSavePrompt);
    return header;
}

QWidget* EQPopover::makeFaderRow()
{
    // Kept as a member so updateEnabled can disable and dim the whole row at once.
    m_faderRow = new QWidget;
    auto* row = new QHBoxLayout(m_faderRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kFaderRowSpacing);

    auto* preamp = new QWidget;
    auto* column = faderColumn(preamp);
    m_preampValue = valueLabel();
    m_preamp = makeFader();
    m_preampCaption = new FittedLabel({}, ThemeFonts::font(8, FontWeight::bold), AppTheme::tertiaryText());
    m_preampCaption->setAlignment(Qt::AlignCenter);
    column->addWidget(m_preampValue, 0, Qt::AlignHCenter);
    column->addWidget(m_preamp, 0, Qt::AlignHCenter);
    column->addWidget(m_preampCaption, 0, Qt::AlignHCenter);
    // Columns are aligned to the bottom, so faders stay level even when the preamp caption and the
    // band captions differ in height.
    row->addWidget(preamp, 0, Qt::AlignBottom);
    row->addWidget(new VerticalDivider, 0, Qt::AlignBottom);
    // A drag writes the snapped gain at once; the view model's signal then redraws the value
    // caption.
    connect(
        m_preamp, &PlayerSlider::edited, this, [this](double fraction) { m_library.setEqPreamp(gainAt(fraction)); });

    // Bands are indexed from 0 at 31 Hz to 9 at 16 kHz, matching bandLabels and the view model's
    // gain list.
    for (int band = 0; band < kBandCount; ++band) {
        auto* bandColumn = new QWidget;
        auto* layout = faderColumn(bandColumn);
        m_bandValues[size_t(band)] = valueLabel();
        m_bands[size_t(band)] = makeFader();
        auto* caption = new FittedLabel(
            bandLabels()[size_t(band)], ThemeFonts::font(9, FontWeight::bold), AppTheme::tertiaryText());
        caption->setAlignment(Qt::AlignCenter);
        layout->addWidget(m_bandValues[size_t(band)], 0, Qt::AlignHCenter);
        layout->addWidget(m_bands[size_t(band)], 0, Qt::AlignHCenter);
        layout->addWidget(caption, 0, Qt::AlignHCenter);
        row->addWidget(bandColumn, 0, Qt::AlignBottom);
        // One band changes; the list goes back whole, its other values as they are.
        connect(m_bands[size_t(band)], &PlayerSlider::edited, this, [this, band](double fraction) {
            // A copy of the current list, so only this band's value changes.
            QList<double> gains = m_library.eqGains();
            // If the view model holds fewer gains than this band's index, the edit is dropped.
            if (band >= gains.size())
                return;
            gains[band] = gainAt(fraction);
            m_library.setEqGains(std::move(gains));
        });
    }
    // The stretch packs the columns to the left when the row is wider than they need.
    row->addStretch(1);
    return m_faderRow;
}

QWidget* EQPopover::makeSavePrompt()
{
    // The layer darkens the whole popover; its centred card holds the title, the name field and
    // the buttons.
    auto* prompt = new PromptLayer(this);
    auto* outer = new QVBoxLayout(prompt);
    outer->setAlignment(Qt::AlignCenter);
    auto* card = new QWidget;
    card->setObjectName(QStringLiteral("savePromptCard"));
    card->setFixedWidth(280);
    card->setAutoFillBackground(true);
    QPalette cardPalette = card->palette();
    cardPalette.setColor(QPalette::Window, AppTheme::panelRaised());
    card->setPalette(cardPalette);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(10);
    m_promptTitle = new FittedLabel({}, ThemeFonts::font(13, FontWeight::bold), AppTheme::primaryText());
    m_promptTitle->setAlignment(Qt::AlignCenter);
    m_nameField = new QLineEdit;
    m_nameField->setFont(ThemeFonts::font(12));
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_promptCancel = new BorderedButton({}, {}, AppTheme::primaryText(), BorderedButton::Style::bordered);
    m_promptDone = new BorderedButton({}, {}, ThemeColor::accent(), BorderedButton::Style::prominent);
    buttons->addStretch(1);
    buttons->addWidget(m_promptCancel);
    buttons->addWidget(m_promptDone);
    column->addWidget(m_promptTitle);
    column->addWidget(m_nameField);
    column->addLayout(buttons);
    outer->addWidget(card);

    // The name is read, the prompt hidden and focus returned to the popover, and only then is the
    // preset saved; an empty name is passed on as typed.
    connect(m_promptDone, &QAbstractButton::clicked, this, [this] {
        const QString name = m_nameField->text();
        closeSavePrompt();
        m_library.saveCurrentEQPreset(name);
    });
    connect(m_promptCancel, &QAbstractButton::clicked, this, &EQPopover::closeSavePrompt);
    // Return in the name field acts as a click on Done, so both paths run the same handler.
    connect(m_nameField, &QLineEdit::returnPressed, m_promptDone, &QAbstractButton::click);
    return prompt;
}

void EQPopover::showAt(QWidget* anchor)
{
    // The size must be settled before placing, since the position uses width() and height().
    adjustSize();
    const QRect button(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
    // Example: a 30×30 anchor at global (600, 900) with a 470-wide popover gives x = 615 - 235 =
    // 380 and y = 929 + 1 + 6 = 936, since bottom() is the last pixel row.
    QPoint origin(button.center().x() - width() / 2, button.bottom() + 1 + kAnchorGap);
    if (QScreen* screen = anchor->screen()) {
        const QRect area = screen->availableGeometry();
        // If the popover would run past the screen's usable bottom, it goes above the anchor: with
        // a height of 260 in the example, y becomes 900 - 6 - 260 = 634.
        if (origin.y() + height() > area.bottom() + 1)
            origin.setY(button.top() - kAnchorGap - height());
        // Keeps the popover inside the screen horizontally; the max keeps the upper bound from
        // dropping below the left edge on a screen narrower than the popover.
        origin.setX(std::clamp(origin.x(), area.left(), std::max(area.left(), area.right() + 1 - width())));
        origin.setY(std::max(origin.y(), area.top()));
    }
    move(origin);
    show();
}

QMenu* EQPopover::buildPresetMenu()
{
    // Owned by the popover, and each action's connection uses the menu as context, so the actions'
    // handlers go away with the menu.
    auto* menu = new QMenu(this);
    // Guarded pointer: an action triggered after the view model is gone does nothing.
    QPointer<LibraryViewModel> library(&m_library);
    for (const LibraryViewModel::EQPreset& preset : LibraryViewModel::builtInEQPresets()) {
        QAction* item = menu->addAction(plainMenuText(playerText(m_library, preset.labelKey)));
        // Built-in presets come first, in the view model's order.
        connect(item, &QAction::triggered, menu, [library, id = preset.id] {
            if (library)
                library->applyBuiltInEQPreset(id);
        });
    }
    // Names in ordinal order, as the map keeps them: capitals before small letters.
    const QStringList names = m_library.userEQPresets().keys();
    // Without user presets, the menu has neither separators nor the delete submenu.
    if (!names.isEmpty()) {
        menu->addSeparator();
        for (const QString& name : names) {
            QAction* item = menu->addAction(plainMenuText(name));
            connect(item, &QAction::triggered, menu, [library, name] {
                if (library)
                    library->applyUserEQPreset(name);
            });
        }
        // The delete submenu lists the same names again, each with a trash icon.
        menu->addSeparator();
        QMenu* removal = menu->addMenu(plainMenuText(playerText(m_library, L10nKey::deletePresetMenu)));
        const QIcon trash = Glyphs::icon(u"trash", 13, AppTheme::warmAccent());
        for (const QString& name : names) {
            QAction* item = removal->addAction(trash, plainMenuText(name));
            connect(item, &QAction::triggered, menu, [library, name] {
                if (library)
                    library->deleteUserEQPreset(name);
            });
        }
    }
    return menu;
}

void EQPopover::showPresetMenu()
{
    // Only one preset menu is open at a time; the old one deletes itself on close.
    if (m_presetMenu)
        m_presetMenu->close();
    m_presetMenu = buildPresetMenu();
    m_presetMenu->setAttribute(Qt::WA_DeleteOnClose);
    // Clears the member when the menu is destroyed, so openPresetMenu does not return a deleted
    // menu.
    connect(m_presetMenu, &QObject::destroyed, this, [this] { m_presetMenu = nullptr; });
    // The menu opens at the preset button's bottom-left corner.
    m_presetMenu->popup(m_presetButton->mapToGlobal(QPoint(0, m_presetButton->height())));
}

bool EQPopover::isSavePromptShown() const
{
    // isHidden reads only the prompt's own state; isVisible would also be false whenever the
    // popover itself is hidden.
    return !m_prompt->isHidden();
}

void EQPopover::showSavePrompt()
{
    // The field is cleared on each opening, not on closing, so Done can still read the text after
    // the prompt is hidden.
    m_nameField->clear();
    // Covers the popover as it is now sized; resizeEvent keeps it covering after that.
    m_prompt->setGeometry(rect());
    m_prompt->show();
    // Raised above the header and the faders, which were created before it.
    m_prompt->raise();
    m_nameField->setFocus();
}

void EQPopover::closeSavePrompt()
{
    m_prompt->hide();
    // Keyboard focus goes back to the popover, away from the now hidden name field.
    setFocus();
}

void EQPopover::updateEnabled()
{
    const bool on = m_library.eqEnabled();
    m_switch->setChecked(on);
    m_presetButton->setEnabled(on);
    m_saveButton->setEnabled(on);
    m_faderRow->setEnabled(on);
    // Removing the effect deletes it; when turning off, a new effect replaces and deletes any
    // earlier one, so at most one is installed.
    if (on) {
        m_faderRow->setGraphicsEffect(nullptr);
    } else {
        auto* dim = new QGraphicsOpacityEffect(m_faderRow);
        dim->setOpacity(kDisabledRowOpacity);
        m_faderRow->setGraphicsEffect(dim);
    }
}

void EQPopover::updateGains()
{
    const QList<double>& gains = m_library.eqGains();
    for (int band = 0; band < kBandCount; ++band) {
        // A band missing from the view model's list shows at 0 dB, the middle of its fader.
        const double gain = band < gains.size() ? gains[band] : 0.0;
        setGain(*m_bands[size_t(band)], gain);
        m_bandValues[size_t(band)]->setText(gainText(gain));
    }
    // The preamp uses the same mapping and caption format as the bands.
    setGain(*m_preamp, m_library.eqPreamp());
    m_preampValue->setText(gainText(m_library.eqPreamp()));
}

void EQPopover::updatePresetTitle()
{
    m_presetButton->setText(presetTitle(m_library.currentEQPresetID(), m_library.resolvedLanguage()));
    // The explicit repaint shows the new title at once.
    m_presetButton->update();
}

void EQPopover::updateTexts()
{
    m_switchLabel->setText(playerText(m_library, L10nKey::equalizer));
    m_saveButton->setText(playerText(m_library, L10nKey::savePreset));
    // A longer translation can widen the save button, so the header's layout is asked to measure
    // it again.
    m_saveButton->updateGeometry();
    m_preampCaption->setText(playerText(m_library, L10nKey::preampLabel));
    // Kept at its natural size in every language: the column widens for it.
    m_preampCaption->setMinimumWidth(m_preampCaption->sizeHint().width());
    m_promptTitle->setText(playerText(m_library, L10nKey::savePreset));
    m_nameField->setPlaceholderText(playerText(m_library, L10nKey::presetNamePlaceholder));
    m_promptDone->setText(playerText(m_library, L10nKey::done));
    m_promptCancel->setText(playerText(m_library, L10nKey::cancel));
    // The built-in preset labels and "Custom" are localised, so the title follows the language
    // too.
    updatePresetTitle();
}

void EQPopover::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), AppTheme::windowBackground());
    painter.setPen(QPen(AppTheme::line(), 1));
    // The half-pixel inset puts the 1-pixel border on whole pixels along the widget's edge.
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

void EQPopover::keyPressEvent(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Escape) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Esc closes only the prompt while it is shown; otherwise it closes the popover, which then
    // deletes itself.
    if (isSavePromptShown())
        closeSavePrompt();
    else
        close();
}

void EQPopover::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Keeps the prompt covering the popover after any resize, for example after adjustSize in
    // showAt.
    m_prompt->setGeometry(rect());
}

} // namespace quillmere
