/*
 * Checks how album artwork tiles render by painting them offscreen and sampling pixels: the
 * generated gradient with initials and title, cover images from bytes or from a file, the theme's
 * corner radius, the hairline border, centring in a non-square widget, the painter's caches and
 * the drop shadow on a parent. Each test builds an Album through makeAlbum, renders it with
 * renderWidget over a known background and compares luminance or colour distance at chosen points
 * against thresholds; keepImage saves each render under a name. CornerRadiusFollowsTheTheme
 * changes a global theme radius and sets it back at its end.
 */
#include "theme/AlbumArtwork.h"

#include "ThemeTestSupport.h"
#include "support/TestSupport.h"
#include "theme/AppTheme.h"
#include "theme/ArtworkPainter.h"

#include <QPainter>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace quillmere {
namespace {

using test::colorDistance;
using test::keepImage;
using test::luminance;
using test::pixelAt;
using test::renderWidget;

// A dark background behind the renders, so bright pixels can come only from the tile's white text.
const QColor kWindow(20, 20, 24);

// A single-colour image encoded as PNG for use as cover bytes; one colour keeps every sampled
// cover pixel predictable whatever crop or scale is applied.
QByteArray solidPng(const QColor& color, QSize size = QSize(64, 64))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    return test::encodedImage(image);
}

Album makeAlbum(const QString& title, const QString& artist, QList<QColor> colors = {},
    std::optional<QByteArray> cover = std::nullopt, std::optional<QUrl> coverURL = std::nullopt)
{
    // The default colours each lean to one channel, so the gradient test can tell which end a
    // pixel lies near by its dominant channel.
    if (colors.isEmpty())
        colors = { QColor(220, 40, 40), QColor(40, 200, 60), QColor(40, 60, 230) };
    // The ID is made from title and artist; the remaining fields are fixed values shared by every
    // test.
    return Album(Album::makeID(title, artist, QStringLiteral("local")), title, artist, 2001, QStringLiteral("Rock"), 9,
        QStringLiteral("40:00"), 2400, QStringLiteral("FLAC"), colors, std::move(cover), std::move(coverURL));
}

// Bright text pixels (white over the gradient) inside a region.
int brightPixels(const QImage& image, const QRect& region, int threshold = 200)
{
    int count = 0;
    // Bounds are inclusive: QRect(12, 12, 24, 16) spans x 12 to 35 and y 12 to 27, 384 pixels in
    // all.
    for (int y = region.top(); y <= region.bottom(); ++y) {
        for (int x = region.left(); x <= region.right(); ++x) {
            if (luminance(pixelAt(image, x, y)) >= threshold)
                ++count;
        }
    }
    return count;
}

TEST(AlbumArtworkTest, DrawsTheAlbumColoursWithInitialsAndTitleWithoutCover)
{
    AlbumArtwork artwork(makeAlbum(QStringLiteral("Blue Train"), QStringLiteral("john coltrane")), 12);
    artwork.resize(156, 156);
    const QImage image = renderWidget(artwork, kWindow);
    keepImage(image, QStringLiteral("artwork-generated"));

    // The gradient runs from the first colour (top leading) to the last (bottom trailing).
    const QColor early = pixelAt(image, 16, 55);
    const QColor middle = pixelAt(image, 78, 78);
    const QColor late = pixelAt(image, 140, 100);
    // Red leads near the top leading corner, green in the middle and blue toward the bottom
    // trailing corner, by a margin of 40 where the two ends are compared.
    EXPECT_GT(early.red(), early.blue() + 40);
    EXPECT_GT(middle.green(), middle.red());
    EXPECT_GT(late.blue(), late.red() + 40);

    // Initials at the top leading corner, the title at the bottom leading corner.
    EXPECT_GT(brightPixels(image, QRect(12, 12, 24, 16), 170), 10);
    EXPECT_GT(brightPixels(image, QRect(12, 110, 90, 34)), 30);
    // The top trailing corner must hold no text at all.
    EXPECT_EQ(brightPixels(image, QRect(110, 14, 30, 30)), 0);
}

