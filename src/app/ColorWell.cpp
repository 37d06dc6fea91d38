/*
 * A button that paints its colour as a swatch and, when clicked, opens one chooser at a time with
 * open(). While the chooser is open, each valid colour change updates the swatch and emits
 * colorPicked. A rejection restores and emits again the colour the well held when the chooser
 * opened.
 */
#include "app/ColorWell.h"

#include "theme/AppTheme.h"
#include "theme/FocusRing.h"
#include "theme/Shapes.h"

#include <QColorDialog>
#include <QPainter>

#include <algorithm>

namespace quillmere {
namespace {

constexpr qreal kRadius = 5;
constexpr qreal kInset = 3;

} // namespace

ColorWell::ColorWell(QWidget* parent)
    : QAbstractButton(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::TabFocus);
    connect(this, &QAbstractButton::clicked, this, &ColorWell::openChooser);
}

void ColorWell::setColor(const QColor& color)
{
    // An equal colour skips the repaint. setColor never emits, so callers can update the well
    // without it reporting a pick back to them.
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void ColorWell::openChooser()
{
    // A click while the chooser exists only brings that chooser to the front. The QPointer becomes
    // null once WA_DeleteOnClose deletes the dialog.
    if (m_chooser) {
        m_chooser->raise();
        m_chooser->activateWindow();
        return;
    }
    // Captured here because the live updates overwrite m_color before any cancel happens.
    const QColor before = m_color;
    auto* chooser = new QColorDialog(m_color, window());
    chooser->setAttribute(Qt::WA_DeleteOnClose);
    chooser->setOption(QColorDialog::DontUseNativeDialog);
    connect(chooser, &QColorDialog::currentColorChanged, this, [this](const QColor& color) {
        if (!color.isValid())
            return;
        setColor(color);
        Q_EMIT colorPicked(color);
    });
    connect(chooser, &QDialog::rejected, this, [this, before] {
        setColor(before);
        Q_EMIT colorPicked(before);
    });
    m_chooser = chooser;
    chooser->open();
}

void ColorWell::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = Shapes::strokeInset(rect(), 1);
    painter.fillPath(Shapes::continuousRoundedRect(bounds, kRadius), AppTheme::controlBackground());
    painter.strokePath(Shapes::continuousRoundedRect(bounds, kRadius), QPen(AppTheme::line(), 1));
    const QRectF swatch = bounds.adjusted(kInset, kInset, -kInset, -kInset);
    QColor shown = m_color;
    // Alpha is forced to 255, so the swatch always shows the colour opaque.
    shown.setAlpha(255);
    painter.fillPath(Shapes::continuousRoundedRect(swatch, kRadius - kInset + 1), shown);
    if (isDown())
        painter.fillPath(Shapes::continuousRoundedRect(bounds, kRadius), QColor(0, 0, 0, 60));
    if (hasFocus()) { // reached with the keyboard
        FocusRing::paint(painter, [&](qreal inset) {
            return Shapes::continuousRoundedRect(
                bounds.adjusted(inset, inset, -inset, -inset), std::max(0.0, kRadius - inset));
        });
    }
}

} // namespace quillmere
