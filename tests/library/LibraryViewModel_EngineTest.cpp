#include "../audio/EngineTestSupport.h"

#include "audio/AudioPlaybackEngine.h"
#include "audio/GainStage.h"
#include "audio/PulseOutputDevices.h"
#include "library/LibraryViewModel.h"
#include "platform/Defaults.h"
#include "platform/Scheduler.h"
#include "support/TestSupport.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

namespace quillmere {
namespace {

// The rate of the test server's sinks, so of what the monitor records.
constexpr std::size_t kRate = 48000;

// A queue entry of the file.
QueueItem entryOf(const QUrl& url, const QString& title)
{
    return QueueItem(QUuid::createUuid(), title, {}, {}, {}, {}, {}, 0, {}, {}, std::nullopt, std::nullopt,
        std::nullopt, url, false);
}

// The view model as the application builds it: the standard defaults file and the real engine, which plays
// to the sound server.
std::unique_ptr<LibraryViewModel> serverViewModel(Scheduler& scheduler)
{
    return std::make_unique<LibraryViewModel>(LibraryViewModel::Services { .defaults = Defaults::standard(),
        .scheduler = scheduler,
        .engine = std::make_unique<AudioPlaybackEngine>(),
        .outputDevices = std::make_unique<PulseOutputDevices>() });
}

// Where the sound of a recorded channel begins, and where it ends after its last sample above silence.
struct Sound {
    std::size_t begin = 0;
    std::size_t end = 0;
};
Sound soundIn(const std::vector<float>& channel)
{
    Sound sound;
    while (sound.begin < channel.size() && std::fabs(channel[sound.begin]) < 1e-3f)
        ++sound.begin;
    sound.end = channel.size();
    while (sound.end > sound.begin && std::fabs(channel[sound.end - 1]) < 1e-3f)
        --sound.end;
    return sound;
}

// The view model on the real engine playing to the sound server at full volume, its monitor recorded.
class LibraryViewModelSoundTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(m_recorder.start(&error)) << error.toStdString();
        m_viewModel = serverViewModel(m_scheduler);
        m_viewModel->setVolume(1);
    }

    test::MonitorRecorder m_recorder;
    QtScheduler m_scheduler;
    std::unique_ptr<LibraryViewModel> m_viewModel;
};

// A quarter of a second of the channel from the frame on.
std::vector<float> quarterSecond(const std::vector<float>& channel, std::size_t from)
{
    return std::vector<float>(channel.begin() + static_cast<std::ptrdiff_t>(from),
        channel.begin() + static_cast<std::ptrdiff_t>(from + kRate / 4));
}

// The view model as the application builds it: the standard defaults file and
// the real engine, which receives the restored volume and equalizer.
TEST(LibraryViewModelEngineTest, RestoredSettingsReachTheRealEngine)
{
    const QList<double> rock { 4, 3, 1, 0, -1, 0, 1, 3, 4, 4 };
    Defaults& defaults = Defaults::standard();
    defaults.set(DefaultsKeys::volume, DefaultsValue::number(0.3));
    defaults.set(DefaultsKeys::eqGains10, DefaultsValue::numberList(rock));
    defaults.set(DefaultsKeys::eqPreamp, DefaultsValue::number(-3));
    defaults.set(DefaultsKeys::eqEnabled, DefaultsValue::boolean(true));

    QtScheduler scheduler;
    const std::unique_ptr<LibraryViewModel> made = serverViewModel(scheduler);
    LibraryViewModel& viewModel = *made;
    auto* engine = dynamic_cast<AudioPlaybackEngine*>(&viewModel.audio());
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->volume(), 0.3);
    const EqualizerSettings& equalizer = engine->equalizerSettings();
    EXPECT_TRUE(equalizer.enabled);
    EXPECT_EQ(equalizer.preampDb, -3);
    EXPECT_EQ(QList<double>(equalizer.gainsDb.begin(), equalizer.gainsDb.end()), rock);
    EXPECT_EQ(viewModel.spectrum(), engine->spectrum());
    EXPECT_NE(viewModel.spectrum(), nullptr);

    viewModel.setVolume(0.4);
    EXPECT_EQ(engine->volume(), 0.4);
    defaults.flush();
    QFile file(Defaults::standardFilePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("\"Quillmere.Volume\":0.4"));
}

