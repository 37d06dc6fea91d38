// The full-screen player at 1280 x 800 on the offscreen platform, with a
// queue entry that has artwork and a spectrum fed at 30 updates a second
// (as the engine publishes while music plays; no audio is decoded, so the
// figures are the player window's own).
//
//   fullscreen_cpu_percent_playing  CPU time of this process over 20 s while
//                                   playing, from /proc/self/stat, in percent
//                                   of one core
//   fullscreen_frame_ms             one whole window repainted (new bands,
//                                   turned disc), the mean of 120 frames
//   fullscreen_cpu_percent_paused   the same over 10 s once paused

#include "BenchFigures.h"

#include "library/FakeOutputDevices.h"
#include "library/FakePlaybackEngine.h"
#include "library/LibraryViewModel.h"
#include "platform/Defaults.h"
#include "platform/Scheduler.h"
#include "player/FullScreenPlayerView.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <unistd.h>

namespace quillmere::bench {
namespace {

constexpr QSize kScreen(1280, 800);

// User and system CPU time of this process so far, in seconds.
double cpuSeconds()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // The command name may hold spaces: the fields after it start past the last ')'.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    const long long ticks = fields.value(11).toLongLong() + fields.value(12).toLongLong();
    return double(ticks) / double(sysconf(_SC_CLK_TCK));
}

QByteArray coverBytes()
{
    QImage image(600, 600, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 600, 600);
    gradient.setColorAt(0, QColor(30, 80, 200));
    gradient.setColorAt(1, QColor(240, 190, 60));
    painter.fillRect(image.rect(), gradient);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

struct Player {
    Defaults defaults { scratchPath(QStringLiteral("fullscreen/defaults.json")) };
    QtScheduler scheduler;
    std::unique_ptr<LibraryViewModel> library;
    std::unique_ptr<FullScreenPlayerView> view;
    QTimer feed;
    int step = 0;

    Player()
    {
        library = std::make_unique<LibraryViewModel>(LibraryViewModel::Services {
            .defaults = defaults,
            .scheduler = scheduler,
            .engine = std::make_unique<test::FakePlaybackEngine>(),
            .outputDevices = std::make_unique<test::FakeOutputDevices>(),
        });
        const QString album = QStringLiteral("Kind of Blue");
        const QString artist = QStringLiteral("Miles Davis");
        library->setAlbums({ Album(Album::makeID(album, artist, QStringLiteral("local")), album, artist, 1959,
            QStringLiteral("Jazz"), 1, QStringLiteral("5:37"), 337, QStringLiteral("FLAC"),
            { QColor(40, 70, 160), QColor(200, 120, 60) }, coverBytes(), std::nullopt) });
        library->setPlaylist({ QueueItem(QUuid::createUuid(), QStringLiteral("Blue in Green"), artist, album,
            QStringLiteral("5:37"), QStringLiteral("FLAC 24-bit / 96 kHz"), QStringLiteral("Jazz"), 1959, {}, {},
            std::nullopt, std::nullopt, 337.0, QUrl::fromLocalFile(QStringLiteral("/music/a.flac")), true) });
        library->setAmbientColor(QColor(60, 110, 220));
        view = std::make_unique<FullScreenPlayerView>(*library, nullptr, &scheduler);
        view->resize(kScreen);
        view->show();
        feed.setTimerType(Qt::PreciseTimer);
        feed.setInterval(33);
        QObject::connect(&feed, &QTimer::timeout, [this] { publish(); });
    }

    void publish()
    {
        SpectrumBands bands {};
        ++step;
        for (size_t i = 0; i < bands.size(); ++i)
            bands[i] = float(0.1 + 0.8 * std::abs(std::sin(double(i) * 0.3 + step * 0.21)));
        library->spectrum()->publish(bands, bands, 0.5f);
    }

    void play(bool playing)
    {
        library->setPlaying(playing);
        if (playing)
            feed.start();
        else
            feed.stop();
    }
};

// Runs the event loop, sleeping between events, for `milliseconds`.
void runFor(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

double cpuPercentOver(int milliseconds)
{
    const double before = cpuSeconds();
    QElapsedTimer clock;
    clock.start();
    runFor(milliseconds);
    const double wall = double(clock.elapsed()) / 1000.0;
    return (cpuSeconds() - before) / wall * 100.0;
}

QUILLMERE_FIGURE(
    fullScreenPlayer, "fullscreen_cpu_percent_playing", "fullscreen_frame_ms", "fullscreen_cpu_percent_paused")
{
    Player player;
    player.play(true);
    runFor(sized(1000, 200)); // first paints, sprites and caches

    const int kFrames = sized(120, 10);
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < kFrames; ++i) {
        player.publish();
        QCoreApplication::processEvents();
        player.view->repaint();
    }
    const double frameMs = double(clock.nsecsElapsed()) / 1e6 / kFrames;

    report("fullscreen_cpu_percent_playing", cpuPercentOver(sized(20000, 1000)), "%");
    report("fullscreen_frame_ms", frameMs, "ms");
    player.play(false);
    runFor(500); // the last frame and the pause's own repaint
    report("fullscreen_cpu_percent_paused", cpuPercentOver(sized(10000, 1000)), "%");
}

} // namespace
} // namespace quillmere::bench
