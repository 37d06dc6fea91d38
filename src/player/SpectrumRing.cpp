/*
 * Draws the circular spectrum: kBarCount radial bars around a faint guide circle, with a blurred
 * glow beneath them. Each bar's length comes from the bands, and its colour from a blend of
 * accent, gold and warm accent. paint re-renders only when the bands, the playing state, the
 * colours, the size or the pixel ratio changed. render rebuilds the cached base image, stencils
 * and row spans only on a new size or ratio. Each frame then restores the ring's rows from the
 * base, blends in the upscaled glow and strokes the bars through per-bar pixel stencils instead of
 * QPainter.
 */
#include "player/SpectrumRing.h"

#include "player/UpScale.h"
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

// Shares of the smaller side. A 200 px side gives an inner radius of 77, bars starting at 80 and a
// maximum bar length of 21.
constexpr qreal kInnerShare = 0.385;
constexpr qreal kLengthShare = 0.105;
constexpr qreal kGap = 3;
constexpr qreal kMinLength = 2.5;
constexpr float kIdleFactor = 0.2f;
constexpr qreal kBarWidth = 2.3;
constexpr qreal kGlowWidth = 4.6;
constexpr qreal kGlowBlur = 5;
constexpr qreal kGlowScale = 0.25; // the glow is drawn at a quarter of the resolution
// How far inwards of the bars' start the glow can reach, in glow pixels: the
// stroke's antialiased edge, the blur's widest box and the bilinear scaling,
// and one for rounding.
constexpr qreal kGlowReachPixels = 0.5 + 1 + 1 + 1;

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

SpectrumRing::Reach SpectrumRing::reach(const QSizeF& size)
{
    // The farthest anything drawn can reach past the bars' span: 4.6 / 2 + 3.5 / 0.25 = 16.3 px.
    // For a 200 px side that gives inner 80 - 16.3 = 63.7 and outer 80 + 21 + 16.3 = 117.3.
    const qreal beyond = std::max(kBarWidth, kGlowWidth) / 2 + kGlowReachPixels / kGlowScale;
    const Geometry g = geometry(size);
    return { std::max<qreal>(0, g.startRadius - beyond), g.startRadius + std::max(g.maxLength, kMinLength) + beyond };
}

