#include "model/MetadataCache.h"
#include "platform/FileStatus.h"
#include "support/SmallFileSystem.h"
#include "support/TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <fcntl.h>
#include <sys/stat.h>

namespace quillmere {
namespace {

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray png(const QColor& color)
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(color);
    return test::encodedImage(image);
}

struct FileId {
    ino_t inode = 0;
    qint64 modifiedNs = 0;
    friend bool operator==(const FileId&, const FileId&) = default;
};

FileId fileId(const QString& path)
{
    struct stat info { };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return { info.st_ino, static_cast<qint64>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec };
}

// Files the cache serves are never opened on a hit, so the "audio" here is
// text: reading one for real gives the file-name fall-backs, which tells a
// hit (cached texts) from a miss (fall-backs) at a glance.
class MetadataCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(MetadataCache::waitForBackgroundSaves(10000));
        QDir(MetadataCache::cacheDirectory()).removeRecursively();
    }

    QUrl makeFile(const QString& name, const QByteArray& content = "not audio")
    {
        const QString path = m_dir.filePath(QStringLiteral("Music/Album/") + name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(content);
        return QUrl::fromLocalFile(path);
    }

    // An item as the loader reads it: the file's date observed at reading.
    static QueueItem itemFor(const QUrl& url, const QString& title, std::optional<QByteArray> cover = std::nullopt)
    {
        QueueItem item(QUuid::createUuid(), title, QStringLiteral("Artist"), QStringLiteral("Album"),
            QStringLiteral("3:20"), QStringLiteral("FLAC 44.1 kHz / 16-bit"), QStringLiteral("Rock"), 2001,
            QStringLiteral("44.1 kHz"), QStringLiteral("16-bit"), std::move(cover), std::nullopt, 200.5, url, true);
        item.sourceModificationDate = fileStatus(url.toLocalFile()).modificationDate;
        return item;
    }

    static void setModified(const QUrl& url, qint64 seconds, long nanoseconds)
    {
        const timespec times[2] = { { seconds, nanoseconds }, { seconds, nanoseconds } };
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(url.toLocalFile()).constData(), times, 0), 0);
    }

    static QStringList titles(const QList<QueueItem>& items)
    {
        QStringList found;
        for (const QueueItem& item : items)
            found.append(item.title);
        return found;
    }

    QTemporaryDir m_dir;
};

TEST_F(MetadataCacheTest, KeepsItsFilesInTheUserDataFolder)
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    EXPECT_EQ(MetadataCache::cacheDirectory(), data + QStringLiteral("/Quillmere"));
    EXPECT_EQ(MetadataCache::indexFilePath(), data + QStringLiteral("/Quillmere/library-cache.json"));
    const QString path = QStringLiteral("/Music/a.mp3");
    EXPECT_EQ(MetadataCache::artworkFileURL(path).toLocalFile(),
        data + QStringLiteral("/Quillmere/Artwork/")
            + QString::fromLatin1(QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256).toHex()));
}

TEST_F(MetadataCacheTest, ServesUnchangedFilesFromTheCacheInInputOrder)
{
    const QUrl a = makeFile(QStringLiteral("a.flac"));
    const QUrl b = makeFile(QStringLiteral("b.flac"));
    const QUrl c = makeFile(QStringLiteral("c.flac"));
    const QUrl d = makeFile(QStringLiteral("d.flac"));
    const QByteArray cover = png(Qt::red);
    QueueItem first = itemFor(a, QStringLiteral("Cached A"), cover);
    first.coverURL = QUrl::fromLocalFile(QStringLiteral("/Music/Album/cover.jpg"));
    QueueItem third = itemFor(c, QStringLiteral("Cached C"));
    third.durationSeconds.reset();
    third.duration = QStringLiteral("--:--");
    MetadataCache::save({ first, third });

    const QList<QueueItem> items = MetadataCache::queueItems({ a, b, c, d, a }, ResolvedLanguage::english);
    // A and C from the cache, B and D read (their fall-back titles), in input order.
    ASSERT_EQ(titles(items), (QStringList { "Cached A", "b", "Cached C", "d", "Cached A" }));
    const QueueItem& hit = items[0];
    EXPECT_NE(hit.id(), first.id());
    EXPECT_NE(items[4].id(), hit.id());
    EXPECT_FALSE(hit.isPlaying);
    EXPECT_EQ(hit.sourceURL(), a);
    EXPECT_EQ(hit.artist, first.artist);
    EXPECT_EQ(hit.album, first.album);
    EXPECT_EQ(hit.genre, first.genre);
    EXPECT_EQ(hit.year, first.year);
    EXPECT_EQ(hit.duration, first.duration);
    EXPECT_EQ(hit.durationSeconds, first.durationSeconds);
    EXPECT_EQ(hit.quality, first.quality);
    EXPECT_EQ(hit.sampleRate, first.sampleRate);
    EXPECT_EQ(hit.bitDepth, first.bitDepth);
    EXPECT_EQ(hit.coverImageData, cover);
    EXPECT_EQ(hit.coverURL, first.coverURL);
    EXPECT_EQ(hit.sourceModificationDate, first.sourceModificationDate);
    // Equal covers come back as one shared buffer.
    EXPECT_EQ(items[4].coverImageData->constData(), hit.coverImageData->constData());
    EXPECT_EQ(items[2].durationSeconds, std::nullopt);
    EXPECT_EQ(items[2].coverImageData, std::nullopt);
    EXPECT_EQ(items[1].sourceURL(), b);
    EXPECT_EQ(items[1].sourceModificationDate, fileStatus(b.toLocalFile()).modificationDate);
    EXPECT_TRUE(MetadataCache::queueItems({}, ResolvedLanguage::english).isEmpty());
}

