// What the real program plays when the desktop's media controls pause it, take it up again and seek, and
// when the system default device changes: started with a library stored from an earlier run, on a private X
// display and session bus, driven with playerctl as panels and media keys drive it, and recorded from both
// sinks' monitors. It runs on sinks that do not rewind and on sinks that rewind, as those of sound cards do.
// Skips where Xvfb or openbox are missing.

#include "../audio/EngineTestSupport.h"

#include "ProgramOnX.h"

#include "audio/AudioPlaybackEngine.h"
#include "support/PrivatePulse.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>

namespace quillmere {
namespace {

// Frames a fade takes at the sinks' 48 kHz.
constexpr double kFadeFrames = 48000.0 * AudioPlaybackEngine::kFadeMs / 1000;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

std::string describe(const std::vector<double>& values)
{
    std::string text;
    for (const double value : values)
        text += " " + std::to_string(static_cast<int>(std::lround(value)));
    return text;
}

// Where the sound of a recording begins and ends, in frames.
std::pair<std::size_t, std::size_t> soundOf(const std::vector<float>& stereo)
{
    std::size_t begin = 0;
    std::size_t end = stereo.size() / 2;
    while (begin < end && stereo[begin * 2] == 0.0f && stereo[begin * 2 + 1] == 0.0f)
        ++begin;
    while (end > begin && stereo[end * 2 - 2] == 0.0f && stereo[end * 2 - 1] == 0.0f)
        --end;
    return { begin, end };
}

class ProgramSoundTest : public test::ProgramOnX {
protected:
    void SetUp() override
    {
        ProgramOnX::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The default source of a server without a source of its own is the default sink's monitor, and the
        // server moves the recordings of that monitor along with it: a source of the test's own stays the
        // default meanwhile, so that each recording keeps to its sink.
        m_source = test::runProcess(QStringLiteral("pactl"),
            { QStringLiteral("load-module"), QStringLiteral("module-null-source"),
                QStringLiteral("source_name=still") })
                       .output.trimmed();
        ASSERT_FALSE(m_source.isEmpty());
        ASSERT_EQ(
            test::runProcess(QStringLiteral("pactl"), { QStringLiteral("set-default-source"), QStringLiteral("still") })
                .exitCode,
            0);
    }

    void TearDown() override
    {
        ProgramOnX::TearDown();
        test::runProcess(QStringLiteral("pactl"), { QStringLiteral("set-default-sink"), QStringLiteral("speakers_a") });
        if (!m_source.isEmpty())
            test::runProcess(QStringLiteral("pactl"), { QStringLiteral("unload-module"), QString::fromUtf8(m_source) });
    }

    double position() { return playerctl({ QStringLiteral("position") }).toDouble(); }

    // As an earlier run left the program: these files in its library, full volume, no equalizer, no Sound Check.
    void storePlainLibrary(const QStringList& files) const
    {
        storeDefaults({
            { QStringLiteral("Quillmere.ImportedAudioPaths"), QJsonArray::fromStringList(files) },
            { QStringLiteral("Quillmere.Volume"), 1.0 },
            { QStringLiteral("Quillmere.EQEnabled"), false },
            { QStringLiteral("Quillmere.SoundCheckEnabled"), false },
        });
    }

    // Waits until the media controls name the track shown as current (that titled so, where a title is given).
    bool waitForCurrentTrack(const QString& title = {})
    {
        return test::waitUntil(
            [&] {
                const QString shown = playerctl({ QStringLiteral("metadata"), QStringLiteral("title") });
                return title.isEmpty() ? !shown.isEmpty() : shown == title;
            },
            60000);
    }

    // Waits until the program says it has played on for the seconds given.
    bool playFor(double seconds)
    {
        const double until = position() + seconds;
        return test::waitUntil([&] { return position() >= until; }, 10000);
    }

