#include "library/LibraryImporter.h"

#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

namespace quillmere {
namespace {

QueueItem itemAt(const QString& path)
{
    return QueueItem(QUuid(), QStringLiteral("T"), QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("0:01"),
        QStringLiteral("FLAC"), QString(), 0, QString(), QString(), std::nullopt, std::nullopt, 1.0,
        QUrl::fromLocalFile(path), false);
}

// Many items are made into rows in chunks on several threads, while the list
// of the items the rows come from is handed back: the chunks must only read it.
TEST(LibraryImporterTest, RowsOfManyItemsAreMadeInChunksAndListTheirItems)
{
    QList<QueueItem> items;
    QStringList paths;
    QList<qint64> sizes;
    for (int i = 0; i < 6000; ++i) {
        // Every tenth path is already in the library; the last hundred repeat earlier ones.
        const QString path = QStringLiteral("/m/%1.flac").arg(i < 5900 ? i : i - 5900);
        items.append(itemAt(path));
        paths.append(path);
        sizes.append(i % 2 == 0 ? 4'200'000 : 9'100'000);
    }
    QSet<QString> library;
    for (int i = 0; i < 5900; i += 10)
        library.insert(QStringLiteral("/m/%1.flac").arg(i));

    QList<qsizetype> rowItems;
    const QList<Track> rows
        = LibraryImporter::rowsFor(items, paths, library, ResolvedLanguage::english, sizes, &rowItems);

    ASSERT_EQ(rows.size(), 5900 - 590);
    ASSERT_EQ(rowItems.size(), rows.size());
    EXPECT_EQ(library.size(), 5900) << "each new path joins the library's paths";
    for (qsizetype k = 0; k < rows.size(); ++k) {
        const qsizetype item = rowItems[k];
        ASSERT_TRUE(k == 0 || item > rowItems[k - 1]) << "rows in item order";
        ASSERT_NE(item % 10, 0) << "a path the library has gets no row";
        ASSERT_EQ(rows[k].sourceURL(), items[item].sourceURL());
        ASSERT_EQ(rows[k].size, item % 2 == 0 ? QStringLiteral("4.2 MB") : QStringLiteral("9.1 MB"));
    }
    EXPECT_EQ(rows[0].size.constData(), rows[2].size.constData()) << "rows with the same size share its text";
}

} // namespace
} // namespace quillmere
