// The real program when its sound server goes away: started with a library stored from an earlier run, on a
// private X display and session bus, on a sound server of the test's own, driven with playerctl as panels and
// media keys drive it. The server is killed (a crash, a desktop restarting its sound service) or asked to quit
// while the program plays, stands paused and stands stopped; every media control keeps the program running and
// answering, and the window says why nothing plays. Once the server is started again at the same address, Play is
// heard on its monitor, without restarting the program. On PulseAudio and, where it is installed, on PipeWire's
// pulse server. Skips where Xvfb or openbox are missing.

#include "../audio/EngineTestSupport.h"

#include "ProgramOnX.h"

#include "support/AccessibleNames.h"
#include "support/PrivatePipeWire.h"
#include "support/PrivatePulse.h"

#include <QJsonArray>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace quillmere {
namespace {

const QString kTitle = QStringLiteral("tone_ramp_48k");

// Whatever server it is: taken away and brought back at the same address.
struct Server {
    QString address;
    std::function<void()> takeAway;
    std::function<bool(QString*)> bringBack;
};

enum class State { playing, paused, stopped };

class ProgramServerLossTest : public test::ProgramOnX {
protected:
    QString status() { return playerctl({ QStringLiteral("status") }); }

    // Answers over the media-player interface, as the desktop's panel asks.
    bool answers()
    {
        const QString shown = status();
        return m_program.state() == QProcess::Running
            && (shown == QStringLiteral("Playing") || shown == QStringLiteral("Paused")
                || shown == QStringLiteral("Stopped"));
    }

    // Whether the window shows the text (read as assistive tools read it) within the time given.
    bool shows(const QString& text, int timeoutMs)
    {
        return test::waitUntil([&] { return test::accessibleNames(*m_reader).contains(text); }, timeoutMs);
    }

    // Plays from the server's start, on its default sink, and loses it in the state given; then reaches for every
    // media control while it is away; then plays once it is back, heard on its monitor.
    void loseAndComeBack(const Server& server)
    {
        const QString cannotPlay = QStringLiteral("Can't play \"%1\"").arg(kTitle);
        for (const State state : { State::playing, State::paused, State::stopped }) {
            SCOPED_TRACE(static_cast<int>(state));
            playerctl({ QStringLiteral("play") });
            ASSERT_TRUE(test::waitUntil([&] { return status() == QStringLiteral("Playing"); }, 10000)) << output();
            QTest::qWait(500);
            if (state == State::paused)
                playerctl({ QStringLiteral("pause") });
            else if (state == State::stopped)
                playerctl({ QStringLiteral("stop") });
            QTest::qWait(300);
            server.takeAway();
            // Playing, the program notices by itself, tries to play on, gives up and says so.
            if (state == State::playing) {
                EXPECT_TRUE(shows(cannotPlay, 10000)) << "the window does not say why nothing plays";
            }
            QTest::qWait(3000);
            ASSERT_TRUE(answers()) << output();

            for (const QStringList& control : std::vector<QStringList> {
                     { QStringLiteral("play") },
                     { QStringLiteral("pause") },
                     { QStringLiteral("play-pause") },
                     { QStringLiteral("stop") },
                     { QStringLiteral("next") },
                     { QStringLiteral("previous") },
                     { QStringLiteral("position"), QStringLiteral("5") },
                     { QStringLiteral("volume"), QStringLiteral("0.5") },
                 }) {
                SCOPED_TRACE(control.join(u' ').toStdString());
                playerctl(control);
                QTest::qWait(300);
                ASSERT_TRUE(answers()) << output();
                EXPECT_NE(status(), QStringLiteral("Playing"));
            }
            playerctl({ QStringLiteral("play") });
            EXPECT_TRUE(shows(cannotPlay, 3000)) << "Play does not say why nothing plays";
            EXPECT_NE(status(), QStringLiteral("Playing"));

            QString error;
            ASSERT_TRUE(server.bringBack(&error)) << error.toStdString();
            test::MonitorRecorder speakers(QStringLiteral("speakers_a"), server.address);
            ASSERT_TRUE(speakers.start(&error)) << error.toStdString();
            playerctl({ QStringLiteral("volume"), QStringLiteral("1.0") });
            playerctl({ QStringLiteral("play") });
            ASSERT_TRUE(test::waitUntil([&] { return status() == QStringLiteral("Playing"); }, 10000)) << output();
            QTest::qWait(700);
            playerctl({ QStringLiteral("pause") });
            const std::vector<test::RampRun> heard = test::rampRuns(speakers.stopOnceQuiet());
            ASSERT_FALSE(heard.empty()) << "Play was not heard after the server came back";
            // (That it plays, not how smoothly: a lost quantum of PipeWire's splits the runs.)
            double heardFrames = 0;
            for (const test::RampRun& run : heard)
                heardFrames += run.last - run.first;
            EXPECT_GT(heardFrames, 0.3 * 48000) << test::describe(heard);
            playerctl({ QStringLiteral("stop") });
        }
    }

