// Reading a realistic library (see BenchLibrary.h): the batch reader against
// TagLib on the same number of threads, with the page cache warm and, where the
// process may drop it, cold; what the reader pulls from the disk; the reader's
// results against FFmpeg's stream analysis; saving the metadata cache; and
// serving the whole library from it in a fresh process.

#include "BenchFigures.h"
#include "reading/BenchLibrary.h"
#include "reading/TagLibReader.h"

#include "model/MetadataCache.h"
#include "model/OrderedBatch.h"
#include "model/TrackMetadataLoader.h"
#include "platform/MediaProbe.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QThreadPool>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

namespace quillmere::bench {
namespace {

// readTagLib's pool gets the same limit, so the two readers are compared on equal thread counts.
constexpr int kThreads = 8; // the batch reader's own limit
const int kRounds = sized(3, 1);
// Marks the child process started by cacheHitLoad. Without this variable,
// cacheHitLoadInFreshProcess returns and reports nothing.
constexpr const char* kChildVariable = "QUILLMERE_BENCH_CACHE_CHILD";

// read_bytes in /proc/self/io counts bytes the process made the kernel fetch from storage, so
// reads served from the page cache add nothing. The function returns 0 when the file cannot be
// read or has no such line.
qint64 processReadBytes()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : io.readAll().split('\n')) {
        if (line.startsWith("read_bytes:"))
            return line.mid(11).trimmed().toLongLong();
    }
    return 0;
}

// Empties the page cache (and with it the cached folders and inodes) where the
// process may; otherwise asks the kernel to drop each file's pages. False when
// neither works. A quick run shares the machine with other work: it drops only
// the files' pages.
bool dropPageCache(const QList<QUrl>& files)
{
    ::sync();
    // Writing "3" drops the page cache, dentries and inodes; this usually needs root. ::sync first
    // writes dirty pages out, since only clean pages can be dropped. The check on 2 written bytes
    // confirms the whole "3\n" went through.
    QFile control(QStringLiteral("/proc/sys/vm/drop_caches"));
    if (!quickRun() && control.open(QIODevice::WriteOnly) && control.write("3\n") == 2) {
        control.close();
        return true;
    }
    bool dropped = true;
    for (const QUrl& url : files) {
        const int fd = ::open(QFile::encodeName(url.toLocalFile()).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) != 0)
            dropped = false;
        if (fd >= 0)
            ::close(fd);
    }
    return dropped;
}

// CPU time of the whole process (every thread), in seconds.
double processCpuSeconds()
{
    // RUSAGE_SELF sums user and system time over every thread of the process, so the pool workers
    // of both readers are counted.
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& time) {
        return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// One timed round over the whole library, reduced to per-file figures.
struct Run {
    double filesPerSecond = 0;
    double kilobytesPerFile = 0;
    double cpuMillisecondsPerFile = 0; // unlike the rate, barely moved by other load on the machine
};

// The three figures come from deltas around a single read of all files. For example, 10,000 files
// in 2.5 s give 4000 files/s, and 40,960,000 read bytes give 4 KB per file.
template <typename Read> Run timed(const QList<QUrl>& files, Read read)
{
    const qint64 bytesBefore = processReadBytes();
    const double cpuBefore = processCpuSeconds();
    QElapsedTimer timer;
    timer.start();
    read(files);
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    const double count = static_cast<double>(files.size());
    return { count / seconds, static_cast<double>(processReadBytes() - bytesBefore) / 1024.0 / count,
        (processCpuSeconds() - cpuBefore) * 1000.0 / count };
}

// Sorts by rate and returns the whole Run at the upper middle: index 1 of 3 rounds, index 0 of 1
// round. Its KB and CPU figures therefore come from that same round, not from their own medians.
Run median(std::vector<Run> runs)
{
    std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.filesPerSecond < b.filesPerSecond; });
    return runs[runs.size() / 2];
}

// Only the item count is checked; the results themselves are discarded.
void readOurs(const QList<QUrl>& files)
{
    const QList<QueueItem> items = TrackMetadataLoader::queueItems(files, ResolvedLanguage::english);
    require(items.size() == files.size(), QStringLiteral("the reader left files out"));
}

