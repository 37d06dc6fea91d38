#pragma once

// The full-screen player's backdrop: black under a slowly turning, heavily
// blurred sweep of the ambient colour, a soft glow of that colour above the
// centre and a vignette towards the edges.
//
// The sweep turns 2.4 degrees per second of clock time, so after a pause it
// shows the angle of the new time, not where it stopped. The whole backdrop
// is rendered at an eighth of the resolution (it is all soft gradients and
// blur) and scaled up once; both are kept until the size, the colour or the
// angle changes, so repainting part of the window only copies pixels.
//
// Thread: main thread.

#include "player/UpScale.h"

#include <QColor>
#include <QImage>
#include <QRectF>

class QPainter;

namespace quillmere {

class AmbientAuroraBackground {
public:
    static constexpr qreal kDegreesPerSecond = 2.4;
    static constexpr qreal kRenderScale = 0.125;

    // The sweep's rotation, in degrees, at `seconds` of clock time.
    static qreal rotation(double seconds);

    // The backdrop for `size` (logical), at `scale` pixels per logical pixel.
    static QImage render(const QSizeF& size, const QColor& color, qreal rotationDegrees, qreal scale);

    void setColor(const QColor& color);
    QColor color() const { return m_color; }
    void setRotation(qreal degrees);
    qreal rotationDegrees() const { return m_rotation; }

    // Draws the backdrop filling `rect` (the painter's clip limits the work).
    void paint(QPainter& painter, const QRectF& rect);

    // Renders so far (figures and tests).
    int renderCount() const { return m_renders; }

private:
    QColor m_color = Qt::black;
    qreal m_rotation = 0;
    QImage m_image; // at kRenderScale
    QImage m_full; // scaled up to the painter's pixels, opaque
    upscale::Widened m_widened; // kept for the next enlargement
    QSizeF m_imageSize;
    bool m_dirty = true;
    int m_renders = 0;
};

} // namespace quillmere
