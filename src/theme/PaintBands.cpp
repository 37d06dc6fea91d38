#include "theme/PaintBands.h"

#include <QPaintDevice>
#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <cmath>

namespace quillmere {

void paintInBands(QPainter& painter, const QRect& area, const std::function<void()>& paint)
{
    if (area.isEmpty())
        return;
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const int rows = std::max(1, int(std::floor(kPaintBandRows / ratio)));
    painter.save();
    for (int top = area.top(); top <= area.bottom(); top += rows) {
        painter.setClipRect(QRect(area.left(), top, area.width(), std::min(rows, area.bottom() + 1 - top)));
        paint();
    }
    painter.restore();
}

void paintDeviceInBands(QPainter& painter, const std::function<void()>& paint)
{
    const QTransform transform = painter.worldTransform();
    const int width = painter.device()->width();
    const int height = painter.device()->height();
    for (int top = 0; top < height; top += kPaintBandRows) {
        painter.resetTransform();
        painter.setClipRect(QRect(0, top, width, std::min(kPaintBandRows, height - top)));
        painter.setWorldTransform(transform);
        paint();
    }
    painter.setClipping(false);
}

void paintInBands(QPainter& painter, const QRegion& region, const std::function<void()>& paint)
{
    for (const QRect& rect : region)
        paintInBands(painter, rect, paint);
}

} // namespace quillmere