TEST_F(MetadataCacheTest, ReadsAgainWhenTheFileChangedAfterItsMetadataWasRead)
{
    const QUrl url = makeFile(QStringLiteral("song.flac"));
    setModified(url, 1'700'000'000, 0);
    const QueueItem readEarlier = itemFor(url, QStringLiteral("Old Tags"));

    // Re-tagged after the reading, before the save: the save must not vouch for the new file.
    setModified(url, 1'700'000'000, 1000);
    MetadataCache::save({ readEarlier });
    EXPECT_EQ(titles(MetadataCache::queueItems({ url }, ResolvedLanguage::english)), QStringList { "song" });

    // Saved with the date it was read at, it is a hit until the date moves by any amount.
    MetadataCache::save({ itemFor(url, QStringLiteral("Current Tags")) });
    EXPECT_EQ(titles(MetadataCache::queueItems({ url }, ResolvedLanguage::english)), QStringList { "Current Tags" });
    setModified(url, 1'700'000'000, 2000);
    EXPECT_EQ(titles(MetadataCache::queueItems({ url }, ResolvedLanguage::english)), QStringList { "song" });

    // An item whose reading date is unknown is stored so that it is always read again.
    QueueItem unknown = itemFor(url, QStringLiteral("Unknown Date"));
    unknown.sourceModificationDate = 0;
    MetadataCache::save({ unknown });
    EXPECT_EQ(titles(MetadataCache::queueItems({ url }, ResolvedLanguage::english)), QStringList { "song" });
}

TEST_F(MetadataCacheTest, ServesGoneFilesFromTheCacheAndDropsUnknownOnes)
{
    const QUrl kept = makeFile(QStringLiteral("kept.mp3"));
    const QUrl gone = makeFile(QStringLiteral("gone.mp3"));
    const QUrl neverCached = m_dir.filePath(QStringLiteral("Music/Album/never.mp3"));
    MetadataCache::save({ itemFor(gone, QStringLiteral("Gone")), itemFor(kept, QStringLiteral("Kept")) });
    ASSERT_TRUE(QFile::remove(gone.toLocalFile()));

    const QUrl spelledOtherwise = QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("Music/x/../Album/gone.mp3")));
    const QList<QueueItem> items
        = MetadataCache::queueItems({ neverCached, spelledOtherwise, kept }, ResolvedLanguage::english);
    ASSERT_EQ(titles(items), (QStringList { "Gone", "Kept" }));
    EXPECT_EQ(items[0].sourceURL(), gone); // made from the cached track path
}

TEST_F(MetadataCacheTest, SavesTheLaterOfTwoItemsForOnePathAndSkipsItemsWithoutFile)
{
    const QUrl url = makeFile(QStringLiteral("a.mp3"));
    QueueItem noFile = itemFor(url, QStringLiteral("No File"), png(Qt::green));
    noFile = QueueItem(QUuid::createUuid(), noFile.title, noFile.artist, noFile.album, noFile.duration, noFile.quality,
        noFile.genre, noFile.year, noFile.sampleRate, noFile.bitDepth, noFile.coverImageData, std::nullopt,
        std::nullopt, std::nullopt, false);
    MetadataCache::save({ itemFor(url, QStringLiteral("First")), noFile, itemFor(url, QStringLiteral("Second")) });

    const MetadataCache::Index index = MetadataCache::loadIndex();
    ASSERT_EQ(index.records.size(), 1);
    EXPECT_EQ(index.records.front().title, QStringLiteral("Second"));
    EXPECT_FALSE(index.records.front().durationSeconds == std::nullopt);
    EXPECT_TRUE(QDir(MetadataCache::artworkDirectory()).entryList(QDir::Files).isEmpty());
}

TEST_F(MetadataCacheTest, ADamagedIndexCountsAsEmptyAndIsRewrittenAtTheNextSave)
{
    const QUrl url = makeFile(QStringLiteral("a.mp3"));
    const QUrl gone(QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("gone.mp3"))));
    MetadataCache::save({ itemFor(url, QStringLiteral("Cached")), itemFor(gone, QStringLiteral("Gone")) });
    QFile index(MetadataCache::indexFilePath());
    ASSERT_TRUE(index.open(QIODevice::ReadWrite));
    QByteArray json = index.readAll();
    json.replace("\"title\":\"Gone\",", "");
    index.resize(0);
    index.write(json);
    index.close();

    EXPECT_EQ(MetadataCache::loadIndex().size(), 0);
    EXPECT_EQ(titles(MetadataCache::queueItems({ gone, url }, ResolvedLanguage::english)), QStringList { "a" });

    MetadataCache::save({ itemFor(url, QStringLiteral("Cached Again")) });
    EXPECT_EQ(titles(MetadataCache::queueItems({ url }, ResolvedLanguage::english)), QStringList { "Cached Again" });
}

