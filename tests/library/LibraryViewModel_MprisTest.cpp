// The view model on the real engine, published on a private session bus and
// driven by playerctl, as the desktop's media keys and panels drive it; and on
// the fake engine, whose files open when the test says, for what a command
// does while a file is still opening.

#include "../audio/EngineTestSupport.h"
#include "PlaybackFixture.h"

#include "audio/AudioPlaybackEngine.h"
#include "audio/PulseOutputDevices.h"
#include "library/LibraryPersistence.h"
#include "library/LibraryViewModel.h"
#include "model/MetadataCache.h"
#include "model/TrackMetadataLoader.h"
#include "platform/Defaults.h"
#include "platform/DefaultsKeys.h"
#include "platform/NowPlayingPublisher.h"
#include "platform/Scheduler.h"
#include "support/MprisClient.h"
#include "support/PrivateSessionBus.h"
#include "support/TestSupport.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace quillmere {
namespace {

class LibraryViewModelMprisTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(m_bus.start(&error)) << error.toStdString();
        auto publisher = std::make_unique<NowPlayingPublisher>(m_bus.connect(QStringLiteral("player")));
        ASSERT_TRUE(publisher->start());
        m_viewModel = std::make_unique<LibraryViewModel>(LibraryViewModel::Services {
            .defaults = m_defaults,
            .scheduler = m_scheduler,
            .engine = std::make_unique<AudioPlaybackEngine>(),
            .outputDevices = std::make_unique<PulseOutputDevices>(),
            .nowPlaying = std::move(publisher),
        });
        m_viewModel->setVolume(0.2);
        QList<QueueItem> queue;
        for (const char* name : { "first", "second", "third" }) {
            const QString title = QString::fromLatin1(name);
            queue << QueueItem(QUuid::createUuid(), title, QStringLiteral("Artist"), QStringLiteral("Album"),
                QStringLiteral("0:20"), {}, {}, 0, {}, {}, std::nullopt,
                test::fixtureUrl(QStringLiteral("nowplaying/cover.png")), 20.0,
                test::fixtureUrl(QStringLiteral("nowplaying/") + title + QStringLiteral(".flac")), false);
        }
        m_viewModel->setPlaylist(queue);
    }

    QString playerctl(const QStringList& arguments, int* exitCode = nullptr)
    {
        return m_bus.playerctl(arguments, exitCode);
    }

    QString currentTitle() const
    {
        for (const QueueItem& item : m_viewModel->playlist()) {
            if (item.isPlaying)
                return item.title;
        }
        return {};
    }

    test::PrivateSessionBus m_bus;
    QTemporaryDir m_folder;
    Defaults m_defaults { m_folder.filePath(QStringLiteral("defaults.json")) };
    QtScheduler m_scheduler;
    std::unique_ptr<LibraryViewModel> m_viewModel;
};