std::array<double, 3> SpectrumRing::rgb(const QColor& color)
{
    // An invalid colour counts as white.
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
    // No bands give no bars; render then skips the glow and bars, and paint draws nothing.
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
        // Each bar interpolates between two neighbouring bands, and the last band wraps to band 0
        // so the ring closes. With 4 bands and t = 0.6: p = 2.4, so v = 0.6 * band 2 + 0.4 * band
        // 3.
        const int i0 = std::min(int(p), n - 1);
        const int i1 = (i0 + 1) % n;
        const float f = float(p - i0);
        float v = bands[size_t(i0)] * (1 - f) + bands[size_t(i1)] * f;
        // While not playing, bars shrink to a fifth and are drawn at opacity 0.32 instead of 0.9.
        if (!isPlaying)
            v *= kIdleFactor;
        // Values above 1 stop at the full length. The 2.5 px minimum keeps a silent band visible
        // as a short stub.
        const qreal length = v > 1 ? std::max(g.maxLength, kMinLength) : std::max(g.maxLength * v, kMinLength);
        // Starting at -π/2 puts the first bar straight up; since y grows downwards, the bars then
        // run clockwise.
        const double angle = 2 * std::numbers::pi * t - std::numbers::pi / 2;
        const QPointF direction(std::cos(angle), std::sin(angle));
        const QLineF line(g.centre + direction * g.startRadius, g.centre + direction * (g.startRadius + length));

        // q rises from 0 at the top to 1 at the bottom (t = 0.5) and falls back, so both halves
        // mirror. Accent blends to gold over q 0 to 0.5, then gold to warm accent. At t = 0.25, q
        // = 0.5 gives pure gold.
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
    // Identical bands leave the dirty flag alone, so a steady spectrum costs no re-render.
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
    m_bars = bars(m_bands, size, m_isPlaying, AppTheme::shownAccent(), AppTheme::gold(), AppTheme::warmAccent());
    const QSize pixels(
        int(std::ceil(size.width() * devicePixelRatio)), int(std::ceil(size.height() * devicePixelRatio)));
    // Pixel sizes round up: 100.5 logical px at ratio 2 need 201 pixels.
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
        painter.end();
        // The frame image starts as the base. The bar stencil stores offsets into this image's
        // rows, so it is rebuilt with it. Clearing the glow stencil forces the glow image to be
        // rebuilt below.
        m_image = m_base.copy();
        m_barStencil = stencil(size, m_image, devicePixelRatio, kBarWidth);
        m_glowStencil = {};
        // Row by row, the pixels that reach the outer circle, less those wholly inside the inner one.
        const Reach r = reach(size);
        const qreal inner = r.inner * devicePixelRatio, outer = r.outer * devicePixelRatio;
        const qreal centreX = g.centre.x() * devicePixelRatio, centreY = g.centre.y() * devicePixelRatio;
        m_spans.assign(size_t(pixels.height()), {});
        for (int y = 0; y < pixels.height(); ++y) {
            // near is the vertical distance from the centre to this pixel row's nearest edge. Rows
            // no closer than the outer reach keep a default span and are never blended.
            const qreal near = std::max(0.0, std::abs(y + 0.5 - centreY) - 0.5);
            if (near >= outer)
                continue;
            RowSpan& span = m_spans[size_t(y)];
            // The span covers the outer circle's chord at that distance, rounded outwards so
            // partly covered pixels are included.
            const qreal outerHalf = std::sqrt(outer * outer - near * near);
            span.from = std::clamp(int(std::floor(centreX - outerHalf)), 0, pixels.width());
            span.to = std::clamp(int(std::ceil(centreX + outerHalf)), span.from, pixels.width());
            span.clearFrom = span.clearTo = span.from;
            // far uses the row's farthest edge and the inner bounds round inwards, so only pixels
            // wholly inside the inner reach are skipped.
            const qreal far = std::abs(y + 0.5 - centreY) + 0.5;
            if (far >= inner)
                continue;
            const qreal innerHalf = std::sqrt(inner * inner - far * far);
            span.clearFrom = std::clamp(int(std::ceil(centreX - innerHalf)), span.from, span.to);
            span.clearTo = std::clamp(int(std::floor(centreX + innerHalf)), span.clearFrom, span.to);
        }
    }
    // Without bars, the frame stays the base image and paint does not draw it.
    if (m_bars.empty())
        return;

    // The glow: stroked at a quarter of the resolution, blurred, scaled up
    // over the guide circle and under the bars.
    const qreal glowRatio = devicePixelRatio * kGlowScale;
    const QSize glowPixels(int(std::ceil(size.width() * glowRatio)), int(std::ceil(size.height() * glowRatio)));
    // Rebuilt when the glow's pixel size changes or the base rebuild cleared the glow stencil, so
    // the stencil's offsets always fit m_glow.
    if (m_glow.size() != glowPixels || m_glowStencil.bars.empty()) {
        m_glow = QImage(glowPixels, QImage::Format_ARGB32_Premultiplied);
        m_glowStencil = stencil(size, m_glow, glowRatio, kGlowWidth);
    }
    m_glow.fill(Qt::transparent);
    strokeBars(m_glow, m_bars, m_glowStencil, glowRatio, glowOpacity(m_isPlaying));
    // The blur radius is half of kGlowBlur in glow pixels: at ratio 2 the glow ratio is 0.5,
    // giving 5 / 2 * 0.5 = 1.25.
    Shadows::blurPremultiplied(m_glow, kGlowBlur / 2 * glowRatio);
    // This writes only inside the row spans, so it also wipes the last frame's bars and glow there
    // back to the base.
    blendScaled(m_image, m_base, m_glow, kGlowScale, m_spans, m_widened);

    // Bars are stroked last at full opacity: their colours already carry the playing or idle
    // opacity.
    strokeBars(m_image, m_bars, m_barStencil, devicePixelRatio, 1.0);
}

