// The system default changes in the desktop's sound settings while music plays: the view model on the real
// engine, playing to the sound server, with both sinks recorded from their monitors. With no device chosen,
// however the user came to that (a fresh start, System Default after a device, a chosen device that went
// away), the music follows the new default once, with the one cut the server's move makes; with a device chosen, it
// stays on that device. On the test server's sinks, on sinks that rewind, and on PipeWire's pulse server where PipeWire
// is installed.

#include "../audio/EngineTestSupport.h"

#include "audio/AudioPlaybackEngine.h"
#include "audio/PulseOutputDevices.h"
#include "library/LibraryViewModel.h"
#include "platform/Defaults.h"
#include "platform/Scheduler.h"
#include "support/PrivatePipeWire.h"
#include "support/TestSupport.h"

#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace quillmere {
namespace {

const QString kSpeakers = QStringLiteral("speakers_a");
const QString kHeadphones = QStringLiteral("headphones_b");
const QString kSpare = QStringLiteral("spare_c");
// The rate of the servers' sinks, so of what the monitors record.
constexpr double kRate = 48000;

QueueItem entryOf(const QUrl& url, const QString& title)
{
    return QueueItem(QUuid::createUuid(), title, {}, {}, {}, {}, {}, 0, {}, {}, std::nullopt, std::nullopt,
        std::nullopt, url, false);
}

QString pactl(const QStringList& arguments)
{
    return QString::fromUtf8(test::runProcess(QStringLiteral("pactl"), arguments, 10000).output.trimmed());
}

// The sink the player's stream is on (the only stream on the server), by its name.
QString playingOn()
{
    const QStringList input
        = pactl({ QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sink-inputs") }).split(u'\t');
    for (const QString& sink :
        pactl({ QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sinks") }).split(u'\n')) {
        const QStringList fields = sink.split(u'\t');
        if (input.size() > 1 && fields.size() > 1 && fields[0] == input[1])
            return fields[1];
    }
    return QString();
}

void setDefaultSink(const QString& sink)
{
    pactl({ QStringLiteral("set-default-sink"), sink });
}

// The view model as the application builds it (the standard defaults file, the real engine and the sound
// server's devices), at full volume.
class Player {
public:
    explicit Player(Scheduler& scheduler)
        : m_viewModel(LibraryViewModel::Services { .defaults = Defaults::standard(),
            .scheduler = scheduler,
            .engine = std::make_unique<AudioPlaybackEngine>(),
            .outputDevices = std::make_unique<PulseOutputDevices>() })
    {
        m_viewModel.setVolume(1);
    }
    ~Player()
    {
        // The stored choice would send the next player's sound elsewhere.
        if (m_viewModel.isPlaying())
            m_viewModel.togglePlayback();
        m_viewModel.selectOutputDevice(std::nullopt);
    }

    LibraryViewModel& operator*() { return m_viewModel; }
    LibraryViewModel* operator->() { return &m_viewModel; }

    // Plays the 20 s tone and ramp until a third of a second has been heard.
    bool play()
    {
        m_viewModel.setPlaylist({ entryOf(test::fixtureUrl(test::kToneRamp), QStringLiteral("tone")) });
        m_viewModel.togglePlayback();
        return playFor(0.3);
    }
    bool playFor(double seconds)
    {
        const double until = m_viewModel.audio().elapsedSeconds() + seconds;
        return test::waitUntil([&] { return m_viewModel.audio().elapsedSeconds() >= until; });
    }
    // Chooses the device of that name in the output menu (none: System Default), once the menu offers it.
    bool choose(const std::optional<QString>& name)
    {
        std::optional<AudioOutput::OutputDevice> device;
        const bool offered = test::waitUntil([&] {
            for (const AudioOutput::OutputDevice& candidate : m_viewModel.availableOutputDevices()) {
                if (candidate.name == name)
                    device = candidate;
            }
            return device.has_value() || !name;
        });
        if (!offered)
            return false;
        m_viewModel.selectOutputDevice(device);
        return true;
    }

private:
    LibraryViewModel m_viewModel;
};

// A third sink, "Spare", loaded for the test and unloaded at its end at the latest.
class SpareSink {
public:
    bool load()
    {
        m_module = pactl({ QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
            QStringLiteral("sink_name=") + kSpare, QStringLiteral("format=float32le"), QStringLiteral("rate=48000"),
            QStringLiteral("channels=2"), QStringLiteral("sink_properties=device.description=Spare") });
        return !m_module.isEmpty();
    }
    void unload()
    {
        if (!m_module.isEmpty())
            pactl({ QStringLiteral("unload-module"), std::exchange(m_module, QString()) });
    }
    ~SpareSink() { unload(); }

private:
    QString m_module;
};

// A recording of a sink's monitor goes along with the server's default source, which on a server with no
// source of its own is the default sink's monitor: a source of the test's own, made the default, keeps each
// recording on its sink while the default sink changes. (PipeWire's pulse server makes no such source.)
class DefaultSourceApart {
public:
    DefaultSourceApart()
    {
        m_module = pactl({ QStringLiteral("load-module"), QStringLiteral("module-null-source"),
            QStringLiteral("source_name=quiet_source") });
        if (!m_module.isEmpty())
            pactl({ QStringLiteral("set-default-source"), QStringLiteral("quiet_source") });
    }
    ~DefaultSourceApart()
    {
        // Gone, it leaves the server to pick its default source as before.
        if (!m_module.isEmpty())
            pactl({ QStringLiteral("unload-module"), m_module });
    }

private:
    QString m_module;
};

// Puts the system default back on the speakers, whatever a case left.
struct DefaultOnSpeakers {
    DefaultOnSpeakers() { setDefaultSink(kSpeakers); }
    ~DefaultOnSpeakers() { setDefaultSink(kSpeakers); }
};

// Each way of playing with nothing chosen: the system default then becomes the headphones while the music
// plays on the speakers. The speakers stop at one cut and the headphones sound from it on; nothing is
// stored but what the user chose, and the label names the headphones.
// monitorsApart: the monitors' recordings stay on their sinks (not on PipeWire 0.3.65, whose pulse server moves
// a monitor's recording along with the default sink, so that both recordings end up on the headphones; there
// only where the music ends up is checked).
void expectTheDefaultFollowedOnce(Scheduler& scheduler, bool monitorsApart = true)
{
    enum class Way { freshStart, systemDefaultAfterADevice, chosenDeviceGone };
    for (const Way way : { Way::freshStart, Way::systemDefaultAfterADevice, Way::chosenDeviceGone }) {
        SCOPED_TRACE(way == Way::freshStart             ? "a fresh start"
                : way == Way::systemDefaultAfterADevice ? "System Default after a device"
                                                        : "a chosen device that went away");
        const DefaultOnSpeakers restore;
        SpareSink spare;
        Player player(scheduler);
        ASSERT_FALSE(player->selectedOutputDeviceName().has_value());
        ASSERT_TRUE(player.play());
        std::optional<QString> stored;
        if (way == Way::systemDefaultAfterADevice) {
            ASSERT_TRUE(player.choose(QStringLiteral("Headphones B")));
            ASSERT_TRUE(test::waitUntil([] { return playingOn() == kHeadphones; }));
            ASSERT_TRUE(player.playFor(0.3));
            ASSERT_TRUE(player.choose(std::nullopt));
        } else if (way == Way::chosenDeviceGone) {
            ASSERT_TRUE(spare.load());
            ASSERT_TRUE(player.choose(QStringLiteral("Spare")));
            ASSERT_TRUE(test::waitUntil([] { return playingOn() == kSpare; }));
            ASSERT_TRUE(player.playFor(0.3));
            spare.unload();
            stored = QStringLiteral("Spare");
        }
        ASSERT_TRUE(
            test::waitUntil([&] { return playingOn() == kSpeakers && player->outputDeviceName() == "Speakers A"; }));
        ASSERT_TRUE(player.playFor(0.5));

        const DefaultSourceApart apart;
        test::BothSinks sinks;
        QString error;
        ASSERT_TRUE(sinks.start(&error)) << error.toStdString();
        QTest::qWait(300);
        setDefaultSink(kHeadphones);
        ASSERT_TRUE(test::waitUntil([] { return playingOn() == kHeadphones; }, 3000)) << playingOn().toStdString();
        // Long enough for a bounce back and forth to show.
        QTest::qWait(1500);
        const std::vector<float> onSpeakers = sinks.speakers.stop();
        const std::vector<float> onHeadphones = sinks.headphones.stop();

        // The music stops on the speakers at one cut and goes on from there on the headphones: one run of the
        // ramp on each, with nothing skipped or heard twice between them beyond what the server's move loses.
        const std::vector<test::RampRun> speakers = test::rampRuns(onSpeakers);
        const std::vector<test::RampRun> headphones = test::rampRuns(onHeadphones);
        if (monitorsApart) {
            EXPECT_EQ(speakers.size(), 1u) << "heard on the speakers:" << test::describe(speakers);
            ASSERT_EQ(headphones.size(), 1u) << "heard on the headphones:" << test::describe(headphones);
            if (speakers.size() == 1) {
                EXPECT_NEAR(headphones[0].first, speakers[0].last, 0.05 * kRate);
            }
            EXPECT_GT(headphones[0].last - headphones[0].first, kRate) << "the headphones fell silent";
        }
        EXPECT_EQ(playingOn(), kHeadphones);
        EXPECT_TRUE(player->isPlaying());
        EXPECT_EQ(player->selectedOutputDeviceName(), stored);
        EXPECT_EQ(Defaults::standard().value(DefaultsKeys::outputDeviceName).toText(), stored);
        EXPECT_EQ(player->outputDeviceName(), QStringLiteral("Headphones B"));
    }
}

// A device chosen in the output menu stays chosen, stored and shown, and the music stays on it (or comes back
// to it at once, where the server took it along to the new default) while the default changes.
void expectTheChosenDeviceKept(Scheduler& scheduler)
{
    struct Case {
        const char* what;
        QString chosen;
        QStringList defaults; // the system default, in turn
        QString playsOn;
    };
    const Case cases[] = {
        { "the default chosen", QStringLiteral("Speakers A"), { kHeadphones }, kSpeakers },
        { "another device chosen, which becomes the default and then not", QStringLiteral("Headphones B"),
            { kHeadphones, kSpeakers }, kHeadphones },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DefaultOnSpeakers restore;
        Player player(scheduler);
        ASSERT_TRUE(player.choose(c.chosen));
        ASSERT_TRUE(player.play());
        for (const QString& sink : c.defaults) {
            setDefaultSink(sink);
            QTest::qWait(300);
        }
        ASSERT_TRUE(test::waitUntil([&] { return playingOn() == c.playsOn; }, 3000)) << playingOn().toStdString();
        QTest::qWait(300);
        EXPECT_EQ(playingOn(), c.playsOn);
        EXPECT_TRUE(player->isPlaying());
        EXPECT_EQ(player->selectedOutputDeviceName(), c.chosen);
        EXPECT_EQ(Defaults::standard().value(DefaultsKeys::outputDeviceName).toText(), c.chosen);
        EXPECT_EQ(player->outputDeviceName(), c.chosen);
    }
}

TEST(LibraryViewModelDefaultDeviceTest, WithNothingChosenTheDefaultIsFollowedOnceHoweverTheUserGotThere)
{
    QtScheduler scheduler;
    expectTheDefaultFollowedOnce(scheduler);
}

TEST(LibraryViewModelDefaultDeviceTest, AChangeOfTheSystemDefaultLeavesTheChosenDeviceChosen)
{
    QtScheduler scheduler;
    expectTheChosenDeviceKept(scheduler);
}

// The same on PipeWire's pulse server, which the player meets on most desktops now.
TEST(LibraryViewModelDefaultDeviceTest, OnPipeWireTheDefaultIsFollowedOnceAndAChosenDeviceKept)
{
    QString missing;
    if (!test::PrivatePipeWire::available(&missing))
        GTEST_SKIP() << missing.toStdString() << " is not installed";
    if (qgetenv("QUILLMERE_TEST_SINKS") == "rewinding")
        GTEST_SKIP() << "PipeWire's sinks are its own";
    test::PrivatePipeWire pipeWire;
    QString error;
    ASSERT_TRUE(pipeWire.start(&error)) << error.toStdString();
    // Everything here (the player, pactl, the recorders) speaks to PipeWire from now on.
    qputenv("PULSE_SERVER", pipeWire.serverString().toLocal8Bit());
    QtScheduler scheduler;
    expectTheDefaultFollowedOnce(scheduler, false);
    expectTheChosenDeviceKept(scheduler);
}

} // namespace
} // namespace quillmere