// Two short files played through the real engine on the sound server, the
// second started by the end of the first: the monitor hears both tones in
// order, each counts one play, and the queue ends on the second.
TEST_F(LibraryViewModelSoundTest, PlaysTwoFilesOneAfterTheOtherToTheEndOfTheQueue)
{
    LibraryViewModel& viewModel = *m_viewModel;
    viewModel.setPlayCounts({});
    const QUrl first = test::fixtureUrl(QStringLiteral("engine/tone1k_48k.flac")); // 1.5 s
    const QUrl second = test::fixtureUrl(QStringLiteral("engine/tone440_48k.wav")); // 1 s
    viewModel.setPlaylist({ entryOf(first, QStringLiteral("one")), entryOf(second, QStringLiteral("two")) });
    QSignalSpy starts(&viewModel, &LibraryViewModel::playCountsChanged);

    viewModel.playItem(viewModel.playlist()[0].id(), true);
    // The file is opened off the main thread; playing starts once it is open.
    ASSERT_TRUE(test::waitUntil([&] { return viewModel.audio().isPlaying(); }))
        << viewModel.lastImportMessage().toStdString();
    ASSERT_TRUE(test::waitUntil([&] { return starts.count() == 2; }, 5000)) << "the second file never started";
    ASSERT_TRUE(test::waitUntil([&] { return !viewModel.isPlaying(); }, 5000)) << "the queue never ended";
    const std::vector<float> heard = m_recorder.stop();

    EXPECT_EQ(viewModel.playCounts().value(trackPath(first), 0), 1);
    EXPECT_EQ(viewModel.playCounts().value(trackPath(second), 0), 1);
    EXPECT_TRUE(viewModel.playlist()[1].isPlaying) << "the entry played last stays current";
    EXPECT_FALSE(viewModel.playlist()[0].isPlaying);
    EXPECT_EQ(viewModel.progress(), 1);
    EXPECT_EQ(viewModel.lastImportMessage(), QString());

    // The monitor heard the 1 kHz tone and then the 440 Hz one.
    const std::vector<float> left = test::channelOf(heard, 2, 0);
    const Sound sound = soundIn(left);
    ASSERT_GT(sound.end - sound.begin, 2 * kRate) << "less than the two files' 2.5 s was heard";
    EXPECT_NEAR(test::toneFrequency(quarterSecond(left, sound.begin + kRate / 2), kRate), 1000, 5);
    EXPECT_NEAR(test::toneFrequency(quarterSecond(left, sound.end - kRate / 2), kRate), 440, 5);
}

// A pause in the last moments of a track, with the next track queued to follow it gaplessly, and then Play:
// the rest of the track plays and then the next one, or the next one from its start where nothing of the
// track was left. The paused track never starts again.
TEST_F(LibraryViewModelSoundTest, APauseJustBeforeATracksEndThenPlayGoesOnWithTheNextTrack)
{
    LibraryViewModel& viewModel = *m_viewModel;
    auto* engine = dynamic_cast<AudioPlaybackEngine*>(&viewModel.audio());
    ASSERT_NE(engine, nullptr);
    const QUrl first = test::fixtureUrl(QStringLiteral("engine/tone480_48k.flac")); // 1 s
    const QUrl second = test::fixtureUrl(QStringLiteral("engine/tone1k_48k.flac")); // 1.5 s, the same format
    for (const double beforeEnd : { 0.2, 0.15, 0.08, 0.03, 0.005 }) {
        SCOPED_TRACE(beforeEnd);
        viewModel.setPlayCounts({});
        viewModel.setPlaylist({ entryOf(first, QStringLiteral("one")), entryOf(second, QStringLiteral("two")) });
        viewModel.playItem(viewModel.playlist()[0].id(), true);
        ASSERT_TRUE(test::waitUntil([&] { return engine->isPlaying() && engine->pendingNextUrl() == second; }))
            << "the next track was not queued to follow";
        ASSERT_TRUE(test::waitUntil([&] { return engine->elapsedSeconds() >= engine->duration() - beforeEnd; }));
        viewModel.togglePlayback();
        EXPECT_FALSE(viewModel.isPlaying());
        QTest::qWait(300);
        viewModel.togglePlayback();
        ASSERT_TRUE(test::waitUntil([&] { return viewModel.playlist()[1].isPlaying; }, 5000))
            << "the next track never became current";
        EXPECT_TRUE(viewModel.isPlaying());
        EXPECT_EQ(viewModel.playCounts().value(trackPath(first), 0), 1) << "the paused track started again";
        EXPECT_EQ(viewModel.playCounts().value(trackPath(second), 0), 1);
        ASSERT_TRUE(test::waitUntil([&] { return engine->elapsedSeconds() > 0.3; }, 5000));
        EXPECT_EQ(viewModel.playCounts().value(trackPath(first), 0), 1) << "the paused track started again";
        viewModel.togglePlayback();
    }
}

