/*
 * Tests TrackMetadataLoader: audioFileURLs, which expands root URLs into playable file URLs, and
 * url, which takes a local file URL from a dropped item. DiscoveryFolder makes empty files in a
 * temporary directory and turns found URLs back into relative names so the results read as short
 * lists. The tests expect extensions matched in any letter case, folders walked depth-first in
 * code point order with hidden entries skipped, roots joined in the order given with duplicates
 * kept, and names that are not valid UTF-8 left out of the result but counted through an optional
 * out-parameter.
 */
#include "model/TrackMetadataLoader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace quillmere {
namespace {

using TrackMetadataLoader::audioFileURLs;

class DiscoveryFolder {
public:
    QString path(const QString& relative) const { return m_dir.filePath(relative); }
    QUrl url(const QString& relative) const { return QUrl::fromLocalFile(path(relative)); }

    void touch(const QString& relative) const
    {
        const QString file = path(relative);
        QDir().mkpath(QFileInfo(file).absolutePath());
        // mkpath creates any missing parent folders, and opening the file for writing creates it
        // empty.
        QFile(file).open(QIODevice::WriteOnly);
    }

    // Names relative to `root`, in the order found.
    QStringList names(const QList<QUrl>& urls, const QString& root = QString()) const
    {
        QStringList found;
        // The prefix ends with a slash, so only URLs inside root are shortened; any other URL is
        // kept as its full local path.
        const QString prefix = path(root) + u'/';
        for (const QUrl& url : urls)
            found.append(
                url.toLocalFile().startsWith(prefix) ? url.toLocalFile().mid(prefix.size()) : url.toLocalFile());
        return found;
    }

private:
    QTemporaryDir m_dir;
};

TEST(TrackMetadataLoaderDiscoveryTest, KeepsPlayableFileRootsByLowerCasedExtension)
{
    DiscoveryFolder folder;
    // Of these, only Track.FLAC, song.Mp3 and .hidden.m4a should be found: notes.txt and noext are
    // not audio, and archive.mp3.zip ends in .zip.
    for (const char* name : { "Track.FLAC", "notes.txt", "noext", "song.Mp3", ".hidden.m4a", "archive.mp3.zip" })
        folder.touch(QLatin1String(name));
    const QList<QUrl> found = audioFileURLs({ folder.url(QStringLiteral("Track.FLAC")),
        folder.url(QStringLiteral("notes.txt")), folder.url(QStringLiteral("noext")),
        folder.url(QStringLiteral("missing.mp3")), folder.url(QStringLiteral("song.Mp3")),
        folder.url(QStringLiteral(".hidden.m4a")), folder.url(QStringLiteral("archive.mp3.zip")) });
    // A root is taken as given, hidden or not; a missing root does not stop the others.
    EXPECT_EQ(folder.names(found), (QStringList { "Track.FLAC", "song.Mp3", ".hidden.m4a" }));
    // The URL returned for a file root is the root URL as passed in.
    EXPECT_EQ(found.front(), folder.url(QStringLiteral("Track.FLAC")));
    EXPECT_TRUE(audioFileURLs({}).isEmpty());
    // A URL that is not a local file gives no results.
    EXPECT_TRUE(audioFileURLs({ QUrl(QStringLiteral("https://example.org/a.mp3")) }).isEmpty());
}

TEST(TrackMetadataLoaderDiscoveryTest, WalksFoldersSortedByCodePointsSkippingHiddenEntries)
{
    DiscoveryFolder folder;
    for (const char* name : { "lib/B.mp3", "lib/a.mp3", "lib/sub/c.mp3", "lib/Disc 2/x.flac", "lib/Disc 10/x.flac",
             "lib/.track.mp3", "lib/.hidden/y.mp3", "lib/cover.jpg", "lib/sub/deeper/z.wav" })
        folder.touch(QLatin1String(name));
    // A decomposed é (e + U+0301) sorts as the composed é it is equivalent to.
    folder.touch(QStringLiteral("lib/e\u0301b.aac"));
    folder.touch(QStringLiteral("lib/\u00E9a.aac"));
    // A link back up the tree is not followed.
    ASSERT_EQ(::symlink("..", QFile::encodeName(folder.path(QStringLiteral("lib/sub/up"))).constData()), 0);

    const QList<QUrl> found = audioFileURLs({ folder.url(QStringLiteral("lib")) });
    // Ordering is by code point, so B comes before a and "Disc 10" before "Disc 2", and é comes
    // after every ASCII name. The hidden file, the hidden folder, cover.jpg and the link "up" do
    // not appear.
    EXPECT_EQ(folder.names(found, QStringLiteral("lib")),
        (QStringList { "B.mp3", "Disc 10/x.flac", "Disc 2/x.flac", "a.mp3", "sub/c.mp3", "sub/deeper/z.wav",
            QStringLiteral("\u00E9a.aac"), QStringLiteral("e\u0301b.aac") }));
}

TEST(TrackMetadataLoaderDiscoveryTest, JoinsRootsInOrderWithoutRemovingDuplicates)
{
    DiscoveryFolder folder;
    folder.touch(QStringLiteral("f/x.mp3"));
    folder.touch(QStringLiteral("g/y.mp3"));
    const QList<QUrl> found = audioFileURLs(
        { folder.url(QStringLiteral("g")), folder.url(QStringLiteral("f")), folder.url(QStringLiteral("f/x.mp3")) });
    EXPECT_EQ(folder.names(found), (QStringList { "g/y.mp3", "f/x.mp3", "f/x.mp3" }));
}

TEST(TrackMetadataLoaderDiscoveryTest, SkipsNamesThatAreNotValidUtf8AndCountsThePlayableOnes)
{
    DiscoveryFolder folder;
    folder.touch(QStringLiteral("lib/good.mp3"));
    const QByteArray lib = QFile::encodeName(folder.path(QStringLiteral("lib")));
    const QByteArray file = lib + "/bad\xff.mp3";
    const QByteArray subfolder = lib + "/bad\xc3(dir";
    const QList<QByteArray> files { file, lib + "/notes\xff.txt", subfolder + "/inside.mp3", subfolder + "/x\xfe.flac",
        subfolder + "/cover.jpg" };
    // Raw POSIX calls create these entries, because their byte names cannot be passed through a
    // QString and back unchanged.
    ASSERT_EQ(::mkdir(subfolder.constData(), 0755), 0);
    for (const QByteArray& path : files) {
        const int descriptor = ::open(path.constData(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(descriptor, 0);
        ::close(descriptor);
    }

    // The command line and a file chooser give such a path with U+FFFD for
    // each byte that does not decode; a dropped URL keeps the bytes encoded.
    const auto asDecoded = [](const QByteArray& path) { return QUrl::fromLocalFile(QString::fromUtf8(path)); };
    const auto asDropped
        = [](const QByteArray& path) { return QUrl::fromEncoded("file://" + path.toPercentEncoding("/")); };
    struct Case {
        const char* what;
        QList<QUrl> roots;
        QStringList found;
        qsizetype unnamed;
    };
    // The count covers only playable files whose names cannot be named: scanning lib counts
    // bad.mp3 and the two audio files inside the badly named folder, which makes 3, while the .txt
    // and .jpg files are not counted. A decoded path and a dropped one for the same entry must
    // give the same result, and a missing root counts 0.
    const Case cases[] = {
        { "the folder", { folder.url(QStringLiteral("lib")) }, { "good.mp3" }, 3 },
        { "the file, decoded", { asDecoded(file) }, {}, 1 },
        { "the file, dropped", { asDropped(file) }, {}, 1 },
        { "the folder below, decoded", { asDecoded(subfolder) }, {}, 2 },
        { "the folder below, dropped", { asDropped(subfolder) }, {}, 2 },
        { "a file that is not playable", { asDecoded(lib + "/notes\xff.txt") }, {}, 0 },
        { "a missing file of such a name", { asDecoded(lib + "/gone\xff.mp3") }, {}, 0 },
        { "a missing file", { folder.url(QStringLiteral("lib/gone.mp3")) }, {}, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starting at -1 shows that the out value is written even when the count is zero.
        qsizetype unnamed = -1;
        const QList<QUrl> found = audioFileURLs(c.roots, &unnamed);
        EXPECT_EQ(folder.names(found, QStringLiteral("lib")), c.found);
        EXPECT_EQ(unnamed, c.unnamed);
    }

    // Qt cannot name these entries either, so the temporary folder could not remove them.
    for (const QByteArray& path : files)
        ::unlink(path.constData());
    ::rmdir(subfolder.constData());
}

TEST(TrackMetadataLoaderDiscoveryTest, TakesOnlyAbsoluteLocalFileUrlsFromDrops)
{
    struct Case {
        QVariant item;
        std::optional<QUrl> expected;
    };
    const QUrl music = QUrl::fromLocalFile(QStringLiteral("/Music/a.mp3"));
    // Accepted items are a QUrl, or text or bytes holding a file URL whose host is empty or
    // localhost, with a trailing CR LF ignored and percent escapes decoded. Rejected items are
    // other schemes, bare names and paths, file URLs naming another machine, bytes that do not
    // decode, non-text values and an empty QVariant.
    const Case cases[] = {
        { QVariant(music), music },
        { QVariant(QStringLiteral("file:///Music/a.mp3")), music },
        { QVariant(QStringLiteral("file:///Music/a.mp3\r\n")), music },
        { QVariant(QByteArray("file:///Music/a%20b.mp3")), QUrl::fromLocalFile(QStringLiteral("/Music/a b.mp3")) },
        { QVariant(QStringLiteral("not a url at all")), std::nullopt },
        { QVariant(QStringLiteral("http://host/a.mp3")), std::nullopt },
        { QVariant(QUrl(QStringLiteral("https://host/a.mp3"))), std::nullopt },
        { QVariant(QStringLiteral("a.mp3")), std::nullopt },
        { QVariant(QStringLiteral("/Music/a.mp3")), std::nullopt }, // a path, not a URL
        { QVariant(QStringLiteral("file://server/share/a.mp3")), std::nullopt },
        { QVariant(QStringLiteral("file://tmp/Music/a.mp3")), std::nullopt }, // the machine "tmp"
        { QVariant(QStringLiteral("file://localhost/Music/a.mp3")), music },
        { QVariant(QByteArray("\xff\xfe")), std::nullopt },
        { QVariant(42), std::nullopt },
        { QVariant(), std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item.toString().toStdString());
        EXPECT_EQ(TrackMetadataLoader::url(c.item), c.expected);
    }
}

} // namespace
} // namespace quillmere
