// The library of 50,000 tracks: restored from the metadata cache at launch,
// 1,000 new files imported into it, its albums built, and what it costs in
// memory. The files are hard links to one short WAV made by ffmpeg; the cache
// is written beforehand, as a previous run would have left it.
//
//   restore_50k_s                 launch (reading the stored settings) to library and albums announced
//   restore_50k_main_block_ms     the longest the main thread was busy at once meanwhile, the start included
//   import_1000_into_50k_s        a folder of 1,000 new files dropped on that library, to its result
//   import_1000_main_block_ms     the longest main-thread turn meanwhile
//   album_rebuild_50k_ms          building the album list of the 50,000 tracks
//   rss_kb_per_track_50k          resident memory of the restored library, per track (no covers)

#include "BenchFigures.h"
#include "BenchViewModel.h"
#include "MainThreadWatch.h"

#include "library/AlbumBuilder.h"
#include "library/LibraryPersistence.h"
#include "library/LibraryViewModel.h"
#include "model/MetadataCache.h"
#include "platform/Defaults.h"
#include "platform/FileStatus.h"
#include "support/ManualScheduler.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <vector>

#include <malloc.h>
#include <unistd.h>

namespace quillmere::bench {
namespace {

const int kArtists = sized(250, 10);
constexpr int kAlbumsPerArtist = 20;
constexpr int kTracksPerAlbum = 10;
const int kTracks = kArtists * kAlbumsPerArtist * kTracksPerAlbum;
const int kNewFiles = sized(1000, 100);
// Set in the process that measures memory: the defaults file that holds the library.
constexpr const char* kMemoryChildVariable = "QUILLMERE_BENCH_MEMORY_CHILD";

test::ManualScheduler scheduler;

bool link(const QString& from, const QString& to)
{
    return ::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

double residentKilobytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * static_cast<double>(::sysconf(_SC_PAGESIZE)) / 1024.0 : 0;
}

struct Library {
    QString source;
    QString root;
    QStringList paths; // sorted, as stored
};

// 50,000 files on disk, their paths stored in the defaults and their metadata in the cache.
const Library& library()
{
    static const Library made = [] {
        Library built;
        qputenv("XDG_DATA_HOME", QFile::encodeName(scratchPath(QStringLiteral("data/.keep"))).replace("/.keep", ""));
        built.source = scratchPath(QStringLiteral("source.wav"));
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"),
            { "-nostdin", "-y", "-loglevel", "error", "-f", "lavfi", "-i",
                "sine=frequency=440:sample_rate=44100:duration=1", "-c:a", "pcm_s16le", built.source });
        require(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0,
            QStringLiteral("ffmpeg could not make the source file"));
        built.root = scratchPath(QStringLiteral("library/.keep")).chopped(6);
        QList<QueueItem> items;
        items.reserve(kTracks);
        for (int artist = 0; artist < kArtists; ++artist) {
            for (int album = 0; album < kAlbumsPerArtist; ++album) {
                const QString folder = QStringLiteral("%1/Artist %2/Album %3")
                                           .arg(built.root)
                                           .arg(artist, 3, 10, QLatin1Char('0'))
                                           .arg(album, 2, 10, QLatin1Char('0'));
                QDir().mkpath(folder);
                for (int track = 0; track < kTracksPerAlbum; ++track) {
                    const QString path
                        = QStringLiteral("%1/%2 Track.wav").arg(folder).arg(track + 1, 2, 10, QLatin1Char('0'));
                    require(link(built.source, path), QStringLiteral("%1 cannot be linked").arg(path));
                    built.paths.append(path);
                    QueueItem item(QUuid(), QStringLiteral("Track %1").arg(track + 1),
                        QStringLiteral("Artist %1").arg(artist), QStringLiteral("Album %1").arg(album),
                        QStringLiteral("0:01"), QStringLiteral("WAV 44.1 kHz / 16-bit"), QStringLiteral("Bench"), 2020,
                        QStringLiteral("44.1 kHz"), QStringLiteral("16-bit"), std::nullopt, std::nullopt, 1.0,
                        QUrl::fromLocalFile(path), false);
                    item.sourceModificationDate = fileStatus(path).modificationDate;
                    items.append(std::move(item));
                }
            }
        }
        MetadataCache::save(items);
        return built;
    }();
    return made;
}

QString defaultsPath()
{
    return scratchPath(QStringLiteral("defaults/defaults.json"));
}

void storeLibrary()
{
    QFile::remove(defaultsPath());
    Defaults defaults(defaultsPath());
    defaults.set(DefaultsKeys::importedAudioPaths, DefaultsValue::textList(library().paths));
    defaults.flush();
}

// Runs the event loop until the import (or restore) is done; returns the
// longest time the main thread was away from its event loop meanwhile, in ms.
// Throws CannotMeasure when it is not done within two minutes.
double waitForImports(const LibraryViewModel& viewModel)
{
    QElapsedTimer sinceTick;
    sinceTick.start();
    double longest = 0;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longest = std::max(longest, sinceTick.nsecsElapsed() / 1e6);
        sinceTick.restart();
    });
    ticker.start();
    QElapsedTimer limit;
    limit.start();
    while (viewModel.importProgress() && limit.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    longest = std::max(longest, sinceTick.nsecsElapsed() / 1e6);
    require(!viewModel.importProgress(), QStringLiteral("the import did not end within two minutes"));
    return longest;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

QUILLMERE_FIGURE(restoreLibrary, "restore_50k_s", "restore_50k_main_block_ms")
{
    library();
    storeLibrary();
    std::vector<double> seconds;
    std::vector<double> blocks;
    for (int run = 0; run < 3; ++run) {
        // From reading the stored settings on: the launch reads them too, on the main thread.
        QElapsedTimer timer;
        timer.start();
        Defaults defaults(defaultsPath());
        defaults.setSaveDelay(std::chrono::hours(1));
        const auto viewModel = makeViewModel(defaults, scheduler);
        const double starting = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        const double block = std::max(starting, waitForImports(*viewModel));
        seconds.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e9);
        blocks.push_back(block);
        require(viewModel->tracks().size() == kTracks && viewModel->albums().size() == kArtists * kAlbumsPerArtist,
            QStringLiteral("%1 tracks in %2 albums restored, not %3 in %4")
                .arg(viewModel->tracks().size())
                .arg(viewModel->albums().size())
                .arg(kTracks)
                .arg(kArtists * kAlbumsPerArtist));
        LibraryPersistence::waitForCacheSaves();
    }
    report("restore_50k_s", median(seconds), "s");
    report("restore_50k_main_block_ms", *std::max_element(blocks.begin(), blocks.end()), "ms");
}

