// Reading a large library: the batch reader on a cold metadata cache, saving
// the cache, and serving the whole library from it.
//
// The library is 20,000 files in 1,000 album folders (50 artists × 20 albums ×
// 20 tracks), hard links to a dozen ffmpeg-made files of mixed formats, some
// with embedded covers, some albums with a cover image in the folder.

#include "BenchFigures.h"

#include "model/ArtworkPool.h"
#include "model/MetadataCache.h"
#include "model/TrackMetadataLoader.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <cstdio>
#include <cstdlib>
#include <optional>

#include <malloc.h>
#include <unistd.h>

namespace quillmere::bench {
namespace {

constexpr int kArtists = 50;
constexpr int kAlbumsPerArtist = 20;
constexpr int kTracksPerAlbum = 20;
constexpr int kTrackCount = kArtists * kAlbumsPerArtist * kTracksPerAlbum;

bool ffmpeg(const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QStringLiteral("ffmpeg"),
        QStringList {
            QStringLiteral("-nostdin"), QStringLiteral("-y"), QStringLiteral("-loglevel"), QStringLiteral("error") }
            + arguments);
    return process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

struct Source {
    QString name; // file name in the sources folder
    QStringList codec; // ffmpeg output options
    QString cover; // embedded cover, or empty
};

// A dozen files of 20 s each; three different 600×600 JPEG covers.
QStringList makeSources(const QString& folder)
{
    const QString sine = QStringLiteral("sine=frequency=440:sample_rate=44100:duration=20");
    const QStringList covers { folder + QStringLiteral("/cover1.jpg"), folder + QStringLiteral("/cover2.jpg"),
        folder + QStringLiteral("/cover3.jpg") };
    const char* patterns[] = { "testsrc2=s=600x600", "mandelbrot=s=600x600", "life=s=600x600:mold=10:ratio=0.3" };
    for (int i = 0; i < 3; ++i) {
        if (!ffmpeg({ QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                QString::fromLatin1(patterns[i]), QStringLiteral("-frames:v"), QStringLiteral("1"),
                QStringLiteral("-q:v"), QStringLiteral("3"), covers[i] }))
            return {};
    }
    const QStringList aac { QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-b:a"),
        QStringLiteral("160k") };
    const QStringList alac { QStringLiteral("-c:a"), QStringLiteral("alac") };
    const QStringList flac { QStringLiteral("-c:a"), QStringLiteral("flac") };
    const QList<Source> sources {
        { QStringLiteral("a.mp3"),
            { QStringLiteral("-c:a"), QStringLiteral("libmp3lame"), QStringLiteral("-b:a"), QStringLiteral("192k"),
                QStringLiteral("-id3v2_version"), QStringLiteral("3") },
            covers[0] },
        { QStringLiteral("b.mp3"),
            { QStringLiteral("-c:a"), QStringLiteral("libmp3lame"), QStringLiteral("-q:a"), QStringLiteral("4") }, {} },
        { QStringLiteral("c.mp3"),
            { QStringLiteral("-c:a"), QStringLiteral("libmp3lame"), QStringLiteral("-b:a"), QStringLiteral("128k"),
                QStringLiteral("-write_xing"), QStringLiteral("0") },
            covers[1] },
        { QStringLiteral("d.m4a"), aac, covers[1] },
        { QStringLiteral("e.m4a"), alac, covers[2] },
        { QStringLiteral("f.flac"), flac, covers[2] },
        { QStringLiteral("g.flac"), flac, {} },
        { QStringLiteral("h.wav"), { QStringLiteral("-c:a"), QStringLiteral("pcm_s16le") }, {} },
        { QStringLiteral("i.aiff"),
            { QStringLiteral("-c:a"), QStringLiteral("pcm_s24be"), QStringLiteral("-write_id3v2"),
                QStringLiteral("1") },
            covers[0] },
        { QStringLiteral("j.aac"),
            { QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-f"), QStringLiteral("adts") }, {} },
        { QStringLiteral("k.caf"), alac, {} },
        { QStringLiteral("l.m4b"), aac, covers[0] },
    };
    QStringList made;
    for (const Source& source : sources) {
        QStringList arguments { QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), sine };
        if (!source.cover.isEmpty())
            arguments << QStringLiteral("-i") << source.cover << QStringLiteral("-map") << QStringLiteral("0:a")
                      << QStringLiteral("-map") << QStringLiteral("1:v") << QStringLiteral("-c:v")
                      << QStringLiteral("copy") << QStringLiteral("-disposition:v") << QStringLiteral("attached_pic");
        arguments << QStringLiteral("-ac") << QStringLiteral("2") << source.codec << QStringLiteral("-metadata")
                  << QStringLiteral("title=Track ") + source.name << QStringLiteral("-metadata")
                  << QStringLiteral("artist=Bench Artist") << QStringLiteral("-metadata")
                  << QStringLiteral("album=Bench Album") << QStringLiteral("-metadata") << QStringLiteral("date=2020")
                  << QStringLiteral("-metadata") << QStringLiteral("genre=Bench") << folder + u'/' + source.name;
        if (!ffmpeg(arguments)) {
            std::fprintf(stderr, "could not make %s\n", qPrintable(source.name));
            return {};
        }
        made.append(folder + u'/' + source.name);
    }
    return made;
}

bool link(const QString& from, const QString& to)
{
    return ::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

struct Library {
    QString root;
    QList<QUrl> files;
    QList<QueueItem> items; // the first reading, kept for the save
};

Library& library()
{
    static Library made = [] {
        Library built;
        // The metadata cache goes to the scratch folder, not the user's.
        qputenv("XDG_DATA_HOME", QFile::encodeName(scratchPath(QStringLiteral("data/.keep"))).replace("/.keep", ""));
        const QString sourcesFolder = scratchPath(QStringLiteral("sources/.keep")).chopped(6);
        const QStringList sources = makeSources(sourcesFolder);
        if (sources.isEmpty())
            std::exit(EXIT_FAILURE);
        built.root = scratchPath(QStringLiteral("library/.keep")).chopped(6);
        int track = 0;
        for (int artist = 0; artist < kArtists; ++artist) {
            for (int album = 0; album < kAlbumsPerArtist; ++album) {
                const QString folder = QStringLiteral("%1/Artist %2/%3 - Album %4")
                                           .arg(built.root)
                                           .arg(artist, 2, 10, QLatin1Char('0'))
                                           .arg(2000 + album)
                                           .arg(album);
                QDir().mkpath(folder);
                const int albumIndex = artist * kAlbumsPerArtist + album;
                if (albumIndex % 2 == 0)
                    link(sourcesFolder + QStringLiteral("/cover2.jpg"), folder + QStringLiteral("/cover.jpg"));
                for (int t = 0; t < kTracksPerAlbum; ++t, ++track) {
                    const QString& source = sources[track % sources.size()];
                    const QString extension = source.mid(source.lastIndexOf(u'.'));
                    if (!link(source,
                            QStringLiteral("%1/%2 Track%3")
                                .arg(folder)
                                .arg(t + 1, 2, 10, QLatin1Char('0'))
                                .arg(extension)))
                        std::exit(EXIT_FAILURE);
                }
            }
        }
        // Walking the library also brings its folders into the cache.
        built.files = TrackMetadataLoader::audioFileURLs({ QUrl::fromLocalFile(built.root) });
        if (built.files.size() != kTrackCount)
            std::exit(EXIT_FAILURE);
        return built;
    }();
    return made;
}

double residentKilobytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * static_cast<double>(::sysconf(_SC_PAGESIZE)) / 1024.0 : 0;
}

void readIfNeeded()
{
    Library& lib = library();
    if (lib.items.isEmpty())
        lib.items = TrackMetadataLoader::queueItems(lib.files, ResolvedLanguage::english);
}

} // namespace

QUILLMERE_FIGURE(readFiles)
{
    Library& lib = library();
    // Warm the page cache (and FFmpeg's own one-time set-up) on one album.
    TrackMetadataLoader::queueItems(lib.files.mid(0, kTracksPerAlbum), ResolvedLanguage::english);
    QElapsedTimer timer;
    timer.start();
    lib.items = TrackMetadataLoader::queueItems(lib.files, ResolvedLanguage::english);
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    report("read_files_per_s", kTrackCount / seconds, "files/s");
}

QUILLMERE_FIGURE(cacheSave)
{
    readIfNeeded();
    Library& lib = library();
    MetadataCache::save(lib.items); // the first save writes every artwork file
    QElapsedTimer timer;
    timer.start();
    MetadataCache::save(lib.items);
    report("cache_save_s", static_cast<double>(timer.nsecsElapsed()) / 1e9, "s");
}

QUILLMERE_FIGURE(cacheHitLoad)
{
    readIfNeeded();
    Library& lib = library();
    if (!QFile::exists(MetadataCache::indexFilePath()))
        MetadataCache::save(lib.items);
    const QList<QUrl> files = lib.files;
    lib.items.clear(); // nothing of the first reading stays in memory
    malloc_trim(0);
    const double before = residentKilobytes();

    QElapsedTimer timer;
    timer.start();
    const QList<QueueItem> items = MetadataCache::queueItems(files, ResolvedLanguage::english);
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    const double after = residentKilobytes();

    qint64 servedWithCover = 0;
    for (const QueueItem& item : items)
        servedWithCover += item.coverImageData ? 1 : 0;
    qint64 uniqueCoverBytes = 0;
    QSet<const char*> seen;
    for (const QueueItem& item : items) {
        if (item.coverImageData && !seen.contains(item.coverImageData->constData())) {
            seen.insert(item.coverImageData->constData());
            uniqueCoverBytes += item.coverImageData->size();
        }
    }
    if (items.size() != kTrackCount)
        std::fprintf(stderr, "served %lld of %d\n", static_cast<long long>(items.size()), kTrackCount);
    std::fprintf(stderr, "(%lld items with a cover, %lld distinct cover buffers, %lld KB of covers)\n",
        static_cast<long long>(servedWithCover), static_cast<long long>(seen.size()),
        static_cast<long long>(uniqueCoverBytes / 1024));
    report("cache_hit_load_s", seconds, "s");
    report("rss_kb_per_track", (after - before - static_cast<double>(uniqueCoverBytes) / 1024.0) / kTrackCount, "KB");
}

} // namespace quillmere::bench
