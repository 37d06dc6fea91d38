/*
 * Draws its own face: a speaker glyph at the left and the device's name fitted into the rest of
 * the width, with TextFit deciding when to shrink and cut. fittedName computes the same fit from
 * the current width for painting and for the tool tip, so the tool tip is refreshed on resize as
 * well as on the model's name, selection and language signals. sizeHint asks for the whole name up
 * to 150 px, while minimumSizeHint stays fixed. A click closes any open menu, builds a new one and
 * pops it up above the button; the menu deletes itself on close, after which the QPointer m_menu
 * reads null.
 */
#include "player/OutputMenuButton.h"

#include "player/PlayerText.h"
#include "theme/AppTheme.h"
#include "theme/Glyphs.h"
#include "theme/TextFit.h"
#include "theme/ThemeFonts.h"

#include <QMenu>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace quillmere {
namespace {

constexpr int kSymbolSize = 11;
constexpr qreal kSpacing = 7;
constexpr qreal kMinimumScale = 0.82;

QFont labelFont()
{
    return ThemeFonts::font(11, FontWeight::semibold);
}

TextFit::Rules labelRules()
{
    return { .maxLines = 1, .minimumScale = kMinimumScale };
}

} // namespace

OutputMenuButton::OutputMenuButton(LibraryViewModel& library, QWidget* parent)
    : QAbstractButton(parent)
    , m_library(library)
{
    // Clicking the button leaves keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
    // With a Maximum policy the layout may give less than sizeHint but never more.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setMaximumWidth(kMaximumWidth);
    connect(this, &QAbstractButton::clicked, this, &OutputMenuButton::showMenu);
    for (auto signal : { &LibraryViewModel::outputDeviceNameChanged, &LibraryViewModel::selectedOutputDeviceNameChanged,
             &LibraryViewModel::languageSettingChanged })
        connect(&library, signal, this, &OutputMenuButton::refresh);
    refresh();
}

void OutputMenuButton::refresh()
{
    updateToolTip();
    updateGeometry();
    update();
}

void OutputMenuButton::updateToolTip()
{
    const QString help = playerText(m_library, L10nKey::output);
    // The whole name is added under the help text only when the drawn name is cut; otherwise the
    // tool tip is the help text alone.
    setToolTip(isNameTruncated() ? plainToolTip(help + u'\n' + m_library.outputDeviceName()) : help);
}

void OutputMenuButton::resizeEvent(QResizeEvent* event)
{
    QAbstractButton::resizeEvent(event);
    // Truncation depends on the width, so the tool tip follows every resize.
    updateToolTip();
}

QMenu* OutputMenuButton::buildMenu()
{
    auto* menu = new QMenu(this);
    const QIcon check = Glyphs::icon(u"checkmark", 13, AppTheme::primaryText());
    const std::optional<QString>& chosen = m_library.selectedOutputDeviceName();
    // The actions hold a QPointer to the view model, so an action triggered after the model is
    // gone does nothing.
    QPointer<LibraryViewModel> library(&m_library);

    QAction* systemDefault = menu->addAction(plainMenuText(playerText(m_library, L10nKey::systemDefaultDevice)));
    // No chosen name means the system default is followed, so that entry carries the check.
    if (!chosen)
        systemDefault->setIcon(check);
    // With the menu as context, the connection ends when the menu is deleted.
    connect(systemDefault, &QAction::triggered, menu, [library] {
        if (library)
            library->selectOutputDevice(std::nullopt);
    });
    menu->addSeparator();
    for (const AudioOutput::OutputDevice& device : m_library.availableOutputDevices()) {
        QAction* item = menu->addAction(plainMenuText(device.name));
        // Names alone decide the check: every device of the chosen name carries it.
        if (chosen && *chosen == device.name)
            item->setIcon(check);
        // The device is captured by value: the action selects the device as it was listed when the
        // menu was built.
        connect(item, &QAction::triggered, menu, [library, device] {
            if (library)
                library->selectOutputDevice(device);
        });
    }
    return menu;
}

void OutputMenuButton::showMenu()
{
    // A menu still open is closed first; it was created to delete itself on close.
    if (m_menu)
        m_menu->close();
    m_menu = buildMenu();
    m_menu->setAttribute(Qt::WA_DeleteOnClose);
    // Popping up at the button's corner minus the menu's height puts the menu's bottom edge on the
    // button's top edge: a 200 px tall menu opens 200 px above the button.
    const QSize size = m_menu->sizeHint();
    // Above the button: the bar lies along the bottom of the window.
    m_menu->popup(mapToGlobal(QPoint(0, -size.height())));
}

QSize OutputMenuButton::sizeHint() const
{
    const qreal text = TextFit::naturalWidth(m_library.outputDeviceName(), labelFont());
    const qreal width = Glyphs::boxSide(kSymbolSize) + kSpacing + text;
    const qreal height = std::max(Glyphs::boxSide(kSymbolSize), TextFit::linesHeight(labelFont(), 1));
    // The width is the glyph box, the 7 px spacing and the name's natural width, rounded up and
    // capped at 150: a 14 px box and a 100.2 px name give 121.2, hence 122.
    return { std::min(kMaximumWidth, int(std::ceil(width))), int(std::ceil(height)) };
}

// The same for every name: the bar's smallest width never follows the device.
QSize OutputMenuButton::minimumSizeHint() const
{
    const qreal width = Glyphs::boxSide(kSymbolSize) + kSpacing + kLeastNameWidth;
    // The height is taken from sizeHint; only the width is fixed, at glyph box, spacing and 80 px
    // of name.
    return { int(std::ceil(width)), sizeHint().height() };
}

TextFit::Fitted OutputMenuButton::fittedName() const
{
    // The room is what the actual width leaves after the glyph and the spacing, clamped at 0 so a
    // narrow button fits into nothing rather than a negative width.
    const qreal room = std::max(0.0, width() - Glyphs::boxSide(kSymbolSize) - kSpacing);
    return TextFit::fit(m_library.outputDeviceName(), labelFont(), room, labelRules());
}

bool OutputMenuButton::isNameTruncated() const
{
    return fittedName().truncated;
}

void OutputMenuButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // While pressed, glyph and name are drawn at 60 % opacity.
    if (isDown())
        painter.setOpacity(0.6);
    const qreal side = Glyphs::boxSide(kSymbolSize);
    const QRectF symbol(0, (height() - side) / 2, side, side);
    const QColor symbolColor
        = m_library.selectedOutputDeviceName() ? AppTheme::shownAccent() : AppTheme::tertiaryText();
    Glyphs::draw(painter, symbol, u"hifispeaker.2", kSymbolSize, symbolColor);

    // The text box starts after the glyph and the spacing and spans the full height; the name is
    // drawn left-aligned and vertically centred.
    const QRectF text(side + kSpacing, 0, width() - side - kSpacing, height());
    painter.setPen(AppTheme::secondaryText());
    TextFit::draw(painter, text, fittedName(), labelFont(), Qt::AlignLeft | Qt::AlignVCenter);
}

} // namespace quillmere
