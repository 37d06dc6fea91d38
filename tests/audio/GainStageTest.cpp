#include "audio/GainStage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace quillmere {
namespace {

// A new gain is reached over the same frames however the audio comes in pieces, from wherever the gain
// stood (also in the middle of a ramp), and a restored state goes on from where it was saved.
TEST(GainStageTest, ARampTakesItsFramesWhateverThePiecesAndGoesOnFromASavedState)
{
    const int frames = 3000;
    auto render = [&](int piece, GainStage* saveAt1500) {
        GainStage stage;
        stage.setRampFrames(1000);
        stage.reset(1.0f);
        std::vector<float> samples(static_cast<std::size_t>(frames) * 2, 1.0f);
        for (int done = 0; done < frames;) {
            if (done == 0)
                stage.setTarget(0.5f);
            if (done == 600)
                stage.setTarget(0.25f);
            if (done == 1500 && saveAt1500)
                saveAt1500->restore(stage.state());
            const int count = std::min({ piece, frames - done,
                (done < 600           ? 600
                        : done < 1500 ? 1500
                                      : frames)
                    - done });
            stage.process(samples.data() + static_cast<std::size_t>(done) * 2, count, 2);
            done += count;
        }
        return samples;
    };
    GainStage saved;
    saved.setRampFrames(1000);
    const std::vector<float> whole = render(frames, &saved);
    EXPECT_EQ(render(1, nullptr), whole);
    EXPECT_EQ(render(333, nullptr), whole);
    EXPECT_FLOAT_EQ(whole[2 * 599], 1.0f - 0.5f * 600 / 1000);
    // The second ramp starts where the first stood and ends 1000 frames later.
    EXPECT_FLOAT_EQ(whole[2 * 1599], 0.25f);
    EXPECT_GT(whole[2 * 1598], 0.25f);
    std::vector<float> rest(static_cast<std::size_t>(frames - 1500) * 2, 1.0f);
    saved.process(rest.data(), frames - 1500, 2);
    EXPECT_TRUE(std::equal(rest.begin(), rest.end(), whole.begin() + 3000));
}

} // namespace
} // namespace quillmere
