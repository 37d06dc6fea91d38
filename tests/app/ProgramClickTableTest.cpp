// Every setting that shapes the sound, against every way the music changes or stops: the real program plays
// three 100 Hz tones that join gaplessly (the second quieter, so that Sound Check gives it another gain) and,
// over MPRIS as the desktop drives it, is sought, turned down and up again, paused and resumed, sent to the next
// track and back, left to run from a track's end into the next, followed to a new default device and quit. Both
// sinks' monitors are recorded throughout: nowhere may a step from one sample to the next exceed the tone's own
// at the level heard (times 1.5; with the equalizer, or what it makes of a file's start where that is more), but
// for the server's own cut where it moves the stream between the sinks. On
// a sound server of the test's own, with sinks that rewind as sound cards' do and with sinks that do not.

#include "ProgramSoundSupport.h"

#include "../audio/EngineTestSupport.h"

#include "support/PrivatePulse.h"
#include "support/TestSupport.h"

#include <QJsonArray>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <numbers>
#include <string_view>

namespace quillmere {
namespace {

constexpr double kLargestStep = 1.5; // times the tone's own

struct Setting {
    const char* name;
    bool eqEnabled = false;
    std::vector<double> gains = std::vector<double>(10, 0.0);
    double preamp = 0;
    const char* presetID = nullptr;
    bool soundCheck = false;
    double volume = 1.0;
};

// The built-in presets' gains as the program applies them: a preset's id is stored with its gains.
const Setting kSettings[] = {
    { "EqualizerOff" },
    { "EqualizerOffSoundCheckVolumeLow", false, std::vector<double>(10, 0.0), 0, nullptr, true, 0.6 },
};

const Setting kFilteringSettings[] = {
    { "Flat", true, { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }, 0, "flat" },
    { "BassBoost", true, { 6, 5, 4, 2, 0, 0, 0, 0, 0, 0 }, 0, "bassBoost" },
    { "BassBoostSoundCheckVolumeLow", true, { 6, 5, 4, 2, 0, 0, 0, 0, 0, 0 }, 0, "bassBoost", true, 0.7 },
    { "TrebleBoost", true, { 0, 0, 0, 0, 0, 0, 1, 3, 5, 6 }, 0, "trebleBoost" },
    { "Vocal", true, { -2, -1, 0, 2, 4, 4, 3, 1, 0, -1 }, 0, "vocal", true, 0.8 },
    { "Loudness", true, { 5, 4, 2, 0, -1, -1, 0, 2, 4, 5 }, 0, "loudness" },
    { "Rock", true, { 4, 3, 1, 0, -1, 0, 1, 3, 4, 4 }, 0, "rock", true, 0.5 },
    { "Jazz", true, { 3, 2, 1, 2, -1, -1, 0, 1, 2, 3 }, 0, "jazz" },
    { "Classical", true, { 3, 2, 1, 0, 0, 0, -1, 1, 2, 3 }, 0, "classical", true, 0.9 },
    { "Electronic", true, { 5, 4, 1, 0, -2, 1, 1, 3, 4, 5 }, 0, "electronic" },
    { "Acoustic", true, { 3, 3, 2, 1, 1, 1, 2, 2, 3, 2 }, 0, "acoustic", true, 0.7 },
    // The limits: the lowest bands up with the preamp down, and the other way round.
    { "LowBandsUpPreampDown", true, { 12, 12, 12, 0, 0, 0, 0, 0, 0, 0 }, -12 },
    { "LowBandsUpPreampDownSoundCheckVolumeLow", true, { 12, 12, 12, 0, 0, 0, 0, 0, 0, 0 }, -12, nullptr, true, 0.6 },
    { "LowBandsDownPreampUp", true, { -12, -12, -12, 0, 0, 0, 0, 0, 0, 0 }, 12, nullptr, true, 0.8 },
};

using Case = std::tuple<test::PrivatePulse::Sinks, Setting>;

class ProgramClickTableTest : public ::testing::TestWithParam<Case> {
protected:
    void TearDown() override { m_program.kill(); }