// The desktop's sound settings move the player to another device while it plays the system default: the
// music goes on there and the output menu shows that device, chosen.
TEST_F(LibraryViewModelSoundTest, AMoveByTheDesktopsSoundSettingsShowsTheDeviceAsChosen)
{
    LibraryViewModel& viewModel = *m_viewModel;
    ASSERT_FALSE(viewModel.selectedOutputDeviceName().has_value());
    viewModel.setPlaylist({ entryOf(test::fixtureUrl(QStringLiteral("engine/tone440_long_48k.flac")), // 8 s
        QStringLiteral("tone")) });
    viewModel.togglePlayback();
    ASSERT_TRUE(test::waitUntil([&] { return viewModel.audio().elapsedSeconds() > 0.3; }));
    EXPECT_EQ(viewModel.outputDeviceName(), QStringLiteral("Speakers A"));

    const test::ProcessResult inputs = test::runProcess(
        QStringLiteral("pactl"), { QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sink-inputs") });
    const QList<QByteArray> lines = inputs.output.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 1) << inputs.output.toStdString();
    const test::ProcessResult moved = test::runProcess(QStringLiteral("pactl"),
        { QStringLiteral("move-sink-input"), QString::fromUtf8(lines.front().split('\t').front()),
            QStringLiteral("headphones_b") });
    EXPECT_EQ(moved.exitCode, 0) << moved.output.toStdString();

    ASSERT_TRUE(
        test::waitUntil([&] { return viewModel.selectedOutputDeviceName() == QStringLiteral("Headphones B"); }));
    EXPECT_EQ(viewModel.outputDeviceName(), QStringLiteral("Headphones B"));
    EXPECT_TRUE(viewModel.isPlaying());
    const double movedAt = viewModel.audio().elapsedSeconds();
    ASSERT_TRUE(test::waitUntil([&] { return viewModel.audio().elapsedSeconds() > movedAt + 0.3; }));
    viewModel.togglePlayback();
    // The stored choice would send the next test's sound to the headphones.
    viewModel.selectOutputDevice(std::nullopt);
}

// Play and Pause pressed before the file is open (it opens off the main thread, and its report needs the event
// loop this test holds up between the two): the file opens paused at its start, the sound server hears nothing
// of it until the next Play, and then the whole file from its beginning.
TEST_F(LibraryViewModelSoundTest, APauseWhileTheFileOpensHoldsItAtItsStart)
{
    LibraryViewModel& viewModel = *m_viewModel;
    auto* engine = dynamic_cast<AudioPlaybackEngine*>(&viewModel.audio());
    ASSERT_NE(engine, nullptr);
    viewModel.setPlaylist({ entryOf(test::fixtureUrl(QStringLiteral("engine/tone1k_48k.flac")), // 1.5 s
        QStringLiteral("tone")) });

    viewModel.togglePlayback();
    ASSERT_EQ(engine->filesOpening(), 1);
    viewModel.togglePlayback();
    EXPECT_FALSE(viewModel.isPlaying());
    ASSERT_TRUE(test::waitUntil([&] { return engine->filesOpening() == 0; }));
    EXPECT_TRUE(engine->hasLoadedFile());
    EXPECT_FALSE(engine->isPlaying());
    EXPECT_FALSE(viewModel.isPlaying());

    // Paused a while: then played to its end.
    constexpr int kPausedMs = 300;
    QTest::qWait(kPausedMs);
    EXPECT_FALSE(engine->isPlaying());
    viewModel.togglePlayback();
    EXPECT_TRUE(engine->isPlaying());
    ASSERT_TRUE(test::waitUntil([&] { return !viewModel.isPlaying(); }, 5000)) << "the file never played out";
    const std::vector<float> left = test::channelOf(m_recorder.stopOnceQuiet(), 2, 0);
    const Sound sound = soundIn(left);
    EXPECT_GE(sound.begin, kRate * kPausedMs / 1000) << "sound came before the Play that followed the pause";
    EXPECT_NEAR(static_cast<double>(sound.end - sound.begin) / kRate, 1.5, 0.05) << "the whole file, once";
    ASSERT_GT(sound.end - sound.begin, kRate / 4);
    EXPECT_NEAR(test::toneFrequency(quarterSecond(left, sound.begin), kRate), 1000, 5);
}

// The end of a file with a thousand missing files and a damaged one behind it,
// on the real engine pulling into memory: the run is passed over in one go to
// the file that plays, each bad file marked once, and that file's end ends the queue.
TEST(LibraryViewModelEngineTest, ARunOfAThousandUnplayableFilesIsPassedOverOnTheRealEngine)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString damaged = folder.filePath(QStringLiteral("damaged.flac"));
    {
        QFile file(damaged);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("This is no audio file.\n").repeated(2000));
    }
    auto output = std::make_unique<OfflineSink>(AudioFormat { 48000, 2 });
    OfflineSink* sink = output.get();
    QtScheduler scheduler;
    LibraryViewModel viewModel({ .defaults = Defaults::standard(),
        .scheduler = scheduler,
        .engine = std::make_unique<AudioPlaybackEngine>(std::move(output)),
        .outputDevices = std::make_unique<PulseOutputDevices>() });
    viewModel.setPlayCounts({});
    const QUrl first = test::fixtureUrl(QStringLiteral("engine/tone440_48k.wav")); // 1 s
    const QUrl last = test::fixtureUrl(QStringLiteral("engine/tone1k_48k.flac")); // 1.5 s
    QList<QueueItem> queue { entryOf(first, QStringLiteral("first")) };
    for (int i = 0; i < 1000; ++i)
        queue << entryOf(QUrl::fromLocalFile(folder.filePath(QStringLiteral("gone/%1.flac").arg(i))), {});
    queue << entryOf(QUrl::fromLocalFile(damaged), QStringLiteral("damaged")) << entryOf(last, QStringLiteral("last"));
    viewModel.setPlaylist(queue);

    // Pulls the output until `done`, letting the engine's reports reach the view model.
    const auto playUntil = [&](const std::function<bool()>& done) {
        const QDeadlineTimer deadline(20000);
        while (!done() && !deadline.hasExpired()) {
            sink->render(4800);
            QCoreApplication::processEvents();
        }
        return done();
    };
    viewModel.playItem(viewModel.playlist()[0].id(), true);
    // The file is opened off the main thread; playing starts once it is open.
    ASSERT_TRUE(test::waitUntil([&] { return viewModel.audio().isPlaying(); }))
        << viewModel.lastImportMessage().toStdString();
    ASSERT_TRUE(playUntil([&] { return viewModel.playCounts().value(trackPath(last), 0) == 1; }));
    EXPECT_TRUE(viewModel.playlist().last().isPlaying);
    EXPECT_TRUE(viewModel.isPlaying());
    EXPECT_EQ(viewModel.unavailablePaths().size(), 1001);
    EXPECT_TRUE(viewModel.unavailablePaths().contains(damaged));
    EXPECT_EQ(viewModel.lastImportMessage(), QStringLiteral("Can't play \"damaged\""));

    ASSERT_TRUE(playUntil([&] { return !viewModel.isPlaying(); })) << "the last file never ended";
    EXPECT_EQ(viewModel.progress(), 1);
    EXPECT_TRUE(viewModel.playlist().last().isPlaying) << "the entry played last stays current";
    EXPECT_EQ(viewModel.playCounts().value(trackPath(first), 0), 1);
    EXPECT_EQ(viewModel.playCounts().value(trackPath(last), 0), 1);
    EXPECT_FALSE(viewModel.audio().hasLoadedFile());
}

