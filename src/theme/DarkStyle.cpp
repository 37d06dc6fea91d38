#include "theme/DarkStyle.h"

#include "theme/AppTheme.h"

#include "theme/PaintBands.h"
#include "theme/Shapes.h"

#include <QApplication>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOptionSlider>

#include <algorithm>

namespace quillmere {
namespace {

// The handle lies this far inside the bar across it, and a little along it.
constexpr qreal kHandleInsetAcross = 3;
constexpr qreal kHandleInsetAlong = 1;

} // namespace

DarkStyle::DarkStyle()
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
{
}

// Opaque, a shade lighter than the window: the bar looks the same over the
// window's wash and the panels' backdrops, and a repaint of the bar alone
// shows exactly what a repaint of the window shows there.
QColor DarkStyle::grooveColor()
{
    const QColor background = AppTheme::windowBackground();
    const auto lighter = [](int channel) { return channel + (255 - channel) * 6 / 100; };
    return QColor(lighter(background.red()), lighter(background.green()), lighter(background.blue()));
}

// Idle, the handle stands out from its groove by more than 3 : 1 on the
// darkest background; pointed at and dragged, it brightens.
QColor DarkStyle::handleColor(HandleState state)
{
    switch (state) {
    case HandleState::hovered:
        return QColor(255, 255, 255, 140);
    case HandleState::dragged:
        return QColor(255, 255, 255, 175);
    case HandleState::idle:
        break;
    }
    return QColor(255, 255, 255, 102);
}

void DarkStyle::drawComplexControl(
    ComplexControl control, const QStyleOptionComplex* option, QPainter* painter, const QWidget* widget) const
{
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control != CC_ScrollBar || !bar) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    // The whole bar in the groove's colour, under Fusion's arrow buttons as
    // well (their corners are rounded), which stay as they are.
    if (bar->subControls & SC_ScrollBarGroove)
        painter->fillRect(bar->rect, grooveColor());
    QStyleOptionSlider buttons = *bar;
    buttons.subControls &= SC_ScrollBarAddLine | SC_ScrollBarSubLine;
    if (buttons.subControls != SC_None)
        QProxyStyle::drawComplexControl(control, &buttons, painter, widget);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF slider = subControlRect(control, bar, SC_ScrollBarSlider, widget);
    if ((bar->subControls & SC_ScrollBarSlider) && !slider.isEmpty() && bar->minimum != bar->maximum) {
        const bool horizontal = bar->orientation == Qt::Horizontal;
        const qreal alongInset = kHandleInsetAlong;
        const QRectF handle = horizontal
            ? slider.adjusted(alongInset, kHandleInsetAcross, -alongInset, -kHandleInsetAcross)
            : slider.adjusted(kHandleInsetAcross, alongInset, -kHandleInsetAcross, -alongInset);
        const bool onHandle = bar->activeSubControls & SC_ScrollBarSlider;
        HandleState state = HandleState::idle;
        if (onHandle && (bar->state & State_Sunken))
            state = HandleState::dragged;
        else if (onHandle && (bar->state & State_MouseOver))
            state = HandleState::hovered;
        if (!bar->state.testFlag(State_Enabled))
            state = HandleState::idle;
        fillInBands(*painter, Shapes::capsule(handle), handleColor(state));
    }
    painter->restore();
}

QPalette darkPalette()
{
    const QColor background = AppTheme::windowBackground();
    const QColor text = AppTheme::primaryText();
    QColor disabledText = AppTheme::tertiaryText();
    disabledText.setAlphaF(0.6f);

    QPalette palette;
    palette.setColor(QPalette::Window, background);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, AppTheme::controlBackground());
    palette.setColor(QPalette::AlternateBase, AppTheme::panel());
    palette.setColor(QPalette::ToolTipBase, AppTheme::panelRaised());
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, AppTheme::tertiaryText());
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, AppTheme::panelRaised());
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, AppTheme::warmAccent());
    palette.setColor(QPalette::Light, AppTheme::panelRaised().lighter(130));
    palette.setColor(QPalette::Midlight, AppTheme::panelRaised());
    palette.setColor(QPalette::Mid, AppTheme::panel());
    palette.setColor(QPalette::Dark, AppTheme::sidebarBackground());
    palette.setColor(QPalette::Shadow, Qt::black);
    // Slider fills, selections and links lie on the dark surfaces.
    const QColor accent = AppTheme::shownAccent();
    palette.setColor(QPalette::Highlight, accent);
    palette.setColor(QPalette::HighlightedText, AppTheme::contentOn(accent));
    palette.setColor(QPalette::Link, accent);
    palette.setColor(QPalette::LinkVisited, accent);
    for (const QPalette::ColorRole role : { QPalette::WindowText, QPalette::Text, QPalette::ButtonText })
        palette.setColor(QPalette::Disabled, role, disabledText);
    return palette;
}

void applyDarkStyle()
{
    static const bool styled = [] {
        QApplication::setStyle(new DarkStyle);
        return true;
    }();
    Q_UNUSED(styled);
    QApplication::setPalette(darkPalette());
}

} // namespace quillmere
