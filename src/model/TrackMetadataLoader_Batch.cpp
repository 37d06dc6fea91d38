// Reading many files at once: at most 8 at a time, results in input order.

#include "model/OrderedBatch.h"
#include "model/TrackMetadataLoader.h"
#include "platform/WorkPool.h"

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

namespace quillmere::TrackMetadataLoader {
namespace {

constexpr int kMaxConcurrentReadings = 8;

// The loader's own pool: its thread limit is what bounds the open files and
// folder listings, however many batches run at the same time.
QThreadPool& readerPool()
{
    static QThreadPool* pool = [] {
        auto* made = new QThreadPool;
        made->setMaxThreadCount(kMaxConcurrentReadings);
        made->setObjectName(QStringLiteral("TrackMetadataLoader"));
        return made;
    }();
    return *pool;
}

} // namespace

QList<QueueItem> queueItems(const QList<QUrl>& urls, ResolvedLanguage language, const std::function<void()>& fileRead)
{
    FolderArtworkLookup folders;
    return mapInOrder(readerPool(), urls, [language, &folders, &fileRead](const QUrl& url) {
        QueueItem item = queueItem(url, language, folders);
        if (fileRead)
            fileRead();
        return item;
    });
}

QFuture<QList<QueueItem>> queueItemsAsync(const QList<QUrl>& urls, ResolvedLanguage language)
{
    return QtConcurrent::run(&workPool(), [urls, language] { return queueItems(urls, language); });
}

} // namespace quillmere::TrackMetadataLoader
