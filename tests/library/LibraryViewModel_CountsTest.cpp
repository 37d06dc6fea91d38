/*
 * Checks the library's counts as text: the summary line, the total file size, the sidebar badges
 * and the signal path line. Each test fixes the locale in SetUp, feeds tracks through setTracks
 * and compares the produced strings. The total size is counted in the background and announced by
 * totalLibrarySizeChanged, so those tests wait on a QSignalSpy. A removal, run through
 * tasks().runAll(), lowers the total at once.
 */
#include "ViewModelFixture.h"
#include "ViewModelRecords.h"

#include <QFile>
#include <QLocale>

namespace quillmere::test {
namespace {

class LibraryViewModelCountsTest : public ViewModelFixture {
protected:
    // Counts follow the system locale's decimal style; fix one.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    // Puts the system locale back so that later tests do not inherit en_US.
    void TearDown() override { QLocale::setDefault(QLocale::system()); }

    // A track for the path with only its artist set, for the artist badge.
    static Track byArtist(const QString& path, const QString& artist)
    {
        Track track = libraryTrack(path);
        track.artist = artist;
        return track;
    }

    // A file of that many bytes in the test's folder.
    QString fileOfSize(const QString& name, qint64 bytes)
    {
        const QString path = m_files.filePath(name);
        // The QFile closes when it goes out of scope, so the bytes are on disk before the path is
        // used.
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(bytes, 'x'));
        return path;
    }

