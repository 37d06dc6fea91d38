#pragma once

// Bilinear enlargement of a small 32-bit image (premultiplied, or opaque),
// done row by row on the calling thread: each source row is first widened to
// the target's width, then each target row mixes two widened rows, four
// pixels at a time where the processor has SSE2. The full-screen player's
// soft layers (the ring's glow, the aurora) are drawn small and enlarged so.
//
// Thread: any; nothing is shared.

#include <QImage>

#include <cstdint>
#include <vector>

namespace quillmere::upscale {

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

// Where target pixel i of a row or column reads: the centre (i + 0.5) maps
// to (i + 0.5) * scale - 0.5 in the source, between `first` and `second`.
struct Tap {
    int first = 0, second = 0;
    uint32_t weight = 0; // of the second, 0..256
};
std::vector<Tap> taps(int count, int sourceCount, qreal scale);

// The rows of a source image widened to a target's width.
struct Widened {
    int width = 0;
    std::vector<QRgb> pixels; // one row of `width` per source row
    std::vector<char> blank; // per source row: wholly clear
    const QRgb* row(int y) const { return pixels.data() + size_t(y) * size_t(width); }
};
// Widens each row of `source` to `width` pixels, `scale` source pixels per target pixel.
void widen(const QImage& source, int width, qreal scale, Widened& into);

// For x in [from, to): the mix of `upper` and `lower` (`weight` of the
// latter) into `line`; laid over `under` (source over, premultiplied) when
// that is given.
void mixRows(QRgb* line, const QRgb* upper, const QRgb* lower, uint32_t weight, int from, int to,
    const QRgb* under = nullptr);

// `source` enlarged to fill all of `target` (both 32 bits a pixel). `scratch`
// holds the widened rows; keeping it between calls spares an allocation of
// source height by target width pixels on every call.
void enlarge(const QImage& source, QImage& target, Widened& scratch);

} // namespace quillmere::upscale
