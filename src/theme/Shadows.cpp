/*
 * Draws soft shadows by filling a shape into an 8-bit alpha mask, blurring it with three box
 * passes each way that approximate a Gaussian, and tinting the result into a premultiplied ARGB
 * image. render() does the fill, blur and tint. roundedRectShadow() puts a function-local QCache
 * in front of it, keyed on the quantized size, radius, blur and pixel ratio and on the colour.
 * paintRoundedRectShadow() draws from that cache at the painter's pixel ratio. The two blur
 * functions share boxSizes() and the running-sum passes but keep nothing between calls.
 */
#include "theme/Shadows.h"

#include "theme/Shapes.h"

#include <QCache>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace quillmere::Shadows {

namespace {

constexpr qreal kReachPerRadius = 1.5; // three standard deviations
// The cache counts its costs in KiB, so this is a capacity of 8192 units.
constexpr qint64 kCacheCapacityBytes = 8 * 1024 * 1024;

// Widths of three boxes whose repeated average approximates a Gaussian of
// `sigma` (the classic successive box-blur construction).
std::array<int, 3> boxSizes(qreal sigma)
{
    // Worked for sigma 2: ideal is sqrt(17) ≈ 4.12, lower becomes 3 (odd), upper 5, and m =
    // round(-24 / -16) = 2, so the sizes are {3, 3, 5} with radii 1, 1 and 2.
    const qreal ideal = std::sqrt(12.0 * sigma * sigma / 3.0 + 1.0);
    int lower = int(std::floor(ideal));
    // An even width has no centre sample, so lower is forced odd; upper stays odd as well.
    if (lower % 2 == 0)
        --lower;
    const int upper = lower + 2;
    // m is how many of the three boxes take the lower width, so that their combined variance comes
    // closest to sigma squared.
    const qreal m
        = std::round((12.0 * sigma * sigma - 3.0 * lower * lower - 12.0 * lower - 9.0) / (-4.0 * lower - 4.0));
    std::array<int, 3> sizes {};
    for (int i = 0; i < 3; ++i)
        sizes[i] = i < m ? lower : upper;
    return sizes;
}

// The rounded averages of every sum a window of `size` samples can hold, so
// that a pass looks its results up rather than dividing each.
std::vector<uchar> averagesOf(int size)
{
    // One entry for every sum from 0 to 255 * size. For size 3 that is 766 entries, and a sum of 4
    // maps to (4 + 1) / 3 = 1: adding half the size rounds to the nearest value.
    std::vector<uchar> averages(size_t(255 * size + 1));
    for (size_t sum = 0; sum < averages.size(); ++sum)
        averages[sum] = uchar((int(sum) + size / 2) / size);
    return averages;
}

// One running-average pass of half-width `radius` over `count` contiguous
// samples, from `source` into `target`; samples beyond the ends read as zero.
void boxPass(const uchar* source, uchar* target, int count, int radius, const uchar* averages)
{
    // Primes the window with samples 0 to radius-1. Each step then adds sample i+radius, so the
    // window at i spans i-radius to i+radius, and target must not alias source.
    int sum = 0;
    for (int i = 0; i < std::min(radius, count); ++i)
        sum += source[i];
    for (int i = 0; i < count; ++i) {
        const int incoming = i + radius;
        const int outgoing = i - radius - 1;
        if (incoming < count)
            sum += source[incoming];
        if (outgoing >= 0)
            sum -= source[outgoing];
        // The sum is divided by the full width even near the ends, so missing samples count as
        // zero and edges fade out.
        target[i] = averages[sum];
    }
}

// The same pass down the columns of `rows` rows of `width` samples, `stride`
// bytes apart, from `source` into `target`: a running sum for each column,
// walking down a row at a time.
void boxPassDown(const uchar* source, qsizetype sourceStride, uchar* target, qsizetype targetStride, int width,
    int rows, int radius, const uchar* averages, std::vector<int>& sums)
{
    // sums must hold at least `width` ints; they are reset on each call.
    std::fill_n(sums.begin(), width, 0);
    for (int y = 0; y < std::min(radius, rows); ++y) {
        const uchar* row = source + y * sourceStride;
        for (int x = 0; x < width; ++x)
            sums[size_t(x)] += row[x];
    }
    // The same window as boxPass, taken down each column. A row written as output at y is read
    // again later as an outgoing row, so target must not alias source.
    for (int y = 0; y < rows; ++y) {
        const int incoming = y + radius;
        const int outgoing = y - radius - 1;
        if (incoming < rows) {
            const uchar* row = source + incoming * sourceStride;
            for (int x = 0; x < width; ++x)
                sums[size_t(x)] += row[x];
        }
        if (outgoing >= 0) {
            const uchar* row = source + outgoing * sourceStride;
            for (int x = 0; x < width; ++x)
                sums[size_t(x)] -= row[x];
        }
        uchar* out = target + y * targetStride;
        for (int x = 0; x < width; ++x)
            out[x] = averages[size_t(sums[size_t(x)])];
    }
}

// The smallest rectangle holding every non-zero sample of an alpha image;
// empty when there is none.
QRect nonZeroBounds(const QImage& alpha)
{
    // left starts past the right edge and right at -1, so the first non-empty row sets both. top
    // stays negative while no row holds a non-zero sample.
    int top = -1;
    int bottom = -1;
    int left = alpha.width();
    int right = -1;
    for (int y = 0; y < alpha.height(); ++y) {
        const uchar* row = alpha.constScanLine(y);
        const uchar* end = row + alpha.width();
        const uchar* first = std::find_if(row, end, [](uchar value) { return value != 0; });
        if (first == end)
            continue;
        const uchar* last = end - 1;
        // This cannot run off the row: `first` guarantees a non-zero sample at or before `last`.
        while (*last == 0)
            --last;
        if (top < 0)
            top = y;
        bottom = y;
        left = std::min(left, int(first - row));
        right = std::max(right, int(last - row));
    }
    // The QPoint corners are inclusive, so a single sample at (5, 7) gives a 1×1 rectangle.
    return top < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

struct ShadowKey {
    // The floating inputs are stored as quantize()d integers so keys compare exactly; the colour
    // keeps its alpha.
    qint64 width, height, corner, blur, dpr;
    QRgb color;
    friend bool operator==(const ShadowKey&, const ShadowKey&) = default;
};

size_t qHash(const ShadowKey& key, size_t seed = 0)
{
    return qHashMulti(seed, key.width, key.height, key.corner, key.blur, key.dpr, key.color);
}

qint64 quantize(qreal value)
{
    // Steps of 1/64 logical pixel: 1.5 and 1.501 both give 96 and so share one cached image.
    return qint64(std::llround(value * 64));
}

QCache<ShadowKey, ShadowImage>& cache()
{
    static QCache<ShadowKey, ShadowImage> instance { int(kCacheCapacityBytes / 1024) };
    return instance;
}

} // namespace

QRect blurAlpha(QImage& alpha, qreal sigma)
{
    // A null image, or any format but Alpha8, is left untouched and gives an empty rectangle.
    if (alpha.isNull() || alpha.format() != QImage::Format_Alpha8)
        return {};
    if (sigma <= 0)
        return nonZeroBounds(alpha);
    const std::array<int, 3> sizes = boxSizes(sigma);
    // A window of zeros averages to zero, so each pass spreads the non-zero
    // samples by its radius only: beyond their bounds grown by all three
    // radii, every pass would read and write nothing but zeros.
    int reach = 0;
    for (const int size : sizes)
        reach += (size - 1) / 2;
    // An all-zero image returns before any pass runs.
    const QRect shape = nonZeroBounds(alpha);
    if (shape.isEmpty())
        return {};
    // For sigma 2 (reach 1 + 1 + 2 = 4), a shape covering (10,10)-(19,19) gives the area
    // (6,6)-(23,23), clipped to the image. The passes treat anything beyond the area as zero, just
    // like the image's own edges.
    const QRect area = shape.adjusted(-reach, -reach, reach, reach).intersected(alpha.rect());
    const int width = area.width();
    const int height = area.height();
    const qsizetype stride = alpha.bytesPerLine();
    // Points at the area's top-left sample; rows stay `stride` apart, so the area is blurred in
    // place within the image.
    uchar* origin = alpha.bits() + area.top() * stride + area.left();
    std::vector<uchar> blurred(static_cast<size_t>(width));
    std::vector<uchar> source(size_t(width) * size_t(height));
    std::vector<int> sums(static_cast<size_t>(width));

    // Each box width runs across the rows and then down the columns before the next width starts.
    // The horizontal pass writes into `blurred` and copies back, because boxPass cannot overwrite
    // its own input.
    for (const int size : sizes) {
        const int radius = (size - 1) / 2;
        const std::vector<uchar> averages = averagesOf(size);
        for (int y = 0; y < height; ++y) {
            uchar* row = origin + y * stride;
            boxPass(row, blurred.data(), width, radius, averages.data());
            std::copy_n(blurred.data(), width, row);
        }
        // The vertical pass reads a packed copy (stride = width) and writes into the image.
        for (int y = 0; y < height; ++y)
            std::copy_n(origin + y * stride, width, source.data() + size_t(y) * size_t(width));
        boxPassDown(source.data(), width, origin, stride, width, height, radius, averages.data(), sums);
    }
    return area;
}

void blurPremultiplied(QImage& image, qreal sigma)
{
    // Null images, other formats and sigma of zero or less are left unchanged.
    if (image.isNull() || sigma <= 0 || image.format() != QImage::Format_ARGB32_Premultiplied)
        return;
    const int width = image.width();
    const int height = image.height();
    const qsizetype stride = image.bytesPerLine();
    // The four channels of a pixel are summed side by side; dividing by the
    // window is a multiplication by its 16-bit reciprocal. Both keep every
    // colour at most its alpha, as premultiplied pixels need.
    std::vector<uchar> line(size_t(width) * 4);
    std::vector<uint32_t> sums(size_t(width) * 4);
    // It has the same size and format as the image, so its scan lines line up with the image's in
    // the column pass.
    QImage source(image.size(), image.format());

    for (const int size : boxSizes(sigma)) {
        const int radius = (size - 1) / 2;
        // A box of width 1 changes nothing. For sigma 0.5, boxSizes gives {1, 1, 1}, and the whole
        // call is a no-op.
        if (radius == 0)
            continue;
        // For size 3 this is 21845. A full window of 255s sums to 765, and (765 · 21845 + 32768)
        // >> 16 = 255, so no channel passes 255.
        const uint32_t reciprocal = (65536u + uint32_t(size) / 2) / uint32_t(size);
        const auto average = [reciprocal](uint32_t sum) { return uchar((sum * reciprocal + 32768u) >> 16); };

        // Rows: a running sum along each row.
        for (int y = 0; y < height; ++y) {
            uchar* row = image.scanLine(y);
            // The row is copied into `line` because the running sum reads ahead of the writes back
            // into the row.
            std::copy_n(row, line.size(), line.data());
            uint32_t sum[4] = {};
            for (int x = 0; x < std::min(radius, width); ++x)
                for (int c = 0; c < 4; ++c)
                    sum[c] += line[size_t(x) * 4 + size_t(c)];
            for (int x = 0; x < width; ++x) {
                const int incoming = x + radius;
                const int outgoing = x - radius - 1;
                for (int c = 0; c < 4; ++c) {
                    if (incoming < width)
                        sum[c] += line[size_t(incoming) * 4 + size_t(c)];
                    if (outgoing >= 0)
                        sum[c] -= line[size_t(outgoing) * 4 + size_t(c)];
                    row[size_t(x) * 4 + size_t(c)] = average(sum[c]);
                }
            }
        }

        // Columns: running sums for a whole row at once, walking down.
        std::copy_n(image.constBits(), image.sizeInBytes(), source.bits());
        // The whole image was copied into `source` for the same reason; both images are addressed
        // with the image's stride.
        const uchar* from = source.constBits();
        uchar* to = image.bits();
        // One running total per byte of a row, covering all four channels of every pixel.
        std::fill(sums.begin(), sums.end(), 0u);
        for (int y = 0; y < std::min(radius, height); ++y) {
            const uchar* row = from + y * stride;
            for (size_t i = 0; i < sums.size(); ++i)
                sums[i] += row[i];
        }
        for (int y = 0; y < height; ++y) {
            const int incoming = y + radius;
            const int outgoing = y - radius - 1;
            if (incoming < height) {
                const uchar* row = from + incoming * stride;
                for (size_t i = 0; i < sums.size(); ++i)
                    sums[i] += row[i];
            }
            if (outgoing >= 0) {
                const uchar* row = from + outgoing * stride;
                for (size_t i = 0; i < sums.size(); ++i)
                    sums[i] -= row[i];
            }
            uchar* out = to + y * stride;
            for (size_t i = 0; i < sums.size(); ++i)
                out[i] = average(sums[i]);
        }
    }
}

ShadowImage render(const QPainterPath& shape, qreal blurRadius, const QColor& color, qreal devicePixelRatio)
{
    ShadowImage result;
    // An empty bounding rectangle or a non-positive ratio gives a null ShadowImage, which
    // paintRoundedRectShadow() skips.
    const QRectF bounds = shape.boundingRect();
    if (bounds.isEmpty() || devicePixelRatio <= 0)
        return result;
    // A negative blur counts as none: the shape's own area, unblurred.
    const qreal reach = std::max(0.0, blurRadius) * kReachPerRadius;
    const QRectF area = bounds.adjusted(-reach, -reach, reach, reach);
    // Example: a 100×40 shape with blur 20 at ratio 2 gets a reach of 30, an area of 160×100
    // logical pixels and a 320×200 image.
    const QSize pixels(
        int(std::ceil(area.width() * devicePixelRatio)), int(std::ceil(area.height() * devicePixelRatio)));

    // The black fill stores only alpha in this mask; full coverage is 255.
    QImage alpha(pixels, QImage::Format_Alpha8);
    alpha.fill(0);
    {
        // Scoped, so the painter ends before blurAlpha writes the bits.
        QPainter painter(&alpha);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(devicePixelRatio, devicePixelRatio);
        // The translation is in logical units, applied after the scale, so area.topLeft lands on
        // pixel (0, 0).
        painter.translate(-area.topLeft());
        painter.fillPath(shape, Qt::black);
    }
    // Sigma is half the blur radius in device pixels, 20 in the example. The returned bounds go
    // unused because the whole image is tinted next.
    blurAlpha(alpha, blurRadius / 2.0 * devicePixelRatio);

    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.fillRect(image.rect(), color);
        // DestinationIn scales the solid colour by the mask's alpha, giving premultiplied pixels
        // of colour × blurred coverage.
        painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        painter.drawImage(0, 0, alpha);
    }
    // With the ratio set, QPainter draws the image at its logical size: 160×100 in the example.
    image.setDevicePixelRatio(devicePixelRatio);
    result.image = image;
    // Given in shape coordinates: (-30, -30) in the example when the shape starts at the origin.
    result.topLeft = area.topLeft();
    return result;
}