TEST(AlbumArtworkTest, EmptyArtistLeavesTheCornerEmptyButKeepsTheTitle)
{
    AlbumArtwork artwork(makeAlbum(QStringLiteral("Untitled"), QString()), 12);
    artwork.resize(156, 156);
    const QImage image = renderWidget(artwork, kWindow);
    keepImage(image, QStringLiteral("artwork-no-artist"));
    // With no artist there are no initials, so the corner has no bright pixel at all.
    EXPECT_EQ(brightPixels(image, QRect(12, 12, 24, 16), 170), 0);
    EXPECT_GT(brightPixels(image, QRect(12, 110, 90, 34)), 30);
}

TEST(AlbumArtworkTest, LongTitleTakesTwoLinesAndNoMore)
{
    AlbumArtwork artwork(
        makeAlbum(QStringLiteral("The Incredibly Long Name Of An Album That Never Seems To End At All"),
            QStringLiteral("Ensemble")),
        12);
    artwork.resize(156, 156);
    const QImage image = renderWidget(artwork, kWindow);
    keepImage(image, QStringLiteral("artwork-long-title"));
    // Two lines of 13 px type above the bottom padding, nothing above them but the initials.
    EXPECT_GT(brightPixels(image, QRect(12, 126, 120, 16)), 30);
    EXPECT_GT(brightPixels(image, QRect(12, 110, 120, 14)), 30);
    // Rows 40 to 99 stay empty, so the title did not wrap to a third line or move up.
    EXPECT_EQ(brightPixels(image, QRect(12, 40, 130, 60)), 0);
}

TEST(AlbumArtworkTest, SquareTooSmallForTitleAndInitialsShowsTheInitialsAlone)
{
    // The menu-bar player's 44 px artwork: twice the padding leaves 20 px, room for the initials only.
    struct Case {
        int side;
        bool titleShown;
    };
    // At 156 px the title changes the picture; at 44 px the render with a title must equal the one
    // without it.
    for (const Case& c : { Case { 44, false }, Case { 156, true } }) {
        SCOPED_TRACE(c.side);
        QImage images[2];
        // Index 0 renders with an empty title and index 1 with one, both with radius 7.
        for (const int withTitle : { 0, 1 }) {
            AlbumArtwork artwork(
                makeAlbum(withTitle ? QStringLiteral("Kind of Blue") : QString(), QStringLiteral("Miles Davis")), 7);
            artwork.resize(c.side, c.side);
            images[withTitle] = renderWidget(artwork, kWindow);
        }
        keepImage(images[1], QStringLiteral("artwork-") + QString::number(c.side));
        // The two images differ exactly when the title is drawn.
        EXPECT_EQ(images[0] != images[1], c.titleShown);
        EXPECT_GT(brightPixels(images[1], QRect(12, 12, 20, 14), 170), 5) << "the initials show";
    }
}

