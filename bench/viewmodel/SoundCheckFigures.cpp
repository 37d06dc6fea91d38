// Sound Check's loudness scan of a library of 30-second FLAC files, from the
// switch being turned on to every file measured and stored, on the view model
// with the engine that plays nothing. The files are hard links to one FLAC of
// noise made by ffmpeg (so decoding costs what music costs, and the disk
// cache holds it: this measures the decoding and the bookkeeping).
//
//   soundcheck_files_per_s            files measured and stored per second
//   soundcheck_realtime_x_per_core    seconds of audio measured per second, per scanning thread
//   soundcheck_main_block_ms          the longest the main thread was away from its event loop meanwhile

#include "BenchFigures.h"

#include "library/FakeOutputDevices.h"
#include "library/FakePlaybackEngine.h"
#include "library/LibraryViewModel.h"
#include "library/ViewModelRecords.h"
#include "platform/Defaults.h"
#include "support/ManualScheduler.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <unistd.h>

namespace quillmere::bench {
namespace {

constexpr int kFiles = 1000;
constexpr double kFileSeconds = 30;

QUILLMERE_FIGURE(soundCheckScan)
{
    const QString source = scratchPath(QStringLiteral("soundcheck/source.flac"));
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
        { "-nostdin", "-y", "-loglevel", "error", "-f", "lavfi", "-i",
            "anoisesrc=color=pink:amplitude=0.3:sample_rate=44100:duration=30", "-ac", "2", "-c:a", "flac", source });
    if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitCode() != 0) {
        std::fprintf(stderr, "ffmpeg failed\n");
        std::exit(EXIT_FAILURE);
    }
    QList<Track> tracks;
    for (int index = 0; index < kFiles; ++index) {
        const QString path = scratchPath(QStringLiteral("soundcheck/%1.flac").arg(index, 4, 10, QLatin1Char('0')));
        if (::link(QFile::encodeName(source).constData(), QFile::encodeName(path).constData()) != 0)
            std::exit(EXIT_FAILURE);
        tracks << test::libraryTrack(path);
    }

    test::ManualScheduler scheduler;
    Defaults defaults(scratchPath(QStringLiteral("soundcheck/defaults.json")));
    LibraryViewModel viewModel(LibraryViewModel::Services {
        .defaults = defaults,
        .scheduler = scheduler,
        .engine = std::make_unique<test::FakePlaybackEngine>(),
        .outputDevices = std::make_unique<test::FakeOutputDevices>(),
    });
    viewModel.setTracks(tracks);

    QElapsedTimer sinceTick;
    double longest = 0;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longest = std::max(longest, sinceTick.nsecsElapsed() / 1e6);
        sinceTick.restart();
    });
    QElapsedTimer elapsed;
    elapsed.start();
    sinceTick.start();
    ticker.start();
    viewModel.setSoundCheckEnabled(true);
    while (viewModel.trackLoudness().size() < kFiles && elapsed.elapsed() < 600000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double seconds = elapsed.nsecsElapsed() / 1e9;
    longest = std::max(longest, sinceTick.nsecsElapsed() / 1e6);
    if (viewModel.trackLoudness().size() < kFiles)
        std::exit(EXIT_FAILURE);

    const int threads = std::max(1, QThread::idealThreadCount() - 1);
    report("soundcheck_files_per_s", kFiles / seconds, "files/s");
    report("soundcheck_realtime_x_per_core", kFiles * kFileSeconds / seconds / threads, "x");
    report("soundcheck_main_block_ms", longest, "ms");
}

} // namespace
} // namespace quillmere::bench
