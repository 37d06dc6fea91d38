// Browsing and tidying a library of 50,000 tracks.
//
//   search_index_50k_ms       the first search after a change of the library: the texts folded
//   search_keystroke_ms_50k   one keystroke typed into the search field: the search text set and
//                             the three lists the browser reads (tracks, albums, artists), median
//   duplicate_groups_50k_ms   the duplicate groups counted after a change of the library
//   remove_5000_of_50k_ms     removing 5,000 tracks from the library, the queue and every table:
//                             from the call until the view model holds the library left (the rows
//                             left are made off the main thread), median of three
//   remove_5000_of_50k_main_block_ms  the longest the main thread was away from its event loop
//                             meanwhile (MainThreadWatch), median of three
//   availability_scan_50k_ms  one availability scan of 50,000 queued files in the page cache
//   availability_refresh_main_ms  the main thread's part of starting that scan

#include "BenchFigures.h"
#include "BenchViewModel.h"
#include "MainThreadWatch.h"

#include "library/AlbumBuilder.h"
#include "library/AvailabilityMonitor.h"
#include "library/LibraryViewModel.h"
#include "platform/Defaults.h"
#include "platform/WorkPool.h"
#include "support/ManualScheduler.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThreadPool>

#include <algorithm>
#include <vector>

