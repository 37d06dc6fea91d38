// The view model's settings with a large library: 50,000 entries in each
// per-track table (loved set, ratings, play counts, loudness).
//
//   table_change_main_thread_ms  main-thread cost of one play-count change,
//                                while the defaults writer saves snapshots
//   defaults_restore_ms          opening the defaults file and restoring every
//                                key into a new view model

#include "BenchFigures.h"
#include "BenchViewModel.h"

#include "library/LibraryViewModel.h"
#include "platform/Defaults.h"
#include "support/ManualScheduler.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <vector>

namespace quillmere::bench {
namespace {

const int kTracks = sized(50000, 2000);

// The figures measure the view model and the store only: the engine plays nothing, no timer runs.
test::ManualScheduler scheduler;

QString trackPathOf(int index)
{
    return QStringLiteral("/home/listener/Music/Artist %1/Album %2/%3 Track Title Number %3.flac")
        .arg(index / 200)
        .arg(index / 12)
        .arg(index);
}

void fillTables(LibraryViewModel& viewModel)
{
    PathSet loved;
    PathTable<qint64> ratings;
    PathTable<qint64> counts;
    PathTable<QList<double>> loudness;
    for (int i = 0; i < kTracks; ++i) {
        const QString path = trackPathOf(i);
        loved.insert(path);
        ratings.insert(path, 1 + i % 5);
        counts.insert(path, i % 97);
        loudness.insert(path, { -14.0 - (i % 10) * 0.37, -0.5 - (i % 7) * 0.11 });
    }
    viewModel.setLovedPaths(loved);
    viewModel.setTrackRatings(ratings);
    viewModel.setPlayCounts(counts);
    viewModel.setTrackLoudness(loudness);
    viewModel.setVolume(0.6);
    viewModel.applyBuiltInEQPreset(QStringLiteral("rock"));
    viewModel.saveCurrentEQPreset(QStringLiteral("Mine"));
    viewModel.setThemeAccentMode(SpectrumTintMode::gold);
    viewModel.setCustomThemeAccent(QColor(10, 200, 120));
    const QUuid playlist = *viewModel.createPlaylist(QStringLiteral("Favourites"));
    QStringList paths;
    for (int i = 0; i < 500; ++i)
        paths.append(trackPathOf(i * 7));
    viewModel.addTrackPaths(paths, playlist);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

QUILLMERE_FIGURE(tableChange, "table_change_main_thread_ms")
{
    Defaults defaults(scratchPath(QStringLiteral("change/defaults.json")));
    // Save often, so the writer is busy with snapshots while the changes run.
    defaults.setSaveDelay(std::chrono::milliseconds(20));
    const auto viewModel = makeViewModel(defaults, scheduler);
    fillTables(*viewModel);
    defaults.flush();

    const int kChanges = sized(2000, 100);
    double totalMs = 0;
    QElapsedTimer timer;
    for (int i = 0; i < kChanges; ++i) {
        const QString path = trackPathOf((i * 7919) % kTracks);
        timer.start();
        PathTable<qint64> counts = viewModel->playCounts();
        counts.insert(path, counts.value(path, 0) + 1);
        viewModel->setPlayCounts(std::move(counts));
        totalMs += timer.nsecsElapsed() / 1e6;
        QCoreApplication::processEvents(); // lets the save timer hand snapshots to the writer
    }
    defaults.flush();
    report("table_change_main_thread_ms", totalMs / kChanges, "ms");
}

QUILLMERE_FIGURE(defaultsRestore, "defaults_restore_ms")
{
    const QString path = scratchPath(QStringLiteral("restore/defaults.json"));
    {
        Defaults defaults(path);
        const auto viewModel = makeViewModel(defaults, scheduler);
        fillTables(*viewModel);
    } // written at destruction

    std::vector<double> runs;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer timer;
        timer.start();
        Defaults defaults(path);
        const auto viewModel = makeViewModel(defaults, scheduler);
        runs.push_back(timer.nsecsElapsed() / 1e6);
        require(viewModel->playCounts().size() == kTracks && viewModel->trackLoudness().size() == kTracks,
            QStringLiteral("the tables were not restored whole"));
        defaults.setSaveDelay(std::chrono::hours(1));
    }
    report("defaults_restore_ms", median(runs), "ms");
}

} // namespace
} // namespace quillmere::bench
