/*
 * Keeps the library's state across launches in the defaults store and the metadata cache. Imported
 * track paths are stored as a deferred value: the sort and dedup run only when the defaults writer
 * calls materialize(), on its own thread. audioURLs() reverses that at launch by spreading path
 * checks over the library work pool. Cache saves all go through one single-thread pool, which the
 * constructor seeds with the stale-temporary cleanup so that cleanup runs first. Bookmark calls
 * share m_securityScopedURLs, so roots already accessed in this run are not started again.
 */
#include "library/LibraryPersistence.h"

#include "library/LibraryWorkPool.h"
#include "model/MetadataCache.h"
#include "model/OrderedBatch.h"
#include "model/TextCompare.h"
#include "platform/Bookmark.h"
#include "platform/Defaults.h"
#include "platform/Logging.h"

#include <QDir>
#include <QSet>
#include <QThreadPool>

#include <algorithm>
#include <mutex>
#include <vector>

namespace quillmere {
namespace {

// The path list as the defaults writer makes it, once, from a snapshot of the
// library. The snapshot is let go of once the list is made: the library moves
// on, and a second copy of its rows would outlive the next change.
class ImportedPathsSource final : public DefaultsValue::Source {
public:
    ImportedPathsSource(QList<Track> library, std::optional<QStringList> composedPaths)
        : m_library(std::move(library))
        , m_composedPaths(std::move(composedPaths))
    {
    }

    DefaultsValue materialize() const override
    {
        // call_once makes the list only on the first materialize(), even if it is called again or
        // from several threads; later calls return the cached m_paths.
        std::call_once(m_once, [this] {
            m_paths = m_composedPaths ? LibraryPersistence::sortedTrackPaths(m_library, *m_composedPaths)
                                      : LibraryPersistence::sortedTrackPaths(m_library);
            // Dropping the snapshot after the first build is why the members are mutable:
            // materialize() is const but must both fill and release them.
            m_library = {};
            m_composedPaths.reset();
        });
        return DefaultsValue::textList(m_paths);
    }

private:
    mutable std::once_flag m_once;
    mutable QList<Track> m_library;
    mutable std::optional<QStringList> m_composedPaths;
    mutable QStringList m_paths;
};

// One thread makes the cache snapshots, so they reach the cache's saver in the order they were asked for.
QThreadPool& snapshotPool()
{
    // The pool is made lazily on first use. The static's initialization runs once even when
    // several threads call at the same time.
    static QThreadPool* pool = [] {
        auto* made = new QThreadPool;
        // A single thread makes queued tasks run one after another in the order start() was
        // called.
        made->setMaxThreadCount(1);
        made->setObjectName(QStringLiteral("LibraryCacheSnapshot"));
        return made;
    }();
    return *pool;
}

} // namespace

LibraryPersistence::LibraryPersistence(Defaults& defaults)
    : m_defaults(defaults)
{
    // First on the thread every cache save of this run passes through, so that
    // it is done before the first one starts.
    snapshotPool().start([] { MetadataCache::removeStaleTemporaries(); });
}

LibraryPersistence::~LibraryPersistence()
{
    // The report is closed before the wait below, so a save that finishes during that wait has no
    // callback to deliver to.
    if (m_cacheReport)
        m_cacheReport->close();
    waitForCacheSaves();
}

DefaultsValue LibraryPersistence::storedImportedPaths() const
{
    return m_defaults.value(DefaultsKeys::importedAudioPaths);
}

QList<QUrl> LibraryPersistence::audioURLs(const DefaultsValue& stored)
{
    // A null value means nothing was ever stored and passes silently; any other non-list type is
    // logged.
    if (stored.type() != DefaultsValue::Type::List) {
        if (!stored.isNull())
            qCWarning(lcLibrary, "library restore: the stored track paths are not a list; nothing to restore");
        return {};
    }
    const DefaultsValue::List elements = stored.toList();
    // Cleaning, composing and parsing 50,000 paths is spread over the cores;
    // the repeats are found in stored order afterwards.
    struct Converted {
        QString key; // empty: no usable path
        QUrl url;
    };
    // For 50,000 paths this gives chunk starts 0, 2048, 4096, …, 49152: 25 pieces, the last
    // holding 848 paths.
    constexpr qsizetype kChunk = 2048;
    const QList<qsizetype> starts = chunkStarts(elements.size(), kChunk);
    // The merge loop below relies on getting the chunks back in the order of their starts, so the
    // result keeps stored order.
    const QList<std::vector<Converted>> chunks = mapInOrder(libraryWorkPool(), starts, [&](qsizetype start) {
        std::vector<Converted> converted;
        const qsizetype end = std::min(start + kChunk, elements.size());
        converted.reserve(static_cast<std::size_t>(end - start));
        for (qsizetype i = start; i < end; ++i) {
            const std::optional<QString> text = elements[i].toText();
            // An empty key marks the element as unusable. The key is built from the cleaned path
            // but the URL from the raw text, so "/a/./b" after "/a/b" counts as a repeat and the
            // first spelling is kept.
            if (!text || !QDir::isAbsolutePath(*text))
                converted.push_back({});
            else
                converted.push_back({ pathKey(QDir::cleanPath(*text)), QUrl::fromLocalFile(*text) });
        }
        return converted;
    });

    QList<QUrl> urls;
    urls.reserve(elements.size());
    QSet<QString> seen;
    seen.reserve(elements.size());
    qsizetype unusable = 0;
    qsizetype repeated = 0;
    for (const std::vector<Converted>& chunk : chunks) {
        for (const Converted& element : chunk) {
            // The first occurrence of each key wins; later ones only add to the repeat count.
            if (element.key.isEmpty()) {
                ++unusable;
            } else if (seen.contains(element.key)) {
                ++repeated;
            } else {
                seen.insert(element.key);
                urls.append(element.url);
            }
        }
    }
    if (unusable > 0 || repeated > 0)
        qCWarning(lcLibrary, "library restore: left out %lld stored entries that are no absolute path and %lld repeats",
            static_cast<long long>(unusable), static_cast<long long>(repeated));
    return urls;
}

QStringList LibraryPersistence::sortedTrackPaths(const QList<Track>& library)
{
    QStringList composed;
    composed.reserve(library.size());
    for (const Track& track : library)
        composed.append(track.sourceURL() ? pathKey(trackPath(*track.sourceURL())) : QString());
    return sortedTrackPaths(library, composed);
}

QStringList LibraryPersistence::sortedTrackPaths(const QList<Track>& library, const QStringList& composedPaths)
{
    // Precondition: one key per row, including the empty keys of rows without a file.
    Q_ASSERT(composedPaths.size() == library.size());
    std::vector<qsizetype> rows;
    rows.reserve(static_cast<std::size_t>(library.size()));
    for (qsizetype row = 0; row < library.size(); ++row) {
        if (library[row].sourceURL())
            rows.push_back(row);
    }
    // Stable sort keeps equal keys in library order, so the duplicate kept below is the earliest
    // row. For example, keys b, a, b on rows 0, 1, 2 sort to rows 1, 0, 2.
    std::stable_sort(rows.begin(), rows.end(),
        [&](qsizetype a, qsizetype b) { return codePointLess(composedPaths[a], composedPaths[b]); });
    QStringList paths;
    paths.reserve(static_cast<qsizetype>(rows.size()));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const QString& composed = composedPaths[rows[i]];
        // After sorting, equal keys sit next to each other, so comparing with the previous row is
        // enough to drop every repeat. In the example above, row 2 is skipped.
        if (i > 0 && composed == composedPaths[rows[i - 1]])
            continue;
        // The path as the file is named; the composed text itself where they are the same.
        const QString path = trackPath(*library[rows[i]].sourceURL());
        paths.append(path == composed ? composed : path);
    }
    return paths;
}