TEST_F(MetadataCacheTest, WritesArtworkOnlyWhenMissingOrChangedAndSharesEqualCovers)
{
    const QUrl a = makeFile(QStringLiteral("a.mp3"));
    const QUrl b = makeFile(QStringLiteral("b.mp3"));
    const QByteArray red = png(Qt::red);
    const QString artA = MetadataCache::artworkFileURL(a.toLocalFile()).toLocalFile();
    const QString artB = MetadataCache::artworkFileURL(b.toLocalFile()).toLocalFile();

    MetadataCache::save({ itemFor(a, QStringLiteral("A"), red), itemFor(b, QStringLiteral("B"), red) });
    const FileId firstA = fileId(artA);
    ASSERT_NE(firstA.inode, 0u);
    EXPECT_EQ(fileId(artB).inode, firstA.inode); // one file on disk for one cover

    MetadataCache::save({ itemFor(a, QStringLiteral("A"), red), itemFor(b, QStringLiteral("B"), red) });
    EXPECT_EQ(fileId(artA), firstA); // not rewritten

    // Served from the cache, then saved again: still nothing to write.
    const QList<QueueItem> served = MetadataCache::queueItems({ a, b }, ResolvedLanguage::english);
    ASSERT_EQ(titles(served), (QStringList { "A", "B" }));
    EXPECT_EQ(served[0].coverImageData, red);
    MetadataCache::save(served);
    EXPECT_EQ(fileId(artA), firstA);

    // A changed cover and a deleted file are written.
    const QByteArray blue = png(Qt::blue);
    ASSERT_TRUE(QFile::remove(artB));
    MetadataCache::save({ itemFor(a, QStringLiteral("A"), blue), itemFor(b, QStringLiteral("B"), red) });
    QFile fileA(artA);
    QFile fileB(artB);
    ASSERT_TRUE(fileA.open(QIODevice::ReadOnly));
    ASSERT_TRUE(fileB.open(QIODevice::ReadOnly));
    EXPECT_EQ(fileA.readAll(), blue);
    EXPECT_EQ(fileB.readAll(), red);

    // A track that lost its artwork leaves its file behind, which is then never read.
    MetadataCache::save({ itemFor(a, QStringLiteral("A")), itemFor(b, QStringLiteral("B"), red) });
    EXPECT_TRUE(QFile::exists(artA));
    EXPECT_EQ(MetadataCache::queueItems({ a }, ResolvedLanguage::english).front().coverImageData, std::nullopt);

    // An artwork file that went missing sends its track to be read again. With
    // the track gone too, its record still serves it, with the cover file of its folder.
    QueueItem withFolderCover = itemFor(b, QStringLiteral("B"), red);
    withFolderCover.coverURL = QUrl::fromLocalFile(QStringLiteral("/Music/Album/folder.jpg"));
    MetadataCache::save({ withFolderCover });
    ASSERT_TRUE(QFile::remove(artB));
    EXPECT_EQ(titles(MetadataCache::queueItems({ b }, ResolvedLanguage::english)), QStringList { "b" })
        << "served without its cover";
    ASSERT_TRUE(QFile::remove(b.toLocalFile()));
    const QueueItem lost = MetadataCache::queueItems({ b }, ResolvedLanguage::english).front();
    EXPECT_EQ(lost.title, QStringLiteral("B"));
    EXPECT_EQ(lost.coverImageData, std::nullopt);
    EXPECT_EQ(lost.coverURL, withFolderCover.coverURL);
}

