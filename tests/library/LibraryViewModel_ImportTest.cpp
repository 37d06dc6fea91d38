// Importing files and folders, restoring the library at launch and keeping it
// across restarts, on fixture trees made at test time from the audio fixtures.

#include "FakeNowPlaying.h"
#include "MusicTreeFixture.h"
#include "ViewModelRecords.h"

#include "library/AlbumBuilder.h"
#include "library/LibraryPersistence.h"
#include "model/MetadataCache.h"
#include "model/TrackMetadataLoader.h"
#include "platform/Bookmark.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <functional>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

namespace quillmere::test {
namespace {

// Adds helpers to the music-tree fixture: an import that also waits, mappers from queue entries or
// library rows to local paths so whole lists compare in one expectation, and a reader for the
// import list stored in defaults.
class LibraryViewModelImportTest : public MusicTreeFixture {
protected:
    static QUrl url(const QString& path) { return QUrl::fromLocalFile(path); }

    // Imports and then waits for every background import. The wait is an ASSERT inside a void
    // helper, so on failure it returns only from this helper and the calling test goes on to its
    // next line.
    void import(LibraryViewModel& vm, const QList<QUrl>& urls)
    {
        vm.importDroppedURLs(urls);
        ASSERT_TRUE(waitForImports());
    }