void LibraryPersistence::storeImportedPaths(const QList<Track>& library, std::optional<QStringList> composedPaths)
{
    // If the key list does not match the rows one to one, the keys are recomputed from the rows
    // instead, which keeps the precondition of sortedTrackPaths.
    if (composedPaths && composedPaths->size() != library.size())
        composedPaths.reset();
    m_defaults.set(DefaultsKeys::importedAudioPaths,
        DefaultsValue::deferred(std::make_shared<const ImportedPathsSource>(library, std::move(composedPaths))));
}

QList<QueueItem> LibraryPersistence::cacheSnapshot(const QList<Track>& library)
{
    QList<QueueItem> items;
    items.reserve(library.size());
    for (const Track& track : library) {
        // Only rows with a file are saved, so snapshot indexes do not match library rows.
        if (!track.sourceURL())
            continue;
        // The cache keeps no id; a null one spares a random draw per row.
        QueueItem item(QUuid(), track.title, track.artist, track.album, track.duration, track.format, track.genre,
            track.year, track.sampleRate, track.bitDepth, track.coverImageData, track.coverURL, track.durationSeconds,
            track.sourceURL(), false);
        // The modification date is not a constructor argument and has to be set afterwards.
        item.sourceModificationDate = track.sourceModificationDate;
        items.append(std::move(item));
    }
    return items;
}

void LibraryPersistence::saveMetadataCache(const QList<Track>& library, std::function<void(bool written)> written)
{
    // The lambda holds its own copy of the library, so snapshot building happens on the pool
    // thread while the caller keeps changing its list.
    snapshotPool().start([library, written = std::move(written)]() mutable {
        MetadataCache::saveInBackground(cacheSnapshot(library), std::move(written));
    });
}