    test::PlayingProgram m_program;
};

TEST_P(ProgramClickTableTest, NoStepAboveTheTonesOwnWhateverTheActions)
{
    const auto& [sinks, setting] = GetParam();
    test::PrivatePulse server(true, sinks);
    QString error;
    ASSERT_TRUE(server.start(&error)) << error.toStdString();
    ASSERT_TRUE(test::keepRecordingsOnTheirSinks(server.serverString(), &error)) << error.toStdString();
    ASSERT_TRUE(m_program.prepare(&error)) << error.toStdString();
    const QString a = test::fixtureUrl(QStringLiteral("clicks/a.flac")).toLocalFile();
    const QString b = test::fixtureUrl(QStringLiteral("clicks/b.wav")).toLocalFile();
    const QString c = test::fixtureUrl(QStringLiteral("clicks/c.flac")).toLocalFile();
    QJsonArray bands;
    for (const double gain : setting.gains)
        bands.append(gain);
    QJsonObject stored {
        { QStringLiteral("Quillmere.ImportedAudioPaths"), QJsonArray { a, b, c } },
        { QStringLiteral("Quillmere.Volume"), setting.volume },
        { QStringLiteral("Quillmere.EQEnabled"), setting.eqEnabled },
        { QStringLiteral("Quillmere.EQGains10"), bands },
        { QStringLiteral("Quillmere.EQPreamp"), setting.preamp },
        { QStringLiteral("Quillmere.SoundCheckEnabled"), setting.soundCheck },
        { QStringLiteral("Quillmere.TrackLoudnessV2"),
            QJsonObject {
                { a, test::sineLoudness(0.25) }, { b, test::sineLoudness(0.2) }, { c, test::sineLoudness(0.25) } } },
    };
    if (setting.presetID)
        stored.insert(QStringLiteral("Quillmere.EQPresetID"), QString::fromLatin1(setting.presetID));
    ASSERT_TRUE(m_program.storeDefaults(stored));
    std::string why;
    ASSERT_TRUE(m_program.launch(server.serverString(), &why)) << why;
    ASSERT_EQ(m_program.title(), QStringLiteral("a")) << m_program.output();
    test::MonitorRecorder speakers(QStringLiteral("speakers_a"), server.serverString());
    test::MonitorRecorder headphones(QStringLiteral("headphones_b"), server.serverString());
    ASSERT_TRUE(speakers.start(&error)) << error.toStdString();
    ASSERT_TRUE(headphones.start(&error)) << error.toStdString();

    // Where on each recording each action was taken, to tell which one a click follows.
    struct Mark {
        const char* action;
        std::int64_t onSpeakers;
        std::int64_t onHeadphones;
    };
    std::vector<Mark> marks;
    const auto mark = [&](const char* action) {
        marks.push_back({ action, speakers.framesSoFar(), headphones.framesSoFar() });
    };
    const auto onTrack = [&](const char* title) {
        return test::waitUntil([&] { return m_program.title() == QLatin1String(title); }, 10000);
    };
    // Play, then a seek back near the start: Next comes well before the first track ends by itself, however late
    // a busy machine answers the polls that time the steps between (from 1.5 s on, twice in a run at 16 busy
    // processes the second track was not seen after Next: the first, 4 s long, most likely ended first).
    mark("play");
    m_program.playerctl({ QStringLiteral("play") });
    ASSERT_TRUE(test::waitUntil([&] { return m_program.position() > 0.5; }, 30000)) << m_program.output();
    mark("seek");
    m_program.playerctl({ QStringLiteral("position"), QStringLiteral("0.1") });
    ASSERT_TRUE(test::waitUntil([&] { return std::fabs(m_program.position() - 0.1) < 0.3; }));
    ASSERT_TRUE(m_program.playFor(0.3));
    // The volume down and up again.
    mark("volume down");
    m_program.playerctl({ QStringLiteral("volume"), QString::number(setting.volume * 0.5) });
    ASSERT_TRUE(m_program.playFor(0.3));
    mark("volume up");
    m_program.playerctl({ QStringLiteral("volume"), QString::number(setting.volume) });
    ASSERT_TRUE(m_program.playFor(0.3));
    // A pause and Play.
    mark("pause");
    m_program.playerctl({ QStringLiteral("pause") });
    QTest::qWait(300);
    mark("resume");
    m_program.playerctl({ QStringLiteral("play") });
    ASSERT_TRUE(m_program.playFor(0.3));
    // Next and Previous (early in a track: back to the one before).
    mark("next");
    m_program.playerctl({ QStringLiteral("next") });
    ASSERT_TRUE(onTrack("b")) << "on " << m_program.title().toStdString() << " at " << m_program.position();
    ASSERT_TRUE(m_program.playFor(0.3));
    mark("previous");
    m_program.playerctl({ QStringLiteral("previous") });
    ASSERT_TRUE(onTrack("a"));
    ASSERT_TRUE(m_program.playFor(0.3));
    // Into the last moments of the track, which goes on into the next.
    mark("seek to the end");
    m_program.playerctl({ QStringLiteral("position"), QStringLiteral("3.4") });
    ASSERT_TRUE(onTrack("b")) << "on " << m_program.title().toStdString() << " at " << m_program.position();
    mark("into the next");
    ASSERT_TRUE(m_program.playFor(0.4));
    // A new default device, which the program follows.
    mark("new default");
    ASSERT_EQ(test::runProcess(QStringLiteral("pactl"),
                  { QStringLiteral("--server=%1").arg(server.serverString()), QStringLiteral("set-default-sink"),
                      QStringLiteral("headphones_b") })
                  .exitCode,
        0);
    QTest::qWait(700);
    // Quit while it plays.
    ASSERT_EQ(m_program.status(), QStringLiteral("Playing"));
    mark("quit");
    ASSERT_TRUE(m_program.quit(&why)) << why;
    const std::vector<float> onSpeakers = speakers.stopOnceQuiet();
    const std::vector<float> onHeadphones = headphones.stopOnceQuiet();

    // Everything on each sink, but the very end of the speakers' sound and the very start of the headphones',
    // where the server moved the stream: the largest step after each action, up to the next one.
    const auto speakersSound = test::soundingStretches(onSpeakers);
    const auto headphonesSound = test::soundingStretches(onHeadphones);
    ASSERT_FALSE(speakersSound.empty()) << "nothing was heard";
    ASSERT_FALSE(headphonesSound.empty()) << "nothing was heard after the default changed";
    const std::size_t speakersEnd = speakersSound.back().second - 48;
    const std::size_t headphonesBegin = headphonesSound.front().first + 48;
    // At least the tone's own step; with the equalizer, what it makes of a file's start (a little more, for
    // where the start lands among the samples).
    const double allowed = std::max(kLargestStep,
        1.1
            * test::equalizerOnsetStep(setting.eqEnabled, setting.gains, setting.preamp,
                { QStringLiteral("clicks/a.flac"), QStringLiteral("clicks/b.wav"), QStringLiteral("clicks/c.flac") }));
    std::string heard;
    std::string clicks;
    for (std::size_t action = 0; action < marks.size(); ++action) {
        const auto from = [](std::int64_t frame) { return static_cast<std::size_t>(std::max<std::int64_t>(0, frame)); };
        const std::size_t speakersTo = action + 1 < marks.size() ? from(marks[action + 1].onSpeakers) : SIZE_MAX;
        const std::size_t headphonesTo = action + 1 < marks.size() ? from(marks[action + 1].onHeadphones) : SIZE_MAX;
        const test::ToneStep onA
            = test::largestToneStep(onSpeakers, from(marks[action].onSpeakers), std::min(speakersTo, speakersEnd));
        const test::ToneStep onB = test::largestToneStep(
            onHeadphones, std::max(from(marks[action].onHeadphones), headphonesBegin), headphonesTo);
        const test::ToneStep& largest = onA.ratio >= onB.ratio ? onA : onB;
        const std::string what = std::string(marks[action].action) + " " + std::to_string(largest.ratio);
        heard += " " + what + ",";
        if (largest.ratio > allowed) {
            clicks += " " + what + " on the " + (&largest == &onA ? "speakers" : "headphones") + " at "
                + std::to_string(largest.frame / 48000.0) + " s,";
        }
    }
    std::cout << setting.name << ": largest steps, times the tone's own (allowed " << allowed
              << "), after each action:" << heard << "\n";

    // Sound Check brings both tracks to one level: from a fifth of a second after the seek into the first
    // track's last moments until the default changes, across the join into the quieter next track, every
    // period of the tone peaks at the same level. The gain evens the files out after the equalizer, which takes
    // up the quieter file's level over its own settling time: with it filtering, the periods of the first
    // tenth of a second after the join may differ (a file heard at the other's gain differs for all of them).
    if (setting.soundCheck) {
        const auto at = [&](const char* action) {
            return std::find_if(marks.begin(), marks.end(), [&](const Mark& mark) {
                return std::string_view(mark.action) == action;
            })->onSpeakers;
        };
        const auto from = static_cast<std::size_t>(at("seek to the end") + 9600);
        const auto to = std::min(static_cast<std::size_t>(at("new default")), speakersEnd);
        ASSERT_GT(to, from + 4800) << "too little of the join was heard";
        std::vector<float> peaks;
        for (std::size_t block = from; block + 480 <= to; block += 480) {
            float peak = 0;
            for (std::size_t frame = block; frame < block + 480; ++frame)
                peak = std::max(peak, std::fabs(onSpeakers[frame * 2]));
            peaks.push_back(peak);
        }
        // Against the level of most periods: where the equalizer overshoots for a moment, that moment stands out.
        std::vector<float> sorted = peaks;
        std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2), sorted.end());
        const float level = sorted[sorted.size() / 2];
        std::size_t off = 0;
        std::size_t firstOff = 0;
        for (std::size_t i = 0; i < peaks.size(); ++i) {
            if (std::fabs(20 * std::log10(peaks[i] / level)) >= 0.2 && off++ == 0)
                firstOff = i;
        }
        const auto [lowest, highest] = std::minmax_element(peaks.begin(), peaks.end());
        EXPECT_LE(off, setting.eqEnabled ? 10u : 0u)
            << "the level moved across the join, between " << from / 48000.0 << " s and " << to / 48000.0
            << " s: " << off << " periods from " << (from + firstOff * 480) / 48000.0 << " s on away from " << level
            << ", peaks from " << *lowest << " to " << *highest;
    }
    EXPECT_TRUE(clicks.empty()) << "clicks after:" << clicks << " sound on the speakers"
                                << test::describe(speakersSound) << ", on the headphones"
                                << test::describe(headphonesSound);
}

void PrintTo(const Setting& setting, std::ostream* stream)
{
    *stream << setting.name;
}

std::string caseName(const ::testing::TestParamInfo<Case>& info)
{
    const auto& [sinks, setting] = info.param;
    return std::string(sinks == test::PrivatePulse::Sinks::rewinding ? "Rewinding" : "NotRewinding") + "_"
        + setting.name;
}

INSTANTIATE_TEST_SUITE_P(EverySetting, ProgramClickTableTest,
    ::testing::Combine(::testing::Values(test::PrivatePulse::Sinks::noRewinds, test::PrivatePulse::Sinks::rewinding),
        ::testing::ValuesIn(kSettings)),
    caseName);
INSTANTIATE_TEST_SUITE_P(EveryFilteringSetting, ProgramClickTableTest,
    ::testing::Combine(::testing::Values(test::PrivatePulse::Sinks::noRewinds, test::PrivatePulse::Sinks::rewinding),
        ::testing::ValuesIn(kFilteringSettings)),
    caseName);

} // namespace
} // namespace quillmere
