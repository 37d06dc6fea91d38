// The controls while a low tone plays on an output that replaces what it queued: whatever the equalizer,
// with Sound Check and a volume below full, no action steps, and audio played again through the controls
// joins what was queued before it.

#include "EngineTestSupport.h"

#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QList>

#include <QTest>

#include <gtest/gtest.h>

#include <string>

namespace quillmere {
namespace {

using test::fixtureUrl;
using test::OfflineEngine;

constexpr int kRate = 48000;
const QString kTone = QStringLiteral("engine/tone100_48k.wav");

struct Setting {
    std::string name;
    bool enabled = true;
    QList<double> gains;
    double preamp = 0;
};

// Equalizer off; the built-in presets; the bands and the preamp at opposite limits.
std::vector<Setting> settings()
{
    std::vector<Setting> all {
        { "off", false, { 12, 12, 12, 0, 0, 0, 0, 0, 0, 0 }, -12 },
        { "bass boost", true, { 6, 5, 4, 2, 0, 0, 0, 0, 0, 0 }, 0 },
        { "treble boost", true, { 0, 0, 0, 0, 0, 0, 1, 3, 5, 6 }, 0 },
        { "vocal", true, { -2, -1, 0, 2, 4, 4, 3, 1, 0, -1 }, 0 },
        { "loudness", true, { 5, 4, 2, 0, -1, -1, 0, 2, 4, 5 }, 0 },
        { "rock", true, { 4, 3, 1, 0, -1, 0, 1, 3, 4, 4 }, 0 },
        { "jazz", true, { 3, 2, 1, 2, -1, -1, 0, 1, 2, 3 }, 0 },
        { "classical", true, { 3, 2, 1, 0, 0, 0, -1, 1, 2, 3 }, 0 },
        { "electronic", true, { 5, 4, 1, 0, -2, 1, 1, 3, 4, 5 }, 0 },
        { "acoustic", true, { 3, 3, 2, 1, 1, 1, 2, 2, 3, 2 }, 0 },
        { "+12 on the lowest three, preamp -12", true, { 12, 12, 12, 0, 0, 0, 0, 0, 0, 0 }, -12 },
        { "every band -12, preamp +12", true, { -12, -12, -12, -12, -12, -12, -12, -12, -12, -12 }, 12 },
    };
    return all;
}

void apply(AudioPlaybackEngine& engine, const Setting& setting)
{
    engine.setEQ(setting.enabled, setting.gains, setting.preamp);
}

// Pulls the output in pieces of 10 ms, letting the engine's timers run between them.
void pull(OfflineEngine& offline, std::vector<float>& heard, int frames)
{
    for (int done = 0; done < frames;) {
        const std::vector<float> got = offline.sink->render(std::min(480, frames - done));
        ASSERT_FALSE(got.empty());
        heard.insert(heard.end(), got.begin(), got.end());
        done += static_cast<int>(got.size() / 2);
        QCoreApplication::processEvents();
    }
}

// The largest step between neighbouring samples of either channel within frames [from, to).
float largestStepWithin(const std::vector<float>& heard, std::size_t from, std::size_t to)
{
    const std::vector<float> part(heard.begin() + static_cast<std::ptrdiff_t>(from * 2),
        heard.begin() + static_cast<std::ptrdiff_t>(std::min(to, heard.size() / 2) * 2));
    return test::largestStep(part).size;
}

enum class Action { seek, volume, equalizer, replay, pauseAndPlay };

// Plays the tone with the setting, acts after half a second, and returns what was heard in the 1.5 s after
// the start. heldBackFrames: the engine's thread is held back once as it acts, between asking where the output
// can replace and handing over, while the output reads on by that much.
std::vector<float> play(const Setting& setting, std::optional<Action> action, int heldBackFrames = 0)
{
    OfflineEngine offline({ kRate, 2 }, true);
    AudioPlaybackEngine& engine = *offline.engine;
    engine.setVolume(0.6);
    engine.setTrackGain(-4);
    apply(engine, setting);
    EXPECT_TRUE(engine.load(fixtureUrl(kTone)).ok());
    EXPECT_TRUE(engine.scheduleSegment(0, true).ok());
    std::vector<float> heard;
    pull(offline, heard, kRate / 2);
    if (heldBackFrames > 0) {
        // As deep a queue as a sound server keeps (the ring refills as fast as the render thread makes it).
        EXPECT_TRUE(QTest::qWaitFor([&] { return offline.sink->queuedFrames() >= kRate / 4; }, 5000));
        offline.sink->holdBackOnce(heldBackFrames);
    }
    if (action) {
        switch (*action) {
        case Action::seek:
            EXPECT_TRUE(engine.scheduleSegment(2.0, true).ok());
            break;
        case Action::volume:
            engine.setVolume(0.35);
            break;
        case Action::equalizer: {
            Setting other = setting;
            other.enabled = !setting.enabled;
            apply(engine, other);
            break;
        }
        case Action::replay:
            engine.setTrackGain(-4); // the same gain: what was queued is played again through the same controls
            break;
        case Action::pauseAndPlay:
            engine.pause();
            pull(offline, heard, kRate / 5);
            EXPECT_TRUE(engine.resume().ok());
            break;
        }
    }
    pull(offline, heard, kRate);
    return heard;
}

const std::pair<Action, const char*> kActions[] = {
    { Action::seek, "a seek" },
    { Action::volume, "a volume change" },
    { Action::equalizer, "the equalizer turned on or off" },
    { Action::replay, "the queue played again" },
    { Action::pauseAndPlay, "a pause and play" },
};

// No step in what was heard beyond the tone's own, settled, before the action and well after it.
void expectNoStep(const std::vector<float>& heard)
{
    ASSERT_GE(heard.size(), std::size_t { 3 * kRate });
    const float own = std::max(
        largestStepWithin(heard, kRate / 4, kRate / 2), largestStepWithin(heard, kRate * 5 / 4, kRate * 3 / 2));
    const std::vector<float> part(heard.begin() + kRate / 4 * 2, heard.end());
    const test::Step step = test::largestStep(part);
    EXPECT_LE(step.size, 1.25f * own) << "at frame " << step.frame + kRate / 4;
}

TEST(AudioPlaybackEngineControlsTest, NoActionStepsWhateverTheEqualizer)
{
    for (const Setting& setting : settings()) {
        for (const auto& [action, what] : kActions) {
            SCOPED_TRACE(setting.name + ", " + what);
            expectNoStep(play(setting, action));
        }
    }
}

// A busy machine holds the engine's thread back for 32.5 ms (not whole periods of the tone) after it asked where the
// output can still replace and before it hands the new audio over, while the output reads on: what it hands over then
// goes in where the output can still take it, and no action steps, with the equalizer off (only the fade played again)
// or on (the whole queue).
TEST(AudioPlaybackEngineControlsTest, NoActionStepsWhenTheEngineIsHeldBackAsItHandsOver)
{
    for (const Setting& setting : { settings()[0], settings()[1] }) {
        for (const auto& [action, what] : kActions) {
            SCOPED_TRACE(setting.name + ", " + what);
            expectNoStep(play(setting, action, kRate * 65 / 2000));
        }
    }
}

// Audio played again from what the controls kept comes out as it was queued: the output is the same, sample
// for sample, as where nothing was played again.
TEST(AudioPlaybackEngineControlsTest, AudioPlayedAgainJoinsWhatWasQueuedExactly)
{
    for (const Setting& setting : { settings()[1], settings()[10] }) {
        SCOPED_TRACE(setting.name);
        const std::vector<float> plain = play(setting, std::nullopt);
        const std::vector<float> replayed = play(setting, Action::replay);
        ASSERT_EQ(plain.size(), replayed.size());
        std::size_t first = plain.size();
        for (std::size_t i = 0; i < plain.size() && first == plain.size(); ++i) {
            if (plain[i] != replayed[i])
                first = i;
        }
        EXPECT_EQ(first, plain.size()) << "the first difference at frame " << first / 2;
    }
}

// Right after a change of track into a file of another rate, the graph is set up anew and the history begins again
// where the new file goes in. The new file's own Sound Check gain, sent as it starts, plays the queue again once a
// burst of changes is over: whether that happens in its first milliseconds, while its gain still ramps from the
// file before's, or later, what is heard is the same, sample for sample.
TEST(AudioPlaybackEngineControlsTest, AudioPlayedAgainJustAfterAChangeOfRateJoinsWhatWasQueued)
{
    const auto play = [](int framesBeforeTheReplay) {
        OfflineEngine offline({ kRate, 2 }, true);
        AudioPlaybackEngine& engine = *offline.engine;
        engine.setTrackGain(-6);
        EXPECT_TRUE(engine.load(fixtureUrl(kTone)).ok());
        EXPECT_TRUE(engine.scheduleSegment(0, true).ok());
        std::vector<float> heard;
        pull(offline, heard, kRate / 4);
        // A change of the volume plays the queue again: what follows within the next few milliseconds is a burst.
        engine.setVolume(0.9);
        // The next file, at 44.1 kHz, with its own gain; it goes in after the old one's fade.
        EXPECT_TRUE(engine.load(fixtureUrl(QStringLiteral("gapless/one.flac"))).ok());
        engine.setTrackGain(0);
        EXPECT_TRUE(engine.scheduleSegment(0, true).ok());
        pull(offline, heard, 48 * AudioPlaybackEngine::kFadeMs + framesBeforeTheReplay);
        QTest::qWait(3 * AudioPlaybackEngine::kReplaceCoalesceMs);
        pull(offline, heard, kRate - static_cast<int>(heard.size() / 2));
        return heard;
    };
    // In the new file's first frames, before the controls' state was kept anywhere in it; and well after.
    const std::vector<float> early = play(20);
    const std::vector<float> late = play(2400);
    ASSERT_EQ(early.size(), late.size());
    const auto differs = std::mismatch(early.begin(), early.end(), late.begin());
    EXPECT_TRUE(differs.first == early.end()) << "the first difference at frame " << (differs.first - early.begin()) / 2
                                              << ": " << *differs.first << " against " << *differs.second;
}

} // namespace
} // namespace quillmere
