/*
 * Tests LibraryPersistence against a Defaults store kept in a temporary folder that each test
 * makes for itself. The tests cover how stored imported paths are read back and filtered, how the
 * library's path list is sorted and written, how tracks become metadata cache snapshots, how cache
 * saves are waited for on destruction, and how security bookmarks are stored once per root,
 * restored, and logged. LogCapture installs a process-wide message handler for its lifetime and
 * keeps only lines from the library's logging category. The last test checks the Bookmark blob
 * format directly.
 */
#include "library/LibraryPersistence.h"
#include "model/MetadataCache.h"
#include "model/TextCompare.h"
#include "platform/Bookmark.h"
#include "platform/Defaults.h"

#include "ViewModelRecords.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quillmere::test {
namespace {

// Collects the library's log lines while it lives.
class LogCapture {
public:
    // s_lines is static, so it is cleared when each capture starts. The previous handler is kept
    // so the destructor can reinstall it; the comma operator runs both steps in order.
    LogCapture() { s_lines.clear(), m_previous = qInstallMessageHandler(&LogCapture::handle); }
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    const QStringList& lines() const { return s_lines; }

private:
    // A Qt message handler is a plain function pointer, so it cannot reach an instance; this is
    // why it writes to the static list.
    static void handle(QtMsgType, const QMessageLogContext& context, const QString& message)
    {
        // Messages from other categories are dropped here and are not passed to the previous
        // handler.
        if (QByteArrayView(context.category) == "org.quillmere.Quillmere.library")
            s_lines.append(message);
    }
    static inline QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};

class LibraryPersistenceTest : public ::testing::Test {
protected:
    QTemporaryDir m_dir;
    // Members are initialised in the order they are declared, so m_dir exists before its path is
    // used for defaults.json.
    Defaults m_defaults { m_dir.filePath(QStringLiteral("defaults.json")) };

