#include "player/SpectrumRing.h"

#include "theme/AppTheme.h"
#include "theme/Shadows.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quillmere {

namespace {

constexpr qreal kInnerShare = 0.385;
constexpr qreal kLengthShare = 0.105;
constexpr qreal kGap = 3;
constexpr qreal kMinLength = 2.5;
constexpr float kIdleFactor = 0.2f;
constexpr qreal kBarWidth = 2.3;
constexpr qreal kGlowWidth = 4.6;
constexpr qreal kGlowBlur = 5;
constexpr qreal kGlowScale = 0.5; // the glow is drawn at half resolution

} // namespace

SpectrumRing::Geometry SpectrumRing::geometry(const QSizeF& size)
{
    const qreal side = std::min(size.width(), size.height());
    Geometry g;
    g.centre = QPointF(size.width() / 2, size.height() / 2);
    g.innerRadius = kInnerShare * side;
    g.startRadius = g.innerRadius + kGap;
    g.maxLength = kLengthShare * side;
    return g;
}

std::array<double, 3> SpectrumRing::rgb(const QColor& color)
{
    const QColor srgb = color.isValid() ? color.toRgb() : QColor();
    if (!srgb.isValid())
        return { 1.0, 1.0, 1.0 };
    return { srgb.redF(), srgb.greenF(), srgb.blueF() };
}

std::vector<SpectrumRing::Bar> SpectrumRing::bars(std::span<const float> bands, const QSizeF& size, bool isPlaying,
    const QColor& accent, const QColor& gold, const QColor& warmAccent)
{
    std::vector<Bar> result;
    const int n = int(bands.size());
    if (n == 0)
        return result;
    const Geometry g = geometry(size);
    const auto a = rgb(accent);
    const auto gd = rgb(gold);
    const auto w = rgb(warmAccent);
    const double opacity = isPlaying ? 0.9 : 0.32;
    result.reserve(kBarCount);
    for (int i = 0; i < kBarCount; ++i) {
        const double t = double(i) / kBarCount;
        const double p = t * n;
        const int i0 = std::min(int(p), n - 1);
        const int i1 = (i0 + 1) % n;
        const float f = float(p - i0);
        float v = bands[size_t(i0)] * (1 - f) + bands[size_t(i1)] * f;
        if (!isPlaying)
            v *= kIdleFactor;
        const qreal length = v > 1 ? std::max(g.maxLength, kMinLength) : std::max(g.maxLength * v, kMinLength);
        const double angle = 2 * std::numbers::pi * t - std::numbers::pi / 2;
        const QPointF direction(std::cos(angle), std::sin(angle));
        const QLineF line(g.centre + direction * g.startRadius, g.centre + direction * (g.startRadius + length));

        const double q = 1 - std::abs(2 * t - 1);
        std::array<double, 3> c {};
        for (size_t k = 0; k < 3; ++k)
            c[k] = q < 0.5 ? a[k] + (gd[k] - a[k]) * 2 * q : gd[k] + (w[k] - gd[k]) * 2 * (q - 0.5);
        result.push_back({ line,
            QColor::fromRgbF(float(std::clamp(c[0], 0.0, 1.0)), float(std::clamp(c[1], 0.0, 1.0)),
                float(std::clamp(c[2], 0.0, 1.0)), float(opacity)) });
    }
    return result;
}

void SpectrumRing::setBands(const SpectrumBands& bands)
{
    setBands(std::span<const float>(bands));
}

void SpectrumRing::setBands(std::span<const float> bands)
{
    if (std::equal(bands.begin(), bands.end(), m_bands.begin(), m_bands.end()))
        return;
    m_bands.assign(bands.begin(), bands.end());
    m_dirty = true;
}

void SpectrumRing::setPlaying(bool isPlaying)
{
    if (isPlaying == m_isPlaying)
        return;
    m_isPlaying = isPlaying;
    m_dirty = true;
}

