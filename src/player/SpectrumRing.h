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
// general path stroke.
//
// Thread: main thread.

#include "audio/SpectrumModel.h"

#include <QColor>
#include <QImage>
#include <QLineF>
#include <QRectF>

#include <array>
#include <span>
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

    // The colour's sRGB red, green and blue; white for a colour that has none.
    static std::array<double, 3> rgb(const QColor& color);

    // The 96 bars for `bands` in a canvas of `size`, coloured from the three
    // theme colours; empty without bands.
    static std::vector<Bar> bars(std::span<const float> bands, const QSizeF& size, bool isPlaying, const QColor& accent,
        const QColor& gold, const QColor& warmAccent);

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
    void render(const QSizeF& size, qreal devicePixelRatio);
    // Draws each bar, `width` wide (logical) at `scale` pixels per logical
    // pixel, in its colour at a further `opacity`, over what `image` holds.
    static void strokeBars(QImage& image, const std::vector<Bar>& bars, qreal scale, qreal width, qreal opacity);
    // Draws `source`, whose pixels are `scale` of `target`'s, over all of
    // `target`, scaled up bilinearly; both premultiplied.
    static void blendScaled(QImage& target, const QImage& source, qreal scale);

    std::vector<float> m_bands;
    bool m_isPlaying = false;
    bool m_dirty = true;
    std::vector<Bar> m_bars; // of the kept image
    QImage m_base; // the guide circle alone
    QImage m_image; // the finished ring
    QImage m_glow; // at a quarter of the pixel ratio
    QSizeF m_imageSize;
    qreal m_ratio = 0;
    QRgb m_colorKey[3] {};
    int m_renders = 0;
};

} // namespace quillmere
