/*
 * Renders the backdrop in two layers at a reduced scale and caches it. A rotated conic sweep is
 * blurred on its own image, then composed over black together with a radial glow, a flat darkening
 * and a radial vignette. paint() renders again only when the colour, the angle or the size has
 * changed. It then enlarges the small image into an opaque one at the painter's pixel size, which
 * later repaints only copy.
 */
#include "player/AmbientAuroraBackground.h"

#include "player/UpScale.h"
#include "theme/PaintBands.h"
#include "theme/Shadows.h"

#include <QConicalGradient>
#include <QPainter>
#include <QRadialGradient>

#include <cmath>

namespace quillmere {

namespace {

constexpr qreal kSweepBlur = 90;
constexpr qreal kSweepOpacity = 0.9;

QColor withOpacity(QColor color, qreal opacity)
{
    color.setAlphaF(float(opacity));
    return color;
}

} // namespace

qreal AmbientAuroraBackground::rotation(double seconds)
{
    // At 2.4 degrees a second, a full turn takes 150 seconds.
    return std::fmod(seconds * kDegreesPerSecond, 360.0);
}

QImage AmbientAuroraBackground::render(const QSizeF& size, const QColor& color, qreal rotationDegrees, qreal scale)
{
    // The size is rounded up and is at least one pixel: 1920 by 1080 at 0.125 gives 240 by 135.
    const QSize pixels(
        std::max(1, int(std::ceil(size.width() * scale))), std::max(1, int(std::ceil(size.height() * scale))));
    const QRectF area(QPointF(0, 0), size);
    const QColor c = color.isValid() ? color.toRgb() : QColor(Qt::black);

    // The sweep: a conic gradient filling the area, the area turned about its
    // centre, then blurred with transparency beyond its edges.
    QImage sweep(pixels, QImage::Format_ARGB32_Premultiplied);
    sweep.fill(Qt::transparent);
    {
        QPainter painter(&sweep);
        painter.setRenderHint(QPainter::Antialiasing);
        // Stops run clockwise from 0 degrees; Qt's run counter-clockwise, hence mirrored.
        QConicalGradient gradient(QPointF(0, 0), 0);
        const QColor stops[]
            = { withOpacity(c, 0.7), Qt::black, withOpacity(c, 0.42), Qt::black, withOpacity(c, 0.58) };
        // Stop i lies at 1 - i/4, so the first stop is at 1.0 and the last at 0.0.
        for (int i = 0; i < 5; ++i)
            gradient.setColorAt(1.0 - i / 4.0, stops[i]);
        paintInBands(painter, sweep.rect(), [&] {
            painter.save();
            painter.scale(scale, scale);
            painter.translate(area.center());
            painter.rotate(rotationDegrees);
            // The rect is centred on the origin, which is the gradient's centre, so the sweep
            // turns about the area's centre.
            painter.fillRect(area.translated(-area.center()), gradient);
            painter.restore();
        });
    }
    // The radius is in image pixels: 45 logical pixels times 0.125 is about 5.6.
    Shadows::blurPremultiplied(sweep, kSweepBlur / 2 * scale);

    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    // The radii are logical: the glow holds its full strength out to 40 and fades out by 560.
    QRadialGradient glow(QPointF(size.width() * 0.5, size.height() * 0.32), 560);
    glow.setColorAt(0, withOpacity(c, 0.38));
    glow.setColorAt(40.0 / 560.0, withOpacity(c, 0.38));
    glow.setColorAt(1, withOpacity(c, 0));
    QRadialGradient vignette(QPointF(size.width() * 0.5, size.height() * 0.42), 980);
    vignette.setColorAt(0, QColor(0, 0, 0, 0));
    vignette.setColorAt(320.0 / 980.0, QColor(0, 0, 0, 0));
    vignette.setColorAt(1, QColor(0, 0, 0, 133));

    QPainter painter(&image);
    paintInBands(painter, image.rect(), [&] {
        painter.save();
        painter.setOpacity(kSweepOpacity);
        // Drawn before the scale, because the sweep is already in image pixels.
        painter.drawImage(0, 0, sweep);
        painter.setOpacity(1);
        painter.scale(scale, scale);
        painter.fillRect(area, glow);
        painter.fillRect(area, QColor(0, 0, 0, 56));
        painter.fillRect(area, vignette);
        painter.restore();
    });
    return image;
}

void AmbientAuroraBackground::setColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    m_dirty = true;
}

void AmbientAuroraBackground::setRotation(qreal degrees)
{
    if (qFuzzyCompare(degrees, m_rotation))
        return;
    m_rotation = degrees;
    m_dirty = true;
}

void AmbientAuroraBackground::paint(QPainter& painter, const QRectF& rect)
{
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QSize pixels(int(std::ceil(rect.width() * ratio)), int(std::ceil(rect.height() * ratio)));
    // The pixel check also catches a change of device pixel ratio at an unchanged logical size.
    // For example, 1920 by 1080 going from ratio 1 to ratio 2 needs 3840 by 2160 pixels.
    if (m_dirty || m_imageSize != rect.size() || m_full.size() != pixels) {
        m_image = render(rect.size(), m_color, m_rotation, kRenderScale);
        m_imageSize = rect.size();
        m_dirty = false;
        ++m_renders;
        // Scaled up once per change, so a repaint of part of the window is a plain copy.
        if (m_full.size() != pixels)
            m_full = QImage(pixels, QImage::Format_RGB32);
        upscale::enlarge(m_image, m_full, m_widened);
        m_full.setDevicePixelRatio(ratio);
    }
    painter.drawImage(rect.topLeft(), m_full);
}

} // namespace quillmere
