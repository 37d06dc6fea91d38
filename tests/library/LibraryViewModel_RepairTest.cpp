// Repairing a row whose file could be read again while something else changes
// between the start of the repair and its end: the library, the queue, the
// language, the selection or the focused artist. Whatever changed, the library
// afterwards reads as a fresh build of it gives it.

#include "MusicTreeFixture.h"
#include "ViewModelRecords.h"

#include "library/AlbumBuilder.h"
#include "library/DuplicateGroups.h"
#include "library/LibraryIndex.h"

#include <QHash>

#include <functional>
#include <ostream>

namespace quillmere::test {
namespace {

class LibraryViewModelRepairTest : public MusicTreeFixture {
public:
    using MusicTreeFixture::waitForImports;

    // A file still in the cloud: empty, with its placeholder beside it.
    QString putEvicted(const QString& relative)
    {
        const QString path = music(relative);
        QDir().mkpath(QFileInfo(path).path());
        const QFileInfo info(path);
        for (const QString& made : { path, info.dir().filePath("." + info.fileName() + ".icloud") }) {
            QFile file(made);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        }
        return path;
    }
    // The evicted file downloaded: the tagged sine in its place, the placeholder gone.
    void download(const QString& path)
    {
        const QFileInfo info(path);
        ASSERT_TRUE(QFile::remove(path));
        ASSERT_TRUE(QFile::copy(fixturePath("tagged/sine.flac"), path));
        ASSERT_TRUE(QFile::remove(info.dir().filePath("." + info.fileName() + ".icloud")));
    }
    // Runs every waiting task but the oldest (the repair), oldest first, and those they start.
    void runAllButTheRepair()
    {
        while (tasks().pendingCount() > 1)
            tasks().run(1);
    }
};

std::optional<Track> rowOf(const LibraryViewModel& vm, const QString& path)
{
    for (const Track& track : vm.tracks()) {
        if (track.sourceURL() == QUrl::fromLocalFile(path))
            return track;
    }
    return std::nullopt;
}

std::optional<QueueItem> entryOf(const LibraryViewModel& vm, const QString& path)
{
    for (const QueueItem& entry : vm.playlist()) {
        if (entry.sourceURL() == QUrl::fromLocalFile(path))
            return entry;
    }
    return std::nullopt;
}

QStringList titles(const TrackRows& rows)
{
    QStringList all;
    for (const Track& track : rows)
        all.append(track.title);
    return all;
}

// The files of the tree: the repaired one, its twin (same tags and length), an album of two and a file whose
// row comes before the repaired one's.
struct Files {
    QString intro;
    QString song;
    QString twin;
    QString dawn;
    QString noon;
};

// The row before the repair, and the album it was in.
struct Before {
    Track row;
    QString album;
};

using Step = std::function<void(LibraryViewModelRepairTest&, LibraryViewModel&, const Files&, const Before&)>;

void selectAndFocusTheRow(LibraryViewModelRepairTest&, LibraryViewModel& vm, const Files&, const Before& before)
{
    vm.setSelectedAlbumID(before.album);
    vm.setFocusedArtist(before.row.artist);
}

void nothing(LibraryViewModelRepairTest&, LibraryViewModel&, const Files&, const Before&)
{
}

// The selection went with its row into the album the row has now; the artist the row had is gone.
void followedTheRow(LibraryViewModel& vm, const Files&)
{
    EXPECT_EQ(vm.selectedAlbumID(), QStringLiteral("local|test artist|test album"));
    EXPECT_EQ(vm.focusedArtist(), std::nullopt);
}

struct Change {
    const char* name;
    Step start; // before the repair starts
    Step meanwhile; // after it started, before it ends
    std::function<void(LibraryViewModel&, const Files&)> check; // what else the case shows afterwards
};

void PrintTo(const Change& change, std::ostream* out)
{
    *out << change.name;
}

class LibraryViewModelRepairMeanwhileTest : public LibraryViewModelRepairTest,
                                            public ::testing::WithParamInterface<Change> { };

TEST_P(LibraryViewModelRepairMeanwhileTest, TheLibraryReadsAsAFreshBuildAfterwards)
{
    const Change& change = GetParam();
    Files files;
    files.intro = putUntagged("Alpha/Overture/01 Intro.wav");
    files.song = putEvicted("Downloads/song.flac");
    files.twin = put("tagged/sine.flac", "Tagged/copy.flac");
    files.dawn = putUntagged("The Examples/First Light/01 Dawn.wav");
    files.noon = putUntagged("The Examples/First Light/02 Noon.wav");
    LibraryViewModel& vm = launch();
    ASSERT_TRUE(waitForImports());
    vm.importDroppedURLs({ QUrl::fromLocalFile(music()) });
    ASSERT_TRUE(waitForImports());
    tasks().runAll(); // the scan after the import
    ASSERT_EQ(vm.tracks().size(), 5);
    ASSERT_EQ(vm.cloudPendingPaths(), QSet<QString> { files.song });
    Before before { *rowOf(vm, files.song), {} };
    ASSERT_FALSE(before.row.durationSeconds.has_value());
    before.album = LibraryViewModel::albumGroupKey(before.row.album, before.row.artist, vm.resolvedLanguage()).id;
    QHash<QUrl, QString> entriesBefore; // each entry's title by its file
    for (const QueueItem& entry : vm.playlist())
        entriesBefore.insert(*entry.sourceURL(), entry.title);

    download(files.song);
    change.start(*this, vm, files, before);
    vm.refreshAvailability();
    ASSERT_EQ(tasks().pendingCount(), 1);
    tasks().run(0); // the scan, which starts the repair
    ASSERT_EQ(tasks().pendingCount(), 1) << "the repair";
    change.meanwhile(*this, vm, files, before);
    tasks().runAll();

    const std::optional<Track> repaired = rowOf(vm, files.song);
    ASSERT_TRUE(repaired);
    EXPECT_EQ(repaired->id(), before.row.id()) << "repaired in place";
    EXPECT_EQ(repaired->title, QStringLiteral("Quillmere Sine"));
    EXPECT_EQ(repaired->album, QStringLiteral("Test Album"));
    EXPECT_TRUE(repaired->durationSeconds.has_value());
    const std::optional<QueueItem> entry = entryOf(vm, files.song);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->title, QStringLiteral("Quillmere Sine"));
    EXPECT_TRUE(entry->durationSeconds.has_value());
    for (const QueueItem& other : vm.playlist()) {
        if (other.sourceURL() != entry->sourceURL() && entriesBefore.contains(*other.sourceURL())) {
            EXPECT_EQ(other.title, entriesBefore.value(*other.sourceURL())) << "another entry took the texts";
        }
    }