void LibraryPersistence::saveMetadataCache(
    const QList<Track>& library, QObject* target, std::function<void(bool written)> finished)
{
    // The report is made on the first call and then reused, so the `target` of later calls is
    // ignored.
    if (!m_cacheReport)
        m_cacheReport = std::make_shared<GuardedReport>(target);
    // The callback holds a shared pointer to the report, so the report lives as long as a pending
    // save even after this object is gone.
    saveMetadataCache(library, [report = m_cacheReport, finished = std::move(finished)](bool written) {
        report->post([finished, written] { finished(written); });
    });
}

bool LibraryPersistence::waitForCacheSaves(int timeoutMs)
{
    // The snapshot pool is waited on first, because its tasks hand work to the cache saver. On
    // timeout the second wait is skipped. Each wait gets the full timeout, so the total can reach
    // twice timeoutMs; -1 waits without limit.
    return snapshotPool().waitForDone(timeoutMs) && MetadataCache::waitForBackgroundSaves(timeoutMs);
}

std::optional<QList<QByteArray>> LibraryPersistence::storedBookmarks() const
{
    const DefaultsValue stored = m_defaults.value(DefaultsKeys::securityBookmarks);
    if (stored.type() != DefaultsValue::Type::List)
        return std::nullopt;
    QList<QByteArray> blobs;
    for (const DefaultsValue& element : stored.toList()) {
        std::optional<QByteArray> blob = element.toBytes();
        // A single element that is not bytes rejects the whole list.
        if (!blob)
            return std::nullopt;
        blobs.append(std::move(*blob));
    }
    return blobs;
}

void LibraryPersistence::persistBookmarks(const QList<QUrl>& roots)
{
    // An absent or rejected list starts empty, so new bookmarks replace it rather than being mixed
    // with it.
    QList<QByteArray> blobs = storedBookmarks().value_or(QList<QByteArray>());
    QSet<QString> accessed;
    for (const QUrl& url : std::as_const(m_securityScopedURLs))
        accessed.insert(pathKey(trackPath(url)));

    for (const QUrl& root : roots) {
        const QString path = trackPath(root);
        const QString& key = pathKey(path);
        // A key enters `accessed` only when access actually starts. That check is what skips roots
        // already started, including a repeat earlier in `roots`.
        if (accessed.contains(key))
            continue;
        const bool started = Bookmark::startAccess(path);
        if (started) {
            m_securityScopedURLs.append(root);
            accessed.insert(key);
        }
        // The bookmark is created whether or not access started; the log records which case
        // failed.
        if (std::optional<QByteArray> blob = Bookmark::create(path))
            blobs.append(std::move(*blob));
        else
            qCCritical(lcLibrary, "bookmark creation failed (accessed=%d)", started ? 1 : 0);
    }

    DefaultsValue::List values;
    values.reserve(blobs.size());
    for (const QByteArray& blob : std::as_const(blobs))
        values.append(DefaultsValue::bytes(blob));
    // The whole list is written back, old blobs first and then the new ones in root order.
    m_defaults.set(DefaultsKeys::securityBookmarks, DefaultsValue::list(std::move(values)));
}

void LibraryPersistence::restoreBookmarkAccess()
{
    const QList<QByteArray> stored = storedBookmarks().value_or(QList<QByteArray>());
    // With nothing stored, the defaults value is left untouched.
    if (stored.isEmpty()) {
        qCInfo(lcLibrary, "bookmark restore: none stored");
        return;
    }
    long resolved = 0;
    long accessed = 0;
    long stale = 0;
    DefaultsValue::List kept;
    for (const QByteArray& blob : stored) {
        const std::optional<Bookmark::Resolved> target = Bookmark::resolve(blob);
        // A bookmark that does not resolve is left out of `kept`, so the write below drops it.
        if (!target)
            continue;
        ++resolved;
        const QUrl url = QUrl::fromLocalFile(target->path);
        if (Bookmark::startAccess(target->path)) {
            m_securityScopedURLs.append(url);
            ++accessed;
        }
        if (target->stale) {
            ++stale;
            // A stale bookmark is recreated from its resolved path. If that fails, the old blob is
            // kept so the entry is not lost.
            kept.append(DefaultsValue::bytes(Bookmark::create(target->path).value_or(blob)));
        } else {
            kept.append(DefaultsValue::bytes(blob));
        }
    }
    qCInfo(lcLibrary, "bookmark restore: stored=%ld resolved=%ld accessed=%ld stale=%ld",
        static_cast<long>(stored.size()), resolved, accessed, stale);
    m_defaults.set(DefaultsKeys::securityBookmarks, DefaultsValue::list(std::move(kept)));
}

} // namespace quillmere
