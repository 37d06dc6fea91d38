/*
 * Enlarges an image bilinearly in two passes. taps() works out, for each target column or row, the
 * two source indices it reads and a 0..256 weight. widen() applies the column taps to every source
 * row into the Widened scratch and marks rows that are wholly zero as blank. enlarge() then works
 * out the row taps and has mixRows() blend the two widened rows that each target row reads. With
 * SSE2, mixRows() handles four pixels per step and finishes the rest with the scalar
 * interpolate().
 */
#include "player/UpScale.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quillmere::upscale {

std::vector<Tap> taps(int count, int sourceCount, qreal scale)
{
    std::vector<Tap> result(static_cast<size_t>(std::max(0, count)));
    for (int i = 0; i < count; ++i) {
        // Pixel centres are mapped and then clamped into the source. For example, enlarging 4 to 8
        // gives scale 0.5, so target 3 maps to 1.25: first 1, second 2, weight lround(0.25 * 256)
        // = 64. Target 0 maps to -0.25 and clamps to 0.
        const qreal at = std::clamp((i + 0.5) * scale - 0.5, 0.0, qreal(sourceCount - 1));
        const int first = int(at);
        // At the last source index, second is clamped to first, so the edge pixel repeats instead
        // of reading past the row.
        result[size_t(i)] = { first, std::min(first + 1, sourceCount - 1), uint32_t(std::lround((at - first) * 256)) };
    }
    return result;
}

void widen(const QImage& source, int width, qreal scale, Widened& into)
{
    const int sourceWidth = source.width(), sourceHeight = source.height();
    into.width = width;
    into.pixels.resize(size_t(sourceHeight) * size_t(width));
    // assign clears any marks a reused scratch kept from an earlier image.
    into.blank.assign(size_t(sourceHeight), 0);
    const std::vector<Tap> columns = taps(width, sourceWidth, scale);
    for (int y = 0; y < sourceHeight; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        QRgb* wide = into.pixels.data() + size_t(y) * size_t(width);
        // A row that is wholly zero (clear in premultiplied form) is filled with zeros without
        // interpolating and is marked blank.
        if (std::all_of(line, line + sourceWidth, [](QRgb pixel) { return pixel == 0; })) {
            into.blank[size_t(y)] = 1;
            std::fill_n(wide, width, QRgb(0));
            continue;
        }
        for (int x = 0; x < width; ++x) {
            const Tap column = columns[size_t(x)];
            wide[x] = interpolate(line[column.first], line[column.second], column.weight);
        }
    }
}

void mixRows(QRgb* line, const QRgb* upper, const QRgb* lower, uint32_t weight, int from, int to, const QRgb* under)
{
    int x = from;
#if defined(__SSE2__)
    // The same arithmetic as interpolate() and scaled(), in 16-bit lanes.
    const __m128i zero = _mm_setzero_si128();
    // Channels are unpacked to 16-bit lanes, so up * keep + low * take stays at most 255 * 256 =
    // 65280 and fits before the shift by 8.
    const __m128i keep = _mm_set1_epi16(short(256 - weight)), take = _mm_set1_epi16(short(weight));
    const __m128i full = _mm_set1_epi16(255), half = _mm_set1_epi16(128);
    const auto mix = [&](__m128i up, __m128i low) {
        return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(up, keep), _mm_mullo_epi16(low, take)), 8);
    };
    const auto over = [&](__m128i pixel, __m128i base) {
        // Copies each pixel's alpha lane to all four of its lanes, so the base is scaled by 255 -
        // alpha with the same rounding as scaled().
        const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(pixel, 0xff), 0xff);
        const __m128i product = _mm_mullo_epi16(base, _mm_sub_epi16(full, alpha));
        return _mm_add_epi16(
            pixel, _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(product, _mm_srli_epi16(product, 8)), half), 8));
    };
    // Handles four pixels per step; the scalar loop below takes the remaining zero to three
    // pixels, or all of them without SSE2.
    for (; x + 4 <= to; x += 4) {
        const __m128i up = _mm_loadu_si128(reinterpret_cast<const __m128i*>(upper + x));
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lower + x));
        __m128i first = mix(_mm_unpacklo_epi8(up, zero), _mm_unpacklo_epi8(low, zero));
        __m128i second = mix(_mm_unpackhi_epi8(up, zero), _mm_unpackhi_epi8(low, zero));
        if (under) {
            const __m128i base = _mm_loadu_si128(reinterpret_cast<const __m128i*>(under + x));
            first = over(first, _mm_unpacklo_epi8(base, zero));
            second = over(second, _mm_unpackhi_epi8(base, zero));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(line + x), _mm_packus_epi16(first, second));
    }
#endif
    for (; x < to; ++x) {
        const QRgb pixel = interpolate(upper[x], lower[x], weight);
        // Source-over on premultiplied pixels: the result plus under scaled by what the result's
        // alpha leaves. For example, alpha 192 lets 63/255 of under through.
        line[x] = under ? pixel + scaled(under[x], 255 - qAlpha(pixel)) : pixel;
    }
}

void enlarge(const QImage& source, QImage& target, Widened& widened)
{
    const int width = target.width(), height = target.height();
    // A null source or an empty target leaves both target and scratch untouched.
    if (source.isNull() || width == 0 || height == 0)
        return;
    // scale is source pixels per target pixel and is below 1 when enlarging: 64 wide to 256 wide
    // gives 0.25.
    widen(source, width, qreal(source.width()) / width, widened);
    const std::vector<Tap> rows = taps(height, source.height(), qreal(source.height()) / height);
    for (int y = 0; y < height; ++y) {
        const Tap row = rows[size_t(y)];
        // taps() keeps both row indices within the source height, so Widened::row stays inside the
        // buffer.
        mixRows(reinterpret_cast<QRgb*>(target.scanLine(y)), widened.row(row.first), widened.row(row.second),
            row.weight, 0, width);
    }
}

} // namespace quillmere::upscale