// A new album's tile reuses what tiles of other albums left behind (the
// sheen painted once for its size): it must match a tile painted from
// nothing, pixel for pixel, at either pixel ratio.
TEST(AlbumArtworkTest, GeneratedTileIsTheSameWhateverTilesWerePaintedBefore)
{
    const Album album = makeAlbum(QStringLiteral("A Love Supreme"), QStringLiteral("john coltrane"));
    const Album other = makeAlbum(QStringLiteral("Giant Steps"), QStringLiteral("Coltrane"), { QColor(10, 90, 200) });
    const auto tile = [](const Album& shown, int side, qreal dpr) {
        QImage image(QSize(side, side) * dpr, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        image.setDevicePixelRatio(dpr);
        QPainter painter(&image);
        ArtworkPainter::paintAlbumArtwork(painter, QRectF(0, 0, side, side), shown, 12);
        return image;
    };
    for (const qreal dpr : { 1.0, 2.0 }) {
        for (const int side : { 56, 156 }) {
            SCOPED_TRACE(QStringLiteral("%1 px at %2x").arg(side).arg(dpr).toStdString());
            // Caches are cleared before the fresh render so it is painted from nothing.
            ArtworkPainter::clearCaches();
            const QImage fresh = tile(album, side, dpr);
            ArtworkPainter::clearCaches();
            // The other album is then painted at this side and at double it, at both ratios,
            // filling the caches before the first album is painted again without clearing them.
            for (const qreal otherDpr : { 1.0, 2.0 })
                for (const int otherSide : { side, side * 2 })
                    tile(other, otherSide, otherDpr);
            // QImage equality compares every pixel, so any trace left by the other tiles fails the
            // test.
            EXPECT_EQ(tile(album, side, dpr), fresh);
        }
    }
}

TEST(AlbumArtworkTest, ShowsTheCoverBytesFilledAndShadedTowardTheBottom)
{
    const QColor orange(240, 150, 30);
    AlbumArtwork artwork(
        makeAlbum(QStringLiteral("A"), QStringLiteral("B"), {}, solidPng(orange, QSize(300, 120))), 12);
    artwork.resize(156, 156);
    const QImage image = renderWidget(artwork, kWindow);
    keepImage(image, QStringLiteral("artwork-cover"));

    // The first paint already shows the cover; the upper half is untouched.
    EXPECT_LE(colorDistance(pixelAt(image, 78, 20), orange), 2);
    EXPECT_LE(colorDistance(pixelAt(image, 78, 70), orange), 2);
    // Toward the bottom, black at up to 0.28 darkens it.
    const QColor bottom = pixelAt(image, 78, 152);
    // The expected factor puts the shade at 0.28 × (2y/h − 1) below the middle: at y = 152 of 156
    // that is 0.28 × 0.949 ≈ 0.266, so red ≈ 240 × 0.734 ≈ 176, within 12.
    EXPECT_NEAR(bottom.red(), orange.red() * (1 - 0.28 * 152.0 / 156.0 * 2 + 0.28), 12);
    // Also at least 40 below the unshaded 240, so a render with no shade cannot pass on the
    // tolerance alone.
    EXPECT_LT(bottom.red(), orange.red() - 40);
}

TEST(AlbumArtworkTest, UndecodableBytesFallThroughToTheFile)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("cover.png"));
    const QColor teal(20, 170, 160);
    QImage file(40, 40, QImage::Format_RGB32);
    file.fill(teal);
    ASSERT_TRUE(file.save(path));

    // The bytes cannot be decoded, so teal can only appear by loading the file at coverURL.
    AlbumArtwork artwork(makeAlbum(QStringLiteral("A"), QStringLiteral("B"), {}, QByteArray("not an image at all"),
                             QUrl::fromLocalFile(path)),
        12);
    artwork.resize(120, 120);
    const QImage image = renderWidget(artwork, kWindow);
    // Sampled in the upper half, where the bottom shade does not reach.
    EXPECT_LE(colorDistance(pixelAt(image, 60, 30), teal), 2);
}

TEST(AlbumArtworkTest, CornerRadiusFollowsTheTheme)
{
    // The radius comes from the theme, so changing the theme's large radius changes the next
    // render of this same widget.
    AlbumArtwork artwork(
        makeAlbum(QStringLiteral("A"), QStringLiteral("B"), {}, solidPng(Qt::white)), CornerRadius::large());
    // With no shadow, pixels outside the rounded corners show the black background alone.
    artwork.setShadowVisible(false);
    artwork.resize(156, 156);

    struct Case {
        qreal radius;
        bool cornerPixelCovered;
    };
    for (const Case c : { Case { 7, true }, Case { 18, false } }) {
        AppTheme::setRadiusLarge(c.radius);
        const QImage image = renderWidget(artwork, Qt::black);
        keepImage(image, QStringLiteral("artwork-radius-%1").arg(c.radius));
        SCOPED_TRACE(c.radius);
        // (1, 1) lies outside every rounded corner; (4, 4) only outside the large ones.
        EXPECT_LT(luminance(pixelAt(image, 1, 1)), 60);
        // For radius 7 the pixel centre (4.5, 4.5) lies 3.5 from the corner centre (7, 7), inside;
        // for 18 it lies 19.1 from (18, 18), outside, while (1.5, 1.5) lies 7.8 from (7, 7),
        // outside both.
        EXPECT_EQ(luminance(pixelAt(image, 4, 4)) > 200, c.cornerPixelCovered);
        EXPECT_GT(luminance(pixelAt(image, 78, 78)), 240);
    }
    // Puts the global radius back to 12 so later tests do not inherit 18.
    AppTheme::setRadiusLarge(12);
}