// A cached cover that no longer decodes (cut short, a pipe or a link to a
// device in its place, gone) is not served: its tracks, the album's
// neighbours sharing the file too, are read again and get their cover back,
// and the next save puts a whole file in its place.
TEST_F(MetadataCacheTest, ADamagedCachedCoverIsReadAgainFromTheTrackAndRepaired)
{
    const QByteArray audio = contents(test::fixturePath(QStringLiteral("tagged/sine.flac")));
    ASSERT_FALSE(audio.isEmpty());
    const QUrl first = makeFile(QStringLiteral("1.flac"), audio);
    const QUrl second = makeFile(QStringLiteral("2.flac"), audio);
    const QString art = MetadataCache::artworkFileURL(first.toLocalFile()).toLocalFile();
    const struct {
        const char* name;
        std::function<bool(const QString&)> damage;
    } damages[] = {
        { "cut in half",
            [](const QString& at) {
                QFile file(at);
                return file.resize(file.size() / 2);
            } },
        { "pipe",
            [](const QString& at) {
                return QFile::remove(at) && ::mkfifo(QFile::encodeName(at).constData(), 0600) == 0;
            } },
        { "link to an endless device",
            [&](const QString& at) {
                return QFile::remove(at) && QFile::link(test::endlessDevice(m_dir.path()), at);
            } },
        { "gone", [](const QString& at) { return QFile::remove(at); } },
    };
    for (const auto& damage : damages) {
        SCOPED_TRACE(damage.name);
        QDir(MetadataCache::cacheDirectory()).removeRecursively();
        const QList<QueueItem> read = MetadataCache::queueItems({ first, second }, ResolvedLanguage::english);
        ASSERT_EQ(read.size(), 2);
        ASSERT_TRUE(read[0].coverImageData);
        const QByteArray cover = *read[0].coverImageData;
        ASSERT_TRUE(MetadataCache::save(read));
        ASSERT_TRUE(damage.damage(art));

        QList<QueueItem> served;
        ASSERT_TRUE(test::endsByItself(
            [&] {
                served = MetadataCache::queueItems({ first, second }, ResolvedLanguage::english);
            },
            [&] { test::releasePipeReader(art); }));
        ASSERT_EQ(served.size(), 2);
        for (const QueueItem& item : served) {
            EXPECT_EQ(item.title, QStringLiteral("Quillmere Sine"));
            EXPECT_EQ(item.coverImageData, cover);
        }

        ASSERT_TRUE(MetadataCache::save(served));
        // Asserted: reading what is no regular file could wait for ever.
        ASSERT_TRUE(QFileInfo(art).isFile() && !QFileInfo(art).isSymLink());
        EXPECT_EQ(contents(art), cover);
        EXPECT_FALSE(QImage(art).isNull()) << "the cached cover does not decode";
    }
}