TEST_F(LibraryViewModelMprisTest, PlayerctlReadsAndDrivesThePlayer)
{
    LibraryViewModel& vm = *m_viewModel;
    EXPECT_EQ(playerctl({ QStringLiteral("status") }), QStringLiteral("Stopped"));

    EXPECT_EQ(playerctl({ QStringLiteral("play-pause") }), QString());
    // The start shows at once; it plays once its file is open (off the main thread).
    ASSERT_TRUE(test::waitUntil([&] { return vm.isPlaying() && vm.audio().isPlaying(); }));
    EXPECT_EQ(currentTitle(), QStringLiteral("first"));
    EXPECT_EQ(playerctl({ QStringLiteral("status") }), QStringLiteral("Playing"));
    EXPECT_EQ(playerctl({ QStringLiteral("metadata"), QStringLiteral("--format"),
                  QStringLiteral("{{title}}|{{artist}}|{{album}}|{{mpris:length}}") }),
        QStringLiteral("first|Artist|Album|20000000"));
    // The cover file is written off the main thread and published when it is there.
    QString artUrl;
    ASSERT_TRUE(test::waitUntil(
        [&] {
            artUrl = playerctl({ QStringLiteral("metadata"), QStringLiteral("mpris:artUrl") });
            return artUrl.startsWith(QLatin1String("file://"));
        },
        20000))
        << artUrl.toStdString();
    EXPECT_TRUE(QFile::exists(QUrl(artUrl).toLocalFile()));

    EXPECT_EQ(playerctl({ QStringLiteral("next") }), QString());
    // Each start goes on once its file is open (off the main thread).
    EXPECT_TRUE(
        test::waitUntil([&] { return currentTitle() == QStringLiteral("second") && vm.audio().hasLoadedFile(); }));
    EXPECT_EQ(playerctl({ QStringLiteral("metadata"), QStringLiteral("title") }), QStringLiteral("second"));
    EXPECT_EQ(playerctl({ QStringLiteral("previous") }), QString());
    EXPECT_TRUE(
        test::waitUntil([&] { return currentTitle() == QStringLiteral("first") && vm.audio().hasLoadedFile(); }));

    // A position is set on the current track and read back live from the engine.
    EXPECT_EQ(playerctl({ QStringLiteral("position"), QStringLiteral("12") }), QString());
    EXPECT_NEAR(vm.progress(), 0.6, 0.01);
    const double position = playerctl({ QStringLiteral("position") }).toDouble();
    EXPECT_GE(position, 11.9);
    EXPECT_LT(position, 15);

    EXPECT_EQ(playerctl({ QStringLiteral("play-pause") }), QString());
    EXPECT_TRUE(test::waitUntil([&] { return !vm.isPlaying(); }));
    EXPECT_EQ(playerctl({ QStringLiteral("status") }), QStringLiteral("Paused"));
}

TEST_F(LibraryViewModelMprisTest, ACommandThatFailsAnswersWithAnError)
{
    // Nothing is loaded: a position cannot be set.
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(NowPlayingPublisher::kServiceName),
        QString::fromLatin1(NowPlayingPublisher::kObjectPath),
        QString::fromLatin1(NowPlayingPublisher::kPlayerInterface), QStringLiteral("Seek"));
    call << qlonglong(5'000'000);
    QDBusConnection client = m_bus.connect(QStringLiteral("client"));
    QDBusPendingCall pending = client.asyncCall(call);
    ASSERT_TRUE(test::waitUntil([&] { return pending.isFinished(); }));
    EXPECT_TRUE(pending.isError());
    EXPECT_EQ(pending.error().message(), QStringLiteral("command failed"));
    EXPECT_FALSE(m_viewModel->isPlaying());
}

// The view model on the fake engine, published on a private session bus.
class LibraryViewModelMprisOpeningTest : public test::PlaybackFixture {
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(m_bus.start(&error)) << error.toStdString();
    }
    void TearDown() override { quit(); } // the player leaves the bus before the bus goes
    void customize(LibraryViewModel::Services& services) override
    {
        auto publisher = std::make_unique<NowPlayingPublisher>(m_bus.connect(QStringLiteral("player")));
        EXPECT_TRUE(publisher->start());
        services.nowPlaying = std::move(publisher);
    }

    // Calls a method of the player as a desktop panel does; false when it answered with an error.
    bool callPlayer(const QString& method)
    {
        const QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(NowPlayingPublisher::kServiceName),
            QString::fromLatin1(NowPlayingPublisher::kObjectPath),
            QString::fromLatin1(NowPlayingPublisher::kPlayerInterface), method);
        QDBusConnection client = m_bus.connect(QStringLiteral("client"));
        QDBusPendingCall pending = client.asyncCall(call);
        return test::waitUntil([&] { return pending.isFinished(); }) && !pending.isError();
    }

    test::PrivateSessionBus m_bus;
};