void SpectrumRing::blendScaled(QImage& target, const QImage& base, const QImage& source, qreal scale,
    const std::vector<RowSpan>& spans, upscale::Widened& widened)
{
    const int width = target.width(), height = target.height();
    if (source.isNull())
        return;
    upscale::widen(source, width, scale, widened);
    const std::vector<upscale::Tap> rows = upscale::taps(height, source.height(), scale);
    const size_t pixelBytes = sizeof(QRgb);
    for (int y = 0; y < height && y < int(spans.size()); ++y) {
        auto* line = reinterpret_cast<QRgb*>(target.scanLine(y));
        const auto* under = reinterpret_cast<const QRgb*>(base.constScanLine(y));
        const RowSpan span = spans[size_t(y)];
        const upscale::Tap row = rows[size_t(y)];
        // If both glow rows feeding this output row are blank, the row is the base alone and is
        // copied back in the span's two outer parts.
        if (widened.blank[size_t(row.first)] && widened.blank[size_t(row.second)]) {
            std::memcpy(line + span.from, under + span.from, size_t(span.clearFrom - span.from) * pixelBytes);
            std::memcpy(line + span.clearTo, under + span.clearTo, size_t(span.to - span.clearTo) * pixelBytes);
            continue;
        }
        const QRgb* upper = widened.row(row.first);
        const QRgb* lower = widened.row(row.second);
        // Only the left and right parts of the span are mixed; the middle inside the inner reach
        // is never written.
        upscale::mixRows(line, upper, lower, row.weight, span.from, span.clearFrom, under);
        upscale::mixRows(line, upper, lower, row.weight, span.clearTo, span.to, under);
    }
}

SpectrumRing::Stencil SpectrumRing::stencil(const QSizeF& size, const QImage& image, qreal scale, qreal width)
{
    // Each bar is a segment with round caps: a pixel is covered by how far
    // its centre lies inside the segment's outline (a one-pixel ramp), which
    // antialiases the edge. The stencil holds every pixel the longest bar can
    // touch, in the bar's own coordinates.
    Stencil result;
    // Half the stroke in image pixels plus half a pixel of ramp: a 2.3 px bar at scale 2 reaches
    // 2.3 + 0.5 = 2.8.
    result.reach = float(width * scale / 2) + 0.5f;
    const float reach = result.reach;
    // One band of 2.0 makes every bar full length, so each stencil covers any length a real bar
    // can have.
    const std::vector<Bar> longest = bars(std::vector<float>(1, 2.0f), size, true, Qt::white, Qt::white, Qt::white);
    const int columns = image.width(), rows = image.height();
    const int stride = int(image.bytesPerLine() / qsizetype(sizeof(QRgb)));
    result.bars.resize(longest.size());
    for (size_t i = 0; i < longest.size(); ++i) {
        const QLineF& line = longest[i].line;
        const float ax = float(line.x1() * scale), ay = float(line.y1() * scale);
        const float bx = float(line.x2() * scale), by = float(line.y2() * scale);
        const float length = std::hypot(bx - ax, by - ay);
        // A zero-length segment falls back to pointing down, so a round dot is still covered.
        const float ux = length > 0 ? (bx - ax) / length : 0, uy = length > 0 ? (by - ay) / length : 1;
        const int top = std::max(0, int(std::floor(std::min(ay, by) - reach)));
        const int bottom = std::min(rows - 1, int(std::ceil(std::max(ay, by) + reach)));
        const int left = std::max(0, int(std::floor(std::min(ax, bx) - reach)));
        const int right = std::min(columns - 1, int(std::ceil(std::max(ax, bx) + reach)));
        std::vector<Stencil::Pixel>& pixels = result.bars[i];
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x) {
                const float px = float(x) + 0.5f - ax, py = float(y) + 0.5f - ay;
                // along runs from the segment's start towards its end; across is the signed
                // distance sideways.
                const float along = px * ux + py * uy;
                const float across = px * uy - py * ux;
                const float beyond = along < 0 ? -along : std::max(0.0f, along - length);
                // Only pixels within reach of the capsule are kept. Each stores its offset in
                // image words, which ties the stencil to this image's stride.
                if (beyond * beyond + across * across < reach * reach)
                    pixels.push_back({ y * stride + x, along, across * across });
            }
        // Sorted by along, so strokeBars can stop at the first pixel past a shorter bar's end.
        std::sort(pixels.begin(), pixels.end(),
            [](const Stencil::Pixel& a, const Stencil::Pixel& b) { return a.along < b.along; });
    }
    return result;
}