TEST(AlbumArtworkTest, BorderIsAFaintLightHairline)
{
    const QColor navy(10, 20, 80);
    AlbumArtwork artwork(makeAlbum(QStringLiteral("A"), QStringLiteral("B"), {}, solidPng(navy)), 12);
    artwork.resize(100, 100);
    const QImage image = renderWidget(artwork, Qt::black);
    // The outermost row and column are the cover with white at 0.16 over it, while 3 px in the
    // cover shows unmixed.
    EXPECT_LE(colorDistance(pixelAt(image, 50, 0), test::over(navy, Qt::white, 0.16)), 3);
    EXPECT_LE(colorDistance(pixelAt(image, 0, 50), test::over(navy, Qt::white, 0.16)), 3);
    EXPECT_LE(colorDistance(pixelAt(image, 50, 3), navy), 2);
}

TEST(AlbumArtworkTest, DrawsTheLargestSquareThatFitsCentred)
{
    AlbumArtwork artwork(makeAlbum(QStringLiteral("A"), QStringLiteral("B"), {}, solidPng(Qt::white)), 0);
    artwork.setShadowVisible(false);
    artwork.resize(300, 200);
    // A 300 x 200 widget fits a 200 px square, offset by (300 − 200) / 2 = 50.
    EXPECT_EQ(artwork.artworkRect(), QRectF(50, 0, 200, 200));
    const QImage image = renderWidget(artwork, Qt::black);
    keepImage(image, QStringLiteral("artwork-300x200"));
    // Samples 5 px on either side of each vertical edge, at x 50 and 250.
    EXPECT_LT(luminance(pixelAt(image, 45, 100)), 10);
    EXPECT_GT(luminance(pixelAt(image, 55, 100)), 240);
    EXPECT_GT(luminance(pixelAt(image, 245, 100)), 240);
    EXPECT_LT(luminance(pixelAt(image, 255, 100)), 10);
}

TEST(AlbumArtworkTest, ShadowFallsBelowTheArtworkOntoItsParent)
{
    QWidget window;
    window.resize(360, 360);
    window.setAutoFillBackground(true);
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(200, 200, 200));
    window.setPalette(palette);
    auto* artwork = new AlbumArtwork(
        makeAlbum(QStringLiteral("Kind of Blue"), QStringLiteral("Miles Davis")), CornerRadius::medium(), &window);
    artwork->setGeometry(100, 100, 156, 156);

    const QImage image = renderWidget(window);
    keepImage(image, QStringLiteral("artwork-shadow"));
    // The window colour far from the tile is the reference for every shadow check.
    const int plain = luminance(pixelAt(image, 20, 20));
    // Beneath the tile (10 px down, blurred), darker than the window; above it, barely.
    EXPECT_LT(luminance(pixelAt(image, 178, 262)), plain - 15);
    EXPECT_GT(luminance(pixelAt(image, 178, 92)), luminance(pixelAt(image, 178, 262)));
    // 30 px above the tile the window is back to its own colour, within 2.
    EXPECT_GE(luminance(pixelAt(image, 178, 70)), plain - 2);

    // The shadow goes where the artwork goes, and away with it.
    artwork->move(20, 20);
    const QImage moved = renderWidget(window);
    // Moved to (20, 20), the tile ends at y = 176 and its shadow shows at 182, while the spot
    // below its first place is plain again.
    EXPECT_LT(luminance(pixelAt(moved, 98, 182)), plain - 15);
    EXPECT_GE(luminance(pixelAt(moved, 178, 262)), plain - 2);
    artwork->hide();
    // A hidden tile leaves no shadow behind on the parent.
    EXPECT_GE(luminance(pixelAt(renderWidget(window), 98, 182)), plain - 2);
    artwork->show();
    artwork->setShadowVisible(false);
    // Turning the shadow off removes it even while the tile is shown.
    EXPECT_GE(luminance(pixelAt(renderWidget(window), 98, 182)), plain - 2);
}

} // namespace
} // namespace quillmere
