// Painting album artwork: the repaint of a 156 px tile whose cover is
// already cached (the goal: under 0.2 ms), the same for a generated cover,
// the first paint of a cover that has to be decoded, and the first paint of
// a new album's generated tiles in the three sizes a playing album shows.

#include "BenchFigures.h"

#include "theme/AlbumArtwork.h"
#include "theme/ArtworkPainter.h"
#include "theme/CoverCache.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <vector>

namespace quillmere::bench {
namespace {

constexpr int kSide = 156;

// A photo-like 1000 x 1000 JPEG cover (gradients and noise, about 150 KiB).
QByteArray coverJpeg(int seed)
{
    QImage image(1000, 1000, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 1000, 1000);
    gradient.setColorAt(0, QColor::fromHsv(seed * 37 % 360, 200, 220));
    gradient.setColorAt(1, QColor::fromHsv((seed * 37 + 120) % 360, 180, 80));
    painter.fillRect(image.rect(), gradient);
    quint32 state = 0x9e3779b9u * quint32(seed + 1);
    for (int i = 0; i < 4000; ++i) {
        state = state * 1664525u + 1013904223u;
        painter.fillRect(
            QRect(int(state % 1000), int((state >> 10) % 1000), 6, 6), QColor::fromRgb(state | 0xff000000u));
    }
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 88);
    return bytes;
}

Album makeAlbum(int seed, std::optional<QByteArray> cover)
{
    const QString title = QStringLiteral("Album %1").arg(seed);
    return Album(Album::makeID(title, QStringLiteral("Artist"), QStringLiteral("local")), title,
        QStringLiteral("Artist"), 2000, QStringLiteral("Jazz"), 8, QStringLiteral("40:00"), 2400,
        QStringLiteral("FLAC"), { QColor(200, 80, 60), QColor(90, 40, 160), QColor(30, 60, 120) }, std::move(cover),
        std::nullopt);
}

// Median milliseconds of `rounds` calls of `paint`, each painting into a
// window-sized backing image as a repaint would.
template <typename Paint> double medianMs(int rounds, Paint paint)
{
    QImage backing(400, 400, QImage::Format_ARGB32_Premultiplied);
    backing.fill(QColor(12, 12, 14));
    std::vector<double> samples;
    samples.reserve(size_t(rounds));
    for (int i = 0; i < rounds; ++i) {
        QPainter painter(&backing);
        QElapsedTimer timer;
        timer.start();
        paint(painter);
        samples.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::nth_element(samples.begin(), samples.begin() + long(samples.size() / 2), samples.end());
    return samples[samples.size() / 2];
}

const QRectF kSquare(100, 100, kSide, kSide);

} // namespace

QUILLMERE_FIGURE(artworkRepaintCachedCover, "artwork_paint_156px_cached_cover")
{
    const Album album = makeAlbum(1, coverJpeg(1));
    auto paint = [&](QPainter& painter) {
        ArtworkPainter::paintAlbumArtworkShadow(painter, kSquare, 12);
        ArtworkPainter::paintAlbumArtwork(painter, kSquare, album, 12);
    };
    medianMs(3, paint); // decode and compose once
    report("artwork_paint_156px_cached_cover", medianMs(sized(2000, 50), paint), "ms");
}

QUILLMERE_FIGURE(artworkRepaintGenerated, "artwork_paint_156px_generated_cover")
{
    const Album album = makeAlbum(2, std::nullopt);
    auto paint = [&](QPainter& painter) {
        ArtworkPainter::paintAlbumArtworkShadow(painter, kSquare, 12);
        ArtworkPainter::paintAlbumArtwork(painter, kSquare, album, 12);
    };
    medianMs(3, paint);
    report("artwork_paint_156px_generated_cover", medianMs(sized(2000, 50), paint), "ms");
}

QUILLMERE_FIGURE(artworkWidgetRepaint, "artwork_widget_render_156px_cached_cover")
{
    // The widget's whole repaint path (Qt's paint event machinery included).
    AlbumArtwork artwork(makeAlbum(3, coverJpeg(3)), 12);
    artwork.resize(kSide, kSide);
    QImage target(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
    artwork.render(&target);
    std::vector<double> samples;
    for (int i = 0; i < sized(2000, 50); ++i) {
        QElapsedTimer timer;
        timer.start();
        artwork.render(&target);
        samples.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::nth_element(samples.begin(), samples.begin() + long(samples.size() / 2), samples.end());
    report("artwork_widget_render_156px_cached_cover", samples[samples.size() / 2], "ms");
}

QUILLMERE_FIGURE(artworkFirstPaint, "artwork_first_paint_156px_1000px_jpeg")
{
    // A cover not seen before: decode, scale, compose and draw, in one paint.
    std::vector<Album> albums;
    for (int i = 0; i < sized(20, 3); ++i)
        albums.push_back(makeAlbum(100 + i, coverJpeg(100 + i)));
    size_t next = 0;
    report("artwork_first_paint_156px_1000px_jpeg",
        medianMs(int(albums.size()),
            [&](QPainter& painter) {
                ArtworkPainter::paintAlbumArtworkShadow(painter, kSquare, 12);
                ArtworkPainter::paintAlbumArtwork(painter, kSquare, albums[next++], 12);
            }),
        "ms");
}

QUILLMERE_FIGURE(artworkFirstPaintGenerated, "artwork_first_paint_generated_156_76_56px")
{
    // A new album without a cover starts playing: the hero's, the now-playing card's and the player bar's tiles
    // are painted for the first time, one after another, as in the window's repaint.
    const int kAlbums = sized(30, 5);
    std::vector<Album> albums;
    for (int i = 0; i < kAlbums; ++i) {
        const QString title = QStringLiteral("The Album Number %1").arg(200 + i);
        albums.push_back(Album(Album::makeID(title, QStringLiteral("Artist"), QStringLiteral("local")), title,
            QStringLiteral("Artist"), 2000, QStringLiteral("Jazz"), 8, QStringLiteral("40:00"), 2400,
            QStringLiteral("FLAC"),
            { QColor::fromHsv(i * 37 % 360, 200, 210), QColor::fromHsv(i * 53 % 360, 150, 110) }, std::nullopt,
            std::nullopt));
    }
    size_t next = 0;
    report("artwork_first_paint_generated_156_76_56px",
        medianMs(kAlbums,
            [&](QPainter& painter) {
                const Album& album = albums[next++];
                ArtworkPainter::paintAlbumArtwork(painter, QRectF(10, 10, 156, 156), album, 12);
                ArtworkPainter::paintAlbumArtwork(painter, QRectF(10, 180, 76, 76), album, 9);
                ArtworkPainter::paintAlbumArtwork(painter, QRectF(100, 180, 56, 56), album, 7);
            }),
        "ms");
}

} // namespace quillmere::bench
