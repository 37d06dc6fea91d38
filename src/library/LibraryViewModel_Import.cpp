// Import of files and folders (the open panel, drops, files opened with the
// application) and the restore of the library at launch. The slow steps
// (walking folders, reading metadata, making rows and albums) run in
// LibraryImporter, one import at a time; here the queue, the library and the
// albums are changed, each as one change, and the result is reported.
//
// Every track path is in the queue at most once and in the library at most
// once: an import compares with the queue when its files are known and again
// when its metadata arrives, so repeats within one import, the same file
// reached through two folders and imports that overlap add nothing twice.
// Both comparisons run on the worker, with a copy of the queue that it grows
// and the queue takes whole; only when the queue changed meanwhile is the
// second one made here.

#include "library/LibraryViewModel.h"

#include "library/BackgroundTask.h"
#include "library/DroppedURLCollector.h"
#include "library/LibraryPersistence.h"
#include "model/TextCompare.h"
#include "model/TrackMetadataLoader.h"

#include <QPointer>

namespace quillmere {

void LibraryViewModel::importDroppedURLs(const QList<QUrl>& urls)
{
    // First, so that roots without audio keep their access too.
    persistBookmarks(urls);
    const ResolvedLanguage language = resolvedLanguage();
    if (!m_importProgress)
        setImportProgress(ImportProgress {});
    if (!m_importProgressTimer->isActive())
        m_importProgressTimer->start(kImportProgressInterval);
    m_importer->enqueue([this, urls, language] {
        m_importer->walk(urls, [this, urls, language](const LibraryImporter::Walked& walked) {
            importWalkedFiles(urls, walked, language);
        });
    });
}

void LibraryViewModel::importWalkedFiles(
    const QList<QUrl>& roots, const LibraryImporter::Walked& walked, ResolvedLanguage language)
{
    const QList<QUrl>& files = walked.files;
    qCInfo(logger(), "import: %ld roots, %ld audio files", static_cast<long>(roots.size()),
        static_cast<long>(files.size()));
    if (walked.unnamed > 0)
        qCWarning(logger(), "import: %ld audio files left out, their paths are not valid UTF-8",
            static_cast<long>(walked.unnamed));
    if (files.isEmpty()) {
        // Audio files whose names cannot be kept are said as such, not as no audio at all.
        showStatus(walked.unnamed > 0 ? L10n::unnamedFilesNotAdded(walked.unnamed, language)
                                      : L10n::text(L10nKey::noSupportedAudio, language),
            true);
        finishImportJob();
        return;
    }

    // The import reads the library and the queue without the files a removal still being made lets go.
    settlePendingRemoval();
    // The files already queued are left out on the worker, which grows a copy of the queue.
    m_importer->read([files] { return files; }, language, false, m_tracks, m_tracksRevision, m_queue.grownCopy(),
        { m_lovedPaths, m_lovedRevision },
        [this, first = files.first(), unnamed = walked.unnamed](
            LibraryImporter::Batch batch) { finishImport(std::move(batch), first, unnamed); });
}

void LibraryViewModel::finishImport(LibraryImporter::Batch batch, const QUrl& firstFile, qsizetype unnamed)
{
    const ResolvedLanguage language = batch.language;
    const qsizetype skipped = batch.skipped;
    if (batch.filesRead == 0) {
        // Files left out for their names are a warning, whatever else was added.
        showStatus(L10n::importResult(0, skipped, unnamed, language), unnamed > 0);
        if (const std::optional<qsizetype> first = m_queue.indexOfPath(trackPath(firstFile)))
            playItem(m_queue.at(*first).id(), true); // a pause when it is the entry playing
        finishImportJob();
        return;
    }
    const qsizetype served = batch.items.size();
    QList<QueueItem> added;
    if (served > 0) {
        added = appendBatch(std::move(batch));
        persistImportedAudio();
        if (!added.isEmpty()) {
            // The new entries went to the end of the queue: the first of them is found there without a search.
            const qsizetype first = m_queue.size() - added.size();
            Q_ASSERT(m_queue.at(first).id() == added.first().id());
            playItemAt(first, true);
        }
    }
    // Files that another import queued meanwhile count as skipped; files the cache could not serve count as neither.
    showStatus(L10n::importResult(added.size(), skipped + served - added.size(), unnamed, language), unnamed > 0);
    refreshAvailability();
    setDuplicateGroupCount(static_cast<int>(libraryIndex().duplicateGroups().size()));
    scanLoudnessIfNeeded();
    finishImportJob();
}

void LibraryViewModel::restoreImportedAudio()
{
    const DefaultsValue stored = m_persistence->storedImportedPaths();
    if (stored.type() != DefaultsValue::Type::List || stored.toList().isEmpty()) {
        LibraryPersistence::audioURLs(stored); // logs a value that is no list
        return;
    }
    const ResolvedLanguage language = resolvedLanguage();
    assign(m_isRestoringLibrary, true, &LibraryViewModel::isRestoringLibraryChanged);
    setImportProgress(ImportProgress { 0, stored.toList().size() });
    m_importProgressTimer->start(kImportProgressInterval);
    m_importer->enqueue([this, stored, language] {
        // Every stored path keeps its row, also when its drive is not there and the cache cannot serve it.
        m_importer->read([stored] { return LibraryPersistence::audioURLs(stored); }, language, true, m_tracks,
            m_tracksRevision, std::nullopt, { m_lovedPaths, m_lovedRevision }, [this](LibraryImporter::Batch batch) { finishRestore(std::move(batch)); });
    });
}

void LibraryViewModel::finishRestore(LibraryImporter::Batch batch)
{
    appendBatch(std::move(batch));
    // Every stored path has its row, so storing the rows' paths stores the same
    // list, in the form the store writes (what was no path and repeats left
    // out). It shares the rows' texts, and the copy read from the file is let go.
    persistImportedAudio();
    refreshAvailability();
    setDuplicateGroupCount(static_cast<int>(libraryIndex().duplicateGroups().size()));
    assign(m_isRestoringLibrary, false, &LibraryViewModel::isRestoringLibraryChanged);
    scanLoudnessIfNeeded();
    finishImportJob();
}

QList<QueueItem> LibraryViewModel::appendBatch(LibraryImporter::Batch batch)
{
    QList<QueueItem> kept = appendBatchToQueue(batch);

    // The rows and albums were made from the library as it was when the
    // reading began; when it changed since, they are made again here.
    if (batch.libraryRevision != m_tracksRevision) {
        appendImportedTracks(batch.items);
        rebuildImportedAlbums();
        return kept;
    }
    if (batch.totalSize)
        setTotalLibrarySize(*batch.totalSize);
    if (batch.rowsAdded > 0) {
        // The loved rows found on the worker hold while the loved set is the one they were found for.
        std::optional<QList<qsizetype>> lovedRows;
        if (batch.lovedRevision == m_lovedRevision)
            lovedRows = std::move(batch.lovedRows);
        assignTracks(std::move(batch.library), std::move(batch.index), std::move(lovedRows));
    }
    if (batch.language == resolvedLanguage())
        applyAlbums(std::move(batch.albums));
    else
        rebuildImportedAlbums();
    return kept;
}

QList<QueueItem> LibraryViewModel::appendBatchToQueue(LibraryImporter::Batch& batch)
{
    if (batch.queue) {
        // Grown on the worker from the queue as it was when the reading began: taken whole
        // when the queue has not changed since, else the batch is compared with it below.
        QList<QueueItem> added = batch.queue->entries.mid(batch.queue->copied);
        if (std::optional<QList<QueueItem>> replaced = m_queue.adopt(std::move(*batch.queue))) {
            releaseInBackground(std::move(*replaced));
            Q_EMIT playlistChanged();
            return added;
        }
    }
    // A batch holds each path once; only entries already queued are left out.
    QList<QueueItem> kept;
    QStringList keptPaths;
    if (m_queue.isEmpty()) {
        kept = batch.items;
        keptPaths = std::move(batch.queuePaths);
    } else {
        const QSet<QString> queued = queuedPaths();
        kept.reserve(batch.items.size());
        keptPaths.reserve(batch.items.size());
        for (qsizetype i = 0; i < batch.items.size(); ++i) {
            if (!queued.contains(batch.itemPaths[i])) {
                kept.append(batch.items[i]);
                keptPaths.append(batch.queuePaths[i]);
            }
        }
    }
    if (!kept.isEmpty())
        appendToQueue(kept, std::move(keptPaths));
    return kept;
}

void LibraryViewModel::appendImportedTracks(const QList<QueueItem>& items)
{
    QSet<QString> known = LibraryImporter::pathsOf(m_tracks);
    QStringList itemPaths;
    itemPaths.reserve(items.size());
    for (const QueueItem& item : items)
        itemPaths.append(item.sourceURL() ? pathKey(trackPath(*item.sourceURL())) : QString());
    const QList<Track> rows = LibraryImporter::rowsFor(items, itemPaths, known, resolvedLanguage());
    if (!rows.isEmpty())
        setTracks(m_tracks + rows);
}

QSet<QString> LibraryViewModel::queuedPaths() const
{
    QSet<QString> paths;
    paths.reserve(m_queue.size());
    for (qsizetype i = 0; i < m_queue.size(); ++i) {
        if (const QString& path = m_queue.pathAt(i); !path.isEmpty())
            paths.insert(pathKey(path));
    }
    return paths;
}

bool LibraryViewModel::importDroppedProviders(const QList<QUrl>& droppedURLs)
{
    QList<QUrl> offered;
    for (const QUrl& url : droppedURLs) {
        if (url.isLocalFile())
            offered.append(url);
    }
    if (offered.isEmpty()) {
        showStatus(L10n::text(L10nKey::noSupportedAudio, resolvedLanguage()), true);
        return false;
    }
    auto collector = std::make_shared<DroppedURLCollector>();
    for (const QUrl& url : std::as_const(offered)) {
        if (const std::optional<QUrl> file = TrackMetadataLoader::url(QVariant(url)))
            collector->append(*file);
    }
    // The drop is accepted now and imported from the event loop, as the drop's own loads would finish.
    QMetaObject::invokeMethod(
        this,
        [this, collector] {
            const QList<QUrl> collected = collector->collected();
            if (collected.isEmpty())
                showStatus(L10n::text(L10nKey::noSupportedAudio, resolvedLanguage()), true);
            else
                importDroppedURLs(collected);
        },
        Qt::QueuedConnection);
    return true;
}

void LibraryViewModel::chooseAndImportMusic(bool files, bool directories)
{
    if (!m_openPanel) {
        qCWarning(logger(), "import: no file chooser in this process");
        return;
    }
    // Resolved anew for each text, as the panel opens. Files alone are added
    // to the library (the command's title without its ellipsis); with
    // folders, a folder is imported.
    QString title = L10n::text(L10nKey::importMusicFolder, resolvedLanguage());
    if (files && !directories) {
        title = L10n::text(L10nKey::addToLibraryCommand, resolvedLanguage());
        for (const QString& ellipsis : { QStringLiteral("..."), QStringLiteral("…") }) {
            if (title.endsWith(ellipsis))
                title.chop(ellipsis.size());
        }
    }
    const QString message = L10n::text(L10nKey::dragAudioSubtitle, resolvedLanguage());
    const OpenPanel::Request request { title, title, message, files, directories };
    m_openPanel->open(request, [self = QPointer<LibraryViewModel>(this)](const QList<QUrl>& chosen) {
        if (!self)
            return;
        QMetaObject::invokeMethod(
            self.data(), [self, chosen] { self->importDroppedURLs(chosen); }, Qt::QueuedConnection);
    });
}

void LibraryViewModel::finishImportJob()
{
    m_importer->finishJob();
    if (m_importer->isBusy()) {
        updateImportProgress();
        return;
    }
    m_importProgressTimer->stop();
    setImportProgress(std::nullopt);
}

void LibraryViewModel::updateImportProgress()
{
    if (!m_importer->isBusy())
        return;
    const LibraryImporter::Progress progress = m_importer->progress();
    setImportProgress(ImportProgress { progress.done, progress.total });
}

void LibraryViewModel::setImportProgress(const std::optional<ImportProgress>& progress)
{
    // Polled several times a second: announced only when it moved.
    if (progress == m_importProgress)
        return;
    assign(m_importProgress, progress, &LibraryViewModel::importProgressChanged);
}

} // namespace quillmere