void readTagLib(const QList<QUrl>& files)
{
    // Static, so its threads persist across calls and a thread start-up cost is not charged to
    // each timed round.
    static QThreadPool pool;
    pool.setMaxThreadCount(kThreads);
    const QList<qint64> sums
        = mapInOrder(pool, files, [](const QUrl& url) { return readWithTagLib(url.toLocalFile()); });
    require(sums.size() == files.size(), QStringLiteral("TagLib left files out"));
}

// The two ways of reading one file agree when the library would show the same.
QStringList differences(const MediaProbeResult& a, const MediaProbeResult& b)
{
    QStringList found;
    if (a.opened != b.opened)
        found << QStringLiteral("opened %1/%2").arg(a.opened).arg(b.opened);
    const auto last = [](const MediaProbeResult& probe, MediaTagKey key) {
        QString text;
        QList<QByteArray> pictures;
        for (const MediaTag& tag : probe.tags) {
            if (tag.key == key && !tag.text.trimmed().isEmpty())
                text = tag.text;
            if (tag.key == MediaTagKey::artwork)
                pictures.append(tag.data);
        }
        return key == MediaTagKey::artwork ? QString::number(qHash(pictures)) : text;
    };
    for (MediaTagKey key : { MediaTagKey::title, MediaTagKey::artist, MediaTagKey::albumName, MediaTagKey::type,
             MediaTagKey::creationDate, MediaTagKey::artwork }) {
        if (last(a, key) != last(b, key))
            found << QStringLiteral("tag %1: '%2' / '%3'").arg(int(key)).arg(last(a, key), last(b, key));
    }
    const auto durationText = [](double seconds) {
        return seconds > 0 ? TrackMetadataLoader::formatDuration(seconds) : QStringLiteral("--:--");
    };
    // Durations differ when their display text differs or when they are more than 0.5 ms apart.
    // Non-positive durations both show as "--:--".
    if (durationText(a.durationSeconds) != durationText(b.durationSeconds)
        || std::abs(a.durationSeconds - b.durationSeconds) > 0.0005)
        found << QStringLiteral("duration %1/%2").arg(a.durationSeconds, 0, 'f', 6).arg(b.durationSeconds, 0, 'f', 6);
    if (TrackMetadataLoader::sampleRateText(a.sampleRate) != TrackMetadataLoader::sampleRateText(b.sampleRate)
        || a.bitsPerChannel != b.bitsPerChannel)
        found << QStringLiteral("format %1 %2/%3 %4")
                     .arg(a.sampleRate)
                     .arg(a.bitsPerChannel)
                     .arg(b.sampleRate)
                     .arg(b.bitsPerChannel);
    // Bit rates are compared in rounded kbit/s: 128400 and 128499 both give 128 and agree, but
    // 128499 and 128501 give 128 and 129 and differ.
    if (std::llround(a.audioBitRate / 1000.0) != std::llround(b.audioBitRate / 1000.0))
        found << QStringLiteral("bit rate %1/%2").arg(a.audioBitRate).arg(b.audioBitRate);
    return found;
}

// The second field of statm is resident pages. For example, 25,000 pages of 4096 bytes give
// 100,000 KB. The function returns 0 when the file cannot be read.
double residentKilobytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * static_cast<double>(::sysconf(_SC_PAGESIZE)) / 1024.0 : 0;
}

// Points XDG_DATA_HOME at the scratch "data" folder by stripping "/.keep" from a path inside it.
// Child processes started later inherit this.
void useScratchData()
{
    // The metadata cache goes to the scratch folder, not the user's.
    qputenv("XDG_DATA_HOME", QFile::encodeName(scratchPath(QStringLiteral("data/.keep"))).replace("/.keep", ""));
}

} // namespace