    void launchOn(const QString& server)
    {
        const QString track = test::fixtureUrl(test::kToneRamp).toLocalFile();
        storeDefaults({
            { QStringLiteral("Quillmere.ImportedAudioPaths"), QJsonArray { track } },
            { QStringLiteral("Quillmere.Volume"), 1.0 },
        });
        QString error;
        ASSERT_TRUE(m_accessibility.start(&error)) << error.toStdString();
        m_launcher = std::make_unique<test::AccessibilityBusService>(m_bus.address(), m_accessibility.address());
        ASSERT_TRUE(m_launcher->start(&error)) << error.toStdString();
        m_reader = m_accessibility.connect(QStringLiteral("reader"));
        QProcessEnvironment environment
            = test::accessibilityEnvironment(m_x.programEnvironment(m_bus.address(), m_home.path()));
        environment.insert(QStringLiteral("PULSE_SERVER"), server);
        launch(environment);
        ASSERT_TRUE(m_x.waitForWindow(QStringLiteral("^Quillmere$"), 60000)) << output();
        ASSERT_TRUE(test::waitUntil(
            [&] {
                return playerctl({ QStringLiteral("metadata"), QStringLiteral("title") }) == kTitle;
            },
            60000))
            << output();
    }

    test::PrivateSessionBus m_accessibility;
    std::unique_ptr<test::AccessibilityBusService> m_launcher;
    std::optional<QDBusConnection> m_reader;
};

TEST_F(ProgramServerLossTest, PulseAudioKilledOrQuitLeavesTheProgramRunningAndPlayPlaysOnceItIsBack)
{
    test::PrivatePulse pulse(true);
    QString error;
    ASSERT_TRUE(pulse.start(&error)) << error.toStdString();
    launchOn(pulse.serverString());
    for (const bool killed : { true, false }) {
        if (HasFatalFailure())
            return;
        SCOPED_TRACE(killed ? "killed" : "asked to quit");
        loseAndComeBack({ pulse.serverString(),
            [&] {
                if (killed)
                    pulse.kill();
                else
                    pulse.stop();
            },
            [&](QString* why) { return pulse.start(why); } });
    }
}

TEST_F(ProgramServerLossTest, PipeWiresPulseServerRestartedLeavesTheProgramRunningAndPlayPlaysOnceItIsBack)
{
    test::PrivatePipeWire pipewire;
    bool started = false;
    test::startOrSkip(pipewire, &started);
    if (!started)
        return;
    launchOn(pipewire.serverString());
    if (HasFatalFailure())
        return;
    loseAndComeBack(
        { pipewire.serverString(), [&] { pipewire.kill(); }, [&](QString* why) { return pipewire.start(why); } });
}

} // namespace
} // namespace quillmere
