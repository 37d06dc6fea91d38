#pragma once

// The live spectrum of the full-screen player as 96 short radial bars around
// a circle, coloured from the theme's accent at the top through gold at the
// sides to the warm accent at the bottom, over a soft glow. Idle (not
// playing) the bars shrink to a fifth and fade.
//
// bars() is the whole geometry and colouring, for any band list and size.
// paint() keeps the finished ring in an image until the bands, the size,
// the playing state or the theme colours change. The glow is stroked and
// blurred at a quarter of the resolution and scaled up; the bars are rasterised here
// (round-capped, antialiased segments), which costs far less per bar than a
// general path stroke. Nearer the centre than reach().inner and beyond
// reach().outer neither bars nor glow ever reach, so a new frame redraws only
// the band between.
//
// Thread: main thread.

#include "audio/SpectrumModel.h"
#include "player/UpScale.h"

#include <QColor>
#include <QImage>
#include <QLineF>
#include <QRectF>

#include <array>
#include <span>
#include <utility>
#include <vector>

class QPainter;

namespace quillmere {

class SpectrumRing {
public:
    static constexpr int kBarCount = 96;

    struct Bar {
        QLineF line; // from the inner end outwards
        QColor color; // sRGB, with the bar's opacity
    };

    struct Geometry {
        QPointF centre;
        qreal innerRadius = 0; // the guide circle
        qreal startRadius = 0; // where the bars start, 3 outside the circle
        qreal maxLength = 0;
    };
    static Geometry geometry(const QSizeF& size);
    // The distances from the centre between which the bars and their glow
    // can lie; only the guide circle lies nearer the centre.
    struct Reach {
        qreal inner = 0;
        qreal outer = 0;
    };
    static Reach reach(const QSizeF& size);

    // The colour's sRGB red, green and blue; white for a colour that has none.
    static std::array<double, 3> rgb(const QColor& color);

    // The 96 bars for `bands` in a canvas of `size`, coloured from the three
    // theme colours; empty without bands.
    static std::vector<Bar> bars(std::span<const float> bands, const QSizeF& size, bool isPlaying, const QColor& accent,
        const QColor& gold, const QColor& warmAccent);

    // The columns of a pixel row to work on: [from, to) but [clearFrom, clearTo).
    struct RowSpan {
        int from = 0, to = 0;
        int clearFrom = 0, clearTo = 0;
    };
    // Writes `source`, whose pixels are `scale` of `target`'s, scaled up
    // bilinearly over `base` (the target's size) into `target`, on each row's
    // span only; all premultiplied. `widened` is room for the work.
    static void blendScaled(QImage& target, const QImage& base, const QImage& source, qreal scale,
        const std::vector<RowSpan>& spans, upscale::Widened& widened);

    // Opacity of the glow on top of each bar's own.
    static qreal glowOpacity(bool isPlaying) { return isPlaying ? 0.55 : 0.15; }

    void setBands(const SpectrumBands& bands);
    void setBands(std::span<const float> bands);
    void setPlaying(bool isPlaying);
    bool isPlaying() const { return m_isPlaying; }

    // Draws the ring in `rect` (the canvas), from the kept image when nothing changed.
    void paint(QPainter& painter, const QRectF& rect, qreal devicePixelRatio);

    // Glow renders so far (figures and tests).
    int renderCount() const { return m_renders; }

private:
    // The pixels of an image each bar can cover at its longest, `width`
    // wide (logical) at `scale` pixels per logical pixel, nearest its start
    // first: a bar's direction and start never change, only its length.
    struct Stencil {
        struct Pixel {
            int offset; // in the image's pixels
            float along; // from the bar's start along its direction
            float acrossSquared; // squared distance from the bar's line
        };
        std::vector<std::vector<Pixel>> bars;
        float reach = 0; // of a pixel's centre from the segment, for any coverage
    };
    static Stencil stencil(const QSizeF& size, const QImage& image, qreal scale, qreal width);

    void render(const QSizeF& size, qreal devicePixelRatio);
    // Draws each bar through `stencil` in its colour at a further `opacity`, over what `image` holds.
    static void strokeBars(
        QImage& image, const std::vector<Bar>& bars, const Stencil& stencil, qreal scale, qreal opacity);

    std::vector<float> m_bands;
    bool m_isPlaying = false;
    bool m_dirty = true;
    std::vector<Bar> m_bars; // of the kept image
    QImage m_base; // the guide circle alone
    QImage m_image; // the finished ring
    QImage m_glow; // at a quarter of the pixel ratio
    std::vector<RowSpan> m_spans; // of m_image: the pixels within reach
    upscale::Widened m_widened; // the glow's rows at the image's width
    Stencil m_barStencil; // of m_image
    Stencil m_glowStencil; // of m_glow
    QSizeF m_imageSize;
    qreal m_ratio = 0;
    QRgb m_colorKey[3] {};
    int m_renders = 0;
};

} // namespace quillmere
