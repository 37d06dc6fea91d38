// The vinyl disc: its geometry, the label's face by what the album offers,
// what turns with the angle and what stays, and the rotation's steps.

#include "player/VinylArtwork.h"
#include "player/VinylRotation.h"
#include "support/TestSupport.h"
#include "theme/AppTheme.h"
#include "theme/ThemeTestSupport.h"

#include <QBuffer>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quillmere {
namespace {

using namespace std::chrono_literals;

// Fixed title, artist and source; only the colours, the optional cover bytes and the optional
// cover file vary.
Album album(
    QList<QColor> colors, std::optional<QByteArray> bytes = std::nullopt, std::optional<QUrl> file = std::nullopt)
{
    return Album(Album::makeID(QStringLiteral("Blue"), QStringLiteral("Band"), QStringLiteral("local")),
        QStringLiteral("Blue"), QStringLiteral("Band"), 0, {}, 1, {}, 0, {}, std::move(colors), std::move(bytes),
        std::move(file));
}

// A cover in four solid quadrants: red top left, green top right, blue bottom left, yellow bottom right.
QImage quadrantCover()
{
    QImage image(64, 64, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, 32, 32, Qt::red);
    painter.fillRect(32, 0, 32, 32, Qt::green);
    painter.fillRect(0, 32, 32, 32, Qt::blue);
    painter.fillRect(32, 32, 32, 32, Qt::yellow);
    return image;
}

// The black background makes the disc's own pixels, including the transparent corners, comparable
// between draws.
QImage drawDisc(VinylArtwork& vinyl, const QSize& size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter painter(&image);
    vinyl.paint(painter, QRectF(QPointF(0, 0), size), 1.0);
    return image;
}

// The label is drawn alone on a transparent 100 px square, so its middle is pixel 50, 50.
QImage drawLabel(const std::optional<Album>& album)
{
    QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    VinylArtwork::paintLabel(painter, QRectF(0, 0, 100, 100), album);
    return image;
}

TEST(VinylArtworkTest, LaysOutTheDiscInTheShorterSideOfItsArea)
{
    // For a 330 square, the label is 0.42 × 330 = 138.6, the hole 0.032 × 330 = 10.56, and the
    // outer groove radius 0.475 × 330 = 156.75. The inner groove, 78.375, is half of that.
    const VinylArtwork::Geometry player = VinylArtwork::geometry(QRectF(0, 0, 330, 330));
    EXPECT_DOUBLE_EQ(player.diameter, 330);
    EXPECT_NEAR(player.labelDiameter, 138.6, 1e-9);
    EXPECT_NEAR(player.holeDiameter, 10.56, 1e-9);
    EXPECT_NEAR(player.grooveRadii.front(), 156.75, 1e-9);
    EXPECT_NEAR(player.grooveRadii.back(), 78.375, 1e-9);
    // The label's radius is 69.3, so the innermost groove sits about 9 px outside it.
    EXPECT_GT(player.grooveRadii.back(), player.labelDiameter / 2); // just outside the label's edge

    // In a 400 × 300 area, the disc takes the 300 side and is centred in the area, and the label
    // scales to 0.42 × 300 = 126.
    const VinylArtwork::Geometry wide = VinylArtwork::geometry(QRectF(0, 0, 400, 300));
    EXPECT_DOUBLE_EQ(wide.diameter, 300);
    EXPECT_EQ(wide.centre, QPointF(200, 150));
    EXPECT_NEAR(wide.labelDiameter, 126, 1e-9);

    // Every fifth groove is drawn about twice as strong as the others.
    for (int ring = 0; ring < VinylArtwork::kGrooveCount; ++ring)
        EXPECT_DOUBLE_EQ(VinylArtwork::grooveOpacity(ring), ring % 5 == 0 ? 0.055 : 0.028) << ring;
}

TEST(VinylArtworkTest, LabelShowsTheCoverElseTheFileElseTheColoursElseTheNeutralGradient)
{
    QTemporaryDir dir;
    const QString coverPath = dir.filePath(QStringLiteral("cover.png"));
    QImage green(40, 40, QImage::Format_RGB32);
    green.fill(Qt::green);
    ASSERT_TRUE(green.save(coverPath));
    QImage magenta(40, 40, QImage::Format_RGB32);
    magenta.fill(Qt::magenta);
    const QUrl coverFile = QUrl::fromLocalFile(coverPath);
    const QUrl missingFile = QUrl::fromLocalFile(dir.filePath(QStringLiteral("gone.png")));

    struct Case {
        const char* name;
        std::optional<Album> album;
        QColor centre; // the label's middle
    };
    const QList<QColor> redToBlue { QColor(255, 0, 0), QColor(0, 0, 255) };
    // Decodable bytes win over the file, undecodable bytes fall back to a readable file, and a
    // missing file falls back to the colours. The red-to-blue colours meet in the middle at 128,
    // 0, 128. With no album, the label shows the neutral gradient.
    const Case cases[] = {
        { "cover bytes", album(redToBlue, test::encodedImage(magenta), coverFile), Qt::magenta },
        { "bytes that do not decode, readable file", album(redToBlue, QByteArray("not an image"), coverFile),
            Qt::green },
        { "neither", album(redToBlue, QByteArray("not an image"), missingFile), QColor(128, 0, 128) },
        { "no album", std::nullopt, QColor() },
    };
    for (const Case& c : cases) {
        const QImage label = drawLabel(c.album);
        const QColor middle = test::pixelAt(label, 50, 50);
        // An invalid colour marks the case checked by the gradient's corners instead of its
        // middle.
        if (c.centre.isValid()) {
            EXPECT_LE(test::colorDistance(middle, c.centre), 12) << c.name << " " << middle.name().toStdString();
        } else {
            // The neutral face runs from the raised panel at the top left to the panel at the bottom right.
            EXPECT_LE(test::colorDistance(test::pixelAt(label, 1, 1), AppTheme::panelRaised()), 3) << c.name;
            EXPECT_LE(test::colorDistance(test::pixelAt(label, 98, 98), AppTheme::panel()), 3) << c.name;
        }
    }
}

TEST(VinylArtworkTest, TurningMovesTheLabelGroupOnlyAndRendersNoSprite)
{
    VinylArtwork vinyl;
    vinyl.setAlbum(album({ Qt::gray }, test::encodedImage(quadrantCover())));
    const QSize size(330, 330);
    const QImage still = drawDisc(vinyl, size);
    // The sprite render count before turning, so a turn can be shown to cost no new render.
    const int renders = vinyl.spriteRenderCount();
    vinyl.setAngle(90);
    const QImage turned = drawDisc(vinyl, size);
    still.save(test::artifactPath(QStringLiteral("player/vinyl-0.png")));
    turned.save(test::artifactPath(QStringLiteral("player/vinyl-90.png")));

    EXPECT_EQ(vinyl.spriteRenderCount(), renders);
    // A quarter turn clockwise takes the top-left quadrant (red) to the top right.
    const QPoint topLeft(165 - 30, 165 - 30);
    const QPoint topRight(165 + 30, 165 - 30);
    EXPECT_LE(test::colorDistance(test::pixelAt(still, topLeft.x(), topLeft.y()), Qt::red), 40);
    EXPECT_LE(test::colorDistance(test::pixelAt(turned, topRight.x(), topRight.y()), Qt::red), 40);
    // Under a clockwise quarter turn, the blue bottom-left quadrant moves up to the top left.
    EXPECT_LE(test::colorDistance(test::pixelAt(turned, topLeft.x(), topLeft.y()), Qt::blue), 40);
    // Outside the label (grooves, sheen, rim) nothing moves.
    for (const QPoint point : { QPoint(165 + 120, 165 - 40), QPoint(30, 165), QPoint(165, 320) })
        EXPECT_EQ(still.pixel(point), turned.pixel(point)) << point.x() << "," << point.y();
    // Everything that changed lies inside the label's square.
    const QRect label = VinylArtwork::labelRect(QRectF(QPointF(0, 0), size)).toAlignedRect();
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            if (still.pixel(x, y) != turned.pixel(x, y)) {
                ASSERT_TRUE(label.contains(x, y)) << x << "," << y;
            }
        }
    }

    // A new album renders a new label, not a new disc.
    vinyl.setAlbum(album({ Qt::red, Qt::blue }));
    drawDisc(vinyl, size);
    EXPECT_EQ(vinyl.spriteRenderCount(), renders + 1);
}