// The warm figures are reported before the cold check, so a machine that cannot drop its cache
// still yields them. read_files_per_s repeats the warm rate. A ratio above 1 means the batch
// reader is faster than TagLib.
QUILLMERE_FIGURE(readFiles, "read_files_per_s", "read_files_per_s_warm", "taglib_files_per_s_warm",
    "read_ratio_vs_taglib_warm", "read_cpu_ms_per_file_warm", "taglib_cpu_ms_per_file_warm",
    optionalFigure("read_files_per_s_cold"), optionalFigure("taglib_files_per_s_cold"),
    optionalFigure("read_ratio_vs_taglib_cold"), optionalFigure("read_kb_per_file_cold"),
    optionalFigure("taglib_read_kb_per_file_cold"))
{
    const QList<QUrl>& files = benchLibrary().files;
    readOurs(files.mid(0, 200)); // FFmpeg's and Qt's one-time set-up
    readTagLib(files.mid(0, 200));

    std::vector<Run> oursWarm, tagLibWarm, oursCold, tagLibCold;
    // One untimed full pass of each reader loads every file into the page cache, so the warm
    // rounds pay no disk reads.
    readOurs(files);
    readTagLib(files);
    for (int round = 0; round < kRounds; ++round) {
        oursWarm.push_back(timed(files, readOurs));
        tagLibWarm.push_back(timed(files, readTagLib));
    }
    bool cold = true;
    // Stops after the first round in which a drop failed. That round is still timed, but its
    // figures are never reported, because require(cold) throws first.
    for (int round = 0; round < kRounds && cold; ++round) {
        cold = dropPageCache(files);
        oursCold.push_back(timed(files, readOurs));
        // The cache is dropped again before the TagLib round, so TagLib does not profit from the
        // pages the batch reader just read.
        cold = cold && dropPageCache(files);
        tagLibCold.push_back(timed(files, readTagLib));
    }
    const Run ours = median(oursWarm);
    const Run tagLib = median(tagLibWarm);
    report("read_files_per_s", ours.filesPerSecond, "files/s");
    report("read_files_per_s_warm", ours.filesPerSecond, "files/s");
    report("taglib_files_per_s_warm", tagLib.filesPerSecond, "files/s");
    report("read_ratio_vs_taglib_warm", ours.filesPerSecond / tagLib.filesPerSecond, "");
    report("read_cpu_ms_per_file_warm", ours.cpuMillisecondsPerFile, "ms");
    report("taglib_cpu_ms_per_file_warm", tagLib.cpuMillisecondsPerFile, "ms");
    require(cold, QStringLiteral("the page cache could not be dropped"));
    const Run oursC = median(oursCold);
    const Run tagLibC = median(tagLibCold);
    report("read_files_per_s_cold", oursC.filesPerSecond, "files/s");
    report("taglib_files_per_s_cold", tagLibC.filesPerSecond, "files/s");
    report("read_ratio_vs_taglib_cold", oursC.filesPerSecond / tagLibC.filesPerSecond, "");
    report("read_kb_per_file_cold", oursC.kilobytesPerFile, "KB");
    report("taglib_read_kb_per_file_cold", tagLibC.kilobytesPerFile, "KB");
}

// The batch reader alone over the warm library, a few times over: what a
// profiler is pointed at (QUILLMERE_BENCH_PROFILE_ROUNDS=N; skipped without it).
QUILLMERE_FIGURE(readWarmForProfile, optionalFigure("read_files_per_s_warm_profiled"))
{
    // qEnvironmentVariableIntValue returns 0 when the variable is unset or not a number, so
    // require throws and this optional figure is skipped.
    const int rounds = qEnvironmentVariableIntValue("QUILLMERE_BENCH_PROFILE_ROUNDS");
    require(rounds > 0, QStringLiteral("only with QUILLMERE_BENCH_PROFILE_ROUNDS=N"));
    const QList<QUrl>& files = benchLibrary().files;
    readOurs(files);
    std::vector<Run> runs;
    for (int round = 0; round < rounds; ++round)
        runs.push_back(timed(files, readOurs));
    report("read_files_per_s_warm_profiled", median(runs).filesPerSecond, "files/s");
}

