/*
 * Paints album tiles through three size-bounded caches held in function-local statics: a conic
 * sheen per pixel size, a generated background per colour list and size, and finished tiles keyed
 * by what they show, size, corner radius and pixel ratio. paintAlbumArtwork asks CoverCache for
 * the cover (decoded at once, or looked up and, while pending, replaced by a cached placeholder
 * and false). It then reuses a cached tile or builds one: tileContent copies the cover and shades
 * its lower half, or copies the generated background and draws initials and title, and composeTile
 * clips the result to a rounded square with a hairline.
 */
#include "theme/ArtworkPainter.h"

#include "theme/AppTheme.h"
#include "theme/CoverCache.h"
#include "theme/Glyphs.h"
#include "theme/PaintBands.h"
#include "theme/Shadows.h"
#include "theme/Shapes.h"
#include "theme/TextFit.h"
#include "theme/ThemeColor.h"
#include "theme/ThemeFonts.h"

#include <QCache>
#include <QConicalGradient>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace quillmere::ArtworkPainter {

namespace {

// Shadow numbers for paintAlbumArtworkShadow; shadowMargins derives its reach from the same blur
// and drop, so the two stay in step when either changes.
constexpr qreal kShadowBlur = 18;
constexpr qreal kShadowDrop = 10;
constexpr qreal kShadowOpacity = 0.28;
constexpr qreal kBorderOpacity = 0.16;
constexpr qreal kCoverShadeOpacity = 0.28;
constexpr qreal kTextPadding = 12;
constexpr qreal kTextSpacing = 6;
constexpr qreal kTitleShadowBlur = 8;
constexpr qreal kTitleShadowOpacity = 0.33;
constexpr qreal kInitialsOpacity = 0.78;
constexpr int kInitialsSize = 11;
constexpr qreal kInitialsMinimumScale = 0.8;
constexpr int kTitleSize = 13;
constexpr int kPlaceholderSymbolSize = 26;

// Budgets in KiB, since every insert costs its image with kibOf: a 256 px ARGB32 tile is 256 * 256
// * 4 = 262144 bytes, 256 KiB, so about 128 such tiles fit in the 32768 KiB tile cache.
constexpr qint64 kTileCacheKiB = 32 * 1024;
constexpr qint64 kBackgroundCacheKiB = 8 * 1024;
constexpr qint64 kSheenCacheKiB = 2 * 1024;

// At least 1 so that every entry counts against its cache's budget: a 16 px ARGB32 image (1024
// bytes) costs 1, and a 10 px one (400 bytes) costs 1 as well.
int kibOf(const QImage& image)
{
    return int(std::max<qint64>(1, image.sizeInBytes() / 1024));
}

QCache<QString, QImage>& tileCache()
{
    static QCache<QString, QImage> cache { int(kTileCacheKiB) };
    return cache;
}

QCache<QString, QImage>& backgroundCache()
{
    static QCache<QString, QImage> cache { int(kBackgroundCacheKiB) };
    return cache;
}

QCache<int, QImage>& sheenCache()
{
    static QCache<int, QImage> cache { int(kSheenCacheKiB) };
    return cache;
}

// One hex rgba64 per colour, each followed by a comma, so lists that differ in any channel, order
// or count give different keys; an empty list gives an empty key.
QString colorsKey(const QList<QColor>& colors)
{
    QString key;
    for (const QColor& color : colors)
        key += QString::number(color.rgba64(), 16) + QLatin1Char(',');
    return key;
}

// A linear gradient from the top-leading to the bottom-trailing corner of
// whatever it fills, stops spread evenly.
QLinearGradient diagonalGradient(const QList<QColor>& colors)
{
    // Object mode maps 0..1 onto the bounding box of whatever is filled, so one gradient serves
    // any size; a single colour is set at both ends for a flat fill, and an empty list sets no
    // stops at all, which is why generatedBackground skips the fill then.
    QLinearGradient gradient(0, 0, 1, 1);
    gradient.setCoordinateMode(QGradient::ObjectMode);
    if (colors.size() == 1) {
        gradient.setColorAt(0, colors.constFirst());
        gradient.setColorAt(1, colors.constFirst());
    }
    // Two or more colours put stop i at i / (n - 1): three colours land at 0, 0.5 and 1.
    for (int i = 0; colors.size() > 1 && i < colors.size(); ++i)
        gradient.setColorAt(qreal(i) / (colors.size() - 1), colors[i]);
    return gradient;
}

// The conic sheen: white 0.18, clear, black 0.35, clear, evenly spaced and
// turning clockwise from the trailing edge. Qt's conic gradients turn the
// other way, so the stops run backward; each clear stop is split in two so
// that the colour fades out rather than through grey.
QConicalGradient sheenGradient(const QPointF& center)
{
    QConicalGradient gradient(center, 0);
    const QColor white = withOpacity(Qt::white, 0.18);
    const QColor black = withOpacity(Qt::black, 0.35);
    gradient.setStops({
        { 0.0, withOpacity(Qt::black, 0) },
        { 1.0 / 3.0, black },
        { 2.0 / 3.0 - 1e-6, withOpacity(Qt::black, 0) },
        { 2.0 / 3.0, withOpacity(Qt::white, 0) },
        { 1.0, white },
    });
    return gradient;
}

// The sheen alone at `pixels` square. It is the same for every album, and its
// angle per pixel is the costliest part of a generated background, so it is
// painted once per size and blended from the image: the raster engine fetches
// the same premultiplied pixels from it as from the gradient.
QImage sheenImage(int pixels)
{
    // QImage shares its pixels implicitly, so returning by value hands out another handle while
    // the cache keeps its own heap copy.
    if (const QImage* cached = sheenCache().object(pixels))
        return *cached;
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    // Source mode writes the gradient's pixels as they are, so the uninitialised bytes of the new
    // image never show through.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    const QRectF area(0, 0, pixels, pixels);
    painter.fillRect(area, sheenGradient(area.center()));
    painter.end();
    // QCache owns the heap copy and may delete it at once if its cost is over budget, which is why
    // the local image, not the cached one, is returned.
    sheenCache().insert(pixels, new QImage(image), kibOf(image));
    return image;
}

// The generated cover's background at `pixels` square: album colours under the sheen.
QImage generatedBackground(const QList<QColor>& colors, int pixels)
{
    // Colours, then '#', then the side: a list of one colour at 240 px gives the hex key, a comma,
    // then "#240".
    const QString key = colorsKey(colors) + QLatin1Char('#') + QString::number(pixels);
    if (const QImage* cached = backgroundCache().object(key))
        return *cached;
    const QImage sheen = sheenImage(pixels);
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    // Cleared first because an empty colour list skips the gradient, leaving the sheen over
    // transparency.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    const QRectF area(0, 0, pixels, pixels);
    const QLinearGradient gradient = diagonalGradient(colors);
    // Both composition modes are set inside the lambda, so each run of it starts from SourceOver
    // whatever an earlier run left.
    paintDeviceInBands(painter, [&] {
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        if (!colors.isEmpty())
            painter.fillRect(area, gradient);
        painter.setCompositionMode(QPainter::CompositionMode_SoftLight);
        painter.drawImage(0, 0, sheen);
    });
    painter.end();
    backgroundCache().insert(key, new QImage(image), kibOf(image));
    return image;
}

// Initials and title over the generated background; `painter` is scaled to
// logical pixels on an image of `pixels`.
void paintGeneratedText(QPainter& painter, const QRectF& square, const Album& album, const QSize& pixels, qreal dpr)
{
    // 12 px padding on each side: a square of 24 logical px or less has no inner area and gets
    // neither initials nor title.
    const QRectF inner = square.adjusted(kTextPadding, kTextPadding, -kTextPadding, -kTextPadding);
    if (inner.width() <= 0 || inner.height() <= 0)
        return;

    const QFont initialsFont = ThemeFonts::font(kInitialsSize, FontWeight::black, FontDesign::rounded);
    const QString letters = initials(album.artist());
    // Two wide characters (a Chinese name's) need more than a small square's
    // room: they shrink a little rather than lose the second one.
    const TextFit::Fitted initialsFit
        = TextFit::fit(letters, initialsFont, inner.width(), { .minimumScale = kInitialsMinimumScale });
    painter.setPen(withOpacity(Qt::white, kInitialsOpacity));
    TextFit::draw(painter, inner, initialsFit, initialsFont, Qt::AlignLeft | Qt::AlignTop);

    const QFont titleFont = ThemeFonts::font(kTitleSize, FontWeight::bold);
    const qreal initialsHeight = TextFit::linesHeight(initialsFont, 1);
    // Room for the title under one line of initials and the 6 px gap; the line count is that room
    // over one title line, floored and capped at 2. With 17 px lines, room 40 gives 2, room 20
    // gives 1, and room under 17 gives 0 and returns.
    const qreal titleRoom = inner.height() - initialsHeight - kTextSpacing;
    // A small square (the menu-bar player's) has no room under the initials: the title is left out
    // rather than drawn over them.
    const int lines = std::min(2, int(titleRoom / TextFit::linesHeight(titleFont, 1)));
    if (lines < 1)
        return;
    const TextFit::Fitted titleFit
        = TextFit::fit(album.title(), titleFont, inner.width(), { .maxLines = lines, .truncation = Qt::ElideRight });
    if (titleFit.lines.isEmpty())
        return;

    // The title's soft shadow: the text's own shape, blurred.
    QImage alpha(pixels, QImage::Format_Alpha8);
    // Zeroed because a new QImage's bytes are undefined; it has the tile's device size, so mask
    // and tile share coordinates.
    alpha.fill(0);
    {
        QPainter shadowPainter(&alpha);
        shadowPainter.setRenderHint(QPainter::TextAntialiasing);
        // Scaled like the tile's painter, so the title lands on the same device pixels in the mask
        // as it does on the tile.
        shadowPainter.scale(dpr, dpr);
        shadowPainter.setPen(Qt::black);
        TextFit::draw(shadowPainter, inner, titleFit, titleFont, Qt::AlignLeft | Qt::AlignBottom);
    }
    // Only where the blurred shape reaches does the shadow cover anything.
    const QRect reach = Shadows::blurAlpha(alpha, kTitleShadowBlur / 2.0 * dpr);
    if (!reach.isEmpty()) {
        QImage shadow(reach.size(), QImage::Format_ARGB32_Premultiplied);
        shadow.fill(withOpacity(Qt::black, kTitleShadowOpacity));
        {
            QPainter shadowPainter(&shadow);
            // DestinationIn keeps the black fill only where the mask has alpha, scaled by it;
            // drawing the reach sub-rectangle at the origin lines the mask up with the shadow
            // image.
            shadowPainter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            shadowPainter.drawImage(QPoint(0, 0), alpha, reach);
        }
        painter.save();
        // The shadow is in device pixels at reach's device position, so the logical scale is
        // dropped for the blit and restored for the white title drawn over it.
        painter.resetTransform();
        painter.drawImage(reach.topLeft(), shadow);
        painter.restore();
    }

    painter.setPen(Qt::white);
    TextFit::draw(painter, inner, titleFit, titleFont, Qt::AlignLeft | Qt::AlignBottom);
}

// The square's content before clipping, `pixels` on a side.
QImage tileContent(const QImage& cover, const Album& album, int pixels, qreal dpr)
{
    // Deep copies, so painting never touches the caller's cover or the cached background's pixels.
    QImage content = !cover.isNull() ? cover.copy() : generatedBackground(album.colors(), pixels).copy();
    QPainter painter(&content);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    if (!cover.isNull()) {
        // From clear at half height to 0.28 black at the bottom edge, in device pixels, since this
        // branch never scales the painter.
        QLinearGradient shade(0, pixels / 2.0, 0, pixels);
        shade.setColorAt(0, withOpacity(Qt::black, 0));
        shade.setColorAt(1, withOpacity(Qt::black, kCoverShadeOpacity));
        paintDeviceInBands(painter, [&] { painter.fillRect(QRectF(0, 0, pixels, pixels), shade); });
    } else {
        // Text is laid out in logical pixels: the painter is scaled by the ratio and the square is
        // pixels / dpr on a side, so 120 px at 2x gives a 60-unit square.
        painter.scale(dpr, dpr);
        paintGeneratedText(painter, QRectF(0, 0, pixels / dpr, pixels / dpr), album, content.size(), dpr);
    }
    return content;
}

QImage composeTile(const QImage& content, int pixels, qreal radius, qreal dpr)
{
    QImage tile(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    tile.fill(Qt::transparent);
    QPainter painter(&tile);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = pixels / dpr;
    painter.scale(dpr, dpr);
    // The brush's inverse scale cancels the painter's scale, so each content pixel maps onto one
    // tile pixel.
    QBrush brush(content);
    brush.setTransform(QTransform::fromScale(1 / dpr, 1 / dpr));
    const QPainterPath outline = Shapes::continuousRoundedRect(QRectF(0, 0, side, side), radius);
    // The hairline's path is the square passed through Shapes::strokeInset with 1 and the radius
    // less 0.5, never below 0: a radius of 0.3 gives square corners.
    const QPainterPath border
        = Shapes::continuousRoundedRect(Shapes::strokeInset(QRectF(0, 0, side, side), 1), std::max(0.0, radius - 0.5));
    const QPen pen(withOpacity(Qt::white, kBorderOpacity), 1);
    paintDeviceInBands(painter, [&] {
        painter.fillPath(outline, brush);
        painter.strokePath(border, pen);
    });
    painter.end();
    // Set only after painting: set before, the painter would scale by the ratio on its own as well
    // as through the explicit scale, applying it twice.
    tile.setDevicePixelRatio(dpr);
    return tile;
}

// The placeholder painted once per size, corner and theme, then blitted.
QImage placeholderTile(int pixels, qreal radius, qreal dpr)
{
    // The key holds the three theme colours the placeholder paints, so a theme change makes a new
    // key rather than reusing a stale tile; old entries stay until evicted or cleared.
    const QString key = QStringLiteral("placeholder:") + QString::number(AppTheme::panelRaised().rgba(), 16)
        + QLatin1Char(',') + QString::number(AppTheme::panel().rgba(), 16) + QLatin1Char(',')
        + QString::number(AppTheme::tertiaryText().rgba(), 16) + QLatin1Char('#') + QString::number(pixels)
        + QLatin1Char('#') + QString::number(radius, 'g', 6) + QLatin1Char('#') + QString::number(dpr, 'g', 6);
    if (const QImage* cached = tileCache().object(key))
        return *cached;
    QImage tile(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    tile.fill(Qt::transparent);
    // Set before painting here, with no explicit scale, so the painter works in logical units
    // matching the pixels / dpr rectangle.
    tile.setDevicePixelRatio(dpr);
    QPainter painter(&tile);
    paintPlaceholder(painter, QRectF(0, 0, pixels / dpr, pixels / dpr), radius);
    painter.end();
    tileCache().insert(key, new QImage(tile), kibOf(tile));
    return tile;
}

} // namespace

QString initials(const QString& artist)
{
    return TextFit::leadingCharacters(artist, 2).toUpper();
}

QRectF fittedSquare(const QRectF& area)
{
    // Negative sides clamp to 0; a 200 x 120 area at the origin, centred at (100, 60), gives the
    // 120 square at (40, 0).
    const qreal side = std::max(0.0, std::min(area.width(), area.height()));
    return { area.center().x() - side / 2, area.center().y() - side / 2, side, side };
}

bool paintAlbumArtwork(
    QPainter& painter, const QRectF& square, const Album& album, qreal cornerRadius, CoverDecoding decoding)
{
    const qreal dpr = Shapes::pixelRatio(painter);
    // The device side is rounded from logical width times ratio, so 60.4 at 2x gives 121; a side
    // of 0 or less paints nothing yet returns true, as nothing is pending.
    const int pixels = int(std::lround(square.width() * dpr));
    if (pixels <= 0)
        return true;

    QString sourceKey;
    QImage cover;
    if (decoding == CoverDecoding::now) {
        cover = CoverCache::shared().square(album.coverImageData(), album.coverURL(), pixels, &sourceKey);
    } else {
        CoverCache::Lookup found = CoverCache::shared().lookup(
            album.coverImageData(), album.coverURL(), pixels, CoverCache::Request::visible);
        // While the cover is pending the cached placeholder is blitted and false is returned; no
        // artwork tile is cached for it.
        if (found.pending) {
            painter.drawImage(square.topLeft(), placeholderTile(pixels, cornerRadius, dpr));
            return false;
        }
        cover = std::move(found.image);
        sourceKey = std::move(found.key);
    }
    // Keyed by what is shown: the cover's source key, or, for a null image, the recipe of colours,
    // initials and title; albums with the same source key share tiles.
    const QString contentKey = !cover.isNull() ? sourceKey
                                               : QStringLiteral("generated:") + colorsKey(album.colors())
            + QLatin1Char('|') + initials(album.artist()) + QLatin1Char('|') + album.title();
    const QString tileKey = contentKey + QLatin1Char('#') + QString::number(pixels) + QLatin1Char('#')
        + QString::number(cornerRadius, 'g', 6) + QLatin1Char('#') + QString::number(dpr, 'g', 6);

    QImage tile;
    if (const QImage* cached = tileCache().object(tileKey)) {
        tile = *cached;
    } else {
        tile = composeTile(tileContent(cover, album, pixels, dpr), pixels, cornerRadius, dpr);
        tileCache().insert(tileKey, new QImage(tile), kibOf(tile));
    }
    painter.drawImage(square.topLeft(), tile);
    return true;
}

bool isCoverPending(const Album& album, int pixels)
{
    return CoverCache::shared()
        .lookup(album.coverImageData(), album.coverURL(), pixels, CoverCache::Request::lookOnly)
        .pending;
}

void prefetchCover(const Album& album, int pixels)
{
    CoverCache::shared().lookup(album.coverImageData(), album.coverURL(), pixels, CoverCache::Request::prefetch);
}

void paintAlbumArtworkShadow(QPainter& painter, const QRectF& square, qreal cornerRadius)
{
    Shadows::paintRoundedRectShadow(
        painter, square, cornerRadius, kShadowBlur, withOpacity(Qt::black, kShadowOpacity), QPointF(0, kShadowDrop));
}

QMarginsF shadowMargins()
{
    // The shadow is taken to reach 1.5 times the blur, shifted by the drop: 27 on the sides, 17
    // above and 37 below.
    const qreal reach = kShadowBlur * 1.5;
    return { reach, reach - kShadowDrop, reach, reach + kShadowDrop };
}

void paintPlaceholder(QPainter& painter, const QRectF& rect, qreal cornerRadius)
{
    if (rect.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient = diagonalGradient({ AppTheme::panelRaised(), AppTheme::panel() });
    const QPainterPath outline = Shapes::continuousRoundedRect(rect, cornerRadius);
    painter.fillPath(outline, gradient);
    // The inner save scopes the clip to the note glyph, so the border drawn after the restore is
    // not clipped by the outline.
    painter.save();
    painter.setClipPath(outline, Qt::IntersectClip);
    Glyphs::draw(painter, rect, u"music.note", kPlaceholderSymbolSize, AppTheme::tertiaryText());
    painter.restore();
    painter.strokePath(Shapes::continuousRoundedRect(Shapes::strokeInset(rect, 1), std::max(0.0, cornerRadius - 0.5)),
        QPen(withOpacity(Qt::white, kBorderOpacity), 1));
    painter.restore();
}

// The cover cache is left alone, so the next paint rebuilds tiles from covers it still holds.
void clearCaches()
{
    tileCache().clear();
    backgroundCache().clear();
    sheenCache().clear();
}

} // namespace quillmere::ArtworkPainter
