// Sound Check's loudness scan of a library of 30-second FLAC files, from the
// switch being turned on to every file measured and stored, on the view model
// with the engine that plays nothing. The files are hard links to one FLAC of
// noise made by ffmpeg (so decoding costs what music costs, and the disk
// cache holds it: this measures the decoding and the bookkeeping).
//
//   soundcheck_files_per_s            files measured and stored per second
//   soundcheck_realtime_x_per_core    seconds of audio measured per second, per scanning thread
//   soundcheck_main_block_ms          the longest the main thread was away from its event loop meanwhile
//   soundcheck_main_busy_ms           the most CPU time the main thread spent in one such absence (the
//                                     rest of an absence is the thread waiting for a core)
//   soundcheck_cpu_ms_per_file        CPU time of the scanning threads per file: what the scan costs
//                                     whatever else the machine runs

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
#include <ctime>

#include <unistd.h>

namespace quillmere::bench {
namespace {

double cpuMilliseconds(clockid_t clock)
{
    timespec now {};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

const int kFiles = sized(1000, 20);
const double kFileSeconds = sized(30, 3);

QUILLMERE_FIGURE(soundCheckScan, "soundcheck_files_per_s", "soundcheck_realtime_x_per_core", "soundcheck_main_block_ms",
    "soundcheck_main_busy_ms", "soundcheck_cpu_ms_per_file")
{
    const QString source = scratchPath(QStringLiteral("soundcheck/source.flac"));
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
        { "-nostdin", "-y", "-loglevel", "error", "-f", "lavfi", "-i",
            QStringLiteral("anoisesrc=color=pink:amplitude=0.3:sample_rate=44100:duration=%1").arg(kFileSeconds), "-ac",
            "2", "-c:a", "flac", source });
    require(ffmpeg.waitForFinished(120000) && ffmpeg.exitCode() == 0, QStringLiteral("ffmpeg could not make the file"));
    QList<Track> tracks;
    for (int index = 0; index < kFiles; ++index) {
        const QString path = scratchPath(QStringLiteral("soundcheck/%1.flac").arg(index, 4, 10, QLatin1Char('0')));
        require(::link(QFile::encodeName(source).constData(), QFile::encodeName(path).constData()) == 0,
            QStringLiteral("%1 cannot be linked").arg(path));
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
    double busiest = 0;
    double mainCpuAtTick = cpuMilliseconds(CLOCK_THREAD_CPUTIME_ID);
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longest = std::max(longest, sinceTick.nsecsElapsed() / 1e6);
        sinceTick.restart();
        const double mainCpu = cpuMilliseconds(CLOCK_THREAD_CPUTIME_ID);
        busiest = std::max(busiest, mainCpu - mainCpuAtTick);
        mainCpuAtTick = mainCpu;
    });
    const double processCpuBefore = cpuMilliseconds(CLOCK_PROCESS_CPUTIME_ID);
    const double mainCpuBefore = cpuMilliseconds(CLOCK_THREAD_CPUTIME_ID);
    QElapsedTimer elapsed;
    elapsed.start();
    sinceTick.start();
    ticker.start();
    viewModel.setSoundCheckEnabled(true);
    while (viewModel.trackLoudness().size() < kFiles && elapsed.elapsed() < 600000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double seconds = elapsed.nsecsElapsed() / 1e9;
    longest = std::max(longest, sinceTick.nsecsElapsed() / 1e6);
    const double scanCpu = (cpuMilliseconds(CLOCK_PROCESS_CPUTIME_ID) - processCpuBefore)
        - (cpuMilliseconds(CLOCK_THREAD_CPUTIME_ID) - mainCpuBefore);
    require(viewModel.trackLoudness().size() >= kFiles,
        QStringLiteral("%1 of %2 files measured in ten minutes").arg(viewModel.trackLoudness().size()).arg(kFiles));

    const int threads = std::max(1, QThread::idealThreadCount() - 1);
    report("soundcheck_files_per_s", kFiles / seconds, "files/s");
    report("soundcheck_realtime_x_per_core", kFiles * kFileSeconds / seconds / threads, "x");
    report("soundcheck_main_block_ms", longest, "ms");
    report("soundcheck_main_busy_ms", busiest, "ms");
    report("soundcheck_cpu_ms_per_file", scanCpu / kFiles, "ms");
}

} // namespace
} // namespace quillmere::bench
