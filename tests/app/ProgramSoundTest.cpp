// What the real program plays when the desktop's media controls pause it, take it up again and seek, and
// when the system default device changes: started with a library stored from an earlier run, on a private X
// display and session bus, driven with playerctl as panels and media keys drive it, and recorded from both
// sinks' monitors. It runs on sinks that do not rewind and on sinks that rewind, as those of sound cards do.
// Skips where Xvfb or openbox are missing.

#include "../audio/EngineTestSupport.h"

#include "ProgramOnX.h"

#include "audio/AudioPlaybackEngine.h"

#include <QJsonArray>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace quillmere {
namespace {

// Frames a fade takes at the sinks' 48 kHz.
constexpr double kFadeFrames = 48000.0 * AudioPlaybackEngine::kFadeMs / 1000;

// The largest step from one sample to the next in the recording's frames [from, to).
float largestStepWithin(const std::vector<float>& stereo, std::size_t from, std::size_t to)
{
    const std::size_t first = std::min(from, stereo.size() / 2);
    const std::size_t last = std::min(to, stereo.size() / 2);
    if (last <= first + 1)
        return 0;
    return test::largestStep({ stereo.begin() + static_cast<std::ptrdiff_t>(first * 2),
                                 stereo.begin() + static_cast<std::ptrdiff_t>(last * 2) })
        .size;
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
    // As an earlier run left them: the library, full volume, no equalizer, no Sound Check.
    storeDefaults({
        { QStringLiteral("Quillmere.ImportedAudioPaths"), QJsonArray { track } },
        { QStringLiteral("Quillmere.Volume"), 1.0 },
        { QStringLiteral("Quillmere.EQEnabled"), false },
        { QStringLiteral("Quillmere.SoundCheckEnabled"), false },
    });
    launch();
    ASSERT_TRUE(m_x.waitForWindow(QStringLiteral("^Quillmere$"), 60000)) << output();
    ASSERT_TRUE(test::waitUntil(
        [&] {
            return !playerctl({ QStringLiteral("metadata"), QStringLiteral("title") }).isEmpty();
        },
        30000))
        << output();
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
    EXPECT_LE(largestStepWithin(onSpeakers, 0, speakersEnd - 48), 2.5f * ownStep) << "a click on the speakers";
    EXPECT_LE(largestStepWithin(onHeadphones, headphonesBegin + 48, onHeadphones.size() / 2), 2.5f * ownStep)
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

} // namespace
} // namespace quillmere