    QByteArray m_source; // the module of the test's own source
};

// A steady tone paused and taken up again eight times (half of them while the pause's fade still plays out,
// half once the output stopped) and sought four times while playing: nothing clicks, each resume goes on from
// where the pause's fade ended, and each seek lands on its second. Then the system default changes: the music
// goes on on the new default without a frame skipped (where the server moves the stream itself, as PulseAudio
// does, the cut of its move is its own: the steps at the very end of the old sink's sound and at the start of
// the new one's are not judged).
TEST_F(ProgramSoundTest, PausesResumesAndSeeksFromTheMediaControlsNeitherClickNorSkip)
{
    const QString track = test::fixtureUrl(test::kToneRamp).toLocalFile();
    const float ownStep = test::largestStep(test::decodeFile(test::kToneRamp)).size;
    ASSERT_GT(ownStep, 0.0f);
    storePlainLibrary({ track });
    launch();
    ASSERT_TRUE(m_x.waitForWindow(QStringLiteral("^Quillmere$"), 60000)) << output();
    ASSERT_TRUE(waitForCurrentTrack()) << output();
    test::BothSinks sinks;
    QString error;
    ASSERT_TRUE(sinks.start(&error)) << error.toStdString();

    playerctl({ QStringLiteral("play") });
    ASSERT_TRUE(test::waitUntil([&] { return position() > 0.5; }, 30000)) << output();
    constexpr int kPauses = 8;
    for (int pause = 0; pause < kPauses; ++pause) {
        playerctl({ QStringLiteral("pause") });
        QTest::qWait(pause % 2 == 0 ? 40 : 800);
        playerctl({ QStringLiteral("play") });
        ASSERT_TRUE(playFor(0.4)) << "pause " << pause;
    }
    const double seeks[] = { 12.5, 3.25, 15.75, 7.0 };
    for (const double second : seeks) {
        playerctl({ QStringLiteral("position"), QString::number(second) });
        ASSERT_TRUE(test::waitUntil([&] { return std::fabs(position() - second) < 0.2; })) << second;
        ASSERT_TRUE(playFor(0.4)) << "seek to " << second;
    }
    ASSERT_TRUE(test::runProcess(
                    QStringLiteral("pactl"), { QStringLiteral("set-default-sink"), QStringLiteral("headphones_b") })
                    .exitCode
        == 0);
    QTest::qWait(600);
    playerctl({ QStringLiteral("pause") });
    const std::vector<float> onSpeakers = sinks.speakers.stopOnceQuiet();
    const std::vector<float> onHeadphones = sinks.headphones.stopOnceQuiet();

    // No step larger than the tone's own, on either sink, but the server's own move between them.
    const auto [speakersBegin, speakersEnd] = soundOf(onSpeakers);
    const auto [headphonesBegin, headphonesEnd] = soundOf(onHeadphones);
    ASSERT_LT(speakersBegin, speakersEnd) << "nothing was heard";
    ASSERT_LT(headphonesBegin, headphonesEnd) << "nothing was heard after the default changed";
    EXPECT_LE(test::largestStepWithin(onSpeakers, 0, speakersEnd - 48), 2.5f * ownStep) << "a click on the speakers";
    EXPECT_LE(test::largestStepWithin(onHeadphones, headphonesBegin + 48, onHeadphones.size() / 2), 2.5f * ownStep)
        << "a click on the headphones";

    // The file as it was heard: between the frames heard unfaded before a pause and after its resume lie
    // exactly the pause's fade out and the resume's fade in; after a seek, the second sought and its fade in.
    const std::vector<test::RampRun> heard = test::rampRuns(onSpeakers);
    ASSERT_GE(heard.size(), static_cast<std::size_t>(kPauses + std::size(seeks) + 1)) << test::describe(heard);
    for (int resume = 1; resume <= kPauses; ++resume) {
        EXPECT_NEAR(heard[resume].first - heard[resume - 1].last, 2 * kFadeFrames + 1, 1.5)
            << "resume " << resume << ":" << test::describe(heard);
    }
    for (std::size_t seek = 0; seek < std::size(seeks); ++seek) {
        EXPECT_NEAR(heard[kPauses + 1 + seek].first, std::floor(seeks[seek] * 48000) + kFadeFrames, 1.5)
            << "seek to " << seeks[seek] << ":" << test::describe(heard);
    }
    // On the new default the file goes on from about where the old one fell silent.
    const std::vector<test::RampRun> after = test::rampRuns(onHeadphones);
    ASSERT_FALSE(after.empty());
    EXPECT_NEAR(after.front().first, heard.back().last, 0.05 * 48000)
        << test::describe(heard) << " /" << test::describe(after);
}

// A new user's first seconds on a sound card: its sink idled with its longest buffer before the player's stream
// set in, and a sink that rewinds reads the stream only once it has played that out. From the first sound on,
// each pause and each resume from the media controls is heard at once (never where the output happened to have
// queued its audio, half a second and more ahead), with nothing clicking and nothing skipped.
TEST_F(ProgramSoundTest, ControlsAreHeardAtOnceFromTheFirstSecondsOnASinkThatIdledWithALongBuffer)
{
    if (qgetenv("QUILLMERE_TEST_SINKS") == "rewinding")
        GTEST_SKIP() << "the test brings a server of its own, whose sinks rewind";
    test::PrivatePulse server(false, test::PrivatePulse::Sinks::rewinding);
    QString error;
    ASSERT_TRUE(server.start(&error)) << error.toStdString();
    const QString track = test::fixtureUrl(test::kToneRamp).toLocalFile();
    const float ownStep = test::largestStep(test::decodeFile(test::kToneRamp)).size;
    ASSERT_GT(ownStep, 0.0f);
    storePlainLibrary({ track });
    QProcessEnvironment environment = m_x.programEnvironment(m_bus.address(), m_home.path());
    environment.insert(QStringLiteral("PULSE_SERVER"), server.serverString());
    launch(environment);
    ASSERT_TRUE(m_x.waitForWindow(QStringLiteral("^Quillmere$"), 60000)) << output();
    ASSERT_TRUE(waitForCurrentTrack()) << output();
    // With nobody asking for less, a sink that resumes reads two seconds ahead at once; the monitor's reader,
    // started after that, plays no part in it.
    for (const char* state : { "1", "0" }) {
        ASSERT_EQ(test::runProcess(QStringLiteral("pactl"),
                      { QStringLiteral("--server=%1").arg(server.serverString()), QStringLiteral("suspend-sink"),
                          QStringLiteral("speakers_a"), QString::fromLatin1(state) })
                      .exitCode,
            0);
    }
    test::MonitorRecorder speakers(QStringLiteral("speakers_a"), server.serverString());
    ASSERT_TRUE(speakers.start(&error, false)) << error.toStdString();
    playerctl({ QStringLiteral("play") });
    const auto sounds = [&] {
        const std::vector<float> heard = speakers.recordedSoFar();
        return std::any_of(heard.begin(), heard.end(), [](float sample) { return sample != 0.0f; });
    };
    ASSERT_TRUE(test::waitUntil(sounds, 10000)) << output();

    // Where the monitor was at each call.
    constexpr int kPauses = 6;
    std::vector<std::int64_t> pausedAt;
    std::vector<std::int64_t> resumedAt;
    for (int pause = 0; pause < kPauses; ++pause) {
        QTest::qWait(300);
        pausedAt.push_back(speakers.framesSoFar());
        playerctl({ QStringLiteral("pause") });
        QTest::qWait(250);
        resumedAt.push_back(speakers.framesSoFar());
        playerctl({ QStringLiteral("play") });
    }
    QTest::qWait(300);
    playerctl({ QStringLiteral("pause") });
    const std::vector<float> recording = speakers.stopOnceQuiet();

    // Each pause ends the sound it finds playing, each resume starts the next: how long after the call.
    const auto stretches = test::soundingStretches(recording);
    ASSERT_EQ(stretches.size(), static_cast<std::size_t>(kPauses + 1));
    std::vector<double> heardAfterMs;
    for (std::size_t pause = 0; pause < kPauses; ++pause) {
        heardAfterMs.push_back(
            (static_cast<double>(stretches[pause].second) - static_cast<double>(pausedAt[pause])) / 48);
        heardAfterMs.push_back(
            (static_cast<double>(stretches[pause + 1].first) - static_cast<double>(resumedAt[pause])) / 48);
    }
    // Where a control waits for what the output queued, it is heard half a second and more late; a busy
    // machine delays playerctl, the bus and the program by a tenth or two. (How soon exactly: the benchmarks.)
    std::cout << "pauses and resumes heard after (ms):" << describe(heardAfterMs) << "\n";
    EXPECT_LT(median(heardAfterMs), 250.0) << "heard after (ms):" << describe(heardAfterMs);
    EXPECT_LT(*std::max_element(heardAfterMs.begin(), heardAfterMs.end()), 400.0)
        << "heard after (ms):" << describe(heardAfterMs);
    // No click, and between the frames heard before each pause and after its resume, exactly the two fades.
    const test::Step step = test::largestStep(recording);
    EXPECT_LE(step.size, 2.5f * ownStep) << "a click at " << step.frame / 48000.0 << " s";
    const std::vector<test::RampRun> runs = test::rampRuns(recording);
    ASSERT_EQ(runs.size(), static_cast<std::size_t>(kPauses + 1)) << test::describe(runs);
    for (std::size_t run = 1; run < runs.size(); ++run)
        EXPECT_NEAR(runs[run].first - runs[run - 1].last, 2 * kFadeFrames + 1, 1.5) << test::describe(runs);
}

// Where each sample of a recording of ends_a_48k.wav followed gaplessly by ends_b_48k.wav came from: its frame in
// the two files played as one (the second file's frames after the first's 144000); none for silence and for
// samples scaled by a fade.
struct ChainRun {
    double first = 0;
    double last = 0;
};
constexpr double kChainSeam = 3 * 48000;

std::vector<ChainRun> chainRuns(const std::vector<float>& stereo)
{
    std::vector<ChainRun> runs;
    std::optional<double> previous;
    for (std::size_t frame = 0; frame < stereo.size() / 2; ++frame) {
        const double right = stereo[frame * 2 + 1];
        std::optional<double> chainFrame;
        if (right >= 0.05 && right < 0.18)
            chainFrame = (right - 0.05) / 0.04 * 48000;
        else if (right >= 0.5 && right < 0.63)
            chainFrame = kChainSeam + (right - 0.5) / 0.04 * 48000;
        if (chainFrame && previous && std::fabs(*chainFrame - *previous - 1) < 0.5)
            runs.back().last = *chainFrame;
        else if (chainFrame)
            runs.push_back({ *chainFrame, *chainFrame });
        previous = chainFrame;
    }
    std::erase_if(runs, [](const ChainRun& run) { return run.last - run.first < 480; });
    return runs;
}

std::string describe(const std::vector<ChainRun>& runs)
{
    std::string text;
    for (const ChainRun& run : runs)
        text += " [" + std::to_string(run.first / 48000) + " s, " + std::to_string(run.last / 48000) + " s]";
    return text;
}

// A pause in a track's last moments or just after it ended, with the next track queued to follow it gaplessly,
// then Play from the media controls, from the program's first seconds on: as after any pause, the music goes on
// from where the pause's fade ended, whichever track that was in: what is left of the track and then the next
// one, or, where the fade reached into the next one, the rest of that one. The paused track never starts again
// and is never held at its end. On the shared server's sinks and on sinks that rewind, which idled with their
// longest buffer before the program played.
TEST_F(ProgramSoundTest, APauseInATracksLastMomentsThenPlayGoesOnWithTheNextTrack)
{
    if (qgetenv("QUILLMERE_TEST_SINKS") == "rewinding")
        GTEST_SKIP() << "the test plays on a server of its own whose sinks rewind as well";
    // Well before the join, just before it (the fade may reach into the next track) and after it.
    const double pausesAt[] = { 2.86, 2.95, 2.98, 2.99, 3.04 };
    const QString first = test::fixtureUrl(QStringLiteral("engine/ends_a_48k.wav")).toLocalFile();
    const QString second = test::fixtureUrl(QStringLiteral("engine/ends_b_48k.wav")).toLocalFile();
    test::PrivatePulse rewinding(false, test::PrivatePulse::Sinks::rewinding);
    QString error;
    ASSERT_TRUE(rewinding.start(&error)) << error.toStdString();
    for (const QString& server : { QString::fromLocal8Bit(qgetenv("PULSE_SERVER")), rewinding.serverString() }) {
        SCOPED_TRACE(server == rewinding.serverString() ? "sinks that rewind" : "sinks that do not rewind");
        storePlainLibrary({ first, second });
        QProcessEnvironment environment = m_x.programEnvironment(m_bus.address(), m_home.path());
        environment.insert(QStringLiteral("PULSE_SERVER"), server);
        launch(environment);
        ASSERT_TRUE(waitForCurrentTrack(QStringLiteral("ends_a_48k"))) << output();
        // As a sound card idles: the sink that rewinds reads two seconds ahead once it resumes.
        if (server == rewinding.serverString()) {
            for (const char* state : { "1", "0" }) {
                ASSERT_EQ(test::runProcess(QStringLiteral("pactl"),
                              { QStringLiteral("--server=%1").arg(server), QStringLiteral("suspend-sink"),
                                  QStringLiteral("speakers_a"), QString::fromLatin1(state) })
                              .exitCode,
                    0);
            }
        }
        test::MonitorRecorder speakers(QStringLiteral("speakers_a"), server);
        ASSERT_TRUE(speakers.start(&error, false)) << error.toStdString();
        std::vector<std::int64_t> resumedAt;
        playerctl({ QStringLiteral("play") });
        for (const double pauseAt : pausesAt) {
            SCOPED_TRACE(pauseAt);
            // The position advances with the clock: the pause is timed from a reading half a second ahead.
            ASSERT_TRUE(test::waitUntil([&] { return position() >= pauseAt - 0.5; }, 10000)) << output();
            QElapsedTimer clock;
            clock.start();
            const double seen = position();
            QTest::qWait(std::max(0, static_cast<int>((pauseAt - seen) * 1000) - static_cast<int>(clock.elapsed())));
            playerctl({ QStringLiteral("pause") });
            QTest::qWait(300);
            resumedAt.push_back(speakers.framesSoFar());
            playerctl({ QStringLiteral("play") });
            ASSERT_TRUE(test::waitUntil(
                [&] {
                    return playerctl({ QStringLiteral("metadata"), QStringLiteral("title") })
                        == QStringLiteral("ends_b_48k")
                        && position() > 0.4;
                },
                5000))
                << "the next track never played";
            // The first track again, from its start.
            playerctl({ QStringLiteral("previous") });
            ASSERT_TRUE(test::waitUntil(
                [&] {
                    return playerctl({ QStringLiteral("metadata"), QStringLiteral("title") })
                        == QStringLiteral("ends_a_48k");
                },
                5000));
        }
        // The first track heard again at length before the last pause (right after Previous, it may not be yet).
        ASSERT_TRUE(test::waitUntil([&] { return position() > 0.3; }, 5000)) << output();
        playerctl({ QStringLiteral("pause") });
        const std::vector<float> recording = speakers.stopOnceQuiet();
        m_program.kill();
        m_program.waitForFinished(5000);

        // Each round: the first track from its start up to the pause's fade; after Play the two tracks on as one,
        // gaplessly, from the frame where the fade ended: between the frames heard unfaded before the pause and
        // after Play lie exactly the pause's fade out and the resume's fade in, wherever the pause landed.
        const std::vector<ChainRun> runs = chainRuns(recording);
        ASSERT_EQ(runs.size(), 2 * std::size(pausesAt) + 1) << describe(runs);
        const auto stretches = test::soundingStretches(recording);
        for (std::size_t round = 0; round < std::size(pausesAt); ++round) {
            SCOPED_TRACE(pausesAt[round]);
            const ChainRun& paused = runs[2 * round];
            const ChainRun& resumed = runs[2 * round + 1];
            // (The monitor of a sink that idled long misses the first moments of the stream that wakes it.)
            if (round > 0) {
                EXPECT_LT(paused.first, 0.05 * 48000) << describe(runs);
            }
            // Heard where it was asked for: a pause that waited for what the output had queued came half a
            // second and more late.
            EXPECT_NEAR(paused.last / 48000, pausesAt[round], 0.3) << describe(runs);
            EXPECT_NEAR(resumed.first, paused.last + 2 * kFadeFrames + 1, 1.5) << describe(runs);
            EXPECT_GT(resumed.last, kChainSeam + 0.3 * 48000) << describe(runs);
            // Never held: the sound comes back as soon as Play is pressed.
            const auto comesBack = std::find_if(stretches.begin(), stretches.end(),
                [&](const auto& stretch) { return static_cast<std::int64_t>(stretch.first) >= resumedAt[round]; });
            ASSERT_NE(comesBack, stretches.end());
            EXPECT_LT((static_cast<double>(comesBack->first) - static_cast<double>(resumedAt[round])) / 48, 300.0);
        }
    }
}

// Quitting while a steady tone plays, each way a user quits (SIGTERM, as a session's logout sends it; Ctrl+Q in
// the window, the Quit command; and SIGTERM right after Next, while the next track sets in): the sound goes out
// over a fade, no step at its end larger than the tone's own in the same recording, and the program ends
// normally with what changed just before the quit stored.
TEST_F(ProgramSoundTest, QuittingWhilePlayingFadesTheSoundOutAndEndsWithItsStateStored)
{
    enum class Way { terminate, quitCommand, terminateRightAfterNext };
    const struct {
        const char* name;
        Way way;
    } ways[] = {
        { "SIGTERM", Way::terminate },
        { "Ctrl+Q", Way::quitCommand },
        { "SIGTERM 30 ms after Next", Way::terminateRightAfterNext },
    };
    const QStringList tracks { test::fixtureUrl(QStringLiteral("engine/tone440_long_48k.flac")).toLocalFile(),
        test::fixtureUrl(QStringLiteral("engine/tone480_48k.flac")).toLocalFile() };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        storePlainLibrary(tracks);
        launch();
        const std::optional<QString> window = m_x.waitForWindow(QStringLiteral("^Quillmere$"), 60000);
        ASSERT_TRUE(window) << output();
        ASSERT_TRUE(waitForCurrentTrack(QStringLiteral("tone440_long_48k")))
            << playerctl({ QStringLiteral("metadata"), QStringLiteral("title") }).toStdString() << output();
        test::MonitorRecorder speakers(QStringLiteral("speakers_a"));
        QString error;
        ASSERT_TRUE(speakers.start(&error)) << error.toStdString();
        playerctl({ QStringLiteral("play") });
        ASSERT_TRUE(test::waitUntil([&] { return position() > 1.2; }, 30000)) << output();
        // Stored by the quit: the defaults write a change only a second after it otherwise.
        playerctl({ QStringLiteral("volume"), QStringLiteral("0.9") });
        QTest::qWait(300);
        switch (way.way) {
        case Way::terminate:
            m_program.terminate();
            break;
        case Way::quitCommand:
            ASSERT_TRUE(m_x.sendKeys(*window, { QStringLiteral("ctrl+q") }));
            break;
        case Way::terminateRightAfterNext:
            playerctl({ QStringLiteral("next") });
            QTest::qWait(30);
            m_program.terminate();
            break;
        }
        ASSERT_TRUE(m_program.waitForFinished(10000)) << "still running 10 s after the quit";
        const std::string printed = output();
        EXPECT_EQ(m_program.exitStatus(), QProcess::NormalExit) << printed;
        EXPECT_EQ(m_program.exitCode(), 0) << printed;
        EXPECT_DOUBLE_EQ(storedDefaults().value(QStringLiteral("Quillmere.Volume")).toDouble(), 0.9);
        const std::vector<float> recording = speakers.stopOnceQuiet();

        // The tone's own largest step, from a steady half second of it, against the last 50 ms of sound and the step
        // into the silence after them.
        const auto [begin, end] = soundOf(recording);
        ASSERT_GT(end, begin + 48000) << "the tone was not heard";
        const float ownStep = test::largestStepWithin(recording, begin + 24000, begin + 48000);
        ASSERT_GT(ownStep, 0.0f);
        const float endStep = test::largestStepWithin(recording, end - 2400, end + 1);
        std::cout << way.name << ": the sound ends with a step " << endStep / ownStep << " times the tone's own ("
                  << ownStep << ")\n";
        EXPECT_LE(endStep, 1.5f * ownStep)
            << "the sound ends with a step " << endStep / ownStep << " times the tone's own";
    }
}

} // namespace
} // namespace quillmere
