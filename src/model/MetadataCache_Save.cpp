// Writing the cache: the index rewritten whole, artwork files only where they
// are missing or changed, one save at a time.

#include "model/ArtworkFileLedger.h"
#include "model/MetadataCache.h"
#include "model/MetadataCacheSaver.h"
#include "platform/Logging.h"
#include "platform/StoredFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#include <algorithm>

namespace quillmere::MetadataCache {
namespace {

// Every save, whether called directly or by the background worker, holds this.
QMutex& saveMutex()
{
    static QMutex mutex;
    return mutex;
}

MetadataCacheSaver& backgroundSaver()
{
    static MetadataCacheSaver saver([](const QList<QueueItem>& items) { return save(items); });
    return saver;
}

// Whether the artwork file already holds these bytes; reads it back only when
// this process has no record of it and the size matches.
bool artworkIsCurrent(
    ArtworkFileLedger& ledger, const QByteArray& key, const QString& artworkPath, const QByteArray& bytes)
{
    if (ledger.holds(key, artworkPath, bytes))
        return true;
    const std::optional<ArtworkFileLedger::Identity> identity = ArtworkFileLedger::identify(artworkPath);
    if (!identity || identity->size != bytes.size())
        return false;
    StoredFile::Reader file;
    if (!file.open(artworkPath, bytes.size()))
        return false;
    const std::optional<ArtworkFileLedger::Identity> opened = ArtworkFileLedger::identify(file.descriptor());
    if (!opened || file.readAll() != bytes)
        return false;
    ledger.remember(key, *opened, bytes);
    return true;
}

// Nothing replaces a folder: one standing where a cache file belongs is kept
// aside for the user with what it holds, as an unreadable settings file is,
// and the file is written in its place.
void moveFolderAside(const QString& path)
{
    if (!QFileInfo(path).isDir())
        return;
    const QString kept = StoredFile::moveAside(path);
    qCWarning(lcModel, "metadata cache: a folder stands in place of %s; %s", qUtf8Printable(path),
        kept.isEmpty() ? "it cannot be moved aside" : qUtf8Printable(QStringLiteral("kept as ") + kept));
}

} // namespace

bool save(const QList<QueueItem>& items)
{
    QMutexLocker lock(&saveMutex());

    // Without the folder no cover is written: their tracks are left out below.
    const QString artworkFolder = artworkDirectory();
    if (!QDir().mkpath(artworkFolder))
        qCWarning(lcModel, "metadata cache: cannot create %s", qUtf8Printable(artworkFolder));

    // Track path -> position in `records`; a later item replaces an earlier one in place.
    QHash<QString, qsizetype> positions;
    QList<CachedTrackMetadata> records;
    QList<std::optional<QByteArray>> artwork;
    positions.reserve(items.size());
    records.reserve(items.size());
    artwork.reserve(items.size());
    for (const QueueItem& item : items) {
        if (!item.sourceURL())
            continue;
        const QString path = trackPath(*item.sourceURL());
        const auto found = positions.constFind(path);
        if (found != positions.cend()) {
            records[*found] = CachedTrackMetadata(item, path);
            artwork[*found] = item.coverImageData;
            continue;
        }
        positions.insert(path, records.size());
        records.append(CachedTrackMetadata(item, path));
        artwork.append(item.coverImageData);
    }

    ArtworkFileLedger& ledger = ArtworkFileLedger::shared();
    QSet<QByteArray> artworkFiles;
    // Cover buffer -> an artwork file of this save that holds it. Equal covers
    // share one buffer (ArtworkPool), so the buffer identifies the content.
    QHash<const char*, QString> placed;
    qsizetype written = 0;
    QSet<qsizetype> unsaved; // records whose artwork file could not be written
    for (qsizetype i = 0; i < records.size(); ++i) {
        if (!artwork[i])
            continue;
        const QByteArray& bytes = *artwork[i];
        const QByteArray key = artworkDigest(records[i].path);
        const QString artworkPath = artworkFolder + u'/' + QString::fromLatin1(key.toHex());
        artworkFiles.insert(key);
        if (artworkIsCurrent(ledger, key, artworkPath, bytes)) {
            if (!placed.contains(bytes.constData()))
                placed.insert(bytes.constData(), artworkPath);
            continue;
        }
        moveFolderAside(artworkPath);
        const auto source = placed.constFind(bytes.constData());
        const bool linked = source != placed.cend() && StoredFile::replaceByLink(artworkPath, *source);
        QString error;
        // Synced below, all files at once, before the index names them.
        if (!linked && !StoredFile::write(artworkPath, bytes, &error, StoredFile::Sync::byCaller)) {
            qCWarning(
                lcModel, "metadata cache: cannot write %s: %s", qUtf8Printable(artworkPath), qUtf8Printable(error));
            // Without its cover the record would serve the track coverless at every
            // launch; left out, the track is read from its file again instead. The
            // save is still done: tried again and again, a cover that does not fit
            // would fill the disk at every try and never fit better.
            unsaved.insert(i);
            continue;
        }
        if (const auto identity = ArtworkFileLedger::identify(artworkPath))
            ledger.remember(key, *identity, bytes);
        if (!placed.contains(bytes.constData()))
            placed.insert(bytes.constData(), artworkPath);
        ++written;
    }
    ledger.retainOnly(artworkFiles);
    QString error;
    if (written > 0 && !StoredFile::syncFileSystem(artworkFolder, &error)) {
        // Which file was lost is not known: the old index, which names none of the new files, stays.
        qCWarning(lcModel, "metadata cache: cannot sync %s: %s", qUtf8Printable(artworkFolder), qUtf8Printable(error));
        return false;
    }

    if (!unsaved.isEmpty()) {
        QList<CachedTrackMetadata> kept;
        kept.reserve(records.size() - unsaved.size());
        for (qsizetype i = 0; i < records.size(); ++i) {
            if (!unsaved.contains(i))
                kept.append(std::move(records[i]));
        }
        records = std::move(kept);
    }
    const QByteArray json = CachedTrackMetadata::encodeList(records);
    const QString indexPath = indexFilePath();
    moveFolderAside(indexPath);
    if (!StoredFile::write(indexPath, json, &error)) {
        qCWarning(lcModel, "metadata cache: cannot write %s: %s", qUtf8Printable(indexPath), qUtf8Printable(error));
        return false;
    }
    qCDebug(lcModel, "metadata cache: saved %lld records, %lld artwork files written, %lld covers left out",
        static_cast<long long>(records.size()), static_cast<long long>(written),
        static_cast<long long>(unsaved.size()));
    return true;
}

void removeStaleTemporaries()
{
    QMutexLocker lock(&saveMutex());
    StoredFile::removeStaleTemporaries(indexFilePath());
    StoredFile::removeStaleTemporaries(artworkDirectory(), [](QStringView name) {
        // An artwork file's name: the 64 lower-case hex digits of a digest.
        return name.size() == 64 && std::all_of(name.begin(), name.end(), [](QChar c) {
            return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
        });
    });
}

void saveInBackground(const QList<QueueItem>& items, std::function<void(bool written)> written)
{
    backgroundSaver().submit(items, std::move(written));
}

bool waitForBackgroundSaves(int timeoutMs)
{
    return backgroundSaver().waitUntilIdle(timeoutMs);
}

} // namespace quillmere::MetadataCache
