// The spectrum ring's bars from fed bands (lengths, angles, colours, the
// idle look) and the aurora's colours from the ambient colour.

#include "player/SpectrumRing.h"
#include "audio/SpectrumModel.h"
#include "player/AmbientAuroraBackground.h"
#include "support/TestSupport.h"
#include "theme/AppTheme.h"
#include "theme/ThemeTestSupport.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

namespace quillmere {
namespace {

// The 470 side sets the geometry numbers checked below: the longest bar is 0.105 × 470 = 49.35,
// and the inner radius is 0.385 × 470 = 180.95.
const QSizeF kPlayerRing(470, 470);

// Passes the theme's accent, gold and warm accent as the three colour stops, so each case only
// chooses the bands, the playing flag and, when needed, a size.
std::vector<SpectrumRing::Bar> ringOf(const std::vector<float>& bands, bool playing, QSizeF size = kPlayerRing)
{
    return SpectrumRing::bars(bands, size, playing, AppTheme::accent(), AppTheme::gold(), AppTheme::warmAccent());
}

// Bar colours carry the playing or idle opacity in their alpha, so alpha is raised to 1 before a
// colour is compared by hue alone.
QColor opaque(QColor color)
{
    color.setAlphaF(1);
    return color;
}

TEST(SpectrumRingTest, BarLengthsFollowTheBandsWithinTheirLimits)
{
    const qreal lmax = 0.105 * 470; // 49.35
    struct Case {
        const char* name;
        std::vector<float> bands;
        bool playing;
        QSizeF size;
        qreal length; // of every bar
        qreal opacity;
    };
    // Each case gives one length for all 96 bars. For example, idle 0.92 gives 0.92 × 0.2 = 0.184
    // of lmax (about 9.08), and a 20 px canvas gives 2.1 px, which the 2.5 minimum lifts. A 600 ×
    // 470 canvas uses its smaller side, so a band of 1 reaches the same lmax as the square.
    const Case cases[] = {
        { "silence playing: ticks of 2.5", std::vector<float>(48, 0.0f), true, kPlayerRing, 2.5, 0.9 },
        { "silence idle: fainter ticks", std::vector<float>(48, 0.0f), false, kPlayerRing, 2.5, 0.32 },
        { "one band: every bar its length", { 0.5f }, true, kPlayerRing, 0.5 * lmax, 0.9 },
        { "idle shrinks to a fifth", std::vector<float>(48, 0.92f), false, kPlayerRing, 0.184 * lmax, 0.32 },
        { "above 1: the longest bar", std::vector<float>(48, 1.5f), true, kPlayerRing, lmax, 0.9 },
        { "tiny canvas: at least 2.5", std::vector<float>(48, 1.5f), true, QSizeF(20, 20), 2.5, 0.9 },
        { "not square: the smaller side", { 1.0f }, true, QSizeF(600, 470), lmax, 0.9 },
    };
    for (const Case& c : cases) {
        const auto bars = ringOf(c.bands, c.playing, c.size);
        // A single band also yields 96 bars, because each in-between bar averages that band with
        // itself.
        ASSERT_EQ(bars.size(), 96u) << c.name;
        const SpectrumRing::Geometry g = SpectrumRing::geometry(c.size);
        for (const SpectrumRing::Bar& bar : bars) {
            EXPECT_NEAR(bar.line.length(), c.length, 1e-3) << c.name;
            // Every bar starts on the circle of the start radius around the centre, so only its
            // outer end moves with the band.
            EXPECT_NEAR(QLineF(g.centre, bar.line.p1()).length(), g.startRadius, 1e-6) << c.name;
            EXPECT_NEAR(bar.color.alphaF(), c.opacity, 0.01) << c.name;
        }
        // The centre is the middle of the canvas even when the canvas is not square.
        EXPECT_EQ(g.centre, QPointF(c.size.width() / 2, c.size.height() / 2)) << c.name;
    }
    // With no bands there are no bars at all, not a ring of minimum ticks.
    EXPECT_TRUE(ringOf({}, true).empty());

    const SpectrumRing::Geometry g = SpectrumRing::geometry(kPlayerRing);
    EXPECT_NEAR(g.innerRadius, 180.95, 1e-9);
    // The start radius lies 3 px outside the inner radius.
    EXPECT_NEAR(g.startRadius, 183.95, 1e-9);
    EXPECT_NEAR(g.maxLength, 49.35, 1e-9);
}

TEST(SpectrumRingTest, BarsRunClockwiseFromTheTopBetweenTheBandsAndCloseTheRing)
{
    // The bands form a ramp of distinct values below 1, so each bar's source band can be
    // identified and nothing is clamped.
    std::vector<float> bands(48);
    for (size_t i = 0; i < bands.size(); ++i)
        bands[i] = float(i) / 60.0f;
    const auto bars = ringOf(bands, true);
    const qreal lmax = 0.105 * 470;
    for (int i = 0; i < 96; ++i) {
        // Bar 2k takes band k, and odd bars take the mean of their two neighbours. Bar 95 wraps
        // between band 47 and band 0, which closes the ring. For example, bar 3 is (1/60 + 2/60) /
        // 2 = 0.025, and 0.025 × 49.35 = 1.23, so it is drawn at the 2.5 minimum.
        const float expected = i % 2 == 0 ? bands[size_t(i / 2)]
            : i == 95                     ? (bands[47] + bands[0]) / 2
                                          : (bands[size_t(i / 2)] + bands[size_t(i / 2 + 1)]) / 2;
        EXPECT_NEAR(bars[size_t(i)].line.length(), std::max(2.5, lmax * expected), 1e-3) << i;
    }
    // Bar 0 points straight up, bar 24 right, bar 48 down, bar 72 left (y grows downwards).
    const auto direction = [&bars](int i) { return bars[size_t(i)].line.unitVector(); };
    // 96 bars over a full turn are 3.75 degrees apart, so bar 24 is a quarter turn clockwise from
    // bar 0.
    EXPECT_NEAR(direction(0).dy(), -1, 1e-9);
    EXPECT_NEAR(direction(24).dx(), 1, 1e-9);
    EXPECT_NEAR(direction(48).dy(), 1, 1e-9);
    EXPECT_NEAR(direction(72).dx(), -1, 1e-9);
}

TEST(SpectrumRingTest, ColoursRunFromTheAccentThroughGoldToTheWarmAccent)
{
    // Uniform bands make each bar's colour depend only on its angle.
    const auto bars = ringOf(std::vector<float>(48, 0.3f), true);
    struct Case {
        int bar;
        QColor color;
    };
    // The colour runs accent, gold, warm accent, gold from the top round, so the left and right
    // halves mirror each other.
    const Case cases[] = {
        { 0, AppTheme::accent() },
        { 24, AppTheme::gold() },
        { 48, AppTheme::warmAccent() },
        { 72, AppTheme::gold() },
    };
    for (const Case& c : cases)
        EXPECT_LE(test::colorDistance(opaque(bars[size_t(c.bar)].color), c.color), 1) << c.bar;
    // Half-way from the top to the right: the mean of the accent and gold.
    const QColor mid = opaque(bars[12].color);
    // Bar 12 is 45 degrees round, half-way between the top and right stops, so its red channel is
    // the straight mean of the two.
    EXPECT_NEAR(mid.redF(), (AppTheme::accent().redF() + AppTheme::gold().redF()) / 2, 0.01);

    // The ring follows the theme's accent, whatever the spectrum colour setting.
    const auto recoloured = SpectrumRing::bars(
        std::vector<float>(48, 0.3f), kPlayerRing, true, QColor(255, 0, 0), AppTheme::gold(), AppTheme::warmAccent());
    // Bar 0 takes exactly the first colour passed in.
    EXPECT_LE(test::colorDistance(opaque(recoloured[0].color), QColor(255, 0, 0)), 1);

    // An invalid colour maps to white, and a colour given in HSV comes back as RGB components from
    // 0 to 1.
    EXPECT_EQ(SpectrumRing::rgb(QColor()), (std::array<double, 3> { 1.0, 1.0, 1.0 }));
    const auto hsv = SpectrumRing::rgb(QColor::fromHsvF(0, 1, 1));
    EXPECT_EQ(hsv, (std::array<double, 3> { 1.0, 0.0, 0.0 }));
}

TEST(SpectrumRingTest, DrawsNothingWithoutBandsAndRendersOnlyWhenSomethingChanged)
{
    SpectrumRing ring;
    QImage image(470, 470, QImage::Format_ARGB32_Premultiplied);
    const auto draw = [&] {
        image.fill(Qt::transparent);
        QPainter painter(&image);
        ring.paint(painter, QRectF(0, 0, 470, 470), 1.0);
    };
    // A ring that has never been given bands leaves every byte of the transparent image untouched.
    draw();
    EXPECT_TRUE(
        std::all_of(image.constBits(), image.constBits() + image.sizeInBytes(), [](uchar b) { return b == 0; }));

    SpectrumBands bands {};
    bands.fill(0.6f);
    ring.setBands(bands);
    ring.setPlaying(true);
    draw();
    // renderCount counts re-renders. Drawing again with nothing changed, or setting equal bands,
    // must not raise it.
    const int renders = ring.renderCount();
    draw();
    EXPECT_EQ(ring.renderCount(), renders);
    ring.setBands(bands); // the same bands again
    draw();
    EXPECT_EQ(ring.renderCount(), renders);
    image.save(test::artifactPath(QStringLiteral("player/ring-playing.png")));
    // The top bar ends at 183.95 + 0.6 * 49.35 above the centre, in the accent, with its glow around it.
    const QColor top = test::pixelAt(image, 235, int(235 - 183.95 - 15));
    EXPECT_GT(top.alpha(), 150);
    EXPECT_GT(test::pixelAt(image, 235 + 3, int(235 - 183.95 - 15)).alpha(), 0); // the glow reaches beside the bar

    // The glow has faded out within the reach, outside which a frame redraws nothing.
    SpectrumBands loud {};
    loud.fill(1.5f);
    // Bands of 1.5 clamp to the longest bar, so the reach is checked against the ring at its
    // largest.
    ring.setBands(loud);
    draw();
    const SpectrumRing::Reach reach = SpectrumRing::reach(kPlayerRing);
    // The reach must contain the longest bar with at least 8 px of margin on both sides.
    EXPECT_LT(reach.inner, 183.95 - 8);
    EXPECT_GT(reach.outer, 183.95 + 49.35 + 8);
    // The directions are unit vectors (0.6, 0.8 has length 1). One pixel inside the inner edge of
    // the reach, alpha must already be at most 2, so skipping the area outside the reach cuts off
    // nothing visible.
    for (const QPointF direction : { QPointF(0, -1), QPointF(1, 0), QPointF(0.6, 0.8), QPointF(-0.8, 0.6) }) {
        const QPointF in = QPointF(235, 235) + direction * (reach.inner + 1);
        EXPECT_LE(test::pixelAt(image, int(in.x()), int(in.y())).alpha(), 2) << in.x() << "," << in.y();
    }
    const QPointF out = QPointF(235, 235) + QPointF(0.6, 0.8) * (reach.outer - 1);
    EXPECT_LE(test::pixelAt(image, int(out.x()), int(out.y())).alpha(), 2);

    ring.setPlaying(false);
    draw();
    // Two re-renders since the baseline: one for the loud bands and one for the change to idle.
    EXPECT_EQ(ring.renderCount(), renders + 2);
    image.save(test::artifactPath(QStringLiteral("player/ring-idle.png")));
}

TEST(SpectrumRingTest, ScaledGlowLiesOverTheBaseOnTheRowsSpansOnly)
{
    // A uniform glow scales to itself, so every pixel of the rows' spans is
    // that colour over the base, as Qt composes it, and the rest is left
    // alone; odd widths reach the pixels after the last group of four.
    for (const int width : { 13, 16 }) {
        // Each pixel gets its own colour and alpha, so a wrong or skipped pixel shows up.
        QImage base(width, 6, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < base.height(); ++y)
            for (int x = 0; x < width; ++x)
                base.setPixel(x, y, qPremultiply(qRgba(x * 19 % 256, y * 40, 200 - x * 7, 255 - x * 17)));
        QImage glow(4, 2, QImage::Format_ARGB32_Premultiplied);
        glow.fill(QColor(200, 40, 90, 150));
        QImage expected = base.copy();
        // The expected image is the same colour drawn over the base with the painter's default
        // composition.
        QPainter(&expected).fillRect(expected.rect(), QColor(200, 40, 90, 150));

        QImage target(base.size(), QImage::Format_ARGB32_Premultiplied);
        // Black marks pixels the blend must leave alone.
        target.fill(Qt::black);
        // Each span is from, to, clearFrom, clearTo: pixels in [from, to) are blended except those
        // in [clearFrom, clearTo). The default span covers the whole row and clears nothing.
        std::vector<SpectrumRing::RowSpan> spans(size_t(base.height()), { 0, width, 0, 0 });
        // Row 2 starts at pixel 1 and skips pixels 3 to 8. Row 4 drops one pixel at each end, and
        // its clear range 2 to 2 is empty.
        spans[2] = { 1, width, 3, 9 };
        spans[4] = { 2, width - 1, 2, 2 };
        upscale::Widened room;
        SpectrumRing::blendScaled(target, base, glow, 0.25, spans, room);
        for (int y = 0; y < base.height(); ++y)
            for (int x = 0; x < width; ++x) {
                const SpectrumRing::RowSpan& span = spans[size_t(y)];
                // This mirrors the span rule: a pixel outside [from, to) or inside the clear range
                // must keep the black target.
                const bool left = x < span.from || x >= span.to || (x >= span.clearFrom && x < span.clearTo);
                const QColor want = left ? QColor(Qt::black) : test::pixelAt(expected, x, y);
                EXPECT_LE(test::colorDistance(test::pixelAt(target, x, y), want), 1) << width << ": " << x << "," << y;
            }
    }
}

TEST(AmbientAuroraBackgroundTest, TakesItsColoursFromTheAmbientColourAndTurnsWithTheClock)
{
    // 10 gives 24, so the sweep turns 2.4 degrees per unit. 200 gives 480, which wraps modulo 360
    // to 120.
    EXPECT_DOUBLE_EQ(AmbientAuroraBackground::rotation(10), 24);
    EXPECT_NEAR(AmbientAuroraBackground::rotation(200), 120, 1e-9); // 480 degrees: past one turn

    const QSizeF size(1280, 800);
    // The last argument scales the render: 1280 × 0.125 = 160 and 800 × 0.125 = 100, the size
    // checked next.
    const QImage red = AmbientAuroraBackground::render(size, QColor(230, 40, 40), 0, 0.125);
    const QImage blue = AmbientAuroraBackground::render(size, QColor(40, 60, 230), 0, 0.125);
    const QImage black = AmbientAuroraBackground::render(size, Qt::black, 0, 0.125);
    EXPECT_EQ(red.size(), QSize(160, 100));
    red.save(test::artifactPath(QStringLiteral("player/aurora-red.png")));
    blue.save(test::artifactPath(QStringLiteral("player/aurora-blue.png")));

    // The glow above the centre is of the colour; the corners sink into the vignette.
    const QColor glowRed = test::pixelAt(red, 80, 32);
    const QColor glowBlue = test::pixelAt(blue, 80, 32);
    EXPECT_GT(glowRed.red(), glowRed.blue() + 20);
    EXPECT_GT(glowBlue.blue(), glowBlue.red() + 20);
    EXPECT_GT(test::luminance(glowRed), test::luminance(test::pixelAt(red, 1, 98)));
    const QColor none = test::pixelAt(black, 80, 32);
    // A black ambient colour adds no light at all, so the glow point stays pure black.
    EXPECT_EQ(none, QColor(Qt::black));

    // Turning the sweep moves its light and dark arms.
    const QImage turned = AmbientAuroraBackground::render(size, QColor(230, 40, 40), 90, 0.125);
    EXPECT_NE(turned, red);
}

TEST(AmbientAuroraBackgroundTest, EnlargesItsSmallRenderLikeASmoothScaledDraw)
{
    // A gradient across both axes, so any error in interpolation or edge handling changes pixels.
    QImage small(5, 3, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < small.height(); ++y)
        for (int x = 0; x < small.width(); ++x)
            small.setPixel(x, y, qRgb(x * 60, y * 120, 255 - x * 50));
    // Reusing one scratch buffer checks that what the first size leaves in it does not disturb the
    // second.
    upscale::Widened scratch; // one for both sizes, as the background keeps it
    // 40 × 24 is an exact 8× enlargement; 43 × 26 is not a whole multiple of 5 × 3.
    for (const QSize size : { QSize(40, 24), QSize(43, 26) }) {
        QImage ours(size, QImage::Format_RGB32);
        upscale::enlarge(small, ours, scratch);
        QImage qt(size, QImage::Format_RGB32);
        QPainter painter(&qt);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(qt.rect(), small);
        painter.end();
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                ASSERT_LE(test::colorDistance(test::pixelAt(ours, x, y), test::pixelAt(qt, x, y)), 2)
                    << size.width() << ": " << x << "," << y;
    }
}

TEST(AmbientAuroraBackgroundTest, AFreshAngleOnAHighDensityScreenDrawsLikeAFirstOne)
{
    const auto paint = [](AmbientAuroraBackground& aurora) {
        QImage canvas(320, 200, QImage::Format_RGB32);
        // A ratio of 2 makes the 320 × 200 canvas 160 × 100 logical, the rect passed to paint.
        canvas.setDevicePixelRatio(2);
        QPainter painter(&canvas);
        aurora.paint(painter, QRectF(0, 0, 160, 100));
        return canvas;
    };
    AmbientAuroraBackground turning;
    turning.setColor(QColor(230, 40, 40));
    // This first paint creates the kept scaled image, which the rotation below then re-renders
    // into.
    paint(turning);
    turning.setRotation(90); // renders again into the kept scaled image
    AmbientAuroraBackground fresh;
    fresh.setColor(QColor(230, 40, 40));
    fresh.setRotation(90);
    // The re-rendered turn must match an aurora painted first at 90 degrees, pixel for pixel.
    EXPECT_EQ(paint(turning), paint(fresh));
}

} // namespace
} // namespace quillmere
