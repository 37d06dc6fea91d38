// Small changes of a 50,000-track library, on the real main window with every
// view connected (offscreen), each measured as the longest time the main
// thread spends away from its event loop from the action until the window has
// settled, in wall time and in main-thread CPU time:
//
//   change_block_ms_loved_keystroke_50k   one keystroke in the search field while the loved tracks are listed (median)
//   change_block_ms_loved_toggle_50k      loving or unloving one track (median)
//   change_block_ms_play_album_50k        playing an album (median of three albums; _first: the first after the
//   restore) change_block_ms_repair_one_row_50k    a downloaded cloud file read again and merged into its row
//   change_block_ms_soundcheck_on_50k     switching Sound Check on (the list of files to measure made)
//
// The library is restored from stored paths and a warm metadata cache, as
// after a previous run; the files are empty (the cache answers for them) but
// one, a short FLAC made by the ffmpeg command that waits in the cloud until
// the repair figure downloads it.

#include "BenchFigures.h"

#include "library/FakeOutputDevices.h"
#include "library/FakePlaybackEngine.h"

#include "app/MainShellView.h"
#include "app/QuillmereApp.h"
#include "model/MetadataCache.h"
#include "platform/Defaults.h"
#include "platform/DefaultsKeys.h"
#include "platform/FileStatus.h"
#include "platform/Scheduler.h"
#include "theme/Motion.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace quillmere::bench {
namespace {

constexpr int kTracks = 50000;

double threadCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

struct Block {
    double wallMs = 0;
    double cpuMs = 0;
};

// Runs the action, then the event loop until `settled` holds and a quiet time
// has passed; the longest stretch between two turns of the loop.
Block measure(const std::function<void()>& action, const std::function<bool()>& settled, int quietMs = 400)
{
    QCoreApplication::processEvents();
    Block longest;
    QElapsedTimer sinceTurn;
    double cpuAtTurn = threadCpuMs();
    QTimer ticker;
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longest.wallMs = std::max(longest.wallMs, sinceTurn.nsecsElapsed() / 1e6);
        const double cpu = threadCpuMs();
        longest.cpuMs = std::max(longest.cpuMs, cpu - cpuAtTurn);
        sinceTurn.restart();
        cpuAtTurn = cpu;
    });
    sinceTurn.start();
    cpuAtTurn = threadCpuMs();
    action();
    ticker.start();
    QDeadlineTimer deadline(30000);
    while (!settled() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (deadline.hasExpired())
        std::printf("(not settled within 30 s)\n");
    QElapsedTimer quiet;
    quiet.start();
    while (quiet.elapsed() < quietMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ticker.stop();
    return longest;
}

Block median(std::vector<Block> blocks)
{
    std::sort(blocks.begin(), blocks.end(), [](const Block& a, const Block& b) { return a.wallMs < b.wallMs; });
    return blocks[blocks.size() / 2];
}

void reportBlock(const char* name, const Block& block)
{
    report(name, block.wallMs, "ms");
    std::printf("  (main-thread CPU in that stretch: %.1f ms)\n", block.cpuMs);
}

QString cloudFile;

QStringList prepareLibrary(Defaults& defaults)
{
    const QString music = scratchPath(QStringLiteral("changes/music/"));
    QStringList paths;
    QList<QueueItem> records;
    paths.reserve(kTracks);
    for (int i = 0; i < kTracks; ++i) {
        const QString folder = music + QStringLiteral("Artist %1/Album %2/").arg(i / 200).arg(i / 12);
        if (i % 12 == 0)
            QDir().mkpath(folder);
        const QString path = folder + QStringLiteral("%1 Track Title Number %1.flac").arg(i);
        QFile(path).open(QIODevice::WriteOnly);
        paths << path;
        // Every 40th recording is in the library twice.
        const int recording = i % 40 == 39 ? i - 1 : i;
        records << QueueItem(QUuid::createUuid(), QStringLiteral("Track Title Number %1").arg(recording),
            QStringLiteral("Artist %1").arg(i / 200), QStringLiteral("Album %1").arg(i / 12), QStringLiteral("3:41"),
            QStringLiteral("FLAC 44.1 kHz"), QStringLiteral("Rock"), 2001 + i % 20, QStringLiteral("44.1 kHz"),
            QStringLiteral("16-bit"), std::nullopt, std::nullopt, 181.0 + recording % 300, QUrl::fromLocalFile(path),
            false);
        records.last().sourceModificationDate = fileStatus(path).modificationDate;
    }
    // A file still in the cloud: an empty file with its placeholder beside it, read at the restore without a length.
    QDir().mkpath(music + QStringLiteral("Cloud"));
    cloudFile = music + QStringLiteral("Cloud/song.flac");
    QFile(cloudFile).open(QIODevice::WriteOnly);
    QFile(music + QStringLiteral("Cloud/.song.flac.icloud")).open(QIODevice::WriteOnly);
    paths << cloudFile;
    paths.sort();
    defaults.set(DefaultsKeys::importedAudioPaths, DefaultsValue::textList(paths));
    defaults.flush();
    MetadataCache::save(records);
    return paths;
}

QUILLMERE_FIGURE(smallChanges)
{
    qputenv("XDG_DATA_HOME", scratchPath(QStringLiteral("changes/data/")).toLocal8Bit());
    qputenv("XDG_CACHE_HOME", scratchPath(QStringLiteral("changes/cache/")).toLocal8Bit());
    Motion::setEnabled(false);
    const QString defaultsPath = scratchPath(QStringLiteral("changes/defaults.json"));
    {
        Defaults defaults(defaultsPath);
        prepareLibrary(defaults);
    }
    const QString downloaded = scratchPath(QStringLiteral("changes/downloaded.flac"));
    if (QProcess::execute(QStringLiteral("ffmpeg"),
            { QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=frequency=440:duration=2"),
                QStringLiteral("-metadata"), QStringLiteral("title=Downloaded Song"), QStringLiteral("-metadata"),
                QStringLiteral("artist=Artist 7"), QStringLiteral("-metadata"), QStringLiteral("album=Album 101"),
                downloaded })
        != 0) {
        std::printf("change figures: not measured (ffmpeg failed)\n");
        return;
    }

    QtScheduler scheduler;
    Defaults defaults(defaultsPath);
    QuillmereApp app(LibraryViewModel::Services {
        .defaults = defaults,
        .scheduler = scheduler,
        .engine = std::make_unique<test::FakePlaybackEngine>(),
        .outputDevices = std::make_unique<test::FakeOutputDevices>(),
        // A measurement that takes its time and finds nothing: the scan's results are not what is measured here.
        .measureLoudness =
            [](const QUrl&) {
                QThread::msleep(50);
                return std::optional<LoudnessAnalyzer::Measurement>();
            },
    });
    LibraryViewModel& vm = app.viewModel();
    app.mainShell()->resize(1400, 900);
    app.showMainWindow();
    QDeadlineTimer restored(60000);
    while ((vm.tracks().size() < kTracks || vm.isRestoringLibrary()) && !restored.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (vm.tracks().size() < kTracks) {
        std::printf("change figures: not measured (the library was not restored)\n");
        return;
    }
    measure([] {}, [] { return true; }, 2000);

    // Albums: the first start after the restore, then three more.
    const auto playing = [&] { return vm.isPlaying(); };
    reportBlock("change_block_ms_play_album_first_50k",
        measure([&] { vm.playAlbum(vm.albums()[vm.albums().size() / 2].id()); }, playing));
    std::vector<Block> blocks;
    for (int i = 1; i <= 3; ++i)
        blocks.push_back(measure([&] { vm.playAlbum(vm.albums()[i * 97].id()); }, playing));
    reportBlock("change_block_ms_play_album_50k", median(blocks));

    // A third of the library loved, then the loved list.
    PathSet loved;
    for (qsizetype row = 0; row < vm.tracks().size(); row += 3)
        loved.insert(trackPath(*vm.tracks()[row].sourceURL()));
    vm.setLovedPaths(loved);
    measure([&] { vm.selectSidebarItem(SidebarItem::loved); }, [] { return true; });
    blocks.clear();
    const QString typed = QStringLiteral("title 4");
    for (qsizetype length = 1; length <= typed.size(); ++length)
        blocks.push_back(measure([&] { vm.setSearchText(typed.left(length)); }, [] { return true; }, 100));
    for (qsizetype length = typed.size() - 1; length >= 0; --length)
        blocks.push_back(measure([&] { vm.setSearchText(typed.left(length)); }, [] { return true; }, 100));
    reportBlock("change_block_ms_loved_keystroke_50k", median(blocks));

    blocks.clear();
    for (int i = 0; i < 6; ++i) {
        const QString path = trackPath(*vm.tracks()[1000 + i * 7].sourceURL());
        blocks.push_back(measure([&] { vm.toggleLoved(path); }, [] { return true; }, 100));
    }
    reportBlock("change_block_ms_loved_toggle_50k", median(blocks));
    vm.selectSidebarItem(SidebarItem::library);

    // The cloud file arrives; the next availability check reads it again.
    const auto cloudRow = [&] {
        for (const Track& track : vm.tracks()) {
            if (track.sourceURL() && track.sourceURL()->toLocalFile() == cloudFile)
                return track;
        }
        return Track();
    };
    if (cloudRow().durationSeconds) {
        std::printf("change_block_ms_repair_one_row_50k: not measured (the row came in complete)\n");
    } else {
        QFile::remove(cloudFile);
        QFile::copy(downloaded, cloudFile);
        QFile::remove(QFileInfo(cloudFile).path() + QStringLiteral("/.song.flac.icloud"));
        reportBlock("change_block_ms_repair_one_row_50k",
            measure([&] { vm.refreshAvailability(); }, [&] { return cloudRow().durationSeconds.has_value(); }));
    }

    reportBlock(
        "change_block_ms_soundcheck_on_50k", measure([&] { vm.setSoundCheckEnabled(true); }, [] { return true; }));
    vm.setSoundCheckEnabled(false);
}

} // namespace
} // namespace quillmere::bench
