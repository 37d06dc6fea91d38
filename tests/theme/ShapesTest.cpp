#include "theme/Shapes.h"

#include <gtest/gtest.h>

namespace quillmere {
namespace {

TEST(ShapesTest, ContinuousCornersRoundOffTheCornersOnly)
{
    const QRectF rect(0, 0, 100, 60);
    const QPainterPath path = Shapes::continuousRoundedRect(rect, 10);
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
    EXPECT_TRUE(capsule.contains(QPointF(1, 10)));
}

} // namespace
} // namespace quillmere
