#include "player/SpectrumRing.h"

#include "theme/AppTheme.h"
#include "theme/Shadows.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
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
constexpr qreal kGlowScale = 0.25; // the glow is drawn at a quarter of the resolution

// Two pixels mixed channel by channel, `weight` (0..256) of the second;
// two channels at a time in one 32-bit word.
inline QRgb interpolate(QRgb first, QRgb second, uint32_t weight)
{
    const uint32_t keep = 256 - weight;
    const uint32_t redBlue = (((first & 0xff00ff) * keep + (second & 0xff00ff) * weight) >> 8) & 0xff00ff;
    const uint32_t alphaGreen = (((first >> 8) & 0xff00ff) * keep + ((second >> 8) & 0xff00ff) * weight) & 0xff00ff00;
    return alphaGreen | redBlue;
}

// Every channel of `pixel` times `factor` / 255, rounded.
inline QRgb scaled(QRgb pixel, uint32_t factor)
{
    uint32_t redBlue = (pixel & 0xff00ff) * factor;
    redBlue = ((redBlue + ((redBlue >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
    uint32_t alphaGreen = ((pixel >> 8) & 0xff00ff) * factor;
    alphaGreen = (alphaGreen + ((alphaGreen >> 8) & 0xff00ff) + 0x800080) & 0xff00ff00;
    return alphaGreen | redBlue;
}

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
    if (m_base.size() != pixels || m_base.devicePixelRatio() != devicePixelRatio) {
        // What every frame starts from: the guide circle on transparency.
        m_base = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        m_base.setDevicePixelRatio(devicePixelRatio);
        m_base.fill(Qt::transparent);
        QPainter painter(&m_base);
        painter.setRenderHint(QPainter::Antialiasing);
        const Geometry g = geometry(size);
        painter.setPen(QPen(QColor(255, 255, 255, 13), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(g.centre, g.innerRadius, g.innerRadius);
        m_image = m_base.copy();
    }
    if (m_bars.empty())
        return;
    std::memcpy(m_image.bits(), m_base.constBits(), size_t(m_base.sizeInBytes()));

    // The glow: stroked at a quarter of the resolution, blurred, scaled up
    // over the guide circle and under the bars.
    const qreal glowRatio = devicePixelRatio * kGlowScale;
    const QSize glowPixels(int(std::ceil(size.width() * glowRatio)), int(std::ceil(size.height() * glowRatio)));
    if (m_glow.size() != glowPixels)
        m_glow = QImage(glowPixels, QImage::Format_ARGB32_Premultiplied);
    m_glow.fill(Qt::transparent);
    strokeBars(m_glow, m_bars, glowRatio, kGlowWidth, glowOpacity(m_isPlaying));
    Shadows::blurPremultiplied(m_glow, kGlowBlur / 2 * glowRatio);
    blendScaled(m_image, m_glow, kGlowScale);

    strokeBars(m_image, m_bars, devicePixelRatio, kBarWidth, 1.0);
}

void SpectrumRing::blendScaled(QImage& target, const QImage& source, qreal scale)
{
    // Bilinear: each target pixel centre maps to (x + 0.5) * scale - 0.5 in
    // the source, with weights in 1/256. Where all four source pixels are
    // clear there is nothing to blend, which skips most of the ring's square.
    const int width = target.width(), height = target.height();
    const int sourceWidth = source.width(), sourceHeight = source.height();
    if (sourceWidth == 0 || sourceHeight == 0)
        return;
    struct Tap {
        int first, second;
        uint32_t weight; // of the second, 0..256
    };
    const auto taps = [scale](int count, int sourceCount) {
        std::vector<Tap> result(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            const qreal at = std::clamp((i + 0.5) * scale - 0.5, 0.0, qreal(sourceCount - 1));
            const int first = int(at);
            result[size_t(i)]
                = { first, std::min(first + 1, sourceCount - 1), uint32_t(std::lround((at - first) * 256)) };
        }
        return result;
    };
    const std::vector<Tap> columns = taps(width, sourceWidth);
    const std::vector<Tap> rows = taps(height, sourceHeight);
    for (int y = 0; y < height; ++y) {
        const Tap row = rows[size_t(y)];
        const auto* upper = reinterpret_cast<const QRgb*>(source.constScanLine(row.first));
        const auto* lower = reinterpret_cast<const QRgb*>(source.constScanLine(row.second));
        auto* line = reinterpret_cast<QRgb*>(target.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const Tap column = columns[size_t(x)];
            const QRgb p00 = upper[column.first], p01 = upper[column.second];
            const QRgb p10 = lower[column.first], p11 = lower[column.second];
            if ((p00 | p01 | p10 | p11) == 0)
                continue;
            const uint32_t wx = column.weight, wy = row.weight;
            const QRgb mixed = interpolate(interpolate(p00, p01, wx), interpolate(p10, p11, wx), wy);
            // Source over what lies there, both premultiplied.
            line[x] = mixed + scaled(line[x], 255 - qAlpha(mixed));
        }
    }
}

void SpectrumRing::strokeBars(QImage& image, const std::vector<Bar>& bars, qreal scale, qreal width, qreal opacity)
{
    // Each bar is a segment with round caps: a pixel is covered by how far
    // its centre lies inside the segment's outline (a one-pixel ramp), which
    // antialiases the edge. Only the rows and columns the bar can reach are
    // visited: per row, the strip of pixels within reach of the bar's line.
    const float radius = float(width * scale / 2);
    const float reach = radius + 0.5f;
    const float reachSquared = reach * reach;
    // Within this distance of the line a pixel is wholly covered.
    const float solid = std::max(0.0f, reach - 1);
    const float solidSquared = solid * solid;
    const int columns = image.width();
    const int rows = image.height();
    for (const Bar& bar : bars) {
        const float ax = float(bar.line.x1() * scale), ay = float(bar.line.y1() * scale);
        const float bx = float(bar.line.x2() * scale), by = float(bar.line.y2() * scale);
        const float dx = bx - ax, dy = by - ay;
        const float lengthSquared = dx * dx + dy * dy;
        const float inverseLengthSquared = lengthSquared > 0 ? 1 / lengthSquared : 0;
        const float length = std::sqrt(lengthSquared);
        // The unit normal of the bar's line.
        const float nx = length > 0 ? -dy / length : 0, ny = length > 0 ? dx / length : 1;

        const float alpha = float(bar.color.alphaF() * opacity);
        const float red = bar.color.redF() * alpha * 255, green = bar.color.greenF() * alpha * 255,
                    blue = bar.color.blueF() * alpha * 255;

        const int top = std::max(0, int(std::floor(std::min(ay, by) - reach)));
        const int bottom = std::min(rows - 1, int(std::ceil(std::max(ay, by) + reach)));
        const int left = std::max(0, int(std::floor(std::min(ax, bx) - reach)));
        const int right = std::min(columns - 1, int(std::ceil(std::max(ax, bx) + reach)));
        for (int y = top; y <= bottom; ++y) {
            const float py = float(y) + 0.5f;
            int from = left, to = right;
            if (std::abs(nx) > 1e-6f) {
                // Where |n . (p - a)| <= reach along this row.
                const float base = ny * (py - ay);
                const float x1 = ax + (-reach - base) / nx, x2 = ax + (reach - base) / nx;
                from = std::max(left, int(std::floor(std::min(x1, x2))));
                to = std::min(right, int(std::ceil(std::max(x1, x2))));
            } else if (std::abs(py - ay) > reach) {
                continue;
            }
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = from; x <= to; ++x) {
                const float px = float(x) + 0.5f;
                const float t = std::clamp(((px - ax) * dx + (py - ay) * dy) * inverseLengthSquared, 0.0f, 1.0f);
                const float ex = px - (ax + t * dx), ey = py - (ay + t * dy);
                const float distanceSquared = ex * ex + ey * ey;
                if (distanceSquared >= reachSquared)
                    continue;
                const float coverage
                    = distanceSquared <= solidSquared ? 1.0f : std::min(1.0f, reach - std::sqrt(distanceSquared));
                const float keep = 1 - alpha * coverage;
                const QRgb under = line[x];
                line[x] = qRgba(int(red * coverage + float(qRed(under)) * keep + 0.5f),
                    int(green * coverage + float(qGreen(under)) * keep + 0.5f),
                    int(blue * coverage + float(qBlue(under)) * keep + 0.5f),
                    int(alpha * coverage * 255 + float(qAlpha(under)) * keep + 0.5f));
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
