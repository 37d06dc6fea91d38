// The spectrum strip: its points from the bands (smoothing, clamping, the idle
// factor, the minimum height, the edges), the curve, what it paints, that
// clicks pass through it, and that it repaints only when the model publishes.

#include "PlayerTestSupport.h"

#include "audio/SpectrumModel.h"
#include "player/SpectrumStrip.h"

#include <QPainter>
#include <QPushButton>

#include <vector>

namespace quillmere::test {
namespace {

// The 14 px height is the full bar height, so a clamped band of 1 reaches 14.
constexpr QSizeF kSize(470, 14);

TEST(SpectrumStripTest, PointsFollowTheSmoothedBands)
{
    struct Case {
        const char* name;
        std::vector<float> bands;
        bool playing;
        // Heights are measured up from the bottom edge.
        std::vector<qreal> heights; // bar heights, H - y
    } const cases[] = {
        { "silence keeps the minimum line", { 0, 0, 0 }, true, { 1.5, 1.5, 1.5 } },
        { "smoothed with both neighbours, ends repeat themselves", { 0.8, 0.4, 0.2 }, true,
            { 14 * (0.25 * 0.8 + 0.5 * 0.8 + 0.25 * 0.4), 14 * (0.25 * 0.8 + 0.5 * 0.4 + 0.25 * 0.2),
                14 * (0.25 * 0.4 + 0.5 * 0.2 + 0.25 * 0.2) } },
        { "above 1 draws at full height", { 3, 3 }, true, { 14, 14 } },
        { "negative draws at the minimum", { -2, -2 }, true, { 1.5, 1.5 } },
        { "idle at 30 %", { 1, 1 }, false, { 14 * 0.3, 14 * 0.3 } },
        { "idle small values still keep the minimum", { 0.2, 0.2 }, false, { 1.5, 1.5 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<QPointF> points = SpectrumStrip::points(c.bands, kSize, c.playing);
        ASSERT_EQ(points.size(), c.heights.size());
        for (std::size_t i = 0; i < points.size(); ++i) {
            EXPECT_NEAR(kSize.height() - points[i].y(), c.heights[i], 1e-4) << "point " << i;
            // Points are spread evenly from x = 0 to the full width, so the first and last touch
            // the edges.
            EXPECT_NEAR(points[i].x(), kSize.width() * qreal(i) / qreal(points.size() - 1), 1e-9);
        }
    }
}

TEST(SpectrumStripTest, TooFewBandsOrNoRoomDrawNothing)
{
    const std::vector<float> one { 0.5f };
    const std::vector<float> two { 0.5f, 0.5f };
    // Points need at least two bands and a positive width and height; otherwise the list is empty.
    EXPECT_TRUE(SpectrumStrip::points({}, kSize, true).empty());
    EXPECT_TRUE(SpectrumStrip::points(one, kSize, true).empty());
    EXPECT_TRUE(SpectrumStrip::points(two, QSizeF(0, 14), true).empty());
    EXPECT_TRUE(SpectrumStrip::points(two, QSizeF(100, 0), true).empty());

    QImage image(100, 14, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // Painting a single band leaves every pixel transparent.
    SpectrumStrip::paint(painter, QRectF(0, 0, 100, 14), one, true, Qt::white);
    painter.end();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ASSERT_EQ(qAlpha(image.pixel(x, y)), 0) << x << "," << y;
}

TEST(SpectrumStripTest, TwoBandsMakeAStraightSegmentFromEdgeToEdge)
{
    const std::vector<float> bands { 0.0f, 0.8f };
    // After smoothing, the ends become 0.2 and 0.6 of the 100 px height, that is 20 and 60.
    const std::vector<QPointF> points = SpectrumStrip::points(bands, QSizeF(200, 100), true);
    const QPainterPath curve = SpectrumStrip::curve(points);
    EXPECT_EQ(curve.pointAtPercent(0), points[0]);
    EXPECT_EQ(curve.pointAtPercent(1), points[1]);
    for (qreal t : { 0.25, 0.5, 0.75 }) {
        const QPointF p = curve.pointAtPercent(t);
        // This is the height of the straight line between the two points at the sampled x; the
        // curve may stray at most 0.05 from it.
        const qreal onLine = points[0].y() + (points[1].y() - points[0].y()) * p.x() / 200;
        EXPECT_NEAR(p.y(), onLine, 0.05) << t;
    }
}

class SpectrumStripViewTest : public ::testing::Test {
protected:
    SpectrumModel model;

    // Fills every band with one level and publishes that array twice, with the level as the third
    // argument.
    void publish(float level)
    {
        SpectrumBands bands;
        bands.fill(level);
        model.publish(bands, bands, level);
    }
};

TEST_F(SpectrumStripViewTest, PaintsTallAndBrightWhilePlayingFlatAndDimOtherwise)
{
    publish(0.9f);
    SpectrumStrip strip(&model, true, QColor(110, 235, 200), 40);
    strip.resize(480, 40);
    const QImage playing = renderWidget(strip);
    strip.setPlaying(false);
    const QImage idle = renderWidget(strip);
    keepPlayerImage(playing, QStringLiteral("spectrum-playing"));
    keepPlayerImage(idle, QStringLiteral("spectrum-idle"));

    // The bands (all 0.9) reach 36 px of 40 while playing, 10.8 px while not.
    EXPECT_GT(qAlpha(playing.pixel(240, 8)), 0);
    EXPECT_EQ(qAlpha(idle.pixel(240, 20)), 0);
    EXPECT_GT(qAlpha(idle.pixel(240, 34)), 0);
    EXPECT_GT(qAlpha(playing.pixel(240, 38)), qAlpha(idle.pixel(240, 38))) << "the idle fill is dimmer";
    // The line itself, at its height: opaque tint while playing, 0.38 while not.
    EXPECT_GT(qAlpha(playing.pixel(240, 4)), 200);
    EXPECT_LT(qAlpha(idle.pixel(240, int(40 - 10.8))), 160);
    // Rendering reads the model without writing to it.
    EXPECT_FLOAT_EQ(model.bands()[0], 0.9f) << "drawing never changes the model";
}

TEST_F(SpectrumStripViewTest, ClicksReachTheViewBeneath)
{
    QWidget parent;
    parent.resize(300, 40);
    auto* below = new QPushButton(&parent);
    below->setGeometry(0, 0, 300, 40);
    auto* strip = new SpectrumStrip(&model, true, Qt::white, 14, &parent);
    strip->setGeometry(0, 10, 300, 14);
    // Although the strip is raised above the button and covers this point, childAt still finds the
    // button, so the strip takes no mouse input.
    strip->raise();
    EXPECT_EQ(parent.childAt(150, 15), below);
}

TEST_F(SpectrumStripViewTest, RepaintsOnlyWhenTheModelPublishes)
{
    SpectrumStrip strip(&model, true, Qt::white, 14);
    strip.resize(300, 14);
    strip.show();
    // settle lets the show-time paints finish before the counter starts, so they are not counted.
    settle();
    PaintCounter paints(&strip);
    settle();
    EXPECT_EQ(paints.count, 0) << "nothing published, nothing painted";

    publish(0.5f);
    ASSERT_TRUE(waitUntil([&] { return paints.count >= 1; }, 2000));
    // Publications that come faster than a frame each get their turn of the event loop, as the engine's
    // queued hand-overs do; they are drawn together, at the end of the interval.
    const int before = paints.count;
    // Each of the ten publications gets a turn of the event loop, like queued hand-overs.
    for (int i = 0; i < 10; ++i) {
        publish(0.1f * float(i));
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(waitUntil([&] { return paints.count > before; }, 2000));
    // Ten publications must produce at most two more paints: they are gathered into a frame, not
    // painted one by one.
    EXPECT_LE(paints.count, before + 2);
}

} // namespace
} // namespace quillmere::test
