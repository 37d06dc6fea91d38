#pragma once

// What the browser's view tests share: a launched view model (fake engine,
// private defaults, manual timers), a small fixture library, settling the
// event loop, pictures of views and of tool tips, and both languages.

#include "library/ViewModelFixture.h"
#include "library/ViewModelRecords.h"
#include "support/TestSupport.h"
#include "theme/AppTheme.h"
#include "theme/CoverCache.h"
#include "theme/ThemeTestSupport.h"

#include <QApplication>
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHelpEvent>
#include <QImage>
#include <QThread>
#include <QToolTip>
#include <QWidget>

#include <gtest/gtest.h>

namespace quillmere::test {

inline Track fixtureTrack(const QString& path, const QString& title, const QString& artist, const QString& album,
    const QString& format = QStringLiteral("FLAC 24-bit / 96 kHz"), const QString& duration = QStringLiteral("4:12"))
{
    const std::optional<QUrl> url = path.isEmpty() ? std::nullopt : std::optional(QUrl::fromLocalFile(path));
    return Track(QUuid::createUuid(), title, artist, album, QStringLiteral("Jazz"), 1959, duration, format, {}, {}, {},
        0, 0, false, url, std::nullopt, std::nullopt, 252.0);
}

// Six tracks of three albums by two artists, all with files.
inline QList<Track> fixtureLibrary()
{
    return {
        fixtureTrack(QStringLiteral("/music/kob/01.flac"), QStringLiteral("So What"), QStringLiteral("Miles Davis"),
            QStringLiteral("Kind of Blue"), QStringLiteral("FLAC 24-bit / 96 kHz"), QStringLiteral("9:22")),
        fixtureTrack(QStringLiteral("/music/kob/02.flac"), QStringLiteral("Freddie Freeloader"),
            QStringLiteral("Miles Davis"), QStringLiteral("Kind of Blue"), QStringLiteral("FLAC 24-bit / 96 kHz"),
            QStringLiteral("9:46")),
        fixtureTrack(QStringLiteral("/music/kob/03.flac"), QStringLiteral("Blue in Green"),
            QStringLiteral("Miles Davis"), QStringLiteral("Kind of Blue"), QStringLiteral("FLAC 24-bit / 96 kHz"),
            QStringLiteral("5:37")),
        fixtureTrack(QStringLiteral("/music/sketches/01.m4a"), QStringLiteral("Concierto de Aranjuez"),
            QStringLiteral("Miles Davis"), QStringLiteral("Sketches of Spain"),
            QStringLiteral("ALAC 16-bit / 44.1 kHz"), QStringLiteral("16:19")),
        fixtureTrack(QStringLiteral("/music/bluetrain/01.mp3"), QStringLiteral("Blue Train"),
            QStringLiteral("John Coltrane"), QStringLiteral("Blue Train"), QStringLiteral("MP3 320 kbps"),
            QStringLiteral("10:43")),
        fixtureTrack(QStringLiteral("/music/bluetrain/02.mp3"), QStringLiteral("Moment's Notice"),
            QStringLiteral("John Coltrane"), QStringLiteral("Blue Train"), QStringLiteral("MP3 320 kbps"),
            QStringLiteral("9:10")),
    };
}

// The fixture library with its files made (empty) under `folder`: the view
// model hands only files that are there to the engine.
inline QList<Track> playableLibrary(const QString& folder)
{
    QList<Track> tracks;
    for (const Track& track : fixtureLibrary()) {
        const QString path = folder + track.sourceURL()->toLocalFile();
        QDir().mkpath(QFileInfo(path).path());
        QFile(path).open(QIODevice::WriteOnly);
        tracks.append(fixtureTrack(path, track.title, track.artist, track.album, track.format, track.duration));
    }
    return tracks;
}

inline QString pathOf(const Track& track)
{
    return trackPath(*track.sourceURL());
}

// Runs what the views deferred to the next turn of the event loop, and the
// layout passes that follow from it.
inline void settle()
{
    for (int pass = 0; pass < 3; ++pass) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// The widget as it paints over the window background.
inline QImage renderView(QWidget& widget)
{
    return renderWidget(widget, AppTheme::windowBackground());
}

// Lets the covers the views asked for decode in the background and land, and
// the views paint what changed.
inline void waitForCovers()
{
    QElapsedTimer waited;
    waited.start();
    while (CoverCache::shared().isDecoding() && waited.elapsed() < 20000) {
        QCoreApplication::processEvents();
        QThread::msleep(2);
    }
    EXPECT_FALSE(CoverCache::shared().isDecoding());
    settle();
}

// The view as it shows once the covers it shows have landed.
inline QImage renderWithCovers(QWidget& widget)
{
    renderView(widget);
    waitForCovers();
    return renderView(widget);
}

// Keeps a picture under the build tree for a person to look at.
inline void keepBrowserImage(const QImage& image, const QString& name)
{
    image.save(artifactPath(QStringLiteral("browser/") + name + QStringLiteral(".png")));
}

// The tool tip `widget` shows for the pointer resting at `point`; empty for none.
inline QString toolTipAt(QWidget& widget, const QPoint& point)
{
    QToolTip::hideText();
    QHelpEvent help(QEvent::ToolTip, point, widget.mapToGlobal(point));
    QCoreApplication::sendEvent(&widget, &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

// Keeps a picture of the tool tip on screen, if one shows.
inline void keepToolTipImage(const QString& name)
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->inherits("QTipLabel") && window->isVisible())
            keepBrowserImage(window->grab().toImage(), name);
    }
}

inline QString languageName(AppLanguage language)
{
    return language == AppLanguage::simplifiedChinese ? QStringLiteral("zh") : QStringLiteral("en");
}

// A cover image: two colours split top and bottom, as PNG bytes.
inline QByteArray coverBytes(const QColor& top, const QColor& bottom, int side = 600)
{
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(top);
    for (int y = side / 2; y < side; ++y)
        for (int x = 0; x < side; ++x)
            image.setPixelColor(x, y, bottom);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// An album of the grids and the hero card.
inline Album fixtureAlbum(const QString& title, const QString& artist, qint64 year = 1959,
    const QString& quality = QStringLiteral("FLAC 24-bit / 96 kHz"), std::optional<QByteArray> cover = std::nullopt,
    qint64 trackCount = 5, double totalSeconds = 2742, const QString& duration = QStringLiteral("45:42"))
{
    return Album(Album::makeID(title, artist, QStringLiteral("local")), title, artist, year, QStringLiteral("Jazz"),
        trackCount, duration, totalSeconds, quality, LibraryViewModel::albumColors(title, artist), std::move(cover),
        std::nullopt);
}

} // namespace quillmere::test
