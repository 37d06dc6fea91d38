/*
 * Builds the benchmark's audio library once per cache folder by running the ffmpeg command line,
 * and returns its root and file list. build() works out each album's kind, folder, cover placement
 * and three ffmpeg argument lists from the album number alone. runAll then executes the cover
 * jobs, the master jobs and the cutting jobs as three stages in that order. The .complete stamp is
 * written only after every stage succeeds, so an interrupted build is wiped and made again on the
 * next run. benchLibrary() keeps the result in a function-local static, so the walk and the
 * file-count check run once per process.
 */
#include "reading/BenchLibrary.h"

#include "BenchFigures.h"

#include "model/TrackMetadataLoader.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace quillmere::bench {
namespace {

// A quick run reads a library of its own: 20 albums (every kind) of two tracks.
const int kAlbums = sized(500, 20);
const int kTracksPerAlbum = sized(20, 2);
constexpr int kArtists = 125;
// Cap on concurrent ffmpeg processes inside one runAll call; the three stages run one after
// another, each under this cap.
constexpr std::size_t kParallelAlbums = 6;
// Raise when the layout or the recipe changes: an older library is then made anew.
const char* const kLibraryVersion = sized("library-v1", "library-v1-quick");

enum class Kind { mp3Cbr, mp3Vbr, flac, aacM4a, alacM4a, wav, aiff, alacCaf };

// Maps an album number to its format through a 20-slot cycle: 5 CBR MP3, 4 VBR MP3, 6 FLAC and 4
// AAC slots, plus slot 19, which rotates per block of 20 albums. For example, album 19 gets ALAC
// m4a, 39 WAV, 59 AIFF, 79 ALAC caf, and 99 ALAC m4a again.
Kind kindOf(int album)
{
    static constexpr Kind kCycle[20] = { Kind::mp3Cbr, Kind::flac, Kind::aacM4a, Kind::mp3Vbr, Kind::flac, Kind::mp3Cbr,
        Kind::aacM4a, Kind::flac, Kind::mp3Vbr, Kind::mp3Cbr, Kind::flac, Kind::aacM4a, Kind::mp3Cbr, Kind::flac,
        Kind::mp3Vbr, Kind::aacM4a, Kind::flac, Kind::mp3Cbr, Kind::mp3Vbr, Kind::wav };
    const Kind kind = kCycle[album % 20];
    if (kind != Kind::wav)
        return kind;
    static constexpr Kind kOthers[4] = { Kind::alacM4a, Kind::wav, Kind::aiff, Kind::alacCaf };
    return kOthers[(album / 20) % 4];
}

// Both MP3 kinds share .mp3 and both m4a kinds share .m4a. The master and every track of an album
// take this extension, so a stream copied from the master lands in the same container kind.
QString extensionOf(Kind kind)
{
    switch (kind) {
    case Kind::mp3Cbr:
    case Kind::mp3Vbr:
        return QStringLiteral("mp3");
    case Kind::flac:
        return QStringLiteral("flac");
    case Kind::aacM4a:
    case Kind::alacM4a:
        return QStringLiteral("m4a");
    case Kind::wav:
        return QStringLiteral("wav");
    case Kind::aiff:
        return QStringLiteral("aiff");
    case Kind::alacCaf:
        return QStringLiteral("caf");
    }
    return {};
}

// Odd albums write ID3v2.3 and even ones 2.4. CBR MP3 uses 128k on every third album and 192k
// otherwise, so album 3 gets 128k with v2.3 and album 4 gets 192k with v2.4. AIFF is told to write
// ID3v2 tags.
QStringList codecOptions(Kind kind, int album)
{
    switch (kind) {
    case Kind::mp3Cbr:
        return { "-c:a", "libmp3lame", "-b:a", album % 3 == 0 ? "128k" : "192k", "-id3v2_version",
            album % 2 ? "3" : "4" };
    case Kind::mp3Vbr:
        return { "-c:a", "libmp3lame", "-q:a", "3", "-id3v2_version", album % 2 ? "3" : "4" };
    case Kind::flac:
        return { "-c:a", "flac" };
    case Kind::aacM4a:
        return { "-c:a", "aac", "-b:a", "160k" };
    case Kind::alacM4a:
    case Kind::alacCaf:
        return { "-c:a", "alac" };
    case Kind::wav:
        return { "-c:a", "pcm_s16le" };
    case Kind::aiff:
        return { "-c:a", "pcm_s16be", "-write_id3v2", "1" };
    }
    return {};
}

// WAV and CAF outputs never get an embedded cover stream; build() additionally requires an even
// album number.
bool takesCover(Kind kind)
{
    return kind != Kind::wav && kind != Kind::alacCaf;
}

// Artist numbers wrap at kArtists, so several albums share one artist folder. For example, album 7
// gives "Artist 007/1977 - Album 007", and album 130 gives "Artist 005/2000 - Album 130", beside
// album 5's folder.
QString albumFolder(const QString& root, int album)
{
    return QStringLiteral("%1/Artist %2/%3 - Album %4")
        .arg(root)
        .arg(album % kArtists, 3, 10, QLatin1Char('0'))
        .arg(1970 + album % 50)
        .arg(album, 3, 10, QLatin1Char('0'));
}

// Each album's audio is encoded once, as a 40 s master in the hidden work
// folder; one ffmpeg run then cuts it into twenty tracks of 20-40 s without
// encoding again, each tagged, with the album's cover where it has one.
QStringList masterArguments(int album, const QString& master)
{
    // The source is a sine tone of 180 + album % 400 Hz (album 450 gives 230 Hz), 40 s long, at
    // 44.1 kHz in stereo, encoded with the album's codec options. -map_metadata -1 keeps the
    // master untagged, so tracks carry only the tags albumArguments sets.
    return QStringList { "-nostdin", "-y", "-loglevel", "error", "-f", "lavfi", "-i",
               QStringLiteral("sine=frequency=%1:sample_rate=44100:duration=40").arg(180 + album % 400), "-ac", "2" }
        + codecOptions(kindOf(album), album) + QStringList { "-map_metadata", "-1", master };
}

// In ffmpeg, options given before an output file apply to that output only, which is why the whole
// block repeats for every track. Input 0 is the master and input 1 is the cover, present only when
// embedCover is true.
QStringList albumArguments(
    int album, const QString& folder, const QString& master, const QString& coverPath, bool embedCover)
{
    const Kind kind = kindOf(album);
    QStringList arguments { "-nostdin", "-y", "-loglevel", "error", "-i", master };
    if (embedCover)
        arguments << "-i" << coverPath;
    for (int track = 0; track < kTracksPerAlbum; ++track) {
        // Gives a pseudo-spread length from 20.000 to 39.999 s. With 20 tracks per album, album 0
        // track 1 gives 7919 % 20000 = 7919, so 27.919 s. Album 1 track 0 gives 158380 % 20000 =
        // 18380, so 38.380 s.
        const double seconds = 20.0 + ((album * kTracksPerAlbum + track) * 7919 % 20000) / 1000.0;
        arguments << "-map"
                  << "0:a"
                  << "-c:a"
                  << "copy"
                  << "-map_metadata"
                  << "-1";
        // The cover is copied unchanged as a video stream marked attached_pic, so containers store
        // it as embedded artwork rather than as video.
        if (embedCover)
            arguments << "-map"
                      << "1:v"
                      << "-c:v"
                      << "copy"
                      << "-disposition:v"
                      << "attached_pic";
        // Repeated per output with the same parity rule as the master, so every track of an album
        // keeps one ID3v2 version.
        if (kind == Kind::mp3Cbr || kind == Kind::mp3Vbr)
            arguments << "-id3v2_version" << (album % 2 ? "3" : "4");
        if (kind == Kind::aiff)
            arguments << "-write_id3v2"
                      << "1";
        arguments << "-t" << QString::number(seconds, 'f', 3);
        arguments << "-metadata" << QStringLiteral("title=Song %1 of album %2").arg(track + 1).arg(album) << "-metadata"
                  << QStringLiteral("artist=Artist %1").arg(album % kArtists) << "-metadata"
                  << QStringLiteral("album=Album %1").arg(album) << "-metadata"
                  << QStringLiteral("date=%1").arg(1970 + album % 50) << "-metadata"
                  << QStringLiteral("genre=Genre %1").arg(album % 17) << "-metadata"
                  << QStringLiteral("track=%1").arg(track + 1);
        // The file name is the zero-padded track number plus the title, for example ".../07 Song
        // 7.flac".
        arguments << QStringLiteral("%1/%2 Song %3.%4")
                         .arg(folder)
                         .arg(track + 1, 2, 10, QLatin1Char('0'))
                         .arg(track + 1)
                         .arg(extensionOf(kind));
    }
    return arguments;
}

// A noisy JPEG whose size lands between about 55 and 160 KB.
QStringList coverArguments(int album, const QString& path)
{
    // The image side runs from 300 to 460 px; album 5 gives 185 % 161 = 24, so a 324 x 324 image.
    // The random seed and chroma also vary by album, so covers differ from album to album.
    const int side = 300 + album * 37 % 161;
    return { "-nostdin", "-y", "-loglevel", "error", "-f", "lavfi", "-i",
        QStringLiteral("nullsrc=s=%1x%1,geq=lum='random(%2)*255':cb=128:cr=%3")
            .arg(side)
            .arg(album + 1)
            .arg(album % 200),
        "-frames:v", "1", "-q:v", QString::number(2 + album % 3), path };
}

// Runs up to kParallelAlbums ffmpeg jobs at once and always waits for the oldest one first. A
// failed job does not stop the others: every job still runs, and the result is false if any job
// crashed or exited non-zero. An empty list returns true.
bool runAll(const std::vector<QStringList>& jobs)
{
    std::vector<std::unique_ptr<QProcess>> running;
    size_t next = 0;
    bool ok = true;
    while (next < jobs.size() || !running.empty()) {
        while (next < jobs.size() && running.size() < kParallelAlbums) {
            auto process = std::make_unique<QProcess>();
            process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            process->start(QStringLiteral("ffmpeg"), jobs[next++]);
            running.push_back(std::move(process));
        }
        // Blocks on the oldest process even when a newer one has already finished; each wait is
        // capped at 600 s.
        running.front()->waitForFinished(600000);
        ok = ok && running.front()->exitStatus() == QProcess::NormalExit && running.front()->exitCode() == 0;
        running.erase(running.begin());
    }
    return ok;
}

BenchLibrary build()
{
    BenchLibrary library;
    const QString cacheRoot = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    library.root = cacheRoot + QStringLiteral("/quillmere-bench/") + QLatin1String(kLibraryVersion);
    const QString stamp = library.root + QStringLiteral("/.complete");
    // The stamp is written only after a full successful build, so its absence also covers a
    // half-made library left by an interrupted run.
    if (!QFile::exists(stamp)) {
        std::fprintf(stderr, "making the reading library in %s (once; several minutes)\n", qPrintable(library.root));
        // Clears whatever a previous partial build left, so stale or extra files cannot change the
        // count checked below.
        QDir(library.root).removeRecursively();
        std::vector<QStringList> covers;
        std::vector<QStringList> masters;
        std::vector<QStringList> albums;
        for (int album = 0; album < kAlbums; ++album) {
            const QString folder = albumFolder(library.root, album);
            QDir().mkpath(folder);
            // Only even albums embed a cover, and only where the container takes one; album 0 (CBR
            // MP3) and album 2 (AAC) embed.
            const bool embedded = album % 2 == 0 && takesCover(kindOf(album));
            // Odd albums with album % 4 == 1 (1, 5, 9, ...) get cover.jpg in their own folder
            // instead; they are never also embedded, because they are odd.
            const bool beside = album % 4 == 1;
            const QString work = library.root + QStringLiteral("/.work");
            // An embedded cover is made in the work folder, which is deleted later; a cover placed
            // beside the tracks is written straight into the album folder and stays.
            const QString coverPath
                = beside ? folder + QStringLiteral("/cover.jpg") : work + QStringLiteral("/%1.jpg").arg(album);
            const QString master = work + QStringLiteral("/%1.%2").arg(album).arg(extensionOf(kindOf(album)));
            QDir().mkpath(work);
            if (embedded || beside)
                covers.push_back(coverArguments(album, coverPath));
            masters.push_back(masterArguments(album, master));
            albums.push_back(albumArguments(album, folder, master, coverPath, embedded));
        }
        // The order matters, because the cutting jobs read both the covers and the masters. With
        // && short-circuiting, a failed stage skips the stages after it.
        require(runAll(covers) && runAll(masters) && runAll(albums),
            QStringLiteral("ffmpeg could not make the reading library"));
        QDir(library.root + QStringLiteral("/.work")).removeRecursively();
        QFile file(stamp);
        // The stamp is an empty file; creating it is enough.
        require(file.open(QIODevice::WriteOnly), QStringLiteral("%1 cannot be written").arg(stamp));
    }
    library.files = TrackMetadataLoader::audioFileURLs({ QUrl::fromLocalFile(library.root) });
    // A walk that finds more or fewer files than kAlbums * kTracksPerAlbum stops the run rather
    // than measuring a different library.
    require(library.files.size() == kAlbums * kTracksPerAlbum,
        QStringLiteral("the reading library holds %1 files, not %2; remove %3 to make it anew")
            .arg(library.files.size())
            .arg(kAlbums * kTracksPerAlbum)
            .arg(library.root));
    return library;
}

} // namespace

const BenchLibrary& benchLibrary()
{
    // Built on the first call and shared afterwards. If build() throws, the static stays
    // uninitialised and the next call tries to build again.
    static const BenchLibrary library = build();
    return library;
}

} // namespace quillmere::bench
