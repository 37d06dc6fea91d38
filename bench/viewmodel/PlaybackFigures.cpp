// Playing through a long queue, on the engine that plays nothing.
//
//   play_next_ms_50k                  main-thread cost of a Next in a 50,000-entry
//                                     queue, with a 50,000-entry play-count table
//   skip_unplayable_run_ms_1000       the end of a track followed by 1,000 missing
//                                     files in a row, passed over to the next file
//   skip_unplayable_run_ms_50000      the same over 50,000 missing files: the run is
//                                     a loop, so its depth does not grow with it
//   skip_unplayable_shuffle_ms_50000  with shuffle on, 50,000 missing files drawn at
//                                     random until none is left: the end of the queue

#include "BenchFigures.h"

#include "library/FakeOutputDevices.h"
#include "library/FakePlaybackEngine.h"
#include "library/LibraryViewModel.h"
#include "platform/Defaults.h"
#include "support/ManualScheduler.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <vector>

namespace quillmere::bench {
namespace {

test::ManualScheduler scheduler;

struct Player {
    explicit Player(const QString& folder)
        : defaults(scratchPath(folder + QStringLiteral("/defaults.json")))
    {
        auto fake = std::make_unique<test::FakePlaybackEngine>();
        engine = fake.get();
        viewModel = std::make_unique<LibraryViewModel>(LibraryViewModel::Services {
            .defaults = defaults,
            .scheduler = scheduler,
            .engine = std::move(fake),
            .outputDevices = std::make_unique<test::FakeOutputDevices>(),
        });
        defaults.setSaveDelay(std::chrono::hours(1)); // the figures measure the main thread, not the writer
    }

    Defaults defaults;
    test::FakePlaybackEngine* engine;
    std::unique_ptr<LibraryViewModel> viewModel;
};

// Files that exist (the view model checks before it plays one).
QStringList makeFiles(const QString& folder, int count)
{
    QStringList paths;
    QDir().mkpath(scratchPath(folder));
    for (int i = 0; i < count; ++i) {
        paths << scratchPath(QStringLiteral("%1/track %2.flac").arg(folder).arg(i));
        QFile file(paths.last());
        require(file.open(QIODevice::WriteOnly), QStringLiteral("%1 cannot be made").arg(paths.last()));
    }
    return paths;
}

QueueItem entryFor(const QString& path, int index)
{
    return QueueItem(QUuid::createUuid(), QStringLiteral("Track %1").arg(index), QStringLiteral("Artist"),
        QStringLiteral("Album %1").arg(index / 12), QStringLiteral("3:00"), QStringLiteral("FLAC"), {}, 0, {}, {},
        std::nullopt, std::nullopt, 180.0, QUrl::fromLocalFile(path), false);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

QUILLMERE_FIGURE(playNext50k, "play_next_ms_50k")
{
    const int kEntries = sized(50000, 2000);
    const int kSteps = kEntries / 25;
    Player player(QStringLiteral("next"));
    LibraryViewModel& vm = *player.viewModel;
    const QStringList files = makeFiles(QStringLiteral("next"), 250);
    QList<QueueItem> queue;
    PathTable<qint64> counts;
    for (int i = 0; i < kEntries; ++i) {
        queue << entryFor(files[i % files.size()], i);
        counts.insert(QStringLiteral("/elsewhere/%1.flac").arg(i), i % 31);
    }
    vm.setPlayCounts(counts);
    vm.setPlaylist(queue);
    vm.playItem(vm.playlist()[kEntries / 2].id(), true);

    std::vector<double> runs;
    QElapsedTimer timer;
    for (int i = 0; i < kSteps; ++i) {
        timer.start();
        vm.playNext(true);
        runs.push_back(timer.nsecsElapsed() / 1e6);
    }
    require(vm.playlist()[kEntries / 2 + kSteps].isPlaying, QStringLiteral("Next did not step through the queue"));
    report("play_next_ms_50k", median(runs), "ms");
}

// The end of the first file with `missing` absent files behind it, then (in
// order) one that plays; with shuffle, every other file is missing.
double skipRunMs(const QString& folder, int missing, bool shuffle)
{
    Player player(folder);
    LibraryViewModel& vm = *player.viewModel;
    const QStringList files = makeFiles(folder, 2);
    QList<QueueItem> queue { entryFor(files[0], 0) };
    for (int i = 0; i < missing; ++i)
        queue << entryFor(scratchPath(QStringLiteral("%1/gone/%2.flac").arg(folder).arg(i)), i + 1);
    if (!shuffle)
        queue << entryFor(files[1], missing + 1);
    vm.setPlaylist(queue);
    vm.playItem(vm.playlist()[0].id(), true);
    if (shuffle)
        vm.toggleShuffle();

    QElapsedTimer timer;
    timer.start();
    player.engine->endTrack();
    const double ms = timer.nsecsElapsed() / 1e6;
    const bool ended = shuffle ? !vm.isPlaying() && vm.progress() == 1 : vm.playlist().last().isPlaying;
    require(ended && vm.unavailablePaths().size() == missing,
        QStringLiteral("the run did not pass over every missing file"));
    return ms;
}

QUILLMERE_FIGURE(skipUnplayableRun, "skip_unplayable_run_ms_1000", "skip_unplayable_run_ms_50000",
    "skip_unplayable_shuffle_ms_50000")
{
    std::vector<double> runs;
    for (int run = 0; run < 5; ++run)
        runs.push_back(skipRunMs(QStringLiteral("skip1000-%1").arg(run), sized(1000, 100), false));
    report("skip_unplayable_run_ms_1000", median(runs), "ms");
    const int many = sized(50000, 2000);
    report("skip_unplayable_run_ms_50000", skipRunMs(QStringLiteral("skip50000"), many, false), "ms");
    report("skip_unplayable_shuffle_ms_50000", skipRunMs(QStringLiteral("shuffle50000"), many, true), "ms");
}

} // namespace
} // namespace quillmere::bench
