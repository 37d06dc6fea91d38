#include "EngineTestSupport.h"

#include "audio/AudioDecoder.h"
#include "audio/AudioTap.h"
#include "audio/RenderControls.h"
#include "audio/RenderGraph.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace quillmere {
namespace {

class CollectingTap final : public AudioTap {
public:
    void process(const float* interleaved, int frameCount, int channelCount, int) override
    {
        samples.insert(samples.end(), interleaved, interleaved + frameCount * channelCount);
    }
    std::vector<float> samples;
};

std::shared_ptr<AudioDecoder> openFixture(const char* file)
{
    auto decoder = std::make_shared<AudioDecoder>();
    EXPECT_TRUE(decoder->open(test::fixturePath(QString::fromLatin1(file))).ok());
    return decoder;
}

TEST(RenderGraphTest, ReportsWhereSegmentsEndAndWhereThePlayerStarted)
{
    RenderControls controls;
    RenderGraph graph(controls);
    graph.configure({ 48000, 2 }, { 48000, 2 });
    // 0.05 s = 2400 frames from frame 100, then the same file again from its start.
    graph.player().append({ openFixture("engine/short.wav"), 100, 7, nullptr });
    graph.player().append({ openFixture("engine/short.wav"), 0, 7, nullptr });

    std::vector<float> out;
    std::vector<std::int64_t> ends;
    std::int64_t start = -1;
    // Two blocks of silence while the player is stopped.
    for (int i = 0; i < 2; ++i) {
        const RenderGraph::Block block = graph.render();
        EXPECT_EQ(block.frames, RenderGraph::kBlockFrames);
        EXPECT_EQ(block.endCount, 0);
        out.insert(out.end(), block.output, block.output + block.frames * 2);
    }
    graph.player().setPlaying(true);
    while (out.size() < 8000 * 2) {
        const std::int64_t before = static_cast<std::int64_t>(out.size() / 2);
        const RenderGraph::Block block = graph.render();
        if (block.playerStarted)
            start = before + block.playerStartOffset;
        for (int i = 0; i < block.endCount; ++i) {
            EXPECT_EQ(block.ends[i].generation, 7u);
            ends.push_back(before + block.ends[i].offset);
        }
        out.insert(out.end(), block.output, block.output + block.frames * 2);
    }
    EXPECT_EQ(start, 2 * RenderGraph::kBlockFrames);
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_EQ(ends[0], start + 2300);
    EXPECT_EQ(ends[1], start + 2300 + 2400);
    // The second segment follows the first without a gap.
    const std::vector<float> file = test::decodeFile(QStringLiteral("engine/short.wav"));
    EXPECT_TRUE(std::equal(file.begin() + 200, file.end(), out.begin() + start * 2));
    EXPECT_TRUE(std::equal(file.begin(), file.end(), out.begin() + (start + 2300) * 2));
}

// A file queued only once the one before had ended (its last block rendered, nothing since) follows it without a
// gap and is heard at its own track gain from its first frame, as one queued in time is.
TEST(RenderGraphTest, AFileQueuedRightAfterTheEndBeforeItIsHeardAtItsOwnGainFromItsFirstFrame)
{
    for (const bool inTime : { true, false }) {
        SCOPED_TRACE(inTime ? "queued in time" : "queued right after the end");
        RenderControls controls;
        RenderGraph graph(controls);
        graph.configure({ 48000, 2 }, { 48000, 2 });
        const auto first = std::make_shared<std::atomic<float>>(1.0f);
        const auto second = std::make_shared<std::atomic<float>>(0.5f);
        graph.player().append({ openFixture("engine/short.wav"), 0, 1, first });
        if (inTime)
            graph.player().append({ openFixture("engine/short.wav"), 0, 1, second });
        graph.player().setPlaying(true);
        std::vector<float> out;
        bool appended = inTime;
        while (out.size() < 6000 * 2) {
            const RenderGraph::Block block = graph.render(false);
            std::copy_n(block.mixed, block.frames * 2, block.output);
            // As the render thread places the gains: each from its own frame on.
            int done = 0;
            for (int i = 0; i <= block.gainSwitchCount; ++i) {
                const int to = i < block.gainSwitchCount
                    ? static_cast<int>(std::min<std::int64_t>(block.gainSwitches[i].offset, block.frames))
                    : block.frames;
                graph.applyControls(block.output + done * 2, to - done);
                done = to;
                if (i < block.gainSwitchCount)
                    graph.switchTrackGain(block.gainSwitches[i].cell);
            }
            out.insert(out.end(), block.output, block.output + block.frames * 2);
            if (!appended && graph.player().endedJustNow()) {
                graph.player().append({ openFixture("engine/short.wav"), 0, 1, second });
                appended = true;
            }
        }
        ASSERT_TRUE(appended);
        // The file is 2400 frames long: the second plays on from frame 2400, at half the gain after the few
        // milliseconds of its ramp.
        const std::vector<float> file = test::decodeFile(QStringLiteral("engine/short.wav"));
        ASSERT_EQ(file.size(), 2400u * 2);
        for (std::size_t frame = 2400 + 480; frame < 4800; ++frame)
            ASSERT_NEAR(out[frame * 2], 0.5f * file[(frame - 2400) * 2], 1e-6f) << "at frame " << frame;
    }
}

TEST(RenderGraphTest, TheTapHearsTheOutputLateByTheDelay)
{
    RenderControls controls;
    CollectingTap tap;
    controls.setTap(&tap);
    controls.setVolume(0.5f);
    RenderGraph graph(controls);
    graph.configure({ 48000, 2 }, { 48000, 2 });
    graph.setTapDelay(700);
    graph.player().append({ openFixture("engine/tone440_48k.wav"), 0, 1, nullptr });
    graph.player().setPlaying(true);
    std::vector<float> out;
    for (int i = 0; i < 6; ++i) {
        const RenderGraph::Block block = graph.render();
        out.insert(out.end(), block.output, block.output + block.frames * 2);
    }
    ASSERT_EQ(tap.samples.size(), out.size());
    EXPECT_TRUE(std::all_of(tap.samples.begin(), tap.samples.begin() + 1400, [](float s) { return s == 0.0f; }));
    EXPECT_TRUE(std::equal(tap.samples.begin() + 1400, tap.samples.end(), out.begin()));

    // A stop empties the line: what was on its way is never heard.
    graph.reset();
    graph.player().clear();
    tap.samples.clear();
    graph.render();
    EXPECT_TRUE(std::all_of(tap.samples.begin(), tap.samples.end(), [](float s) { return s == 0.0f; }));
    controls.setTap(nullptr);
}

// What the mixer gave, played again through changed controls, is what the graph gives with those
// controls from the start: after the equalizer settled on the frames before, and the volume's ramp.
TEST(RenderGraphTest, AReplayThroughNewControlsMatchesRenderingWithThem)
{
    EqualizerSettings boost;
    boost.enabled = true;
    boost.gainsDb[3] = 9;
    boost.preampDb = -3;

    RenderControls before;
    RenderGraph graph(before);
    graph.configure({ 48000, 2 }, { 48000, 2 });
    graph.player().append({ openFixture("engine/tone440_48k.wav"), 0, 1, nullptr });
    graph.player().setPlaying(true);
    std::vector<float> mixed;
    while (mixed.size() < 6000 * 2) {
        const RenderGraph::Block block = graph.render();
        mixed.insert(mixed.end(), block.mixed, block.mixed + block.frames * 2);
    }

    RenderControls after;
    after.setVolume(0.5f);
    after.setTrackGain(0.8f);
    after.setEqualizer(boost);
    RenderGraph reference(after);
    reference.configure({ 48000, 2 }, { 48000, 2 });
    reference.player().append({ openFixture("engine/tone440_48k.wav"), 0, 1, nullptr });
    reference.player().setPlaying(true);
    std::vector<float> expected;
    while (expected.size() < mixed.size()) {
        const RenderGraph::Block block = reference.render();
        expected.insert(expected.end(), block.output, block.output + block.frames * 2);
    }

    before.setVolume(0.5f);
    before.setTrackGain(0.8f);
    before.setEqualizer(boost);
    graph.beginReplay();
    const int settle = 2000;
    const int frames = static_cast<int>(mixed.size() / 2);
    std::vector<float> scratch(static_cast<std::size_t>(graph.maxOutputFrames()) * 2);
    graph.replay(mixed.data(), settle, scratch.data(), true);
    std::vector<float> replayed(static_cast<std::size_t>(frames - settle) * 2);
    graph.replay(mixed.data() + settle * 2, frames - settle, replayed.data(), false);

    // The gains ramp from where they stood over the first piece; from then on the same to the bit.
    const std::size_t ramp = static_cast<std::size_t>(graph.maxOutputFrames()) * 2;
    ASSERT_GT(replayed.size(), ramp);
    EXPECT_TRUE(std::equal(replayed.begin() + ramp, replayed.end(), expected.begin() + settle * 2 + ramp));
}

} // namespace
} // namespace quillmere