void SpectrumRing::render(const QSizeF& size, qreal devicePixelRatio)
{
    ++m_renders;
    m_bars = bars(m_bands, size, m_isPlaying, AppTheme::accent(), AppTheme::gold(), AppTheme::warmAccent());
    const QSize pixels(
        int(std::ceil(size.width() * devicePixelRatio)), int(std::ceil(size.height() * devicePixelRatio)));
    if (m_image.size() != pixels)
        m_image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    m_image.setDevicePixelRatio(devicePixelRatio);
    m_image.fill(Qt::transparent);
    if (m_bars.empty())
        return;

    // The glow: stroked at half resolution, blurred, scaled up under the bars.
    const qreal glowRatio = devicePixelRatio * kGlowScale;
    const QSize glowPixels(int(std::ceil(size.width() * glowRatio)), int(std::ceil(size.height() * glowRatio)));
    if (m_glow.size() != glowPixels)
        m_glow = QImage(glowPixels, QImage::Format_ARGB32_Premultiplied);
    m_glow.fill(Qt::transparent);
    strokeBars(m_glow, m_bars, glowRatio, kGlowWidth, glowOpacity(m_isPlaying));
    Shadows::blurPremultiplied(m_glow, kGlowBlur / 2 * glowRatio);

    QPainter painter(&m_image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(QPointF(0, 0), size), m_glow);
    const Geometry g = geometry(size);
    painter.setPen(QPen(QColor(255, 255, 255, 13), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(g.centre, g.innerRadius, g.innerRadius);
    painter.end();
    strokeBars(m_image, m_bars, devicePixelRatio, kBarWidth, 1.0);
}

void SpectrumRing::strokeBars(QImage& image, const std::vector<Bar>& bars, qreal scale, qreal width, qreal opacity)
{
    // Each bar is a segment with round caps: a pixel is covered by how far
    // its centre lies inside the segment's outline (a one-pixel ramp), which
    // antialiases the edge. Only the rows and columns the bar can reach are
    // visited: per row, the strip of pixels within reach of the bar's line.
    const double radius = width * scale / 2;
    const double reach = radius + 0.5;
    const int columns = image.width();
    const int rows = image.height();
    for (const Bar& bar : bars) {
        const double ax = bar.line.x1() * scale, ay = bar.line.y1() * scale;
        const double bx = bar.line.x2() * scale, by = bar.line.y2() * scale;
        const double dx = bx - ax, dy = by - ay;
        const double lengthSquared = dx * dx + dy * dy;
        const double length = std::sqrt(lengthSquared);
        // The unit normal of the bar's line.
        const double nx = length > 0 ? -dy / length : 0, ny = length > 0 ? dx / length : 1;

        const float alpha = float(bar.color.alphaF() * opacity);
        const float red = bar.color.redF() * alpha, green = bar.color.greenF() * alpha,
                    blue = bar.color.blueF() * alpha;

        const int top = std::max(0, int(std::floor(std::min(ay, by) - reach)));
        const int bottom = std::min(rows - 1, int(std::ceil(std::max(ay, by) + reach)));
        const int left = std::max(0, int(std::floor(std::min(ax, bx) - reach)));
        const int right = std::min(columns - 1, int(std::ceil(std::max(ax, bx) + reach)));
        for (int y = top; y <= bottom; ++y) {
            const double py = y + 0.5;
            int from = left, to = right;
            if (std::abs(nx) > 1e-9) {
                // Where |n . (p - a)| <= reach along this row.
                const double base = ny * (py - ay);
                const double x1 = ax + (-reach - base) / nx, x2 = ax + (reach - base) / nx;
                from = std::max(left, int(std::floor(std::min(x1, x2))));
                to = std::min(right, int(std::ceil(std::max(x1, x2))));
            } else if (std::abs(py - ay) > reach) {
                continue;
            }
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = from; x <= to; ++x) {
                const double px = x + 0.5;
                double t = lengthSquared > 0 ? ((px - ax) * dx + (py - ay) * dy) / lengthSquared : 0;
                t = std::clamp(t, 0.0, 1.0);
                const double ex = px - (ax + t * dx), ey = py - (ay + t * dy);
                const float coverage = float(std::clamp(reach - std::sqrt(ex * ex + ey * ey), 0.0, 1.0));
                if (coverage <= 0)
                    continue;
                const float a = alpha * coverage;
                const QRgb under = line[x];
                const float keep = 1 - a;
                line[x] = qRgba(int(red * coverage * 255 + qRed(under) * keep + 0.5f),
                    int(green * coverage * 255 + qGreen(under) * keep + 0.5f),
                    int(blue * coverage * 255 + qBlue(under) * keep + 0.5f),
                    int(a * 255 + qAlpha(under) * keep + 0.5f));
            }
        }
    }
}

void SpectrumRing::paint(QPainter& painter, const QRectF& rect, qreal devicePixelRatio)
{
    const QRgb colors[3] = { AppTheme::accent().rgba(), AppTheme::gold().rgba(), AppTheme::warmAccent().rgba() };
    const bool recoloured = !std::equal(std::begin(colors), std::end(colors), std::begin(m_colorKey));
    if (m_dirty || recoloured || m_imageSize != rect.size() || !qFuzzyCompare(m_ratio, devicePixelRatio)) {
        std::copy(std::begin(colors), std::end(colors), std::begin(m_colorKey));
        m_imageSize = rect.size();
        m_ratio = devicePixelRatio;
        render(rect.size(), devicePixelRatio);
        m_dirty = false;
    }
    if (!m_bars.empty())
        painter.drawImage(rect.topLeft(), m_image);
}

} // namespace quillmere