    // An entry without a source URL maps to an empty string rather than being skipped, so
    // positions in the result still match positions in the queue.
    static QStringList paths(const QList<QueueItem>& entries)
    {
        QStringList all;
        for (const QueueItem& entry : entries)
            all.append(entry.sourceURL() ? entry.sourceURL()->toLocalFile() : QString());
        return all;
    }
    // Same mapping for library rows, with empty strings kept for rows that have no source URL.
    static QStringList paths(const QList<Track>& tracks)
    {
        QStringList all;
        for (const Track& track : tracks)
            all.append(track.sourceURL() ? track.sourceURL()->toLocalFile() : QString());
        return all;
    }
    // The paths persisted for the next launch, read back from defaults in their stored order.
    QStringList storedPaths() { return defaults().value(DefaultsKeys::importedAudioPaths).toTextList().value(); }
};

// Imports one dropped root holding a folder named "artist/year - album" with untagged WAVs and a
// cover, a tagged FLAC, and PNG bytes under a .txt name.
TEST_F(LibraryViewModelImportTest, ImportsAFolderTreeWithFolderNamesAndArtwork)
{
    // Untagged files get their texts from the file name and the two folder names above it.
    const QString dawn = putUntagged("The Examples/1999 - First Light/01 Dawn.wav");
    const QString noon = putUntagged("The Examples/1999 - First Light/02 Noon.wav");
    put("tagged/cover.png", "The Examples/1999 - First Light/cover.png");
    const QString sine = put("tagged/sine.flac", "Tagged/sine.flac");
    // Not audio, so not imported: only three paths are expected below.
    put("tagged/cover.png", "Tagged/notes.txt");

    LibraryViewModel& vm = launch();
    // The launch's restore is awaited first, so the spies below count only the signals of this
    // import.
    ASSERT_TRUE(waitForImports()) << "nothing to restore";
    QSignalSpy queueChanges(&vm, &LibraryViewModel::playlistChanged);
    QSignalSpy libraryChanges(&vm, &LibraryViewModel::tracksChanged);
    QSignalSpy progress(&vm, &LibraryViewModel::importProgressChanged);
    QSignalSpy sized(&vm, &LibraryViewModel::totalLibrarySizeChanged);
    vm.importDroppedURLs({ url(music()) });
    // Progress is checked before the wait, so it has to be set by the call itself and not by the
    // background work.
    EXPECT_TRUE(vm.importProgress().has_value()) << "announced from the moment the import is asked for";
    ASSERT_TRUE(waitForImports());

    const QStringList expected { sine, dawn, noon }; // by path: "Tagged" before "The Examples"
    EXPECT_EQ(paths(vm.playlist()), expected);
    EXPECT_EQ(paths(vm.tracks()), expected);
    EXPECT_EQ(queueChanges.count(), 2) << "the new entries arrive as one change, the start of the first as another";
    EXPECT_EQ(libraryChanges.count(), 1);
    EXPECT_GE(progress.count(), 2);

    // Index 1 is Dawn because the library follows the path order of the expected list.
    const Track& first = vm.tracks()[1];
    // The track number stays in the title, while "1999 - " is dropped from the album taken from
    // the folder name.
    EXPECT_EQ(first.title, QStringLiteral("01 Dawn"));
    EXPECT_EQ(first.album, QStringLiteral("First Light"));
    EXPECT_EQ(first.artist, QStringLiteral("The Examples"));
    EXPECT_EQ(first.genre, QStringLiteral("Local File"));
    EXPECT_EQ(first.coverURL, url(music("The Examples/1999 - First Light/cover.png")));
    EXPECT_FALSE(first.size.isEmpty());
    // The tagged file keeps its own album tag rather than one taken from its folders.
    EXPECT_EQ(vm.tracks()[0].album, QStringLiteral("Test Album"));

    ASSERT_EQ(vm.albums().size(), 2);
    EXPECT_EQ(vm.albums()[0].title(), QStringLiteral("Test Album")) << "Test Artist sorts before The Examples";
    EXPECT_EQ(vm.albums()[1].title(), QStringLiteral("First Light"));
    EXPECT_EQ(vm.albums()[1].trackCount(), 2);

    EXPECT_EQ(vm.lastImportMessage(), QStringLiteral("Added 3 to playlist"));
    EXPECT_FALSE(vm.statusIsError());
    EXPECT_EQ(storedPaths(), expected);
    // A single bookmark, for the dropped root folder, which resolves back to that folder; the
    // files inside it get none of their own.
    const DefaultsValue::List bookmarks = defaults().value(DefaultsKeys::securityBookmarks).toList();
    ASSERT_EQ(bookmarks.size(), 1);
    EXPECT_EQ(Bookmark::resolve(*bookmarks[0].toBytes())->path, music());

    // The size is totalled in the background: a signal already seen is enough, otherwise wait up
    // to five seconds for one.
    ASSERT_TRUE(sized.count() > 0 || sized.wait(5000));
    // Only the three audio files are counted; the cover and the text file add nothing.
    EXPECT_EQ(vm.totalLibrarySize(), QFileInfo(dawn).size() + QFileInfo(noon).size() + QFileInfo(sine).size());
}

TEST_F(LibraryViewModelImportTest, StatusTextsInBothLanguages)
{
    LibraryViewModel& vm = launch();
    ASSERT_TRUE(waitForImports());
    // One row per language: the message for no audio, for nothing new, and for three added with
    // two skipped.
    struct Case {
        AppLanguage language;
        QString noAudio, already, addedAndSkipped;
    };
    const QList<Case> cases {
        { AppLanguage::english, "No supported audio files found", "Already in playlist", "Added 3, skipped 2" },
        { AppLanguage::simplifiedChinese, "未找到支持的音频文件", "已在播放列表中", "已加入 3 项，跳过 2 项" },
    };
    // Each language imports into its own subfolder, so the second pass works with files that are
    // not yet queued.
    for (const Case& c : cases) {
        vm.setLanguageSetting(c.language);
        const QString folder = c.language == AppLanguage::english ? "en" : "zh";
        // PNG bytes under .txt and .png names: neither is audio, so the import reports the
        // no-audio error.
        const QString text = put("tagged/cover.png", folder + "/readme.txt");
        const QString image = put("tagged/cover.png", folder + "/cover.png");
        import(vm, { url(text), url(image) });
        EXPECT_EQ(vm.lastImportMessage(), c.noAudio);
        EXPECT_TRUE(vm.statusIsError());

        // Files 1 and 3 are imported first, so importing all five then adds 3 and skips 2, which
        // gives the message under test.
        QList<QUrl> five;
        for (int i = 0; i < 5; ++i)
            five.append(url(putUntagged(QStringLiteral("%1/%2.wav").arg(folder).arg(i))));
        import(vm, { five[1], five[3] });
        const qsizetype before = vm.playlist().size();
        import(vm, five);
        EXPECT_EQ(vm.lastImportMessage(), c.addedAndSkipped);
        EXPECT_FALSE(vm.statusIsError());
        // The three new entries are appended after everything already queued, so the last entry is
        // file 4.
        EXPECT_EQ(vm.playlist().size(), before + 3) << "the three new files go to the end";
        EXPECT_EQ(vm.playlist().last().sourceURL(), five[4]);

        import(vm, { url(music(folder)) });
        // Every file in the folder is already queued, so nothing is added and the "already" text
        // is shown.
        EXPECT_EQ(vm.lastImportMessage(), c.already);
    }
}

// The folder, one of its files, the folder again with a trailing slash, and a second overlapping
// import all resolve to two paths in total.
TEST_F(LibraryViewModelImportTest, EachTrackPathIsQueuedAndListedOnce)
{
    const QString a = putUntagged("Folder/a.wav");
    putUntagged("Folder/b.wav");
    LibraryViewModel& vm = launch();
    ASSERT_TRUE(waitForImports());

    // The folder, a file inside it and the folder again, and a second import before the first is read.
    vm.importDroppedURLs({ url(music("Folder")), url(a), url(music("Folder/")) });
    // Asked before the first import has finished, so this one checks against a queue that already
    // holds a and b.
    vm.importDroppedURLs({ url(a) });
    ASSERT_TRUE(waitForImports());
    EXPECT_EQ(paths(vm.playlist()), QStringList({ a, music("Folder/b.wav") }));
    EXPECT_EQ(vm.tracks().size(), 2);
    // The message is the second import's: both paths were queued by the first.
    EXPECT_EQ(vm.lastImportMessage(), QStringLiteral("Already in playlist")) << "the second import found both queued";
    EXPECT_EQ(storedPaths().size(), 2);

    // A library track whose queue entry went (another collection was played) is queued again, not listed again.
    vm.setPlaylist({});
    import(vm, { url(a) });
    // After the queue is cleared, a is queued again while the library still holds both rows.
    EXPECT_EQ(paths(vm.playlist()), QStringList({ a }));
    EXPECT_EQ(vm.tracks().size(), 2);
    EXPECT_EQ(vm.lastImportMessage(), QStringLiteral("Added 1 to playlist"));
}

// A file imported while its removal is still being made comes back, as when the removal was shown first: the
// import reads the library without it.
TEST_F(LibraryViewModelImportTest, AFileImportedWhileItsRemovalIsMadeComesBack)
{
    const QString a = putUntagged("Folder/a.wav");
    const QString b = putUntagged("Folder/b.wav");
    LibraryViewModel& vm = launch();
    ASSERT_TRUE(waitForImports());
    import(vm, { url(music("Folder")) });
    ASSERT_EQ(paths(vm.tracks()), QStringList({ a, b }));

    // The removal starts background work; the import below runs before that work is applied.
    vm.removeTracks({ a });
    import(vm, { url(a) });
    tasks().runAll(); // what was being made for the removal is dropped
    // a comes back at the end of the library and of the queue, while the stored list below stays
    // in path order.
    EXPECT_EQ(paths(vm.tracks()), QStringList({ b, a }));
    EXPECT_EQ(paths(vm.playlist()), QStringList({ b, a }));
    EXPECT_EQ(vm.lastImportMessage(), QStringLiteral("Added 1 to playlist"));
    EXPECT_EQ(storedPaths(), QStringList({ a, b })) << "stored in path order";
}

// Two names that differ only by Unicode normalisation are two files on a
// Linux file system: both are imported, played as themselves, and both come
// back after a restart.
TEST_F(LibraryViewModelImportTest, NamesThatDifferOnlyByNormalisationAreTwoFiles)
{
    // The same visible name in two Unicode forms, created as two separate files.
    const QString composed = putUntagged(QStringLiteral("Folder/Caf\u00e9.wav"));
    const QString decomposed = putUntagged(QStringLiteral("Folder/Cafe\u0301.wav"));
    // Checks that the file system keeps both names as separate entries, which the rest of the test
    // relies on.
    ASSERT_EQ(QDir(music("Folder")).entryList(QDir::Files).size(), 2);
    {
        LibraryViewModel& vm = launch();
        ASSERT_TRUE(waitForImports());
        import(vm, { url(music("Folder")) });
        // Decomposed sorts first: comparing by code unit at the fourth character, plain e (0x65)
        // precedes é (0xE9).
        ASSERT_EQ(paths(vm.playlist()), QStringList({ decomposed, composed }));
        EXPECT_EQ(paths(vm.tracks()), QStringList({ decomposed, composed }));
        ASSERT_TRUE(vm.playlist()[0].isPlaying) << "the import plays its first file";
        import(vm, { url(composed) });
        EXPECT_EQ(vm.playlist().size(), 2) << "the same file again is not added";
        EXPECT_TRUE(vm.playlist()[1].isPlaying) << "its own entry plays, not the other file's";
        // Each form counts one play: the decomposed one from the first import's start, the
        // composed one from the re-import.
        EXPECT_EQ(vm.playCounts().value(composed), 1);
        EXPECT_EQ(vm.playCounts().value(decomposed), 1);
        vm.togglePlayback();
    }
    // Waits up to ten seconds for background cache saves, so the relaunch reads what this session
    // persisted.
    ASSERT_TRUE(LibraryPersistence::waitForCacheSaves(10000));
    EXPECT_EQ(storedPaths(), QStringList({ decomposed, composed }));

    LibraryViewModel& vm = relaunch();
    ASSERT_TRUE(waitForImports());
    // The second check compares paths only, so the two forms must also be stored and restored as
    // two distinct paths.
    EXPECT_EQ(paths(vm.tracks()), QStringList({ decomposed, composed })) << "neither is left out as a repeat";
    EXPECT_EQ(paths(vm.playlist()), QStringList({ decomposed, composed }));
}

// Run from the event loop once an import has logged its walked files: the
// reading of those files has begun by then and has not landed yet.
std::function<void()> onceWalked;
// Installed as the Qt message handler during an import. On the first "import: " log line it posts
// the hook to the application's event loop, so the hook runs later and not inside the logging
// call. std::exchange empties onceWalked, so later lines post nothing and the test can see that
// the hook was taken. Messages are not passed on to the previous handler while this one is
// installed.
void postWhenWalked(QtMsgType, const QMessageLogContext&, const QString& message)
{
    if (message.startsWith(QStringLiteral("import: ")) && onceWalked)
        QMetaObject::invokeMethod(qApp, std::exchange(onceWalked, {}), Qt::QueuedConnection);
}

TEST_F(LibraryViewModelImportTest, AFileQueuedWhileTheImportIsReadIsSkippedThen)
{
    const QString a = putUntagged("Folder/a.wav");
    const QString b = putUntagged("Folder/b.wav");
    const QString c = putUntagged("Folder/c.wav");
    LibraryViewModel& vm = launch();
    ASSERT_TRUE(waitForImports());
    import(vm, { url(a) });

    // While the import reads the folder, appends c to the queue as a separate entry, so the import
    // finds c already queued when it lands.
    onceWalked = [&vm, c] {
        vm.setPlaylist(
            QList<QueueItem>(vm.playlist()) << TrackMetadataLoader::queueItem(url(c), ResolvedLanguage::english));
    };
    const QtMessageHandler previous = qInstallMessageHandler(postWhenWalked);
    vm.importDroppedURLs({ url(music("Folder")) });
    const bool imported = waitForImports();
    // The previous handler is put back before any ASSERT, so a failure cannot leave the
    // hook-posting handler installed.
    qInstallMessageHandler(previous);
    ASSERT_TRUE(imported);
    ASSERT_FALSE(onceWalked) << "the queue changed during the reading";

    // c sits before b because the hook queued it during the read; the import then adds only b. The
    // library still lists c, read from the folder.
    EXPECT_EQ(paths(vm.playlist()), QStringList({ a, c, b }));
    EXPECT_EQ(paths(vm.tracks()), QStringList({ a, b, c }));
    // Of the three files, a was queued before the import and c during it, so only b is added.
    EXPECT_EQ(vm.lastImportMessage(), QStringLiteral("Added 1, skipped 2")) << "a was queued before, c meanwhile";
    EXPECT_EQ(vm.playlist().last().isPlaying, true) << "the import plays what it added";
}

// The loved rows of an import's library are found with the reading; they are what a count over the
// library gives, also when the loved set or the library changed while the files were read.
TEST_F(LibraryViewModelImportTest, TheLovedRowsOfAnImportAreWhatACountOverTheLibraryGives)
{
    const QString a = putUntagged("Folder/a.wav");
    const QString b = putUntagged("Folder/b.wav");
    const QString c = putUntagged("Folder/c.wav");
    const QString d = putUntagged("Other/d.wav");
    // Three runs: no change during the read, b toggled to loved, and a loved file d from another
    // folder added to the library.
    const std::vector<std::pair<const char*, std::function<void(LibraryViewModel&)>>> meanwhile {
        { "nothing changes", {} },
        { "the loved set changes", [b](LibraryViewModel& vm) { vm.toggleLoved(b); } },
        { "the library changes",
            [d](LibraryViewModel& vm) {
                QList<Track> tracks = vm.tracks();
                tracks.append(
                    LibraryImporter::rowFromItem(TrackMetadataLoader::queueItem(url(d), ResolvedLanguage::english),
                        ResolvedLanguage::english, QUuid::createUuid()));
                vm.setTracks(tracks);
            } },
    };
    for (const auto& [what, change] : meanwhile) {
        SCOPED_TRACE(what);
        // The stored list is emptied so that each run launches with an empty library and nothing
        // to restore.
        defaults().set(DefaultsKeys::importedAudioPaths, DefaultsValue::textList({}));
        LibraryViewModel& vm = launch();
        ASSERT_TRUE(waitForImports());
        // Loved are a, c and d; b is not loved unless a case toggles it.
        vm.setLovedPaths(PathSet::fromList({ a, c, d }));
        // Shows the loved list, so the visible tracks below are the loved rows the view model
        // found.
        vm.selectSidebarItem(SidebarItem::loved);
        ASSERT_EQ(vm.sidebarBadge(SidebarItem::loved), std::nullopt) << "counted for the empty library";

        // The first case holds an empty function, hence the check before calling it.
        onceWalked = [&vm, change] {
            if (change)
                change(vm);
        };
        const QtMessageHandler previous = qInstallMessageHandler(postWhenWalked);
        vm.importDroppedURLs({ url(music("Folder")) });
        const bool imported = waitForImports();
        qInstallMessageHandler(previous);
        ASSERT_TRUE(imported);
        ASSERT_FALSE(onceWalked);

        // Recounts the loved rows by hand over the final library. Nothing changed gives a and c;
        // toggling b gives a, b and c; adding d gives a, c and d; so at least two in every run.
        QStringList counted;
        for (const Track& track : vm.tracks()) {
            if (track.sourceURL() && vm.lovedPaths().contains(trackPath(*track.sourceURL())))
                counted.append(track.sourceURL()->toLocalFile());
        }
        QStringList listed;
        for (const Track& track : vm.visibleTracks())
            listed.append(track.sourceURL()->toLocalFile());
        EXPECT_EQ(listed, counted);
        EXPECT_EQ(vm.sidebarBadge(SidebarItem::loved), QString::number(counted.size()));
        EXPECT_GE(counted.size(), 2);
    }
}

TEST_F(LibraryViewModelImportTest, BadFilesAndFoldersNeitherHangNorLoseTheGoodOnes)
{
    const QString good = putUntagged("Bad/good.wav");
    QDir().mkpath(music("Bad/sub"));
    // A symlink to the parent folder makes a cycle that a folder walk following links would never
    // leave.
    ASSERT_EQ(::symlink("..", QFile::encodeName(music("Bad/sub/loop")).constData()), 0);
    // A FIFO named like audio: opening it for reading blocks until a writer appears, which must
    // not hang the import.
    ASSERT_EQ(::mkfifo(QFile::encodeName(music("Bad/pipe.mp3")).constData(), 0644), 0);
    // A zero-byte file with an audio extension.
    QFile(music("Bad/empty.mp3")).open(QIODevice::WriteOnly);
    QFile noise(music("Bad/noise.flac"));
    ASSERT_TRUE(noise.open(QIODevice::WriteOnly));
    // Fills the file with 4096 bytes that are not a FLAC stream.
    for (int i = 0; i < 4096; ++i)
        noise.putChar(static_cast<char>((i * 7919) & 0xff));
    noise.close();
    // A hard link to the good file under a byte name that the test's own message treats as not
    // valid UTF-8.
    ASSERT_EQ(::link(QFile::encodeName(good).constData(),
                  (QFile::encodeName(music("Bad/")) + QByteArray("caf\xe9.wav")).constData()),
        0);

    LibraryViewModel& vm = launch();
    ASSERT_TRUE(waitForImports());
    import(vm, { url(music("Bad")) });
    // Four rows are expected: the good file, the pipe, the empty file and the noise file; only the
    // linked name is left out.
    const QStringList listed = paths(vm.tracks());
    EXPECT_TRUE(listed.contains(good));
    EXPECT_EQ(listed.size(), 4) << "the pipe, the empty and the noisy file are listed with file-name texts; the name "
                                   "that is not UTF-8 is left out: "
                                << listed.join(", ").toStdString();
    // The file left out for its name makes the result a warning, though the others were added.
    EXPECT_TRUE(vm.lastImportMessage().endsWith(QStringLiteral("1 file not added: its path is not valid UTF-8")))
        << vm.lastImportMessage().toStdString();
    EXPECT_TRUE(vm.statusIsError());
    // Every row gets some title, falling back to the file name when nothing can be read.
    for (const Track& track : vm.tracks())
        EXPECT_FALSE(track.title.isEmpty());
}

TEST_F(LibraryViewModelImportTest, LibraryComesBackAfterARestartInOrderWithNothingPlaying)
{
    const QString a = putUntagged("Artist/Album/a.wav");
    const QString b = put("tagged/sine.flac", "Artist/Album/b.flac");
    const QString c = putUntagged("Other/c.wav");
    {
        LibraryViewModel& vm = launch();
        ASSERT_TRUE(waitForImports());
        import(vm, { url(music("Other")), url(music("Artist")) });
    }
    // Taken from the fixture after the first scope, so these are the first session's rows, used to
    // compare with the restore.
    const QList<Track> before = viewModel().tracks();
    const QList<Album> albumsBefore = viewModel().albums();
    ASSERT_TRUE(LibraryPersistence::waitForCacheSaves(10000));

    LibraryViewModel& vm = relaunch();
    ASSERT_TRUE(waitForImports());
    // Path order a, b, c, although the import was asked with Other before Artist.
    const QStringList stored { a, b, c };
    EXPECT_EQ(paths(vm.tracks()), stored) << "stored order, not the order of the import";
    EXPECT_EQ(paths(vm.playlist()), stored) << "the queue is the whole library";
    ASSERT_EQ(vm.tracks().size(), before.size());
    // Before may be in another order, so each restored row is matched to the earlier row with the
    // same path at index j.
    for (qsizetype i = 0; i < before.size(); ++i) {
        const qsizetype j = paths(before).indexOf(paths(vm.tracks())[i]);
        EXPECT_EQ(vm.tracks()[i].title, before[j].title);
        EXPECT_EQ(vm.tracks()[i].album, before[j].album);
        EXPECT_EQ(vm.tracks()[i].durationSeconds, before[j].durationSeconds);
    }
    EXPECT_EQ(vm.albums().size(), albumsBefore.size());
    // A restore queues the whole library but starts nothing.
    for (const QueueItem& entry : vm.playlist())
        EXPECT_FALSE(entry.isPlaying);
    EXPECT_EQ(vm.queueSourceLabel(), std::nullopt);
    EXPECT_TRUE(vm.lastImportMessage().isEmpty()) << "a restore shows no status";
    EXPECT_EQ(storedPaths(), stored);
}

TEST_F(LibraryViewModelImportTest, AnOfflineFileKeepsItsPlaceAfterARestart)
{
    const QString a = putUntagged("Album/a.wav");
    const QString b = putUntagged("Album/b.wav");
    const QString c = putUntagged("Album/c.wav");
    LibraryViewModel& first = launch();
    ASSERT_TRUE(waitForImports());
    import(first, { url(music("Album")) });
    ASSERT_TRUE(LibraryPersistence::waitForCacheSaves(10000));

    // The drive of b is gone at the next launch, and the cache cannot serve it either.
    QFile::remove(b);
    // With the cache index deleted, b's texts and length cannot come from the cache either.
    QFile::remove(MetadataCache::indexFilePath());
    LibraryViewModel& vm = relaunch();
    ASSERT_TRUE(waitForImports());
    // b keeps its place between a and c although its file is gone.
    EXPECT_EQ(paths(vm.tracks()), QStringList({ a, b, c }));
    EXPECT_EQ(paths(vm.playlist()), QStringList({ a, b, c }));
    EXPECT_EQ(vm.tracks()[1].title, QStringLiteral("b")) << "named after its file";
    EXPECT_EQ(vm.tracks()[1].durationSeconds, std::nullopt);

    // The next import stores the library with b still in it.
    const QString d = putUntagged("Album/d.wav");
    import(vm, { url(d) });
    // The store written by this import still holds the missing b in its slot.
    EXPECT_EQ(storedPaths(), QStringList({ a, b, c, d }));
}

TEST_F(LibraryViewModelImportTest, TheRestoredLibraryArrivesWholeAndAnImportAskedMeanwhileFollowsIt)
{
    // Two copies of one recording (a duplicate group) and a file dropped while the restore runs.
    const QString a = put("tagged/sine.flac", "A/sine.flac");
    const QString b = put("tagged/sine.flac", "B/sine.flac");
    const QString late = putUntagged("Late/late.wav");
    // Seeds the stored list, so the launch restores a and b, two copies of the same tagged
    // recording.
    defaults().set(DefaultsKeys::importedAudioPaths, DefaultsValue::textList({ a, b }));

    LibraryViewModel& vm = launch();
    // The restore has begun by the time launch returns, and no rows are shown until it has
    // finished.
    EXPECT_TRUE(vm.isRestoringLibrary());
    EXPECT_TRUE(vm.tracks().isEmpty());
    // A snapshot of what the view model shows at the moment the restore ends.
    struct Seen {
        QStringList tracks, queue;
        qsizetype albums = 0;
        int duplicates = 0;
        qint64 size = 0;
    };
    std::optional<Seen> atHandover;
    // Captures the state inside the restoring-flag signal. The ASSERT there returns only from the
    // lambda, and the empty optional is then caught after the wait.
    QObject::connect(&vm, &LibraryViewModel::isRestoringLibraryChanged, [&] {
        ASSERT_FALSE(vm.isRestoringLibrary());
        atHandover = Seen { paths(vm.tracks()), paths(vm.playlist()), vm.albums().size(), vm.duplicateGroupCount(),
            vm.totalLibrarySize() };
    });
    // Asked while the restore runs; the checks below expect the restored rows first and then late,
    // queued and playing.
    vm.importDroppedURLs({ url(late) });
    ASSERT_TRUE(waitForImports());

    ASSERT_TRUE(atHandover) << "the end of the restore is announced";
    EXPECT_EQ(atHandover->tracks, QStringList({ a, b }));
    EXPECT_EQ(atHandover->queue, QStringList({ a, b }));
    EXPECT_EQ(atHandover->albums, 1);
    // The two copies form one duplicate group, already present when the restore ends.
    EXPECT_EQ(atHandover->duplicates, 1);
    EXPECT_EQ(atHandover->size, 2 * QFileInfo(a).size()) << "the size is known with the library, not counted later";
    EXPECT_EQ(paths(vm.tracks()), QStringList({ a, b, late }));
    EXPECT_EQ(paths(vm.playlist()), QStringList({ a, b, late }));
    EXPECT_EQ(storedPaths(), QStringList({ a, b, late }));
    EXPECT_EQ(vm.playlist().last().isPlaying, true) << "the import plays what it added";
    ASSERT_EQ(vm.duplicateTrackGroups().size(), 1);
    EXPECT_EQ(paths(vm.duplicateTrackGroups()[0]), QStringList({ a, b }));
    EXPECT_FALSE(vm.isRestoringLibrary());
}

TEST_F(LibraryViewModelImportTest, ALibraryChangedDuringTheRestoreKeepsItsRowsAndIsGroupedAnew)
{
    const QString a = put("tagged/sine.flac", "A/sine.flac");
    const QString b = putUntagged("B/b.wav");
    const QString c = put("tagged/sine.flac", "C/sine.flac");
    // a and c are copies of the same tagged FLAC, and b is an untagged WAV.
    defaults().set(DefaultsKeys::importedAudioPaths, DefaultsValue::textList({ a, b }));

    LibraryViewModel& vm = launch();
    // Row c is set in place of the library before the restore lands, so the restore's own grouping
    // is for rows that are no longer the whole library.
    ASSERT_TRUE(vm.isRestoringLibrary());
    // The rows the restore made its grouping for are no longer the library's when it lands.
    vm.setTracks({ LibraryImporter::rowFromItem(TrackMetadataLoader::queueItem(url(c), ResolvedLanguage::english),
        ResolvedLanguage::english, QUuid::createUuid()) });
    ASSERT_TRUE(waitForImports());

    // The row set meanwhile stays first and the restored rows follow; the queue is the restore's a
    // and b only.
    EXPECT_EQ(paths(vm.tracks()), QStringList({ c, a, b }));
    EXPECT_EQ(paths(vm.playlist()), QStringList({ a, b }));
    EXPECT_FALSE(vm.isRestoringLibrary());
    // The shown albums must equal a fresh build over the current rows, compared by album id.
    QStringList albumIDs;
    for (const Album& album : AlbumBuilder::buildAlbums(vm.tracks(), ResolvedLanguage::english))
        albumIDs.append(album.id());
    QStringList shownIDs;
    for (const Album& album : vm.albums())
        shownIDs.append(album.id());
    EXPECT_EQ(shownIDs, albumIDs) << "the albums of the whole library";
    const QList<QList<Track>> groups = vm.duplicateTrackGroups();
    ASSERT_EQ(groups.size(), 1) << "grouped from the library as it is";
    // c and a are copies of one recording and group together; b matches neither.
    EXPECT_EQ(paths(groups[0]), QStringList({ c, a }));
    EXPECT_EQ(vm.duplicateGroupCount(), 1);
}

TEST_F(LibraryViewModelImportTest, TheCacheKeepsTheDateAFileWasReadAt)
{
    const QString a = putUntagged("Album/a.wav");
    LibraryViewModel& vm = launch();
    ASSERT_TRUE(waitForImports());
    import(vm, { url(a) });
    // The modification date as it was when the import read the file.
    const double readAt = MetadataCache::modificationDate(a);

    // The file changes after it was read; the library is saved again for another import.
    ASSERT_EQ(::utimes(QFile::encodeName(a).constData(), nullptr), 0);
    // utimes with a null times argument sets the file's times to now, so the date moves past the
    // one that was read.
    ASSERT_NE(MetadataCache::modificationDate(a), readAt);
    import(vm, { url(putUntagged("Album/b.wav")) });
    ASSERT_TRUE(LibraryPersistence::waitForCacheSaves(10000));
    const MetadataCache::Index index = MetadataCache::loadIndex();
    ASSERT_NE(index.find(a), nullptr);
    // The cache keeps the date from the read, so the change is still seen at the next launch.
    EXPECT_EQ(index.find(a)->modificationDate, readAt) << "the changed file must be read again at the next launch";
}

TEST_F(LibraryViewModelImportTest, GarbageStoredPathsAndATruncatedCacheLoseNoEntry)
{
    const QString a = putUntagged("Album/a.wav");
    const QString b = putUntagged("Album/b.wav");
    // A number, a relative path and a repeat of a sit among the valid entries; the result below
    // keeps a and b once each, in their order.
    defaults().set(DefaultsKeys::importedAudioPaths,
        DefaultsValue::list({ DefaultsValue::text(a), DefaultsValue::number(7), DefaultsValue::text("relative.wav"),
            DefaultsValue::text(a), DefaultsValue::text(b) }));
    QDir().mkpath(MetadataCache::cacheDirectory());
    QFile cache(MetadataCache::indexFilePath());
    ASSERT_TRUE(cache.open(QIODevice::WriteOnly));
    // Writes an index whose JSON array and object are never closed.
    cache.write(R"([{"path":")" + a.toUtf8() + R"(","modificationDate":12,"title":"Cached")");
    cache.close();

    LibraryViewModel& vm = launch();
    ASSERT_TRUE(waitForImports());
    EXPECT_EQ(paths(vm.tracks()), QStringList({ a, b }));
    // "a" is the file-name title, not the cached "Cached" text.
    EXPECT_EQ(vm.tracks()[0].title, QStringLiteral("a")) << "read from the file, not from the damaged cache";
    EXPECT_TRUE(vm.lastImportMessage().isEmpty());
}

TEST_F(LibraryViewModelImportTest, DropsTakeLocalFilesOnly)
{
    const QString a = putUntagged("Drop/a.wav");
    LibraryViewModel& vm = launch();
    ASSERT_TRUE(waitForImports());

    // A web URL is rejected at once: the call returns false and shows the error.
    EXPECT_FALSE(vm.importDroppedProviders({ QUrl("https://example.org/a.mp3") }));
    EXPECT_EQ(vm.lastImportMessage(), QStringLiteral("No supported audio files found"));
    EXPECT_TRUE(vm.statusIsError());

    // A file on another machine offers a file URL that does not deliver a local file.
    vm.setLanguageSetting(AppLanguage::simplifiedChinese);
    // A placeholder status, so the test can tell when the drop's own message replaces it.
    vm.showStatus(QStringLiteral("-"), false);
    // A file URL with a host is accepted now and found to hold no local file only once it is read.
    EXPECT_TRUE(vm.importDroppedProviders({ QUrl("file://server/share/a.mp3") }));
    EXPECT_EQ(vm.lastImportMessage(), QStringLiteral("-")) << "accepted now, reported once the drop is read";
    EXPECT_TRUE(waitUntil([&] { return vm.lastImportMessage() == QStringLiteral("未找到支持的音频文件"); }));

    // In a mixed drop the web URL is ignored and the local file is still imported.
    EXPECT_TRUE(vm.importDroppedProviders({ QUrl("https://example.org/b.mp3"), url(a) }));
    EXPECT_TRUE(waitUntil([&] { return vm.tracks().size() == 1; }));
    ASSERT_TRUE(waitForImports());
    EXPECT_EQ(paths(vm.playlist()), QStringList({ a }));
}

TEST_F(LibraryViewModelImportTest, OpenPanelAsksInTheLanguageAndImportsTheChoice)
{
    const QString a = putUntagged("Panel/One/a.wav");
    const QString b = putUntagged("Panel/Two/b.wav");
    LibraryViewModel& vm = launch();
    ASSERT_TRUE(waitForImports());

    // With the second argument false the panel offers files only; with true it offers files and
    // folders, as the later checks show.
    vm.chooseAndImportMusic(true, false);
    ASSERT_TRUE(openPanel().shown.has_value());
    EXPECT_EQ(openPanel().shown->title, QStringLiteral("Add to Library"));
    EXPECT_EQ(openPanel().shown->prompt, QStringLiteral("Add to Library"));
    EXPECT_EQ(openPanel().shown->message, QStringLiteral("Added files appear in the playlist"));
    EXPECT_TRUE(openPanel().shown->canChooseFiles);
    EXPECT_FALSE(openPanel().shown->canChooseDirectories);
    openPanel().cancel();
    // Lets the cancellation be delivered before the checks that nothing changed.
    QCoreApplication::processEvents();
    EXPECT_TRUE(vm.lastImportMessage().isEmpty()) << "a cancelled panel changes nothing";
    EXPECT_TRUE(vm.playlist().isEmpty());

    vm.setLanguageSetting(AppLanguage::simplifiedChinese);
    vm.chooseAndImportMusic(true, true);
    EXPECT_EQ(openPanel().shown->title, L10n::text(L10nKey::importMusicFolder, ResolvedLanguage::simplifiedChinese));
    EXPECT_EQ(openPanel().shown->message, L10n::text(L10nKey::dragAudioSubtitle, ResolvedLanguage::simplifiedChinese));
    EXPECT_TRUE(openPanel().shown->canChooseFiles && openPanel().shown->canChooseDirectories);
    // Confirms Two before One; the rows keep that order, so the choice is imported as one import
    // in panel order.
    openPanel().confirm({ url(music("Panel/Two")), url(music("Panel/One")) });
    EXPECT_TRUE(waitUntil([&] { return vm.tracks().size() == 2; }));
    ASSERT_TRUE(waitForImports());
    EXPECT_EQ(paths(vm.tracks()), QStringList({ b, a })) << "one import of both folders, in the panel's order";
}

// A file imported while still in the cloud (empty, a placeholder beside it) comes in without
// its tags; once downloaded, the next applied scan reads it again and the library, the queue
// and the cache show its tags.
TEST_F(LibraryViewModelImportTest, ADownloadedFileIsReadAgainAndItsTagsShown)
{
    const QString song = music("Downloads/song.flac");
    QDir().mkpath(QFileInfo(song).path());
    // An empty song file with a hidden .icloud placeholder beside it, standing for a file not yet
    // downloaded.
    for (const QString& path : { song, music("Downloads/.song.flac.icloud") }) {
        QFile made(path);
        ASSERT_TRUE(made.open(QIODevice::WriteOnly));
    }
    // PNG bytes under a .flac name, so no length can ever be read from it.
    const QString broken = put("tagged/cover.png", "Broken/noise.flac"); // never gives a duration
    LibraryViewModel& vm = launch();
    ASSERT_TRUE(waitForImports());
    import(vm, { url(music()) });
    ASSERT_EQ(vm.tracks().size(), 2);
    tasks().runAll(); // the scan after the import
    ASSERT_EQ(vm.cloudPendingPaths(), QSet<QString> { song });
    // Returns a copy of the row for a path, or a default Track when no row matches.
    const auto row = [&](const QString& path) {
        for (const Track& track : vm.tracks()) {
            if (track.sourceURL() == url(path))
                return track;
        }
        return Track();
    };
    EXPECT_EQ(row(song).durationSeconds, std::nullopt);
    EXPECT_NE(row(song).title, QStringLiteral("Quillmere Sine"));
    // Kept to check that the repair updates this row rather than adding a new one.
    const QUuid rowID = row(song).id();

    // Downloaded, with its tags.
    ASSERT_TRUE(QFile::remove(song));
    ASSERT_TRUE(QFile::copy(fixturePath("tagged/sine.flac"), song));
    ASSERT_TRUE(QFile::remove(music("Downloads/.song.flac.icloud")));
    // Selects the album the untagged row belongs to now, so the test can see the selection move
    // with the row.
    vm.setSelectedAlbumID(
        LibraryViewModel::albumGroupKey(row(song).album, row(song).artist, ResolvedLanguage::english).id);
    QSignalSpy queueChanges(&vm, &LibraryViewModel::playlistChanged);
    vm.refreshAvailability();
    tasks().runAll(); // the scan, then the repair it starts
    ASSERT_TRUE(row(song).durationSeconds.has_value());
    EXPECT_TRUE(vm.cloudPendingPaths().isEmpty());
    const Track repaired = row(song);
    EXPECT_EQ(repaired.id(), rowID) << "repaired in place";
    EXPECT_EQ(repaired.title, QStringLiteral("Quillmere Sine"));
    EXPECT_EQ(repaired.artist, QStringLiteral("Test Artist"));
    EXPECT_EQ(repaired.album, QStringLiteral("Test Album"));
    EXPECT_EQ(repaired.year, 2021);
    EXPECT_TRUE(repaired.coverImageData.has_value());
    EXPECT_FALSE(repaired.size.isEmpty());
    // The tagged fixture lasts about two seconds; 0.05 allows for rounding.
    EXPECT_NEAR(*repaired.durationSeconds, 2.0, 0.05);
    EXPECT_FALSE(queueChanges.isEmpty());
    const auto entry = std::find_if(vm.playlist().cbegin(), vm.playlist().cend(),
        [&](const QueueItem& item) { return item.sourceURL() == url(song); });
    ASSERT_NE(entry, vm.playlist().cend());
    EXPECT_EQ(entry->title, QStringLiteral("Quillmere Sine"));
    EXPECT_TRUE(entry->durationSeconds.has_value());
    // The selection now names the album key taken from the row's new artist and album tags.
    EXPECT_EQ(vm.selectedAlbumID(), QStringLiteral("local|test artist|test album")) << "the selection follows its row";
    EXPECT_EQ(row(broken).durationSeconds, std::nullopt) << "a file without a length stays as it was";

    // Waits up to thirty seconds for the repair's cache save before reading the index.
    ASSERT_TRUE(LibraryPersistence::waitForCacheSaves(30000));
    const MetadataCache::Index cache = MetadataCache::loadIndex();
    const CachedTrackMetadata* cached = cache.find(song);
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(cached->title, QStringLiteral("Quillmere Sine"));
    EXPECT_TRUE(cached->durationSeconds.has_value());
}

// A repair of one row changes that row and its queue entry where they stand
// (the queue is not copied); the albums, the artists, the search and the
// duplicate count then read as a fresh build of the library gives them.
TEST_F(LibraryViewModelImportTest, ARepairedRowLeavesTheLibraryAsAFreshBuildWould)
{
    const QString song = music("Downloads/song.flac");
    QDir().mkpath(QFileInfo(song).path());
    for (const QString& path : { song, music("Downloads/.song.flac.icloud") }) {
        QFile made(path);
        ASSERT_TRUE(made.open(QIODevice::WriteOnly));
    }
    // A second copy of the same tagged file, standing for the repaired file's twin.
    put("tagged/sine.flac", "Tagged/copy.flac"); // the repaired file's twin: same tags, same length
    putUntagged("The Examples/First Light/01 Dawn.wav");
    putUntagged("The Examples/First Light/02 Noon.wav");
    LibraryViewModel& vm = launch();
    ASSERT_TRUE(waitForImports());
    import(vm, { url(music()) });
    ASSERT_EQ(vm.tracks().size(), 4);
    tasks().runAll();
    ASSERT_EQ(vm.cloudPendingPaths(), QSet<QString> { song });
    // The untagged placeholder has neither tags nor length yet, so it pairs with nothing.
    EXPECT_EQ(vm.duplicateGroupCount(), 0);
    // Only the twin carries the sine title before the repair.
    vm.setSearchText(QStringLiteral("sine"));
    EXPECT_EQ(vm.visibleTracks().size(), 1) << "the twin only";

    ASSERT_TRUE(QFile::remove(song));
    ASSERT_TRUE(QFile::copy(fixturePath("tagged/sine.flac"), song));
    ASSERT_TRUE(QFile::remove(music("Downloads/.song.flac.icloud")));
    // The queue's buffer address: if the queue were replaced or copied on write, the address
    // compared below would change.
    const QueueItem* const queueData = vm.playlist().constData();
    vm.refreshAvailability();
    tasks().runAll();
    const auto entry = std::find_if(vm.playlist().cbegin(), vm.playlist().cend(),
        [&](const QueueItem& item) { return item.sourceURL() == url(song); });
    ASSERT_NE(entry, vm.playlist().cend());
    ASSERT_TRUE(entry->durationSeconds.has_value()) << "repaired";
    EXPECT_EQ(vm.playlist().constData(), queueData) << "the entry changed where it stands";

    EXPECT_EQ(vm.visibleTracks().size(), 2) << "the twin and the repaired file";
    vm.setSearchText({});
    // Albums, artists, per-artist counts and duplicates are each compared with a fresh build over
    // the current rows.
    EXPECT_EQ(vm.albums(), AlbumBuilder::buildAlbums(vm.tracks(), ResolvedLanguage::english));
    EXPECT_EQ(vm.duplicateGroupCount(), 1) << "the repaired file and its twin";
    const LibraryIndex fresh(vm.tracks(), 0);
    EXPECT_EQ(vm.visibleArtists(), fresh.artists());
    // Track and album counts must match the fresh index for every artist it lists.
    for (const QString& artist : fresh.artists()) {
        EXPECT_EQ(vm.artistCounts(artist).tracks, fresh.artistCounts(artist).tracks) << artist.toStdString();
        EXPECT_EQ(vm.artistCounts(artist).albums, fresh.artistCounts(artist).albums) << artist.toStdString();
    }
}

// A repair that brings other artwork for the entry that plays hands the media
// controls the new cover, not the one made before.
class LibraryViewModelRepairCoverTest : public LibraryViewModelImportTest {
protected:
    // Installs a fake now-playing center and keeps a raw pointer to it; the services take
    // ownership of the object.
    void customize(LibraryViewModel::Services& services) override
    {
        auto center = std::make_unique<FakeNowPlayingCenter>();
        m_center = center.get();
        services.nowPlaying = std::move(center);
    }
    // Non-owning, and null until customize runs.
    FakeNowPlayingCenter* m_center = nullptr;
};

TEST_F(LibraryViewModelRepairCoverTest, ARepairOfThePlayingFileRenewsItsCover)
{
    // A tagged FLAC whose own embedded cover will replace the folder cover once the repair reads
    // it.
    const QString song = put("tagged/sine.flac", "Downloads/song.flac");
    LibraryViewModel& vm = launch();
    ASSERT_TRUE(waitForImports());
    // The row and entry as an import left them while the file could not be read: no length, the folder's cover.
    QImage old(8, 8, QImage::Format_RGB32);
    old.fill(Qt::blue);
    const QString folderCover = music("Downloads/cover.png");
    ASSERT_TRUE(old.save(folderCover));
    // The row and entry are built by hand with no length, as the checks below expect a repair of
    // them.
    Track row = libraryTrack(song, QStringLiteral("song"));
    row.durationSeconds = std::nullopt;
    row.coverURL = QUrl::fromLocalFile(folderCover);
    vm.setTracks({ row });
    QueueItem entry = queueEntry(song, QStringLiteral("song"));
    entry.durationSeconds = std::nullopt;
    entry.coverURL = row.coverURL;
    vm.setPlaylist({ entry });
    vm.playItem(entry.id(), true);
    // Samples pixel (0, 0) of the last published artwork file, or returns an invalid QColor when
    // nothing has been published or the publication carries no info or no file.
    const auto publishedColor = [&] {
        const std::optional<QString> file = m_center->publications.isEmpty() || !m_center->last().info
            ? std::nullopt
            : m_center->last().info->artworkFile;
        return file ? QImage(*file).pixelColor(0, 0) : QColor();
    };
    // The cover is written by a task of its own.
    ASSERT_TRUE(waitUntil([&] {
        // Runs pending tasks on each poll, since the artwork is written by a task of its own.
        tasks().runAll();
        return publishedColor() == QColor(Qt::blue);
    }));

    vm.refreshAvailability();
    tasks().runAll(); // the scan, then the repair it starts
    // The repair must have brought in the file's embedded cover.
    ASSERT_TRUE(vm.playlist()[0].coverImageData.has_value()) << "the file's own cover came in";
    const QColor embedded = QImage::fromData(*vm.playlist()[0].coverImageData).pixelColor(0, 0);
    // Ensures the embedded cover differs from blue, so the final check can only pass once the new
    // artwork is published.
    ASSERT_NE(embedded, QColor(Qt::blue));
    EXPECT_TRUE(waitUntil([&] {
        tasks().runAll();
        return publishedColor() == embedded;
    })) << publishedColor().name().toStdString();
}

} // namespace
} // namespace quillmere::test