// Play from the desktop and then Pause, the second while the file is still opening: the file opens paused.
TEST_F(LibraryViewModelMprisOpeningTest, APauseSentWhileTheFileOpensStartsItPaused)
{
    LibraryViewModel& vm = launch();
    vm.setPlaylist(queueOf({ QStringLiteral("a.flac"), QStringLiteral("b.flac") }));
    engine().deferLoads(true);

    ASSERT_TRUE(callPlayer(QStringLiteral("Play")));
    ASSERT_EQ(currentTitle(), QStringLiteral("a.flac"));
    ASSERT_FALSE(engine().hasLoadedFile()) << "the file is still opening";
    ASSERT_TRUE(callPlayer(QStringLiteral("Pause")));
    EXPECT_FALSE(vm.isPlaying());

    ASSERT_TRUE(engine().openLoad());
    EXPECT_TRUE(engine().hasLoadedFile());
    EXPECT_FALSE(engine().isPlaying());
    EXPECT_FALSE(vm.isPlaying());
    EXPECT_EQ(m_bus.playerctl({ QStringLiteral("status") }), QStringLiteral("Paused"));

    ASSERT_TRUE(callPlayer(QStringLiteral("Play")));
    EXPECT_TRUE(engine().isPlaying());
    EXPECT_EQ(m_bus.playerctl({ QStringLiteral("status") }), QStringLiteral("Playing"));
}

// As a desktop widget reads them: Play, Pause, Next, Previous and the seek bar.
QList<bool> abilities(test::MprisClient& desktop)
{
    QList<bool> values;
    for (const char* name : { "CanPlay", "CanPause", "CanGoNext", "CanGoPrevious", "CanSeek" })
        values.append(desktop.playerProperty(QLatin1String(name)).toBool());
    return values;
}

// Whether a PropertiesChanged since the last look said so.
bool announced(test::MprisClient& desktop, const char* name, bool value)
{
    return test::waitUntil([&] {
        return std::any_of(desktop.changes.cbegin(), desktop.changes.cend(),
            [&](const QVariantMap& change) { return change.value(QLatin1String(name)) == value; });
    });
}

TEST_F(LibraryViewModelMprisTest, TheControlsCanDoWhatTheWindowCanDo)
{
    LibraryViewModel& vm = *m_viewModel;
    test::MprisClient desktop(m_bus.connect(QStringLiteral("desktop")));
    // Three playable entries, nothing loaded: Play starts the first, Previous too; nothing to seek in.
    EXPECT_EQ(abilities(desktop), (QList<bool> { true, true, true, true, false }));

    const QList<QueueItem> queue = vm.playlist();
    vm.setPlaylist({});
    EXPECT_TRUE(announced(desktop, "CanPlay", false));
    EXPECT_EQ(abilities(desktop), (QList<bool> { false, false, false, false, false })) << "an empty library";
    EXPECT_EQ(playerctl({ QStringLiteral("play") }), QString());
    EXPECT_EQ(playerctl({ QStringLiteral("status") }), QStringLiteral("Stopped"));

    desktop.changes.clear();
    vm.setPlaylist(queue);
    EXPECT_TRUE(announced(desktop, "CanPlay", true));
    EXPECT_EQ(playerctl({ QStringLiteral("play") }), QString());
    ASSERT_TRUE(test::waitUntil([&] { return vm.isPlaying() && vm.audio().hasLoadedFile(); }));
    EXPECT_TRUE(announced(desktop, "CanSeek", true));
    // The first entry plays in order without repeat: the window's Previous does nothing.
    EXPECT_EQ(abilities(desktop), (QList<bool> { true, true, true, false, true }));

    desktop.changes.clear();
    vm.setRepeatMode(PlaybackRepeatMode::all);
    EXPECT_TRUE(announced(desktop, "CanGoPrevious", true)) << "with repeat all it goes round to the last";

    desktop.changes.clear();
    EXPECT_EQ(playerctl({ QStringLiteral("stop") }), QString());
    EXPECT_TRUE(announced(desktop, "CanSeek", false));
    // Every file gone: the window's Play has nothing to play either.
    QSet<QString> gone;
    for (const QueueItem& entry : queue)
        gone.insert(trackPath(*entry.sourceURL()));
    vm.setUnavailablePaths(gone);
    EXPECT_TRUE(announced(desktop, "CanPlay", false));
    EXPECT_EQ(abilities(desktop), (QList<bool> { false, false, false, false, false }));
}

