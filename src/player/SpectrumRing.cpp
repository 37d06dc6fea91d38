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

QPen barPen(const QColor& color, qreal width)
{
    QPen pen(color, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setMiterLimit(10);
    return pen;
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
    const qreal glowRatio = devicePixelRatio * kGlowScale;
    m_glow = QImage(QSize(int(std::ceil(size.width() * glowRatio)), int(std::ceil(size.height() * glowRatio))),
        QImage::Format_ARGB32_Premultiplied);
    m_glow.fill(Qt::transparent);
    if (m_bars.empty())
        return;
    QPainter painter(&m_glow);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(glowRatio, glowRatio);
    const qreal extra = glowOpacity(m_isPlaying);
    for (const Bar& bar : m_bars) {
        QColor color = bar.color;
        color.setAlphaF(float(color.alphaF() * extra));
        painter.setPen(barPen(color, kGlowWidth));
        painter.drawLine(bar.line);
    }
    painter.end();
    Shadows::blurPremultiplied(m_glow, kGlowBlur / 2 * glowRatio);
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
    if (m_bars.empty())
        return;
    painter.save();
    painter.translate(rect.topLeft());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(QPointF(0, 0), rect.size()), m_glow);
    const Geometry g = geometry(rect.size());
    painter.setPen(QPen(QColor(255, 255, 255, 13), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(g.centre, g.innerRadius, g.innerRadius);
    for (const Bar& bar : m_bars) {
        painter.setPen(barPen(bar.color, kBarWidth));
        painter.drawLine(bar.line);
    }
    painter.restore();
}

} // namespace quillmere
