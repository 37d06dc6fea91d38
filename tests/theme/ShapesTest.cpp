/*
 * Checks the Shapes path helpers. Continuous rounded rectangles must keep the rectangle's bounds
 * and cut only the corners. The radius must be clamped so it never exceeds what the rectangle
 * allows, and an empty rectangle must give an empty path. Capsules must have half-circle ends. The
 * last test strokes an inset outline with antialiasing and requires insetStrokeReach to contain
 * every pixel the stroke touched while leaving the middle of large rectangles out.
 */
#include "theme/Shapes.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace quillmere {
namespace {

TEST(ShapesTest, ContinuousCornersRoundOffTheCornersOnly)
{
    const QRectF rect(0, 0, 100, 60);
    const QPainterPath path = Shapes::continuousRoundedRect(rect, 10);
    // Rounding must not move the outline past the rectangle: the bounds stay exactly 100 by 60.
    EXPECT_EQ(path.boundingRect(), rect);
    EXPECT_TRUE(path.contains(QPointF(50, 30)));
    // Along the diagonal the corner passes about 0.29 radii in, like a circular one.
    EXPECT_FALSE(path.contains(QPointF(2.5, 2.5)));
    EXPECT_TRUE(path.contains(QPointF(3.5, 3.5)));
    EXPECT_FALSE(path.contains(QPointF(97.5, 57.5)));
    EXPECT_TRUE(path.contains(QPointF(96.5, 56.5)));
    // Half a radius along the edge the outline has already left it.
    EXPECT_FALSE(path.contains(QPointF(5, 0.5)));
    EXPECT_TRUE(path.contains(QPointF(20, 0.2)));
}

TEST(ShapesTest, ZeroRadiusIsThePlainRectangleAndHugeRadiiAreLimited)
{
    const QRectF rect(10, 10, 40, 40);
    const QPainterPath square = Shapes::continuousRoundedRect(rect, 0);
    EXPECT_TRUE(square.contains(QPointF(10.2, 10.2)));
    EXPECT_EQ(square.boundingRect(), rect);

    // A radius of 500 on a 40 by 40 square is limited, so the bounds are still the square and the
    // middle of the top edge, at (30, 10.5), stays inside.
    const QPainterPath round = Shapes::continuousRoundedRect(rect, 500);
    EXPECT_EQ(round.boundingRect(), rect);
    EXPECT_TRUE(round.contains(QPointF(30, 30)));
    EXPECT_TRUE(round.contains(QPointF(30, 10.5)));

    EXPECT_TRUE(Shapes::continuousRoundedRect(QRectF(), 5).isEmpty());
}

TEST(ShapesTest, CapsuleEndsAreHalfCircles)
{
    const QPainterPath capsule = Shapes::capsule(QRectF(0, 0, 80, 20));
    EXPECT_TRUE(capsule.contains(QPointF(40, 0.5)));
    EXPECT_FALSE(capsule.contains(QPointF(1, 1)));
    // At half the height, the left end reaches the very edge, as a half circle of radius 10 does.
    EXPECT_TRUE(capsule.contains(QPointF(1, 10)));
}

TEST(ShapesTest, TheReachOfAnInsetStrokeHoldsEveryPixelItTouchesAndLeavesTheMiddle)
{
    struct Case {
        QRectF rect;
        qreal radius;
        qreal width;
        // The stroke is drawn along this radius while the reach is asked about `radius`, so the
        // reach must cover outlines drawn a little tighter.
        qreal pathRadius; // the outline's own radius, at most `radius`
    };
    const Case cases[] = {
        { QRectF(0, 0, 1360, 720), 10, 1.5, 9.25 }, // the window's frame
        { QRectF(0, 0, 1360, 720), 10, 1, 9.5 }, { QRectF(0, 0, 300, 200), 9, 1, 8.5 }, // a panel's border
        { QRectF(0, 0, 300, 200), 9, 1, 9 }, { QRectF(0.5, 0.25, 120.5, 80), 14, 1, 14 }, // between pixels
        { QRectF(3, 4, 50, 40), 0, 1, 0 }, // square corners
        { QRectF(0, 0, 24, 18), 20, 1.5, 20 }, // corners larger than the rectangle
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rect.width() << "x" << c.rect.height() << " r " << c.pathRadius);
        const QRect bounds = c.rect.toAlignedRect();
        // The image is two pixels wider and taller than the aligned bounds, so antialiasing that
        // spills past the rectangle is still counted.
        QImage image(bounds.right() + 2, bounds.bottom() + 2, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // Flat caps and miter joins with limit 10 keep square corners square, which is the case
        // the reach must still cover.
        QPen pen(Qt::black, c.width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        pen.setMiterLimit(10);
        // The outline is inset by strokeInset, so the stroke lies inside c.rect.
        painter.strokePath(Shapes::continuousRoundedRect(Shapes::strokeInset(c.rect, c.width), c.pathRadius), pen);
        painter.end();

        const QRegion reach = Shapes::insetStrokeReach(c.rect, c.radius, c.width);
        int touched = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                // Any nonzero alpha counts as touched, including faint antialiased pixels.
                if (qAlpha(image.pixel(x, y)) == 0)
                    continue;
                ++touched;
                ASSERT_TRUE(reach.contains(QPoint(x, y))) << x << "," << y;
            }
        }
        EXPECT_GT(touched, 0);
        // Only rectangles wider than 100 are checked for an empty middle, since the small ones are
        // mostly border.
        if (c.rect.width() > 100) {
            EXPECT_FALSE(reach.intersects(QRect(bounds.center(), QSize(20, 20))));
        }
    }
}

} // namespace
} // namespace quillmere