// Shuffle written as a text, as a careless script would: refused, and nothing is stored.
TEST_F(LibraryViewModelMprisTest, AShuffleOfAnotherTypeIsRefusedAndNotStored)
{
    LibraryViewModel& vm = *m_viewModel;
    test::MprisClient desktop(m_bus.connect(QStringLiteral("desktop")));
    const QDBusMessage reply = desktop.setPlayerProperty(QStringLiteral("Shuffle"), QStringLiteral("yes"));
    EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(reply.errorName(), QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"));
    EXPECT_FALSE(vm.isShuffleEnabled());
    EXPECT_EQ(desktop.playerProperty(QStringLiteral("Shuffle")), false);
    EXPECT_NE(m_defaults.value(DefaultsKeys::shuffleEnabled).toBool(), std::optional(true)) << "nothing was stored";

    EXPECT_EQ(desktop.setPlayerProperty(QStringLiteral("Shuffle"), true).type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(vm.isShuffleEnabled());
    EXPECT_EQ(playerctl({ QStringLiteral("shuffle") }), QStringLiteral("On"));
}

// A broken download whose missing part was left as zeros: its header states 6 s, it holds 3 s, and nothing
// but playing it to its end tells (a FLAC runs out of frames; an MP4's packets fail to decode). Then the
// library's row, the queue entry, the metadata cache and the media controls all take the length it holds.
TEST_F(LibraryViewModelMprisTest, AFileThatEndsEarlyGivesItsRecordCacheAndControlsTheLengthItHolds)
{
    LibraryViewModel& vm = *m_viewModel;
    for (const char* name : { "broken download.flac", "broken download.m4a" }) {
        SCOPED_TRACE(name);
        const QString path = m_folder.filePath(QLatin1String(name));
        QString error;
        ASSERT_TRUE(test::makeHalfZeroedTone(path, 6, {}, &error)) << error.toStdString();

        vm.setPlaylist({});
        vm.importDroppedURLs({ QUrl::fromLocalFile(path) });
        // The first entry of an import starts playing.
        const auto row = [&]() -> const Track* {
            for (const Track& track : vm.tracks()) {
                if (track.sourceURL() == QUrl::fromLocalFile(path))
                    return &track;
            }
            return nullptr;
        };
        ASSERT_TRUE(test::waitUntil([&] { return row() && vm.isPlaying(); }, 30000));
        ASSERT_TRUE(row()->durationSeconds);
        EXPECT_NEAR(*row()->durationSeconds, 6.0, 0.05) << "the reading cannot tell";

        ASSERT_TRUE(
            test::waitUntil([&] { return !vm.isPlaying() && row()->durationSeconds < std::optional(5.0); }, 30000));
        const double held = *row()->durationSeconds;
        EXPECT_GT(held, 2.5);
        EXPECT_LT(held, 3.2);
        EXPECT_EQ(row()->duration, TrackMetadataLoader::formatDuration(held));
        ASSERT_EQ(vm.playlist().size(), 1);
        EXPECT_EQ(vm.playlist()[0].durationSeconds, std::optional(held));
        EXPECT_EQ(vm.playlist()[0].duration, row()->duration);
        EXPECT_EQ(playerctl({ QStringLiteral("metadata"), QStringLiteral("mpris:length") }),
            QString::number(std::llround(held * 1e6)));
        ASSERT_TRUE(LibraryPersistence::waitForCacheSaves(20000));
        const MetadataCache::Index cache = MetadataCache::loadIndex();
        ASSERT_NE(cache.find(path), nullptr);
        EXPECT_EQ(cache.find(path)->durationSeconds, std::optional(held));
    }
}

} // namespace
} // namespace quillmere
