#pragma once

// Soft shadows: a shape filled in a colour and blurred. The blur radius is
// that of the windows' shadows; the Gaussian's standard deviation is half
// of it, and the shadow reaches 1.5 times the radius beyond the shape.
//
// Rendering a shadow costs a blur, so views keep the result: a shadow image
// depends only on the shape, the radius, the colour and the pixel ratio.
// roundedRectShadow() keeps a bounded cache of its own.
//
// Thread: main thread for roundedRectShadow()'s cache; blurAlpha() and
// render() touch nothing shared.

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPointF>

class QPainter;

namespace quillmere::Shadows {

struct ShadowImage {
    QImage image; // premultiplied ARGB, its device pixel ratio set
    QPointF topLeft; // where to draw it, in the shape's logical coordinates
    bool isNull() const { return image.isNull(); }
};

// Blurs an 8-bit alpha image in place with an approximate Gaussian (three
// box passes each way) of `sigma` pixels. Returns the part of the image
// that may hold non-zero samples; all beyond it is zero (empty: the whole
// image is, or it is not an alpha image).
QRect blurAlpha(QImage& alpha, qreal sigma);

// The same blur over every channel of a premultiplied ARGB32 image; what
// lies beyond its edges reads as transparent.
void blurPremultiplied(QImage& image, qreal sigma);

// The shadow of `shape` (logical coordinates) at `devicePixelRatio`.
ShadowImage render(const QPainterPath& shape, qreal blurRadius, const QColor& color, qreal devicePixelRatio);

// The shadow of a continuous rounded rectangle of `size` at the origin,
// from a bounded cache.
ShadowImage roundedRectShadow(
    const QSizeF& size, qreal cornerRadius, qreal blurRadius, const QColor& color, qreal devicePixelRatio);

// Draws the shadow that a continuous rounded rectangle `rect` casts, moved
// by `offset`, from the cache.
void paintRoundedRectShadow(QPainter& painter, const QRectF& rect, qreal cornerRadius, qreal blurRadius,
    const QColor& color, const QPointF& offset);

} // namespace quillmere::Shadows
