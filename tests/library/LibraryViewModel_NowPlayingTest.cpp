/*
 * Checks that LibraryViewModel reports its shown entry, play state, options and artwork to a fake
 * now-playing center, and that commands arriving from that center drive playback. The fixture's
 * customize hook puts in a fake center, a fake notification poster and an application-active
 * callback. It keeps non-owning pointers to the fakes so tests can read what was published after
 * ownership has moved into the services. Each test launches the view model, fills the queue with
 * setPlaylist, and then acts through the view model, the fake engine, the scheduler, the task
 * queue or commands(). It then checks center().last() and the other recordings. The cover tests
 * use the real GenericCacheLocation folder, and the full-disk test mounts a small file system over
 * it.
 */
#include "FakeNowPlaying.h"
#include "PlaybackFixture.h"

#include "support/SmallFileSystem.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QSignalSpy>
#include <QStandardPaths>

namespace quillmere::test {
namespace {

class LibraryViewModelNowPlayingTest : public PlaybackFixture {
protected:
    // Moves the fakes into the services and keeps raw pointers to them. The pointers stay valid
    // only while the services still own the unique_ptrs.
    void customize(LibraryViewModel::Services& services) override
    {
        auto center = std::make_unique<FakeNowPlayingCenter>();
        m_center = center.get();
        services.nowPlaying = std::move(center);
        auto poster = std::make_unique<FakeNotificationPoster>();
        m_poster = poster.get();
        services.notifications = std::move(poster);
        // The lambda captures this instead of a copy of m_active, so a test can flip m_active
        // between calls and the view model reads the value in effect at that moment.
        services.isApplicationActive = [this] { return m_active; };
    }
    FakeNowPlayingCenter& center() { return *m_center; }
    // The remote commands live on the fake center, so this works only after customize has set
    // m_center.
    RemoteCommands& commands() { return m_center->commands; }

    // Encodes a 4x4 red image as PNG bytes in memory. The cover tests check that the 4x4 size is
    // what they read back from the written file.
    static QByteArray png()
    {
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }

