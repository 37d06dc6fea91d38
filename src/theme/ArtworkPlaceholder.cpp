/*
 * A widget that keeps a CornerRadius and, at each paint, hands its whole rectangle and the
 * radius's current value to ArtworkPainter::paintPlaceholder; a new radius schedules a repaint.
 */
#include "theme/ArtworkPlaceholder.h"

#include "theme/ArtworkPainter.h"

#include <QPainter>

namespace quillmere {

ArtworkPlaceholder::ArtworkPlaceholder(CornerRadius cornerRadius, QWidget* parent)
    : QWidget(parent)
    , m_cornerRadius(cornerRadius)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void ArtworkPlaceholder::setCornerRadius(CornerRadius cornerRadius)
{
    m_cornerRadius = cornerRadius;
    update();
}

QSize ArtworkPlaceholder::sizeHint() const
{
    return { 64, 64 };
}

void ArtworkPlaceholder::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    ArtworkPainter::paintPlaceholder(painter, QRectF(rect()), m_cornerRadius.value());
}

} // namespace quillmere