// On a really full disk the index and the artwork stay as they were and the
// save says it failed. With room for the index but not for a cover, the
// track of that cover is left out of the index: it is read from its file
// again rather than served without its cover.
TEST_F(MetadataCacheTest, ASaveOntoAFullDiskKeepsTheOldCacheAndNeverLosesACover)
{
    QString why;
    if (!test::SmallFileSystem::available(&why))
        GTEST_SKIP() << why.toStdString();
    test::SmallFileSystem disk;
    ASSERT_TRUE(disk.mount(MetadataCache::cacheDirectory(), 512 * 1024, &why)) << why.toStdString();
    const QUrl a = makeFile(QStringLiteral("a.mp3"));
    const QUrl b = makeFile(QStringLiteral("b.mp3"));
    ASSERT_TRUE(MetadataCache::save({ itemFor(a, QStringLiteral("A"), png(Qt::red)) }));
    const QByteArray index = contents(MetadataCache::indexFilePath());
    const QString artA = MetadataCache::artworkFileURL(a.toLocalFile()).toLocalFile();
    const QByteArray coverA = contents(artA);
    ASSERT_FALSE(index.isEmpty());

    ASSERT_TRUE(disk.fill(&why)) << why.toStdString();
    EXPECT_FALSE(MetadataCache::save(
        { itemFor(a, QStringLiteral("A2"), png(Qt::blue)), itemFor(b, QStringLiteral("B"), png(Qt::green)) }));
    EXPECT_EQ(contents(MetadataCache::indexFilePath()), index);
    EXPECT_EQ(contents(artA), coverA);
    EXPECT_EQ(titles(MetadataCache::queueItems({ a }, ResolvedLanguage::english)), QStringList { "A" });
    EXPECT_EQ(QDir(MetadataCache::artworkDirectory()).entryList(QDir::Files | QDir::Hidden).size(), 1) << "left behind";

    disk.makeRoom();
    // A cover larger than the whole disk, beside one that fits: left out, and
    // the save is done (tried again, it would fill the disk at every try).
    QByteArray huge = png(Qt::yellow);
    huge.append(QByteArray(1024 * 1024, '\0'));
    EXPECT_TRUE(MetadataCache::save(
        { itemFor(a, QStringLiteral("A3"), png(Qt::blue)), itemFor(b, QStringLiteral("B"), huge) }));
    EXPECT_GT(disk.freeBytes(), 0);
    const QList<QueueItem> served = MetadataCache::queueItems({ a, b }, ResolvedLanguage::english);
    ASSERT_EQ(titles(served), (QStringList { "A3", "b" })) << "B was served from its record without its cover";
    EXPECT_EQ(served[0].coverImageData, png(Qt::blue));
    EXPECT_EQ(QDir(MetadataCache::artworkDirectory()).entryList(QDir::Files | QDir::Hidden).size(), 1) << "left behind";
}

// A pipe or a link to an endless device where the index or a cover belongs
// counts as no cache: the files are read again, nothing waits or reads for
// ever, and the next save puts a real index back.
TEST_F(MetadataCacheTest, WhatIsNoRegularFileInTheCacheCountsAsNoCacheWithoutWaiting)
{
    const QUrl a = makeFile(QStringLiteral("a.mp3"));
    const QByteArray red = png(Qt::red);
    const QString artA = MetadataCache::artworkFileURL(a.toLocalFile()).toLocalFile();
    const struct {
        const char* name;
        std::function<bool(const QString&)> make;
    } kinds[] = {
        { "pipe", [](const QString& at) { return ::mkfifo(QFile::encodeName(at).constData(), 0600) == 0; } },
        { "link to an endless device",
            [&](const QString& at) { return QFile::link(test::endlessDevice(m_dir.path()), at); } },
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.name);
        for (const bool cover : { false, true }) {
            SCOPED_TRACE(cover ? "in place of a cover" : "in place of the index");
            ASSERT_TRUE(MetadataCache::save({ itemFor(a, QStringLiteral("Cached"), red) }));
            const QString replaced = cover ? artA : MetadataCache::indexFilePath();
            ASSERT_TRUE(QFile::remove(replaced));
            ASSERT_TRUE(kind.make(replaced));

            QList<QueueItem> items;
            ASSERT_TRUE(test::endsByItself([&] { items = MetadataCache::queueItems({ a }, ResolvedLanguage::english); },
                [&] { test::releasePipeReader(replaced); }))
                << "the lookup waited on what stands in the file's place";
            ASSERT_EQ(items.size(), 1);
            // Neither is served: the track is read from its file again.
            EXPECT_EQ(items[0].title, QStringLiteral("a"));
            EXPECT_EQ(items[0].coverImageData, std::nullopt);

            ASSERT_TRUE(MetadataCache::save({ itemFor(a, QStringLiteral("Saved Again"), red) }));
            EXPECT_TRUE(QFileInfo(replaced).isFile() && !QFileInfo(replaced).isSymLink());
            const QList<QueueItem> again = MetadataCache::queueItems({ a }, ResolvedLanguage::english);
            EXPECT_EQ(again[0].title, QStringLiteral("Saved Again"));
            EXPECT_EQ(again[0].coverImageData, red);
        }
    }
}