    FakeNowPlayingCenter* m_center = nullptr;
    FakeNotificationPoster* m_poster = nullptr;
    // False by default: the application counts as in the background unless a test sets it true.
    bool m_active = false;
};

TEST_F(LibraryViewModelNowPlayingTest, PublishesTheShownEntryAndItsPlayState)
{
    LibraryViewModel& vm = launch();
    QList<QueueItem> queue = queueOf({ QStringLiteral("a"), QStringLiteral("b") });
    queue[0].artist = QStringLiteral("Artist");
    queue[0].album = QStringLiteral("Album");
    queue[0].durationSeconds = 200;
    // The second entry has no known length, so its publication must carry no duration.
    queue[1].durationSeconds = std::nullopt;
    vm.setPlaylist(queue);

    vm.playItem(queue[0].id(), true);
    // ASSERT rather than EXPECT because the next line dereferences the optional.
    ASSERT_TRUE(center().last().info.has_value());
    NowPlayingInfo info = *center().last().info;
    EXPECT_EQ(center().last().state, NowPlayingState::playing);
    EXPECT_EQ(info.entryID, queue[0].id());
    EXPECT_EQ(info.title, QStringLiteral("a"));
    EXPECT_EQ(info.artist, QStringLiteral("Artist"));
    EXPECT_EQ(info.album, QStringLiteral("Album"));
    EXPECT_EQ(info.durationSeconds, 200);
    EXPECT_EQ(info.playbackRate, 1);
    EXPECT_FALSE(info.artworkFile) << "no cover, no artwork";

    // Pausing publishes the position of the last tick, at rate 0.
    engine().setElapsed(42);
    // One tick samples the engine at 42. The engine then moves to 43 without another tick, so the
    // paused publication must show 42: the last ticked position, not the engine's current one.
    scheduler().advance(PlaybackController::kProgressInterval);
    engine().setElapsed(43);
    vm.togglePlayback();
    EXPECT_EQ(center().last().state, NowPlayingState::paused);
    EXPECT_EQ(center().last().info->playbackRate, 0);
    EXPECT_EQ(center().last().info->elapsedSeconds, 42);

    vm.playItem(queue[1].id(), true);
    EXPECT_FALSE(center().last().info->durationSeconds) << "unknown length: no duration";

    // playNext(false) is the automatic advance; with two entries and the second current, it runs
    // past the end.
    vm.playNext(false); // past the end: stopped on the entry the window still shows
    ASSERT_TRUE(center().last().info.has_value());
    EXPECT_EQ(center().last().info->entryID, queue[1].id());
    EXPECT_EQ(center().last().info->playbackRate, 0);
    EXPECT_EQ(center().last().state, NowPlayingState::stopped);

    // An empty queue leaves nothing shown, so the info is cleared but a stopped state is still
    // published.
    vm.setPlaylist({});
    EXPECT_FALSE(center().last().info.has_value()) << "nothing shown, nothing published";
    EXPECT_EQ(center().last().state, NowPlayingState::stopped);
}

// From the start (a library restored, nothing played yet) and after a stop, the
// controls show what the player bar shows: the entry a play starts, stopped at 0.
TEST_F(LibraryViewModelNowPlayingTest, TheShownEntryIsPublishedFromTheStartAndAfterAStop)
{
    LibraryViewModel& vm = launch();
    // Launch alone publishes once, with no info because the library is empty.
    ASSERT_FALSE(center().publications.isEmpty()) << "published at start";
    EXPECT_FALSE(center().last().info.has_value()) << "an empty library";
    QList<QueueItem> queue = queueOf({ QStringLiteral("a"), QStringLiteral("b") });
    queue[0].durationSeconds = 200;
    vm.setPlaylist(queue); // as the restore at launch fills the queue
    ASSERT_TRUE(center().last().info.has_value());
    EXPECT_EQ(center().last().info->entryID, queue[0].id());
    EXPECT_EQ(center().last().info->title, vm.currentTrack()->title);
    EXPECT_EQ(center().last().info->durationSeconds, 200);
    // Before any play, the first entry is published as stopped, with its duration already known.
    EXPECT_EQ(center().last().state, NowPlayingState::stopped);

    vm.playItem(queue[1].id(), true);
    engine().setElapsed(42);
    scheduler().advance(PlaybackController::kProgressInterval);
    // Stop arrives as a remote command after one tick at 42 s. It must unload the file and reset
    // the position to 0, not just pause.
    EXPECT_EQ(commands().stop(), RemoteCommandStatus::success);
    EXPECT_FALSE(vm.isPlaying());
    EXPECT_FALSE(engine().hasLoadedFile()) << "stopped, not paused";
    EXPECT_EQ(vm.progress(), 0);
    EXPECT_EQ(vm.elapsedTime(), QStringLiteral("0:00"));
    EXPECT_EQ(currentTitle(), QStringLiteral("b")) << "the entry stays the current one";
    ASSERT_TRUE(center().last().info.has_value());
    EXPECT_EQ(center().last().info->entryID, queue[1].id());
    EXPECT_EQ(center().last().info->elapsedSeconds, 0);
    EXPECT_EQ(center().last().state, NowPlayingState::stopped);
    // elapsedSeconds is the position the controls read back from the command object; it must agree
    // with the published 0.
    EXPECT_EQ(commands().elapsedSeconds(), 0);

    // Play after a stop starts that entry again from its beginning.
    EXPECT_EQ(commands().play(), RemoteCommandStatus::success);
    EXPECT_EQ(currentTitle(), QStringLiteral("b"));
    EXPECT_TRUE(vm.isPlaying());
    EXPECT_EQ(center().last().state, NowPlayingState::playing);
}

// Play, Pause and Stop from the controls while the file still opens: the stop drops that open, and the next Play
// starts the entry afresh and plays it, as the window shows.
TEST_F(LibraryViewModelNowPlayingTest, PlayAfterAStopDuringAnOpenStartsTheEntryAgain)
{
    LibraryViewModel& vm = launch();
    vm.setPlaylist(queueOf({ QStringLiteral("a"), QStringLiteral("b") }));
    // Deferred loads stay pending until openLoad is called, so play, pause and stop all land while
    // the file is still opening.
    engine().deferLoads(true);
    EXPECT_EQ(commands().play(), RemoteCommandStatus::success);
    EXPECT_EQ(commands().pause(), RemoteCommandStatus::success);
    EXPECT_EQ(commands().stop(), RemoteCommandStatus::success);
    EXPECT_FALSE(vm.isPlaying());
    EXPECT_EQ(center().last().state, NowPlayingState::stopped);

    // Cleared so that value(0) below is the first engine call made by the next Play.
    engine().calls.clear();
    EXPECT_EQ(commands().play(), RemoteCommandStatus::success);
    EXPECT_EQ(engine().calls.value(0), QStringLiteral("load ") + m_files.filePath(QStringLiteral("a")))
        << "the file is opened again";
    EXPECT_TRUE(vm.isPlaying());
    // openLoad finishes the deferred load; ASSERT because the playing checks that follow depend on
    // it.
    ASSERT_TRUE(engine().openLoad());
    EXPECT_TRUE(engine().isPlaying());
    EXPECT_TRUE(vm.isPlaying());
    EXPECT_EQ(currentTitle(), QStringLiteral("a"));
    EXPECT_EQ(center().last().state, NowPlayingState::playing);
}

// Volume, repeat and shuffle: published at start and on every change, whoever made it, and changed by the controls.
TEST_F(LibraryViewModelNowPlayingTest, VolumeRepeatAndShuffleAreTheControlsToo)
{
    LibraryViewModel& vm = launch();
    vm.setPlaylist(queueOf({ QStringLiteral("a"), QStringLiteral("b") }));
    ASSERT_FALSE(center().options.isEmpty()) << "published at start";
    // At launch the options are the current volume, no looping and shuffle off.
    EXPECT_EQ(center().options.last(), (PlayerOptions { vm.volume(), LoopStatus::none, false }));

    vm.setVolume(0.3);
    EXPECT_EQ(center().options.last().volume, 0.3);
    // advanceRepeatMode steps off, then all, then one; these show up as the loop statuses none,
    // playlist and track.
    vm.advanceRepeatMode();
    EXPECT_EQ(center().options.last().loopStatus, LoopStatus::playlist);
    vm.advanceRepeatMode();
    EXPECT_EQ(center().options.last().loopStatus, LoopStatus::track);
    vm.toggleShuffle();
    EXPECT_TRUE(center().options.last().shuffle);

    // A remote volume change has to reach the view model, the engine and the published options
    // alike.
    commands().changeVolume(0.6);
    EXPECT_EQ(vm.volume(), 0.6);
    EXPECT_EQ(engine().volume(), 0.6) << "the player's own volume";
    EXPECT_EQ(center().options.last().volume, 0.6);
    // Each remote loop status maps to one repeat mode. The loop also checks that the change is
    // published back.
    const struct {
        LoopStatus status;
        PlaybackRepeatMode mode;
    } loops[] = {
        { LoopStatus::none, PlaybackRepeatMode::off },
        { LoopStatus::playlist, PlaybackRepeatMode::all },
        { LoopStatus::track, PlaybackRepeatMode::one },
    };
    for (const auto& loop : loops) {
        commands().changeLoopStatus(loop.status);
        EXPECT_EQ(vm.repeatMode(), loop.mode);
        EXPECT_EQ(center().options.last().loopStatus, loop.status);
    }
    // Shuffle was turned on above. The second call with the same value checks that a repeated
    // request leaves it off.
    commands().changeShuffle(false);
    EXPECT_FALSE(vm.isShuffleEnabled());
    commands().changeShuffle(false);
    EXPECT_FALSE(vm.isShuffleEnabled());
    EXPECT_FALSE(center().options.last().shuffle);

    // Raise has no playback effect; it only emits mainWindowRequested, once per command.
    QSignalSpy raised(&vm, &LibraryViewModel::mainWindowRequested);
    EXPECT_EQ(commands().raise(), RemoteCommandStatus::success);
    EXPECT_EQ(raised.count(), 1);
}

// The cover file is written off the main thread: the entry is published at
// once without it, and again once the file is there.
TEST_F(LibraryViewModelNowPlayingTest, ACoverIsWrittenOncePerFileOffTheMainThreadAndRemovedWithIt)
{
    LibraryViewModel& vm = launch();
    QList<QueueItem> queue = queueOf({ QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") });
    // Entry a has raw cover bytes, entry b has only a cover file URL, and entry c has bytes that
    // do not decode plus the same URL.
    queue[0].coverImageData = png();
    const QString coverFile = m_files.filePath(QStringLiteral("cover.png"));
    QFile cover(coverFile);
    ASSERT_TRUE(cover.open(QIODevice::WriteOnly));
    cover.write(png());
    cover.close();
    queue[1].coverURL = QUrl::fromLocalFile(coverFile);
    queue[2].coverImageData = QByteArray("not an image");
    queue[2].coverURL = QUrl::fromLocalFile(coverFile); // not tried: the bytes came first
    vm.setPlaylist(queue);
    // Named after the track path: no other test's cover has these names.
    const auto coversOnDisk = [&] {
        // Counts the cover files of all three entries in the cache folder, so a file left over
        // from any start is caught.
        int count = 0;
        for (const QueueItem& entry : queue) {
            // The expected file name is the hex SHA-256 of the track path's UTF-8 bytes, which is
            // 64 characters, followed by .png.
            const QByteArray name
                = QCryptographicHash::hash(trackPath(*entry.sourceURL()).toUtf8(), QCryptographicHash::Sha256).toHex();
            // QFileInfo::exists gives a bool, which adds 0 or 1 to the count.
            count += QFileInfo::exists(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
                + QStringLiteral("/Quillmere/NowPlaying/") + QString::fromLatin1(name) + QStringLiteral(".png"));
        }
        return count;
    };
    ASSERT_EQ(coversOnDisk(), 0);

    vm.playItem(queue[0].id(), true);
    EXPECT_EQ(center().last().info->entryID, queue[0].id());
    EXPECT_FALSE(center().last().info->artworkFile) << "published before the cover is written";
    EXPECT_EQ(coversOnDisk(), 0) << "the start wrote the cover on the main thread";
    // Recorded so that running the background write can be shown to add exactly one publication.
    const qsizetype published = center().publications.size();
    // Runs the queued cover write. Only after this does the file exist and the entry get published
    // again with it.
    tasks().runAll();
    EXPECT_EQ(center().publications.size(), published + 1) << "published again with the cover";
    const std::optional<QString> first = center().last().info->artworkFile;
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(QImage(*first).size(), QSize(4, 4));
    // Used below to show that a pause and resume do not write the same cover again.
    const QDateTime written = QFileInfo(*first).lastModified();
    vm.togglePlayback();
    vm.togglePlayback();
    EXPECT_EQ(tasks().pendingCount(), 0) << "the same file's cover is not written again";
    EXPECT_EQ(center().last().info->artworkFile, first);
    EXPECT_EQ(QFileInfo(*first).lastModified(), written);

    vm.playItem(queue[1].id(), true);
    tasks().runAll();
    const std::optional<QString> second = center().last().info->artworkFile;
    ASSERT_TRUE(second.has_value());
    EXPECT_NE(second, first);
    // Starting b's cover removes a's file, so at most one cover stays on disk.
    EXPECT_FALSE(QFileInfo::exists(*first));

    vm.playItem(queue[2].id(), true);
    tasks().runAll();
    // c's bytes do not decode and its URL is not tried, so no artwork is published and b's file is
    // removed as well.
    EXPECT_FALSE(center().last().info->artworkFile);
    EXPECT_FALSE(QFileInfo::exists(*second));
    EXPECT_EQ(tasks().pendingCount(), 0) << "no cover is remembered too: nothing is tried again";
    // A pause on the entry without a cover queues no new attempt.
    vm.togglePlayback();
    EXPECT_EQ(tasks().pendingCount(), 0);

    // A cover asked for and overtaken by the next start is not published nor left on disk.
    vm.playItem(queue[0].id(), true);
    vm.playItem(queue[1].id(), true);
    tasks().runAll();
    EXPECT_EQ(center().last().info->entryID, queue[1].id());
    ASSERT_TRUE(center().last().info->artworkFile.has_value());
    // Only b's cover is left: a's write was overtaken by the second start and neither published
    // nor kept.
    EXPECT_EQ(coversOnDisk(), 1);
}

// On a really full disk the controls get no cover rather than an empty file;
// once there is room, the next track's cover is written whole.
TEST_F(LibraryViewModelNowPlayingTest, OnAFullDiskNoEmptyCoverIsHandedToTheControls)
{
    QString why;
    // The test is skipped where a small file system cannot be mounted; why holds the reason.
    if (!SmallFileSystem::available(&why))
        GTEST_SKIP() << why.toStdString();
    SmallFileSystem disk;
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
        + QStringLiteral("/Quillmere/NowPlaying");
    // A 256 KiB (262144-byte) file system is mounted over the cover folder and then filled, so no
    // cover write can succeed.
    ASSERT_TRUE(disk.mount(folder, 256 * 1024, &why)) << why.toStdString();
    ASSERT_TRUE(disk.fill(&why)) << why.toStdString();
    LibraryViewModel& vm = launch();
    QList<QueueItem> queue = queueOf({ QStringLiteral("a"), QStringLiteral("b") });
    queue[0].coverImageData = png();
    queue[1].coverImageData = png();
    vm.setPlaylist(queue);

    vm.playItem(queue[0].id(), true);
    tasks().runAll();
    EXPECT_EQ(center().last().info->entryID, queue[0].id());
    EXPECT_FALSE(center().last().info->artworkFile) << "an unwritten cover was handed over";
    // Only the filler file is in the folder: the failed write left no empty or partial cover
    // behind.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList { QStringLiteral(".filler") });

    // Once space is freed, the next start's cover must be written completely and decode to 4x4.
    disk.makeRoom();
    vm.playItem(queue[1].id(), true);
    tasks().runAll();
    ASSERT_TRUE(center().last().info->artworkFile);
    EXPECT_EQ(QImage(*center().last().info->artworkFile).size(), QSize(4, 4));
}

TEST_F(LibraryViewModelNowPlayingTest, RemoteCommandsDriveTheTransport)
{
    LibraryViewModel& vm = launch();
    vm.setPlaylist(queueOf({ QStringLiteral("a"), QStringLiteral("b") }));

    // A seek with nothing loaded fails, while pause and play report success.
    EXPECT_EQ(commands().changePlaybackPosition(10), RemoteCommandStatus::commandFailed) << "nothing loaded";
    EXPECT_EQ(commands().pause(), RemoteCommandStatus::success);
    EXPECT_FALSE(vm.isPlaying()) << "pause while paused changes nothing";
    EXPECT_EQ(commands().play(), RemoteCommandStatus::success);
    EXPECT_EQ(currentTitle(), QStringLiteral("a")) << "play with nothing loaded starts the first playable entry";
    const qsizetype calls = engine().calls.size();
    EXPECT_EQ(commands().play(), RemoteCommandStatus::success);
    EXPECT_EQ(engine().calls.size(), calls) << "play while playing changes nothing";

    EXPECT_EQ(commands().nextTrack(), RemoteCommandStatus::success);
    EXPECT_EQ(currentTitle(), QStringLiteral("b"));
    EXPECT_EQ(commands().previousTrack(), RemoteCommandStatus::success);
    EXPECT_EQ(currentTitle(), QStringLiteral("a"));
    EXPECT_EQ(commands().togglePlayPause(), RemoteCommandStatus::success);
    EXPECT_FALSE(vm.isPlaying());

    // Positions past either end seek to the end or the start; the controls hear of each seek.
    EXPECT_EQ(commands().changePlaybackPosition(500), RemoteCommandStatus::success);
    EXPECT_EQ(vm.progress(), 1);
    EXPECT_EQ(commands().changePlaybackPosition(-3), RemoteCommandStatus::success);
    EXPECT_EQ(vm.progress(), 0);
    EXPECT_EQ(commands().changePlaybackPosition(90), RemoteCommandStatus::success);
    EXPECT_EQ(vm.progress(), 0.5);
    // The fake track lasts 180 s, since 90 s gives progress 0.5. So 500 is clamped to 180 and -3
    // to 0, and the controls hear 180, 0 and 90 in that order.
    EXPECT_EQ(center().seeks, (QList<double> { 180, 0, 90 }));
    EXPECT_EQ(commands().elapsedSeconds(), 90);
}

TEST_F(LibraryViewModelNowPlayingTest, ATrackChangeIsAnnouncedOnlyWhileTheApplicationIsInTheBackground)
{
    // Preschedules are accepted, so a's end hands over to b without a start, which must still be
    // announced.
    engine().acceptPreschedules(true);
    LibraryViewModel& vm = launch();
    QList<QueueItem> queue = queueOf({ QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") });
    queue[1].artist = QStringLiteral("<b>Artist</b>");
    queue[1].album = QStringLiteral("Album");
    vm.setPlaylist(queue);

    // While the application is active, a start posts nothing.
    m_active = true;
    vm.playItem(queue[0].id(), true);
    EXPECT_TRUE(m_poster->posted.isEmpty());

    m_active = false;
    engine().endTrack(); // the gapless hand-over announces too
    ASSERT_EQ(m_poster->posted.size(), 1);
    // The body is the artist and album joined by " - ", with the artist's markup passed through
    // unchanged.
    EXPECT_EQ(m_poster->posted[0], std::pair(QStringLiteral("b"), QStringLiteral("<b>Artist</b> - Album")));
    // A manual next while in the background posts a second notification, for c.
    vm.playNext(true);
    EXPECT_EQ(m_poster->posted.size(), 2);
    EXPECT_EQ(m_poster->posted[1].first, QStringLiteral("c"));
}

} // namespace
} // namespace quillmere::test