    QString folder(const QString& name)
    {
        // mkpath creates any missing parent folders, so "Music/Album" works even if "Music" has
        // not been made yet.
        QDir(m_dir.path()).mkpath(name);
        return m_dir.filePath(name);
    }
    QList<QByteArray> storedBlobs() const
    {
        QList<QByteArray> blobs;
        // An entry that is not bytes becomes the "not a blob" marker instead of being skipped, so
        // size checks still count it.
        for (const DefaultsValue& value : m_defaults.value(DefaultsKeys::securityBookmarks).toList())
            blobs.append(value.toBytes().value_or(QByteArray("not a blob")));
        return blobs;
    }
};

TEST_F(LibraryPersistenceTest, StoredPathsKeepEveryUsablePathOnce)
{
    LibraryPersistence persistence(m_defaults);
    EXPECT_TRUE(LibraryPersistence::audioURLs(persistence.storedImportedPaths()).isEmpty());
    // A single text value in place of a list yields no URLs, the same as having nothing stored.
    m_defaults.set(DefaultsKeys::importedAudioPaths, DefaultsValue::text(QStringLiteral("/m/a.mp3")));
    EXPECT_TRUE(LibraryPersistence::audioURLs(persistence.storedImportedPaths()).isEmpty()) << "not a list";

    // Of the eight entries, the number, the relative path and the empty text are dropped, and
    // /m/./b.mp3 counts as a repeat of /m/b.mp3. The composed and decomposed "Café" are both kept.
    m_defaults.set(DefaultsKeys::importedAudioPaths,
        DefaultsValue::list({ DefaultsValue::text("/m/b.mp3"), DefaultsValue::number(3),
            DefaultsValue::text("relative.mp3"), DefaultsValue::text(""), DefaultsValue::text("/m/a.mp3"),
            DefaultsValue::text("/m/./b.mp3"), DefaultsValue::text(QStringLiteral("/m/Caf\u00e9.mp3")),
            DefaultsValue::text(QStringLiteral("/m/Cafe\u0301.mp3")) }));
    QStringList paths;
    for (const QUrl& url : LibraryPersistence::audioURLs(persistence.storedImportedPaths()))
        paths.append(url.toLocalFile());
    EXPECT_EQ(paths,
        QStringList({ "/m/b.mp3", "/m/a.mp3", QStringLiteral("/m/Caf\u00e9.mp3"), QStringLiteral("/m/Cafe\u0301.mp3") }))
        << "stored order; garbage and repeats left out; names that differ only by normalisation are two files";

    // A long list is worked on in parts: a repeat is found however far from the first, and the order holds.
    DefaultsValue::List many;
    QStringList expected;
    // After rows 999, 1999 and so on, a dotted repeat of row i − 998 is added (for example
    // /m/./1.mp3 after row 999) along with a number. All ten extras must be dropped, leaving
    // exactly the 5000 paths in their original order.
    for (int i = 0; i < 5000; ++i) {
        const QString path = QStringLiteral("/m/%1.mp3").arg(i);
        many.append(DefaultsValue::text(path));
        expected.append(path);
        if (i % 1000 == 999) {
            many.append(DefaultsValue::text(QStringLiteral("/m/./%1.mp3").arg(i - 998)));
            many.append(DefaultsValue::number(i));
        }
    }
    m_defaults.set(DefaultsKeys::importedAudioPaths, DefaultsValue::list(many));
    paths.clear();
    for (const QUrl& url : LibraryPersistence::audioURLs(persistence.storedImportedPaths()))
        paths.append(url.toLocalFile());
    EXPECT_EQ(paths, expected);
}

TEST_F(LibraryPersistenceTest, PathListIsUniqueAndInCodePointOrder)
{
    // The input holds /m/b.flac twice, a row with no file, B and b that differ only by case, the
    // two forms of "Café", and "Disc 2" next to "Disc 10".
    const QList<Track> library { libraryTrack("/m/b.flac"), libraryTrack("/m/B.flac"), libraryTrack({}),
        libraryTrack(QStringLiteral("/m/Cafe\u0301.flac")), libraryTrack("/m/Disc 2/a.flac"),
        libraryTrack("/m/Disc 10/a.flac"), libraryTrack("/m/b.flac"),
        libraryTrack(QStringLiteral("/m/Caf\u00e9.flac")) };
    // In code-point order 'B' (0x42) comes before 'C', and the decomposed "Cafe" + U+0301 comes
    // before "Caf" + U+00E9 because 'e' (0x65) is below 0xE9. "Disc 10" comes before "Disc 2"
    // because '1' is below '2', and lower-case b sorts last.
    const QStringList expected { "/m/B.flac", QStringLiteral("/m/Cafe\u0301.flac"), QStringLiteral("/m/Caf\u00e9.flac"),
        "/m/Disc 10/a.flac", "/m/Disc 2/a.flac", "/m/b.flac" };
    EXPECT_EQ(LibraryPersistence::sortedTrackPaths(library), expected);

    // With the rows' path keys at hand the list is the same, and shares their texts: the store keeps no
    // second copy of the library's paths.
    QStringList composed;
    for (const Track& track : library)
        composed.append(track.sourceURL() ? pathKey(trackPath(*track.sourceURL())) : QString());
    const QStringList shared = LibraryPersistence::sortedTrackPaths(library, composed);
    EXPECT_EQ(shared, expected);
    // composed[1] is /m/B.flac and composed[3] is the decomposed Café. Equal constData pointers
    // show that the sorted list shares those string buffers rather than holding copies.
    EXPECT_EQ(shared[0].constData(), composed[1].constData());
    EXPECT_EQ(shared[1].constData(), composed[3].constData());

    LibraryPersistence persistence(m_defaults);
    persistence.storeImportedPaths(library, composed);
    EXPECT_EQ(m_defaults.value(DefaultsKeys::importedAudioPaths).toTextList(), expected);
    persistence.storeImportedPaths(library);
    EXPECT_EQ(m_defaults.value(DefaultsKeys::importedAudioPaths).toTextList(), expected);
    // An empty library still writes the key, as an empty list.
    persistence.storeImportedPaths({});
    EXPECT_EQ(m_defaults.value(DefaultsKeys::importedAudioPaths).toTextList(), QStringList())
        << "an empty library writes an empty list";
}

TEST_F(LibraryPersistenceTest, CacheSnapshotCarriesTheDateTheMetadataWasReadAt)
{
    Track read = libraryTrack("/m/a.flac", "A");
    read.sourceModificationDate = 123456.789;
    read.coverURL = QUrl::fromLocalFile("/m/cover.jpg");
    // The snapshot skips the row with no file, so only one entry comes back; the track's format is
    // carried over into the entry's quality.
    const QList<QueueItem> snapshot = LibraryPersistence::cacheSnapshot({ read, libraryTrack({}) });
    ASSERT_EQ(snapshot.size(), 1) << "rows without a file are not cached";
    EXPECT_EQ(snapshot[0].sourceModificationDate, 123456.789);
    EXPECT_EQ(snapshot[0].title, QStringLiteral("A"));
    EXPECT_EQ(snapshot[0].quality, read.format);
    EXPECT_EQ(snapshot[0].coverURL, read.coverURL);
    EXPECT_EQ(snapshot[0].sourceURL(), read.sourceURL());
    EXPECT_FALSE(snapshot[0].isPlaying);
}

TEST_F(LibraryPersistenceTest, GoingAwayWaitsUntilTheCacheSavesAskedForAreWritten)
{
    // Large enough that the save is still being written when the object goes, unless it waits.
    QList<Track> library;
    // 5000 rows make the save slow enough to still be running when the scope below ends.
    for (int i = 0; i < 5000; ++i)
        library.append(libraryTrack(QStringLiteral("/m/%1.flac").arg(i), QStringLiteral("Song %1").arg(i)));
    QObject target;
    {
        LibraryPersistence persistence(m_defaults);
        // The first save leaves out row 0 and the second has all rows. The size check below shows
        // that the second, later save is the one that ends up on disk.
        persistence.saveMetadataCache(library.mid(1), &target, [](bool) {});
        persistence.saveMetadataCache(library, &target, [](bool) {});
    }
    // A save running on would go on while the program ends, into the cache's state the exit tears down.
    EXPECT_TRUE(MetadataCache::waitForBackgroundSaves(0)) << "a cache save outlived its owner";
    EXPECT_EQ(MetadataCache::loadIndex().size(), library.size()) << "the last snapshot asked for is on disk";
}

TEST_F(LibraryPersistenceTest, EachRootIsBookmarkedOncePerRun)
{
    const QString music = folder("Music");
    const QString inside = folder("Music/Album");
    // The key starts as a text value; storing the first bookmark must replace it with a list.
    m_defaults.set(DefaultsKeys::securityBookmarks, DefaultsValue::text(QStringLiteral("damaged")));
    LibraryPersistence persistence(m_defaults);
    // The same folder given with and without a trailing slash counts as one root.
    persistence.persistBookmarks({ QUrl::fromLocalFile(music), QUrl::fromLocalFile(music + "/") });
    ASSERT_EQ(storedBlobs().size(), 1) << "a value of another type is replaced; a root given twice is stored once";
    // Music was already stored earlier in this run, so it adds nothing. This call and the next add
    // only Album and the missing "gone" folder.
    persistence.persistBookmarks({ QUrl::fromLocalFile(music) });
    persistence.persistBookmarks({ QUrl::fromLocalFile(inside), QUrl::fromLocalFile(m_dir.filePath("gone")) });
    const QList<QByteArray> blobs = storedBlobs();
    ASSERT_EQ(blobs.size(), 3) << "a folder inside an accessed one has its own; a root that is gone still gets one";
    EXPECT_EQ(Bookmark::resolve(blobs[1])->path, inside);
    // Only Music and Album exist, so only those two start access; "gone" is stored but gets no
    // URL.
    EXPECT_EQ(persistence.securityScopedURLs().size(), 2) << "access starts only where the root exists";

    // The next run: a root whose access was restored is not stored again; the gone one tries again.
    LibraryPersistence nextRun(m_defaults);
    // Music's access is restored from its stored blob, so it is not stored again; "gone" gets a
    // second blob, bringing the total to 4.
    nextRun.restoreBookmarkAccess();
    nextRun.persistBookmarks({ QUrl::fromLocalFile(music), QUrl::fromLocalFile(m_dir.filePath("gone")) });
    EXPECT_EQ(storedBlobs().size(), 4);
}

TEST_F(LibraryPersistenceTest, RestoreDropsWhatDoesNotResolveAndLogsTheCounts)
{
    const QString music = folder("Music");
    const QByteArray good = *Bookmark::create(music);
    const QByteArray gone = *Bookmark::create(m_dir.filePath("unplugged"));
    // The stored list is a good blob, a damaged blob, and a blob for a folder that was never
    // created.
    m_defaults.set(DefaultsKeys::securityBookmarks,
        DefaultsValue::list(
            { DefaultsValue::bytes(good), DefaultsValue::bytes("QMBK\x09garbage"), DefaultsValue::bytes(gone) }));
    LogCapture log;
    LibraryPersistence persistence(m_defaults);
    persistence.restoreBookmarkAccess();
    // stored=3 counts all three blobs. resolved=2 leaves out the damaged one, and accessed=1
    // counts only the folder that exists.
    EXPECT_TRUE(log.lines().contains(QStringLiteral("bookmark restore: stored=3 resolved=2 accessed=1 stale=0")))
        << log.lines().join('\n').toStdString();
    // Only the blob that does not resolve is removed; the blob for the missing folder stays, in
    // its original order.
    EXPECT_EQ(storedBlobs(), QList<QByteArray>({ good, gone })) << "an unplugged drive keeps its bookmark";
    ASSERT_EQ(persistence.securityScopedURLs().size(), 1);
    EXPECT_EQ(persistence.securityScopedURLs()[0], QUrl::fromLocalFile(music));
}

TEST_F(LibraryPersistenceTest, RestoreWithAnythingButBlobsStoredChangesNothing)
{
    // A list that mixes a blob with a text value is treated as if nothing were stored, and it is
    // left unchanged.
    const DefaultsValue mixed = DefaultsValue::list(
        { DefaultsValue::bytes(*Bookmark::create("/m")), DefaultsValue::text(QStringLiteral("/m")) });
    m_defaults.set(DefaultsKeys::securityBookmarks, mixed);
    LogCapture log;
    LibraryPersistence persistence(m_defaults);
    persistence.restoreBookmarkAccess();
    EXPECT_TRUE(log.lines().contains(QStringLiteral("bookmark restore: none stored")));
    EXPECT_EQ(m_defaults.value(DefaultsKeys::securityBookmarks), mixed) << "the key is left alone";
    EXPECT_TRUE(persistence.securityScopedURLs().isEmpty());
}

TEST(BookmarkTest, BlobsNameAbsolutePathsByTheirBytes)
{
    // Only absolute paths get a blob; a relative or empty path gets none.
    EXPECT_EQ(Bookmark::create(QStringLiteral("relative")), std::nullopt);
    EXPECT_EQ(Bookmark::create(QString()), std::nullopt);
    const QString path = QStringLiteral("/m/\u5c01\u9762 Caf\u00e9");
    const QByteArray blob = *Bookmark::create(path);
    // The blob must end with the path's UTF-8 bytes, including the CJK and accented characters.
    EXPECT_TRUE(blob.endsWith(path.toUtf8())) << "the file system's bytes, not another encoding";
    EXPECT_EQ(Bookmark::resolve(blob)->path, path);
    EXPECT_FALSE(Bookmark::resolve(blob)->stale);
    // The last entry is built with an explicit length of 9 so that its embedded NUL and the byte
    // after it are kept; every entry must fail to resolve.
    for (const QByteArray& damaged :
        { QByteArray(), QByteArray("QMBK"), QByteArray("QMBK\x01"), QByteArray("QMBK\x02/m"), QByteArray("XXXX\x01/m"),
            QByteArray("QMBK\x01relative"), QByteArray("QMBK\x01/a\0b", 9) })
        EXPECT_EQ(Bookmark::resolve(damaged), std::nullopt) << damaged.toPercentEncoding().toStdString();
}

} // namespace
} // namespace quillmere::test