// Memory is measured in a fresh process of this program, so that neither
// making the library on disk nor the figures before count in it.
QUILLMERE_FIGURE(memoryPerTrack, "rss_kb_per_track_50k")
{
    if (!qEnvironmentVariableIsEmpty(kMemoryChildVariable))
        return;
    library();
    storeLibrary();
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment(); // with the library's XDG_DATA_HOME
    environment.insert(QString::fromLatin1(kMemoryChildVariable), defaultsPath());
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), { QStringLiteral("memoryPerTrackInFreshProcess") });
    require(child.waitForFinished(600000) && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
        QStringLiteral("the measuring process failed"));
}

QUILLMERE_FIGURE(memoryPerTrackInFreshProcess, "rss_kb_per_track_50k")
{
    const QString storedDefaults = qEnvironmentVariable(kMemoryChildVariable);
    if (storedDefaults.isEmpty())
        return;
    {
        // An empty library first: what any view model costs is not the library's.
        Defaults none(scratchPath(QStringLiteral("empty/defaults.json")));
        const auto empty = makeViewModel(none, scheduler);
        QCoreApplication::processEvents();
    }
    CountingTaskRunner tasks;
    MainThreadWatch watch(tasks);
    malloc_trim(0);
    const double before = residentKilobytes();
    Defaults defaults(storedDefaults);
    defaults.setSaveDelay(std::chrono::hours(1));
    const auto viewModel = makeViewModel(defaults, scheduler, &tasks);
    waitForImports(*viewModel);
    LibraryPersistence::waitForCacheSaves();
    // What the restore lets go of is freed on the pools (releaseInBackground): not the library's.
    require(watch.settle(), QStringLiteral("the view model did not settle after the restore"));
    malloc_trim(0);
    const double after = residentKilobytes();
    require(viewModel->tracks().size() == kTracks, QStringLiteral("the library was not restored whole"));
    report("rss_kb_per_track_50k", (after - before) / kTracks, "KB");
}

QUILLMERE_FIGURE(importIntoLibrary, "import_1000_into_50k_s", "import_1000_main_block_ms", "album_rebuild_50k_ms")
{
    library();
    storeLibrary();
    Defaults defaults(defaultsPath());
    defaults.setSaveDelay(std::chrono::hours(1));
    const auto viewModel = makeViewModel(defaults, scheduler);
    waitForImports(*viewModel);
    LibraryPersistence::waitForCacheSaves();

    const QString folder = scratchPath(QStringLiteral("new/.keep")).chopped(6);
    for (int i = 0; i < kNewFiles; ++i) {
        require(link(library().source, QStringLiteral("%1/%2 New.wav").arg(folder).arg(i, 4, 10, QLatin1Char('0'))),
            QStringLiteral("a new file cannot be linked"));
    }
    QElapsedTimer timer;
    timer.start();
    viewModel->importDroppedURLs({ QUrl::fromLocalFile(folder) });
    const double block = waitForImports(*viewModel);
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    require(viewModel->tracks().size() == kTracks + kNewFiles,
        QStringLiteral("the library holds %1 tracks after the import, not %2")
            .arg(viewModel->tracks().size())
            .arg(kTracks + kNewFiles));
    report("import_1000_into_50k_s", seconds, "s");
    report("import_1000_main_block_ms", block, "ms");

    std::vector<double> runs;
    for (int run = 0; run < 5; ++run) {
        timer.start();
        const QList<Album> albums = AlbumBuilder::buildAlbums(viewModel->tracks(), ResolvedLanguage::english);
        runs.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        require(!albums.isEmpty(), QStringLiteral("no albums were built"));
    }
    report("album_rebuild_50k_ms", median(runs), "ms");
    LibraryPersistence::waitForCacheSaves();
}

} // namespace
} // namespace quillmere::bench