namespace quillmere::bench {
namespace {

const int kTracks = sized(50000, 2000);
const int kRemoved = kTracks / 10;

test::ManualScheduler scheduler;

const QStringList kGenres { "Rock", "Jazz", "Hard rock", "Électronique", "流行", "Classical", "Hip-Hop" };

QString pathOf(const QString& root, int index)
{
    return QStringLiteral("%1/Artist %2/Album %3/%4 Track.flac").arg(root).arg(index / 200).arg(index / 10).arg(index);
}

QList<Track> makeTracks(const QString& root)
{
    QList<Track> tracks;
    tracks.reserve(kTracks);
    for (int i = 0; i < kTracks; ++i) {
        // Every 50th track has a copy elsewhere in the library.
        const int recording = i % 50 == 49 ? i - 1 : i;
        tracks.append(Track(QUuid::createUuid(), QStringLiteral("Song Title %1 (Remastered)").arg(recording),
            QStringLiteral("Artist Name %1").arg(recording / 200), QStringLiteral("Album Title %1").arg(recording / 10),
            kGenres[recording % kGenres.size()], 2000 + recording % 25, QStringLiteral("4:01"),
            QStringLiteral("FLAC 44.1 kHz / 16-bit"), QStringLiteral("44.1 kHz"), QStringLiteral("16-bit"),
            QStringLiteral("30.2 MB"), 0, 0, false, QUrl::fromLocalFile(pathOf(root, i)), std::nullopt, std::nullopt,
            241.0 + recording % 300));
    }
    return tracks;
}

QList<QueueItem> queueOf(const QList<Track>& tracks)
{
    QList<QueueItem> queue;
    queue.reserve(tracks.size());
    for (const Track& track : tracks)
        queue.append(QueueItem(QUuid::createUuid(), track.title, track.artist, track.album, track.duration,
            track.format, track.genre, track.year, track.sampleRate, track.bitDepth, std::nullopt, std::nullopt,
            track.durationSeconds, track.sourceURL(), false));
    return queue;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double milliseconds(const QElapsedTimer& timer)
{
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

QUILLMERE_FIGURE(searchKeystroke, "search_index_50k_ms", "search_keystroke_ms_50k", "search_keystroke_max_ms_50k",
    "duplicate_groups_50k_ms")
{
    Defaults defaults(scratchPath(QStringLiteral("search/defaults.json")));
    defaults.setSaveDelay(std::chrono::hours(1));
    const auto viewModel = makeViewModel(defaults, scheduler);
    const QList<Track> tracks = makeTracks(QStringLiteral("/music"));
    viewModel->setTracks(tracks);
    viewModel->setAlbums(AlbumBuilder::buildAlbums(tracks, ResolvedLanguage::english));
    viewModel->selectBrowseMode(LibraryMode::songs);

    QElapsedTimer timer;
    timer.start();
    viewModel->setSearchText(QStringLiteral("x"));
    viewModel->visibleTracks();
    viewModel->visibleAlbums();
    viewModel->visibleArtists();
    report("search_index_50k_ms", milliseconds(timer), "ms");

    // Typing, then taking it back: narrow and wide results alike.
    std::vector<double> keystrokes;
    qsizetype shown = 0;
    const QString typed = QStringLiteral("title 4 (rem");
    QStringList texts;
    for (qsizetype length = 1; length <= typed.size(); ++length)
        texts.append(typed.left(length));
    for (qsizetype length = typed.size() - 1; length >= 0; --length)
        texts.append(typed.left(length));
    texts.append({ QStringLiteral("é"), QStringLiteral("流"), QStringLiteral("ROCK") });
    for (int round = 0; round < 3; ++round) {
        for (const QString& text : std::as_const(texts)) {
            timer.start();
            viewModel->setSearchText(text);
            shown += viewModel->visibleTracks().size() + viewModel->visibleAlbums().size()
                + viewModel->visibleArtists().size();
            keystrokes.push_back(milliseconds(timer));
        }
    }
    require(shown > 0, QStringLiteral("no search found anything"));
    report("search_keystroke_ms_50k", median(keystrokes), "ms");
    report("search_keystroke_max_ms_50k", *std::max_element(keystrokes.begin(), keystrokes.end()), "ms");

    timer.start();
    viewModel->setTracks(tracks.mid(1));
    const auto groups = viewModel->duplicateTrackGroups();
    // Every 50th track has a copy: about one group per 50 tracks.
    require(groups.size() >= kTracks / 50 - 1 && groups.size() <= kTracks / 50,
        QStringLiteral("%1 duplicate groups, not about %2").arg(groups.size()).arg(kTracks / 50));
    report("duplicate_groups_50k_ms", milliseconds(timer), "ms");
}

QUILLMERE_FIGURE(removeTracks, "remove_5000_of_50k_ms", "remove_5000_of_50k_main_block_ms")
{
    std::vector<double> shownRuns;
    std::vector<double> blockRuns;
    for (int run = 0; run < 3; ++run) {
        Defaults defaults(scratchPath(QStringLiteral("remove/defaults.json")));
        defaults.setSaveDelay(std::chrono::hours(1));
        CountingTaskRunner tasks;
        const auto viewModel = makeViewModel(defaults, scheduler, &tasks);
        const QList<Track> tracks = makeTracks(QStringLiteral("/music"));
        viewModel->setTracks(tracks);
        viewModel->setPlaylist(queueOf(tracks));
        PathSet loved;
        PathTable<qint64> counts;
        QSet<QString> removing;
        for (int i = 0; i < kTracks; ++i) {
            const QString path = trackPath(*tracks[i].sourceURL());
            if (i % 3 == 0)
                loved.insert(path);
            counts.insert(path, i % 17);
            if (i % 10 == 3)
                removing.insert(path);
        }
        viewModel->setLovedPaths(loved);
        viewModel->setPlayCounts(counts);
        const QUuid playlist = *viewModel->createPlaylist(QStringLiteral("Mix"));
        QStringList mix;
        for (int i = 0; i < kTracks / 25; ++i)
            mix.append(trackPath(*tracks[i * 13].sourceURL()));
        viewModel->addTrackPaths(mix, playlist);
        viewModel->visibleTracks(); // the browser has shown the library
        // What a restore or an import and the sidebar have worked out: the duplicate count and the loved count.
        viewModel->setDuplicateGroupCount(static_cast<int>(viewModel->duplicateTrackGroups().size()));
        viewModel->sidebarBadge(SidebarItem::loved);
        MainThreadWatch watch(tasks);
        require(watch.settle(), QStringLiteral("the view model did not settle before the removal"));

        // The rows left are made off the main thread: the removal has landed once the view model holds them.
        const MainThreadWatch::Result removal = watch.measure([&] { viewModel->removeTracks(removing); },
            [&] { return viewModel->tracks().size() == kTracks - kRemoved; });
        require(removal.settled, QStringLiteral("the removal did not land within two minutes"));
        require(viewModel->playlist().size() == kTracks - kRemoved && !viewModel->isRemovingTracks(),
            QStringLiteral("the removal left %1 queue entries, not %2")
                .arg(viewModel->playlist().size())
                .arg(kTracks - kRemoved));
        shownRuns.push_back(removal.shownMs);
        blockRuns.push_back(removal.longestBlockMs);
    }
    report("remove_5000_of_50k_ms", median(shownRuns), "ms");
    report("remove_5000_of_50k_main_block_ms", median(blockRuns), "ms");
}

QUILLMERE_FIGURE(availabilityScan, "availability_scan_50k_ms", "availability_refresh_main_ms")
{
    const QString root = scratchPath(QStringLiteral("scan/.keep")).chopped(6);
    const QList<Track> tracks = makeTracks(root);
    QStringList paths;
    paths.reserve(kTracks);
    for (const Track& track : tracks) {
        const QString path = track.sourceURL()->toLocalFile();
        QDir().mkpath(path.left(path.lastIndexOf(u'/')));
        QFile file(path);
        require(file.open(QIODevice::WriteOnly), QStringLiteral("%1 cannot be made").arg(path));
        paths.append(path);
    }
    const SystemFileProbes probes;
    AvailabilityMonitor::check(paths, probes); // the folders and files in the page cache

    std::vector<double> runs;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer timer;
        timer.start();
        const AvailabilityMonitor::Scan scan = AvailabilityMonitor::check(paths, probes);
        runs.push_back(milliseconds(timer));
        require(scan.unavailable.isEmpty() && scan.cloudPending.isEmpty(),
            QStringLiteral("the scan found files missing that are there"));
    }
    report("availability_scan_50k_ms", median(runs), "ms");

    // The scans on the work pool, so that each run can wait for the one before.
    class GlobalPoolTasks final : public TaskRunner {
    public:
        void start(std::function<void()> task) override { workPool().start(std::move(task)); }
    } tasks;
    Defaults defaults(scratchPath(QStringLiteral("scan/defaults.json")));
    defaults.setSaveDelay(std::chrono::hours(1));
    const auto viewModel = makeViewModel(defaults, scheduler, &tasks);
    viewModel->setPlaylist(queueOf(tracks));
    viewModel->refreshAvailability(); // the entries' paths worked out once
    workPool().waitForDone();
    QCoreApplication::processEvents();
    runs.clear();
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer timer;
        timer.start();
        viewModel->refreshAvailability();
        runs.push_back(milliseconds(timer));
        workPool().waitForDone();
        QCoreApplication::processEvents();
    }
    report("availability_refresh_main_ms", median(runs), "ms");
}

} // namespace
} // namespace quillmere::bench