// Queue [a, b, c] of files of one format on the real engine pulling into memory, b queued to follow a, and b's
// removal asked for at moments ever closer to a's end, up to its last frame: c follows a without a sample gained
// or lost, as it would had it been next from the start. Where the output's device buffer (60 ms here) held the
// start of b already when the removal came, that much of b is heard, and then b goes out over a fade and c
// comes in over another, from its first frame.
TEST(LibraryViewModelEngineTest, RemovingTheNextEntryJustBeforeTheEndLetsTheOneAfterItFollowGaplessly)
{
    const QString names[] = { QStringLiteral("gapless/late_a.flac"), QStringLiteral("gapless/late_b.flac"),
        QStringLiteral("gapless/late_c.flac") };
    const std::vector<float> a = test::decodeFile(names[0]);
    const std::vector<float> b = test::decodeFile(names[1]);
    const std::vector<float> c = test::decodeFile(names[2]);
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    ASSERT_FALSE(c.empty());
    const std::size_t aFrames = a.size() / 2;
    constexpr std::size_t kDeviceFrames = kRate * 60 / 1000;

    // Frames of a left when the removal is asked for.
    for (const std::size_t left :
        { std::size_t(24000), std::size_t(4800), kDeviceFrames, std::size_t(2400), std::size_t(480), std::size_t(1) }) {
        SCOPED_TRACE(testing::Message() << left << " frames before the end");
        auto output = std::make_unique<OfflineSink>(AudioFormat { kRate, 2 }, true, static_cast<int>(kDeviceFrames));
        OfflineSink* sink = output.get();
        QtScheduler scheduler;
        LibraryViewModel viewModel({ .defaults = Defaults::standard(),
            .scheduler = scheduler,
            .engine = std::make_unique<AudioPlaybackEngine>(std::move(output)),
            .outputDevices = std::make_unique<PulseOutputDevices>() });
        auto* engine = dynamic_cast<AudioPlaybackEngine*>(&viewModel.audio());
        ASSERT_NE(engine, nullptr);
        viewModel.setVolume(1);
        viewModel.setSoundCheckEnabled(false);
        viewModel.setEqEnabled(false);
        QList<QueueItem> queue;
        for (const QString& name : names)
            queue << entryOf(test::fixtureUrl(name), name);
        viewModel.setPlaylist(queue);
        viewModel.playItem(queue[0].id(), true);
        ASSERT_TRUE(test::waitUntil([&] { return engine->pendingNextUrl() == test::fixtureUrl(names[1]); }));

        std::vector<float> heard;
        const auto pull = [&](std::size_t frames) {
            while (frames > 0) {
                const std::vector<float> got = sink->render(static_cast<int>(std::min<std::size_t>(frames, 2400)));
                if (got.empty())
                    break;
                heard.insert(heard.end(), got.begin(), got.end());
                frames -= got.size() / 2;
                QCoreApplication::processEvents();
            }
        };
        pull(aFrames - left);
        viewModel.removeTracks({ trackPath(test::fixtureUrl(names[1])) });
        EXPECT_TRUE(test::waitUntil([&] { return engine->pendingNextUrl() == test::fixtureUrl(names[2]); }))
            << "c never queued to follow";
        const std::size_t held = kDeviceFrames > left ? kDeviceFrames - left : 0;
        const auto fade = held > 0 ? static_cast<std::size_t>(kRate * AudioPlaybackEngine::kFadeMs / 1000) : 0;
        const std::size_t cHalf = c.size() / 4;
        pull(left + held + fade + cHalf);
        QCoreApplication::processEvents();
        EXPECT_NEAR(viewModel.audio().elapsedSeconds(), static_cast<double>(cHalf) / kRate, 1.0 / kRate)
            << "c's clock starts with its first frame";
        pull(c.size() / 2 - cHalf + kRate / 10);
        ASSERT_TRUE(test::waitUntil([&] { return viewModel.playlist().size() == 2; })) << "the removal never showed";
        EXPECT_TRUE(viewModel.playlist()[1].isPlaying) << "c is the current entry";

        std::vector<float> expected = a;
        expected.insert(expected.end(), b.begin(), b.begin() + static_cast<std::ptrdiff_t>((held + fade) * 2));
        GainStage::fade(
            expected.data() + (aFrames + held) * 2, static_cast<int>(fade), 2, 0, static_cast<int>(fade), false);
        const std::size_t cFrom = expected.size();
        expected.insert(expected.end(), c.begin(), c.end());
        GainStage::fade(expected.data() + cFrom, static_cast<int>(fade), 2, 0, static_cast<int>(fade), true);
        ASSERT_GE(heard.size(), expected.size());
        std::size_t mismatches = 0;
        std::size_t firstMismatch = 0;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            if (heard[i] != expected[i] && mismatches++ == 0)
                firstMismatch = i / 2;
        }
        EXPECT_EQ(mismatches, 0u) << "from frame " << firstMismatch << "; a ends at " << aFrames;
        EXPECT_TRUE(std::all_of(heard.begin() + static_cast<std::ptrdiff_t>(expected.size()), heard.end(),
            [](float sample) { return sample == 0.0f; }))
            << "then silence";
    }
}

} // namespace
} // namespace quillmere