void SpectrumRing::strokeBars(
    QImage& image, const std::vector<Bar>& bars, const Stencil& stencil, qreal scale, qreal opacity)
{
    const float reach = stencil.reach;
    const float reachSquared = reach * reach;
    // Within this distance of the segment a pixel is wholly covered.
    const float solid = std::max(0.0f, reach - 1);
    const float solidSquared = solid * solid;
    auto* pixels = reinterpret_cast<QRgb*>(image.bits());
    for (size_t i = 0; i < bars.size() && i < stencil.bars.size(); ++i) {
        const Bar& bar = bars[i];
        const float length = float(bar.line.length() * scale);
        // The bar's colour, opaque; a pixel takes `alpha` times its coverage of it.
        const float alpha = float(bar.color.alphaF() * opacity) * 255;
        const QRgb color = qRgb(bar.color.red(), bar.color.green(), bar.color.blue());
        for (const Stencil::Pixel& pixel : stencil.bars[i]) {
            // The pixels are sorted by along, so none after this one can be inside the bar.
            if (pixel.along >= length + reach)
                break; // the rest lie further out
            const float beyond = pixel.along < 0 ? -pixel.along : std::max(0.0f, pixel.along - length);
            const float distanceSquared = beyond * beyond + pixel.acrossSquared;
            if (distanceSquared >= reachSquared)
                continue;
            const float coverage
                = distanceSquared <= solidSquared ? 1.0f : std::min(1.0f, reach - std::sqrt(distanceSquared));
            const auto amount = uint32_t(alpha * coverage + 0.5f);
            QRgb& target = pixels[pixel.offset];
            // A source-over blend in premultiplied form: the opaque colour scaled by amount, plus
            // the pixel already there scaled by the rest.
            target = upscale::scaled(color, amount) + upscale::scaled(target, 255 - amount);
        }
    }
}

void SpectrumRing::paint(QPainter& painter, const QRectF& rect, qreal devicePixelRatio)
{
    const QRgb colors[3] = { AppTheme::shownAccent().rgba(), AppTheme::gold().rgba(), AppTheme::warmAccent().rgba() };
    // Theme colours are compared as RGBA values with those of the last render, so a theme change
    // alone triggers a re-render.
    const bool recoloured = !std::equal(std::begin(colors), std::end(colors), std::begin(m_colorKey));
    if (m_dirty || recoloured || m_imageSize != rect.size() || !qFuzzyCompare(m_ratio, devicePixelRatio)) {
        std::copy(std::begin(colors), std::end(colors), std::begin(m_colorKey));
        m_imageSize = rect.size();
        m_ratio = devicePixelRatio;
        render(rect.size(), devicePixelRatio);
        m_dirty = false;
    }
    // With no bars, nothing is drawn, not even the guide circle.
    if (!m_bars.empty())
        painter.drawImage(rect.topLeft(), m_image);
}

} // namespace quillmere