QUILLMERE_FIGURE(readAgreesWithStreamAnalysis, "read_files_differing_from_stream_analysis")
{
    const QList<QUrl>& files = benchLibrary().files;
    QThreadPool pool;
    pool.setMaxThreadCount(kThreads);
    // Each file is probed by both readers on kThreads threads. found[i] is matched with files[i]
    // below, so the result list is used in the order of files.
    const QList<QStringList> found = mapInOrder(pool, files, [](const QUrl& url) {
        const QString path = url.toLocalFile();
        return differences(probeMediaFile(path), probeMediaFileThroughFfmpeg(path));
    });
    int differing = 0;
    for (qsizetype i = 0; i < found.size(); ++i) {
        if (found[i].isEmpty())
            continue;
        // Every differing file is counted, but only the first ten are printed.
        if (++differing <= 10)
            std::fprintf(stderr, "%s: %s\n", qPrintable(files[i].toLocalFile()), qPrintable(found[i].join(u"; ")));
    }
    report("read_files_differing_from_stream_analysis", differing, "files");
}

QUILLMERE_FIGURE(cacheSave, "cache_save_s")
{
    useScratchData();
    const QList<QueueItem> items = TrackMetadataLoader::queueItems(benchLibrary().files, ResolvedLanguage::english);
    MetadataCache::save(items); // the first save writes every artwork file
    QElapsedTimer timer;
    timer.start();
    // This second save is timed against the artwork files the first save left behind.
    MetadataCache::save(items);
    report("cache_save_s", static_cast<double>(timer.nsecsElapsed()) / 1e9, "s");
}

// Serving the library from the cache is measured in a fresh process of this
// program, so that nothing read earlier in this one counts in its memory.
QUILLMERE_FIGURE(cacheHitLoad, "cache_hit_load_s", "rss_kb_per_track")
{
    useScratchData();
    const QList<QUrl>& files = benchLibrary().files;
    // The index may already exist from cacheSave in the same scratch folder; otherwise it is saved
    // here so the child has a cache to serve.
    if (!QFile::exists(MetadataCache::indexFilePath()))
        MetadataCache::save(TrackMetadataLoader::queueItems(files, ResolvedLanguage::english));
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    // The environment is read now, so it includes the XDG_DATA_HOME set above, and the child opens
    // the same cache.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kChildVariable), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    // The child reports cache_hit_load_s and rss_kb_per_track itself, with its output forwarded;
    // this process only checks that the child exits normally with code 0 within 600 s.
    child.start(QCoreApplication::applicationFilePath(), { QStringLiteral("cacheHitLoadInFreshProcess") });
    require(child.waitForFinished(600000) && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
        QStringLiteral("the cache-load process failed"));
}

QUILLMERE_FIGURE(cacheHitLoadInFreshProcess, "cache_hit_load_s", "rss_kb_per_track")
{
    if (qEnvironmentVariableIsEmpty(kChildVariable))
        return;
    // In the child, the stamp already exists, so this only walks the library folders.
    const QList<QUrl> files = benchLibrary().files;
    // Releases freed heap memory back to the system before the baseline, so memory left over from
    // start-up does not shrink the measured growth.
    malloc_trim(0);
    const double before = residentKilobytes();

    QElapsedTimer timer;
    timer.start();
    const QList<QueueItem> items = MetadataCache::queueItems(files, ResolvedLanguage::english);
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    const double after = residentKilobytes();

    qint64 uniqueCoverBytes = 0;
    QSet<const char*> seen;
    for (const QueueItem& item : items) {
        // Covers are counted once per distinct buffer address, so tracks sharing one buffer add
        // its size only once.
        if (item.coverImageData && !seen.contains(item.coverImageData->constData())) {
            seen.insert(item.coverImageData->constData());
            uniqueCoverBytes += item.coverImageData->size();
        }
    }
    if (items.size() != files.size())
        std::fprintf(stderr, "served %lld of %lld\n", static_cast<long long>(items.size()),
            static_cast<long long>(files.size()));
    std::fprintf(stderr, "(%lld distinct cover buffers, %lld KB of covers)\n", static_cast<long long>(seen.size()),
        static_cast<long long>(uniqueCoverBytes / 1024));
    report("cache_hit_load_s", seconds, "s");
    // Resident growth minus the distinct cover bytes, per file. For example, 60,000 KB of growth
    // with 20,000 KB of covers over 10,000 files gives 4 KB per track.
    report("rss_kb_per_track",
        (after - before - static_cast<double>(uniqueCoverBytes) / 1024.0) / static_cast<double>(files.size()), "KB");
}

} // namespace quillmere::bench