    // As a fresh build of the library as it is now gives them.
    const ResolvedLanguage language = vm.resolvedLanguage();
    const LibraryIndex fresh(vm.tracks(), 0);
    EXPECT_EQ(vm.albums(), AlbumBuilder::buildAlbums(vm.tracks(), language));
    EXPECT_EQ(vm.duplicateGroupCount(), duplicateGroups(vm.tracks()).size());
    EXPECT_EQ(vm.visibleArtists(), fresh.artists());
    for (const QString& artist : fresh.artists() + QStringList { before.row.artist }) {
        EXPECT_EQ(vm.artistCounts(artist).tracks, fresh.artistCounts(artist).tracks) << artist.toStdString();
        EXPECT_EQ(vm.artistCounts(artist).albums, fresh.artistCounts(artist).albums) << artist.toStdString();
    }
    change.check(vm, files);

    vm.goHome();
    for (const QString& search : { before.row.title, before.row.artist, QStringLiteral("sine"),
             QStringLiteral("Test Genre"), QStringLiteral("first light") }) {
        vm.setSearchText(search);
        QStringList expected;
        const std::vector<bool> passed = fresh.searchTexts().matches(search);
        for (qsizetype row = 0; row < vm.tracks().size(); ++row) {
            if (passed[static_cast<std::size_t>(row)])
                expected.append(vm.tracks()[row].title);
        }
        EXPECT_EQ(titles(vm.visibleTracks()), expected) << search.toStdString();
    }
}

const Change kChanges[] = {
    { "Nothing", selectAndFocusTheRow, nothing,
        [](LibraryViewModel& vm, const Files& files) {
            followedTheRow(vm, files);
            EXPECT_EQ(vm.duplicateGroupCount(), 1) << "the repaired file and its twin";
        } },
    { "AnImportLands", selectAndFocusTheRow,
        [](LibraryViewModelRepairTest& test, LibraryViewModel& vm, const Files&, const Before&) {
            const QString dusk = test.putUntagged("Later/Nightfall/Dusk.wav");
            vm.importDroppedURLs({ QUrl::fromLocalFile(dusk) });
            ASSERT_TRUE(test.waitForImports());
            test.runAllButTheRepair();
            ASSERT_TRUE(rowOf(vm, dusk));
        },
        [](LibraryViewModel& vm, const Files&) {
            // The import selects the album it brought in.
            EXPECT_EQ(vm.focusedArtist(), std::nullopt);
            EXPECT_EQ(vm.tracks().size(), 6);
        } },
    { "ARemovalLands", selectAndFocusTheRow,
        [](LibraryViewModelRepairTest& test, LibraryViewModel& vm, const Files& files, const Before&) {
            // A row before the repaired one goes: it moves up.
            ASSERT_EQ(vm.tracks().first().sourceURL(), QUrl::fromLocalFile(files.intro));
            vm.removeTracks({ files.intro });
            test.runAllButTheRepair();
            ASSERT_EQ(vm.tracks().size(), 4);
        },
        [](LibraryViewModel& vm, const Files& files) {
            followedTheRow(vm, files);
            EXPECT_FALSE(rowOf(vm, files.intro));
        } },
    { "TheLanguageChanges", selectAndFocusTheRow,
        [](LibraryViewModelRepairTest&, LibraryViewModel& vm, const Files&, const Before&) {
            vm.setLanguageSetting(AppLanguage::simplifiedChinese);
        },
        [](LibraryViewModel& vm, const Files&) {
            EXPECT_EQ(vm.resolvedLanguage(), ResolvedLanguage::simplifiedChinese);
            EXPECT_EQ(vm.focusedArtist(), std::nullopt);
        } },
    { "TheEntryMoves", selectAndFocusTheRow,
        [](LibraryViewModelRepairTest&, LibraryViewModel& vm, const Files& files, const Before&) {
            const QList<QueueItem> entries = vm.playlist();
            vm.moveQueueItem(entryOf(vm, files.song)->id(), entries.last().id());
            ASSERT_EQ(vm.playlist().last().sourceURL(), QUrl::fromLocalFile(files.song));
        },
        [](LibraryViewModel& vm, const Files& files) {
            followedTheRow(vm, files);
            EXPECT_EQ(vm.playlist().last().title, QStringLiteral("Quillmere Sine"));
        } },
    { "ItsAlbumIsSelected", nothing,
        [](LibraryViewModelRepairTest&, LibraryViewModel& vm, const Files&, const Before& before) {
            vm.setSelectedAlbumID(before.album);
        },
        [](LibraryViewModel& vm, const Files&) {
            EXPECT_EQ(vm.selectedAlbumID(), QStringLiteral("local|test artist|test album"));
        } },
    { "AnArtistIsFocused", nothing,
        [](LibraryViewModelRepairTest&, LibraryViewModel& vm, const Files&, const Before&) {
            vm.setFocusedArtist(QStringLiteral("Test Artist"));
        },
        [](LibraryViewModel& vm, const Files&) {
            EXPECT_EQ(vm.focusedArtist(), QStringLiteral("Test Artist")) << "the twin's artist, and now the row's";
        } },
};

INSTANTIATE_TEST_SUITE_P(Changes, LibraryViewModelRepairMeanwhileTest, ::testing::ValuesIn(kChanges),
    [](const ::testing::TestParamInfo<Change>& info) { return std::string(info.param.name); });

} // namespace
} // namespace quillmere::test