    // Folder for fileOfSize's files, removed with the fixture.
    QTemporaryDir m_files;
};

TEST_F(LibraryViewModelCountsTest, SummaryGroupsCountsInBothLanguages)
{
    LibraryViewModel& vm = launch();
    EXPECT_EQ(vm.librarySummary(), QStringLiteral("0 tracks - 0 albums - Zero KB indexed"));

    QList<Track> tracks;
    // 1234 paths that do not exist: these rows count as tracks but add no bytes.
    for (int i = 0; i < 1234; ++i)
        tracks.append(libraryTrack(QStringLiteral("/nowhere/%1.flac").arg(i)));
    vm.setTracks(tracks);
    vm.setAlbums({ albumTile("A", "X"), albumTile("B", "X") });
    // en_US groups 1234 as "1,234"; no file exists, so the size stays "Zero KB".
    EXPECT_EQ(vm.librarySummary(), QStringLiteral("1,234 tracks - 2 albums - Zero KB indexed"));
    vm.setLanguageSetting(AppLanguage::simplifiedChinese);
    EXPECT_EQ(vm.librarySummary(), QStringLiteral("已索引 1,234 首歌曲 - 2 张专辑 - 零 KB"))
        << "numbers keep the locale's style in Chinese, and the size is written in Chinese";
}

TEST_F(LibraryViewModelCountsTest, TotalSizeIsCountedOffTheMainThreadAndAnnouncedWhenItMoves)
{
    LibraryViewModel& vm = launch();
    QSignalSpy sized(&vm, &LibraryViewModel::totalLibrarySizeChanged);
    const QString big = fileOfSize(QStringLiteral("big.flac"), 12000);
    const QString small = fileOfSize(QStringLiteral("small.flac"), 500);
    // Two real files of 12000 and 500 bytes, a path with no file, and a row with no path.
    vm.setTracks(
        { libraryTrack(big), libraryTrack(small), libraryTrack(m_files.filePath("gone.flac")), libraryTrack({}) });
    EXPECT_EQ(vm.totalLibrarySize(), 0) << "nothing is counted while the window waits";
    // Waits up to 5 s for the background count to announce its total.
    ASSERT_TRUE(sized.wait(5000));
    EXPECT_EQ(vm.totalLibrarySize(), 12500) << "a missing file and a row without one add nothing";
    // 12500 bytes is shown as "13 KB".
    EXPECT_EQ(vm.totalLibrarySizeString(), QStringLiteral("13 KB"));

    // A file deleted behind the library's back lowers the total at the next count.
    QFile::remove(big);
    // Setting the same rows again starts a new count, which now finds only small.flac.
    vm.setTracks(vm.tracks());
    ASSERT_TRUE(sized.wait(5000));
    EXPECT_EQ(vm.totalLibrarySizeString(), QStringLiteral("500 bytes"));
    const int announced = sized.count();
    vm.setTracks(vm.tracks());
    // Waits until 200 ms pass without an emission, or 2 s at most.
    EXPECT_TRUE(waitUntil([&] { return !sized.wait(200); }, 2000));
    EXPECT_EQ(sized.count(), announced) << "an unchanged total is not announced";
}

// A removal brings the total down with its rows, by the sizes of the files that go; the count that follows
// finds the same and announces nothing.
TEST_F(LibraryViewModelCountsTest, TotalSizeFollowsARemovalWithItsRows)
{
    LibraryViewModel& vm = launch();
    QSignalSpy sized(&vm, &LibraryViewModel::totalLibrarySizeChanged);
    const QString a = fileOfSize(QStringLiteral("a.flac"), 1000);
    const QString b = fileOfSize(QStringLiteral("b.flac"), 2000);
    const QString c = fileOfSize(QStringLiteral("c.flac"), 4000);
    vm.setTracks({ libraryTrack(a), libraryTrack(b), libraryTrack(c), libraryTrack({}) });
    ASSERT_TRUE(sized.wait(5000));
    // 1000 + 2000 + 4000 = 7000.
    ASSERT_EQ(vm.totalLibrarySize(), 7000);

    const int announced = sized.count();
    vm.removeTracks({ b, c });
    // Runs the queued removal work, so the rows and the total change now.
    tasks().runAll();
    ASSERT_EQ(vm.tracks().size(), 2);
    // 7000 less b's 2000 and c's 4000 leaves 1000.
    EXPECT_EQ(vm.totalLibrarySize(), 1000) << "with the rows, not after a count";
    EXPECT_EQ(sized.count(), announced + 1);
    EXPECT_TRUE(waitUntil([&] { return !sized.wait(200); }, 2000));
    EXPECT_EQ(sized.count(), announced + 1) << "the count that follows finds the same";
    EXPECT_EQ(vm.totalLibrarySize(), 1000);
}

TEST_F(LibraryViewModelCountsTest, SidebarBadges)
{
    LibraryViewModel& vm = launch();
    for (SidebarItem item : { SidebarItem::library, SidebarItem::albums, SidebarItem::artists, SidebarItem::tracks })
        EXPECT_EQ(vm.sidebarBadge(item), QStringLiteral("0"));
    // Loved has no badge while nothing is loved.
    EXPECT_EQ(vm.sidebarBadge(SidebarItem::loved), std::nullopt);

    // "Artist One" and "artist one" count as two artists, plus "Unknown Artist" for the row
    // without a file: 3.
    vm.setTracks({ byArtist("/m/1.flac", "Artist One"), byArtist("/m/2.flac", "artist one"),
        byArtist("/m/3.flac", "Artist One"), byArtist({}, "Unknown Artist") });
    vm.setAlbums({ albumTile("A", "X") });
    PathSet loved;
    loved.insert("/m/2.flac");
    // A loved path that no track has, which the loved badge must not count.
    loved.insert("/m/removed.flac");
    vm.setLovedPaths(loved);
    EXPECT_EQ(vm.sidebarBadge(SidebarItem::library), QStringLiteral("4"));
    EXPECT_EQ(vm.sidebarBadge(SidebarItem::tracks), QStringLiteral("4"));
    EXPECT_EQ(vm.sidebarBadge(SidebarItem::albums), QStringLiteral("1"));
    EXPECT_EQ(vm.sidebarBadge(SidebarItem::artists), QStringLiteral("3")) << "exact texts, rows without a file too";
    EXPECT_EQ(vm.sidebarBadge(SidebarItem::loved), QStringLiteral("1")) << "a loved path without its track counts not";

    QList<Track> many;
    PathSet allLoved;
    for (int i = 0; i < 1234; ++i) {
        many.append(libraryTrack(QStringLiteral("/m/%1.flac").arg(i)));
        allLoved.insert(QStringLiteral("/m/%1.flac").arg(i));
    }
    vm.setTracks(many);
    vm.setLovedPaths(allLoved);
    vm.setLanguageSetting(AppLanguage::simplifiedChinese);
    // Loved also groups digits as "1,234" in Chinese.
    EXPECT_EQ(vm.sidebarBadge(SidebarItem::loved), QStringLiteral("1,234"));
}

TEST_F(LibraryViewModelCountsTest, SignalPathNamesFormatDepthAndRates)
{
    struct Case {
        QString quality, bitDepth;
        double fileRate, outputRate;
        QString expected;
    };
    // Each case shows a rule: differing file and output rates give "file → output"; rates within 1
    // Hz give one rate; quality is trimmed to its format word; a file rate of 0 leaves the format
    // alone; empty quality leaves just the rate.
    const QList<Case> cases {
        { "FLAC 96 kHz / 24-bit", "24-bit", 44100, 48000, "FLAC · 24-bit · 44.1 kHz → 48 kHz" },
        { "FLAC 48 kHz / 16-bit", "16-bit", 48000, 48000.5,
            "FLAC · 16-bit · 48.0 kHz" }, // within 1 Hz: the output alone
        { "  MP3 320 kbps · 44.1 kHz", "", 44100, 44100, "MP3 · 44.1 kHz" },
        { "WAV", "", 0, 48000, "WAV" },
        { "", "", 96000, 96000, "96 kHz" },
    };
    LibraryViewModel& vm = launch();
    const QUrl file = QUrl::fromLocalFile("/m/a.flac");
    // The last argument flags this entry as the one playing; it is cleared at the end of the test.
    QueueItem entry = queueEntry("/m/a.flac", "A", {}, {}, true);
    vm.setPlaylist({ entry });
    // With the entry flagged but no file loaded, there is no description.
    EXPECT_EQ(vm.signalPathDescription(), std::nullopt) << "no file loaded";
    ASSERT_TRUE(engine().load(file).ok());
    for (const Case& c : cases) {
        entry.quality = c.quality;
        entry.bitDepth = c.bitDepth;
        // Another entry comes first, so the description is taken from the entry flagged playing,
        // not from the head of the queue.
        vm.setPlaylist({ queueEntry("/m/0.flac", "other"), entry });
        engine().setFileSampleRate(file, c.fileRate);
        engine().setOutputSampleRate(c.outputRate);
        EXPECT_EQ(vm.signalPathDescription(), c.expected) << c.quality.toStdString();
    }
    entry.isPlaying = false;
    vm.setPlaylist({ entry });
    // Loaded but with no entry flagged playing, there is no description.
    EXPECT_EQ(vm.signalPathDescription(), std::nullopt) << "no entry is flagged playing";
}

} // namespace
} // namespace quillmere::test
