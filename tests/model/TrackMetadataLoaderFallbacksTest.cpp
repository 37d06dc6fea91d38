/*
 * Checks the fallbacks the loader uses when a file's own tags are not enough. It covers an album
 * name cleaned from the holding folder, an artist taken from the folder above it, artwork picked
 * from the files beside the track, and images recognised by extension. Each check turns a path
 * into a local file URL with the file helper and compares the loader's answer with a fixed
 * expectation, so the cases read as tables of names and results. Only the artwork fixture writes
 * real entries, into a temporary folder; the name tests use paths that need not exist.
 */
#include "model/TrackMetadataLoader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quillmere {
namespace {

using namespace TrackMetadataLoader;

// Every loader function here takes a URL, so plain paths are wrapped as local file URLs.
QUrl file(const QString& path)
{
    return QUrl::fromLocalFile(path);
}

TEST(TrackMetadataLoaderFallbacksTest, CleansTheHoldingFolderIntoAnAlbumName)
{
    struct Case {
        QString folder;
        QString album;
    };
    // A folder that cleans down to nothing falls back to this localized text, so the expected
    // value is fetched in the same language rather than spelled out.
    const QString dragged = L10n::text(L10nKey::draggedFiles, ResolvedLanguage::english);
    // The table shows the cleaning. A leading number run and its separators are dropped, so
    // "2003_Greatest_Hits" gives "Greatest Hits" with underscores turned to spaces. A folder of
    // digits alone is kept whole. Only the first run goes, so "2019 - 2020 Tour" keeps "2020
    // Tour". Runs of whitespace collapse to one space.
    const Case cases[] = {
        { QStringLiteral("01 - Intro Album"), QStringLiteral("Intro Album") },
        { QStringLiteral("2003_Greatest_Hits"), QStringLiteral("Greatest Hits") },
        { QStringLiteral("07.Live"), QStringLiteral("Live") },
        { QStringLiteral("1999"), QStringLiteral("1999") },
        { QStringLiteral("2019 - 2020 Tour"), QStringLiteral("2020 Tour") },
        { QStringLiteral("\uFF10\uFF11 - Wide Digits"), QStringLiteral("Wide Digits") },
        { QStringLiteral("  Lots \t of   space "), QStringLiteral("Lots of space") },
        { QStringLiteral("01_"), dragged },
        { QStringLiteral("__"), dragged },
        { QStringLiteral("   "), dragged },
    };
    for (const Case& c : cases) {
        // Names the folder in any failure message, since every case shares one expectation line.
        SCOPED_TRACE(c.folder.toStdString());
        EXPECT_EQ(folderAlbumName(
                      file(QStringLiteral("/m/") + c.folder + QStringLiteral("/t.mp3")), ResolvedLanguage::english),
            c.album);
    }
    // A track at the root has no holding folder, so the expected album is the root path itself
    // rather than the fallback text.
    EXPECT_EQ(folderAlbumName(file(QStringLiteral("/t.mp3")), ResolvedLanguage::english), QStringLiteral("/"));
    // The fallback text follows the language passed in.
    EXPECT_EQ(folderAlbumName(file(QStringLiteral("/m/__/t.mp3")), ResolvedLanguage::simplifiedChinese),
        L10n::text(L10nKey::draggedFiles, ResolvedLanguage::simplifiedChinese));
}

TEST(TrackMetadataLoaderFallbacksTest, NamesTheArtistFromTheFolderAboveUnlessItCannotBeOne)
{
    struct Case {
        QString path;
        QString album;
        std::optional<QString> artist;
    };
    // Each case gives the album already found, because the folder above is compared with it. A
    // match ignoring letter case, surrounding whitespace and accent composition yields no artist.
    // So do generic names such as Music or Downloads, in any case. The folder above is cleaned
    // like album folders, so "02 - The_Band" gives "The Band", and "01_", which cleans to nothing,
    // gives none.
    const Case cases[] = {
        { QStringLiteral("/x/The Examples/1999 - First Light/t.mp3"), QStringLiteral("First Light"),
            QStringLiteral("The Examples") },
        { QStringLiteral("/x/02 - The_Band/a/t.mp3"), QStringLiteral("a"), QStringLiteral("The Band") },
        { QStringLiteral("/x/Music/First Light/t.mp3"), QStringLiteral("First Light"), std::nullopt },
        { QStringLiteral("/x/MUSIC/First Light/t.mp3"), QStringLiteral("First Light"), std::nullopt },
        { QStringLiteral("/x/Downloads/x/t.mp3"), QStringLiteral("x"), std::nullopt },
        { QStringLiteral("/x/\u4E0B\u8F7D/x/t.mp3"), QStringLiteral("x"), std::nullopt },
        { QStringLiteral("/x/fennock/x/t.mp3"), QStringLiteral("x"), std::nullopt },
        { QStringLiteral("/x/Quillmere/x/t.mp3"), QStringLiteral("x"), std::nullopt },
        { QStringLiteral("/x/Live/live/t.mp3"), QStringLiteral("live"), std::nullopt },
        { QStringLiteral("/x/LIVE/whatever/t.mp3"), QStringLiteral("  Live \n"), std::nullopt },
        { QStringLiteral("/x/Cafe\u0301/a/t.mp3"), QStringLiteral("caf\u00E9"), std::nullopt },
        { QStringLiteral("/x/01_/a/t.mp3"), QStringLiteral("a"), std::nullopt },
        { QStringLiteral("/Album/t.mp3"), QStringLiteral("Album"), std::nullopt },
        { QStringLiteral("/t.mp3"), QStringLiteral("/"), std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(folderArtistName(file(c.path), c.album), c.artist);
    }
}

// Gives each pick call its own numbered subfolder of one temporary directory, so entries from
// earlier calls never affect later ones.
class ArtworkFolder : public ::testing::Test {
protected:
    // Fills a fresh folder with the entries and returns the name picked, or "" for none.
    QString pick(const QStringList& entries)
    {
        // The counter makes the subfolders 1, 2, 3 and so on.
        const QString folder = m_root.filePath(QString::number(++m_count));
        QDir().mkpath(folder);
        for (const QString& entry : entries) {
            // A trailing slash marks a folder to create; anything else becomes an empty file, and
            // empty image files are still expected to be picked.
            if (entry.endsWith(u'/'))
                QDir().mkpath(folder + u'/' + entry);
            else
                QFile(folder + u'/' + entry).open(QIODevice::WriteOnly);
        }
        // Only the folder is searched; song.mp3 itself need not exist.
        const std::optional<QUrl> found = folderArtworkURL(file(folder + QStringLiteral("/song.mp3")));
        if (!found)
            return {};
        // The picked file must sit in the track's own folder, not in a parent or a subfolder.
        EXPECT_EQ(QFileInfo(found->toLocalFile()).absolutePath(), folder);
        return found->fileName();
    }

private:
    QTemporaryDir m_root;
    int m_count = 0;
};

TEST_F(ArtworkFolder, PicksCoverNamesInPriorityThenTheOnlyImage)
{
    // Cover names match regardless of letter case, and a cover name beats other images of any
    // extension.
    EXPECT_EQ(pick({ "COVER.JPG", "back.png", "song.mp3" }), QStringLiteral("COVER.JPG"));
    EXPECT_EQ(pick({ "front.png", "folder.jpg" }), QStringLiteral("folder.jpg"));
    EXPECT_EQ(pick({ "artwork.png", "Album.jpeg", "booklet.tif" }), QStringLiteral("Album.jpeg"));
    EXPECT_EQ(pick({ QStringLiteral("\u5C01\u9762.jpg"), "scan.png" }), QStringLiteral("\u5C01\u9762.jpg"));
    // Between two cover names the expected winner shows a fixed ranking that decides even between
    // "Cover.png" and "cover.jpg".
    EXPECT_EQ(pick({ "Cover.png", "cover.jpg" }), QStringLiteral("cover.jpg"));
    // With no cover name, a single image is taken, even beside non-image files.
    EXPECT_EQ(pick({ "scan.webp", "notes.txt" }), QStringLiteral("scan.webp"));
    // Two unnamed images give no pick at all.
    EXPECT_EQ(pick({ "a.jpg", "b.jpg" }), QString());
    // A hidden file is not considered.
    EXPECT_EQ(pick({ ".cover.jpg" }), QString());
    EXPECT_EQ(pick({ "sub/", "song.flac" }), QString());
    EXPECT_EQ(pick({ "cover.jpg/" }), QStringLiteral("cover.jpg")); // named like an image, so it counts
    EXPECT_EQ(pick({}), QString());
    // A missing folder gives no URL rather than an error.
    EXPECT_FALSE(folderArtworkURL(file(QStringLiteral("/no/such/folder/song.mp3"))));
}

TEST(TrackMetadataLoaderFallbacksTest, RecognisesImagesByExtension)
{
    // Extensions match regardless of case, for both JPEG and TIFF spellings.
    for (const char* name : { "a.jpg", "a.JPEG", "a.png", "a.webp", "a.tif", "a.TIFF", "a.heic", "a.gif", "a.bmp" })
        EXPECT_TRUE(isArtworkImageURL(file(QStringLiteral("/f/") + QLatin1String(name)))) << name;
    // "jpg" and "a." have no usable extension, and "a.jpg.part" is judged by its last suffix.
    for (const char* name : { "a.mp3", "a.txt", "jpg", "a.jpg.part", "a." })
        EXPECT_FALSE(isArtworkImageURL(file(QStringLiteral("/f/") + QLatin1String(name)))) << name;
}

} // namespace
} // namespace quillmere