// A folder in place of the index or of a cover is kept aside with what it
// holds, and the file is written in its place: the next lookup is served
// from the cache, cover and all, without reading the track again.
TEST_F(MetadataCacheTest, AFolderInPlaceOfACacheFileIsMovedAsideAndTheFileWritten)
{
    const QUrl a = makeFile(QStringLiteral("a.mp3"));
    const QByteArray red = png(Qt::red);
    for (const bool cover : { false, true }) {
        SCOPED_TRACE(cover ? "in place of a cover" : "in place of the index");
        QDir(MetadataCache::cacheDirectory()).removeRecursively();
        const QString path
            = cover ? MetadataCache::artworkFileURL(a.toLocalFile()).toLocalFile() : MetadataCache::indexFilePath();
        ASSERT_TRUE(QDir().mkpath(path));
        QFile inside(path + QStringLiteral("/mine.txt"));
        ASSERT_TRUE(inside.open(QIODevice::WriteOnly));
        inside.write("kept");
        inside.close();

        EXPECT_TRUE(MetadataCache::save({ itemFor(a, QStringLiteral("Cached"), red) }));
        EXPECT_TRUE(QFileInfo(path).isFile());
        const QList<QueueItem> served = MetadataCache::queueItems({ a }, ResolvedLanguage::english);
        ASSERT_EQ(titles(served), QStringList { "Cached" }) << "the track was read again";
        EXPECT_EQ(served[0].coverImageData, red);
        const QFileInfo place(path);
        const QStringList aside
            = QDir(place.absolutePath()).entryList({ place.fileName() + QStringLiteral(".unreadable-*") });
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(contents(place.absolutePath() + u'/' + aside[0] + QStringLiteral("/mine.txt")), "kept");
    }
}

// What saves killed in an earlier run left beside the index and the covers is
// removed, and nothing else in the cache's folders.
TEST_F(MetadataCacheTest, TheCleanUpRemovesTheCopiesOfKilledSavesOnly)
{
    const QUrl a = makeFile(QStringLiteral("a.mp3"));
    ASSERT_TRUE(MetadataCache::save({ itemFor(a, QStringLiteral("A"), png(Qt::red)) }));
    const QString folder = MetadataCache::cacheDirectory();
    const QString artwork = MetadataCache::artworkDirectory();
    const QString cover = QFileInfo(MetadataCache::artworkFileURL(a.toLocalFile()).toLocalFile()).fileName();
    const auto put = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write("copy") == 4;
    };
    const QStringList left = { folder + QStringLiteral("/library-cache.json.quillmere-tmp-9fQ2xZ"),
        artwork + u'/' + cover + QStringLiteral(".quillmere-tmp-Ab3dE9"),
        artwork + u'/' + QString(64, u'0') + QStringLiteral(".quillmere-tmp-000000") };
    const QStringList kept = { folder + QStringLiteral("/library-cache.json.bak"),
        folder + QStringLiteral("/notes.txt"), artwork + QStringLiteral("/notes.txt"),
        artwork + u'/' + cover.left(63) + QStringLiteral(".quillmere-tmp-Ab3dE9"),
        artwork + u'/' + cover.toUpper() + QStringLiteral(".quillmere-tmp-Ab3dE9") };
    for (const QString& path : left + kept)
        ASSERT_TRUE(put(path)) << path.toStdString();

    MetadataCache::removeStaleTemporaries();
    for (const QString& path : left)
        EXPECT_FALSE(QFile::exists(path)) << path.toStdString();
    for (const QString& path : kept)
        EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
    EXPECT_EQ(titles(MetadataCache::queueItems({ a }, ResolvedLanguage::english)), QStringList { "A" });
    EXPECT_EQ(MetadataCache::queueItems({ a }, ResolvedLanguage::english)[0].coverImageData, png(Qt::red));
}

TEST_F(MetadataCacheTest, BackgroundSavesWriteTheNewestSnapshot)
{
    const QUrl url = makeFile(QStringLiteral("a.mp3"));
    for (int i = 0; i < 20; ++i)
        MetadataCache::saveInBackground({ itemFor(url, QStringLiteral("Snapshot %1").arg(i)) });
    ASSERT_TRUE(MetadataCache::waitForBackgroundSaves(10000));
    EXPECT_EQ(titles(MetadataCache::queueItems({ url }, ResolvedLanguage::english)), QStringList { "Snapshot 19" });
}

} // namespace
} // namespace quillmere