TEST(VinylRotationTest, TurnsEighteenDegreesASecondInStepsOfAtMostATenth)
{
    struct Step {
        std::chrono::milliseconds at;
        bool playing;
        double angle; // after the step
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    // 18 degrees a second turns 0.9 degrees in 50 ms, and a step counts at most 100 ms, so no step
    // turns more than 1.8. When the clock goes back, the angle stays and the earlier time is
    // recorded, so the next 50 ms turns 0.9 again.
    const Case cases[] = {
        { "the first frame only records its time",
            { { 1000ms, true, 0 }, { 1050ms, true, 0.9 }, { 1100ms, true, 1.8 } } },
        { "a frame two seconds late turns 1.8 degrees, not 36", { { 0ms, true, 0 }, { 2000ms, true, 1.8 } } },
        { "paused frames record their time without turning",
            { { 0ms, true, 0 }, { 50ms, false, 0 }, { 100ms, true, 0.9 } } },
        { "resuming after a long pause turns at most 1.8 degrees",
            { { 0ms, true, 0 }, { 100ms, true, 1.8 }, { 60000ms, true, 3.6 } } },
        { "a clock that steps back never turns the disc backwards",
            { { 500ms, true, 0 }, { 400ms, true, 0 }, { 450ms, true, 0.9 } } },
    };
    for (const Case& c : cases) {
        VinylRotation rotation;
        for (const Step& step : c.steps) {
            rotation.tick(step.at, step.playing);
            EXPECT_NEAR(rotation.angle(), step.angle, 1e-9) << c.name << " at " << step.at.count();
            // The last tick follows every step, in microseconds, whether the disc turned, paused
            // or the clock went back.
            EXPECT_EQ(rotation.lastTick(), std::chrono::microseconds(step.at)) << c.name;
        }
    }

    VinylRotation rotation;
    rotation.tick(0ms, true);
    rotation.tick(100ms, true);
    // reset zeroes the angle and clears the last tick, so the next tick again only records its
    // time.
    rotation.reset();
    EXPECT_EQ(rotation.angle(), 0);
    EXPECT_FALSE(rotation.lastTick());
}

} // namespace
} // namespace quillmere
