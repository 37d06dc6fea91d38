// What the player surfaces cost while music plays and while it is paused:
//
//   playing_cpu_percent_main_window  CPU time of the whole program (window,
//                                    engine, sound output) over 20 s with its
//                                    main window shown, the spectrum strip
//                                    visible and a FLAC file playing
//   paused_cpu_percent_main_window   the same over 20 s once that file is paused
//
// The program runs in this process on its real engine, against a private
// sound server with one null sink that plays at the pace of a sound card.

#include "BenchFigures.h"
#include "engine/BenchPulseServer.h"

#include "app/MainShellView.h"
#include "app/QuillmereApp.h"
#include "player/PlayerBar.h"
#include "player/SpectrumStrip.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace quillmere::bench {
namespace {

const int kMeasureSeconds = sized(20, 2);

// User and system CPU time of this process so far, in seconds.
double processCpuSeconds()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return double(fields.value(11).toLongLong() + fields.value(12).toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

// Runs the event loop for `seconds` and returns the CPU it cost, in percent of one core.
double cpuPercentOver(int seconds)
{
    const double before = processCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    return 100.0 * (processCpuSeconds() - before) / (double(wall.nsecsElapsed()) / 1e9);
}

bool waitFor(const std::function<bool()>& condition, int milliseconds)
{
    QDeadlineTimer deadline(milliseconds);
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

QUILLMERE_FIGURE(playingAndPausedCpu, "playing_cpu_percent_main_window", "paused_cpu_percent_main_window")
{
    BenchPulseServer server;
    require(server.start(false), QStringLiteral("no sound server"));
    qputenv("PULSE_SERVER", server.serverString().toLocal8Bit());
    for (const char* folder : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME" })
        qputenv(folder, scratchPath(QStringLiteral("player/%1/").arg(QString::fromLatin1(folder))).toLocal8Bit());

    const QString music = scratchPath(QStringLiteral("player/music/"));
    const QString flac = music + QStringLiteral("tone.flac");
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
        { QStringLiteral("-y"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-f"),
            QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("sine=frequency=440:sample_rate=44100:duration=%1").arg(sized(120, 10)),
            QStringLiteral("-ac"), QStringLiteral("2"), flac });
    require(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0, QStringLiteral("ffmpeg could not make the file"));

    QuillmereApp app;
    app.showMainWindow();
    app.openFiles({ QUrl::fromLocalFile(flac) }, WindowTable::Origin::user);
    LibraryViewModel& library = app.viewModel();
    require(waitFor([&] { return library.isPlaying(); }, 15000),
        QStringLiteral("the file did not start playing: %1").arg(library.lastImportMessage()));
    const bool stripShown = app.mainShell()->playerBar()->spectrumStrip()->isVisible();
    std::printf("spectrum_strip_visible: %s\n", stripShown ? "yes" : "no");
    waitFor([] { return false; }, sized(2000, 500)); // past the start
    report("playing_cpu_percent_main_window", cpuPercentOver(kMeasureSeconds), "%");

    library.togglePlayback();
    require(waitFor([&] { return !library.isPlaying(); }, 5000), QStringLiteral("the pause did not take"));
    waitFor([] { return false; }, sized(2000, 500)); // the last spectrum frames and the sink's drain
    report("paused_cpu_percent_main_window", cpuPercentOver(kMeasureSeconds), "%");
}

} // namespace
} // namespace quillmere::bench