ShadowImage roundedRectShadow(
    const QSizeF& size, qreal cornerRadius, qreal blurRadius, const QColor& color, qreal devicePixelRatio)
{
    const ShadowKey key { quantize(size.width()), quantize(size.height()), quantize(cornerRadius), quantize(blurRadius),
        quantize(devicePixelRatio), color.rgba() };
    // A hit returns a copy; QImage's implicit sharing keeps the pixels shared rather than
    // duplicated.
    if (const ShadowImage* cached = cache().object(key))
        return *cached;
    ShadowImage shadow = render(
        Shapes::continuousRoundedRect(QRectF(QPointF(0, 0), size), cornerRadius), blurRadius, color, devicePixelRatio);
    // Cost in KiB, at least 1, in the capacity's units: the 320×200 example costs 250.
    const int cost = int(std::max<qint64>(1, shadow.image.sizeInBytes() / 1024));
    // The cache owns the inserted copy and may evict it or older entries. Returning the local
    // `shadow` keeps the result valid whatever the cache does.
    cache().insert(key, new ShadowImage(shadow), cost);
    return shadow;
}

void paintRoundedRectShadow(QPainter& painter, const QRectF& rect, qreal cornerRadius, qreal blurRadius,
    const QColor& color, const QPointF& offset)
{
    // The painter's own pixel ratio, so the shadow matches the device pixels it lands on.
    const qreal dpr = Shapes::pixelRatio(painter);
    const ShadowImage shadow = roundedRectShadow(rect.size(), cornerRadius, blurRadius, color, dpr);
    // The shadow was rendered for a rectangle at the origin, so rect.topLeft plus the offset
    // places it, and shadow.topLeft adds the negative reach.
    if (!shadow.isNull())
        painter.drawImage(rect.topLeft() + offset + shadow.topLeft, shadow.image);
}

} // namespace quillmere::Shadows
