/*
 * Checks the spectrum tap, which takes interleaved audio blocks on a render thread and publishes
 * analyzer results to a SpectrumModel on the main thread. Each test feeds generated sines through
 * SpectrumTap::process with a clock it controls. That clock runs either in audio time or a second
 * further on each call, so that every call is due a result. The tests check that results reach the
 * model only on the main thread and match a separate SpectrumAnalyzer given the same samples. They
 * also check that publishing stops once silence has settled, and that a result made while nobody
 * listens is kept for the first listener.
 */
#include "audio/SpectrumTap.h"
#include "audio/SpectrumModel.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <thread>
#include <vector>

namespace quillmere {
namespace {

using test::waitUntil;

// Interleaved sine, the same on every channel, continuing from frame `start`.
std::vector<float> sineBlock(double frequency, double amplitude, long start, int frames, int rate, int channels)
{
    std::vector<float> samples(static_cast<size_t>(frames) * channels);
    for (int i = 0; i < frames; ++i) {
        // The phase comes from the absolute frame start + i, so consecutive blocks join without a
        // jump; a block starting at frame 256 carries on from frame 255.
        const auto value = static_cast<float>(
            amplitude * std::sin(2.0 * std::numbers::pi * frequency * static_cast<double>(start + i) / rate));
        std::fill_n(samples.begin() + static_cast<std::ptrdiff_t>(i) * channels, channels, value);
    }
    return samples;
}

// max_element returns the first maximum, so a tie goes to the lowest band index.
int loudestBand(const SpectrumBands& bands)
{
    return static_cast<int>(std::max_element(bands.begin(), bands.end()) - bands.begin());
}

// True only when the level, every band and every peak are exactly zero: the state of a model
// nothing has reached yet, or one that has come to rest on silence.
bool allZero(const SpectrumModel& model)
{
    auto zero = [](float v) { return v == 0; };
    return model.level() == 0 && std::all_of(model.bands().begin(), model.bands().end(), zero)
        && std::all_of(model.peaks().begin(), model.peaks().end(), zero);
}

TEST(SpectrumTapTest, PublishesWhatTheRenderThreadHeardOnTheMainThread)
{
    constexpr int rate = 48000;
    constexpr int block = 256;
    constexpr int band = 33;
    const SpectrumAnalyzer::BandBins bins = SpectrumAnalyzer::bandLayout(rate)[band];
    // The centre bin of band 33, (low + high) / 2, times the bin width rate / kFftSize, so the
    // tone falls inside that band whatever the layout gives.
    const double frequency = (bins.low + bins.high) / 2.0 * rate / SpectrumAnalyzer::kFftSize;

    SpectrumModel model;
    // The clock runs in audio time, read only on the render thread.
    double audioSeconds = 0;
    SpectrumTap tap(&model, [&audioSeconds] { return audioSeconds; });
    int changes = 0;
    bool offMainThread = false;
    // With the model as context, a signal emitted on another thread runs this lambda on the
    // model's thread, and offMainThread records any run elsewhere.
    QObject::connect(&model, &SpectrumModel::spectrumChanged, &model, [&] {
        ++changes;
        offMainThread |= QThread::currentThread() != QCoreApplication::instance()->thread();
    });

    // Two seconds of stereo in 256-frame blocks, with the clock moved to each block's end before
    // the tap sees it.
    std::thread render([&] {
        for (long frame = 0; frame < 2L * rate; frame += block) {
            const std::vector<float> samples = sineBlock(frequency, 0.2, frame, block, rate, 2);
            audioSeconds = static_cast<double>(frame + block) / rate;
            tap.process(samples.data(), block, 2, rate);
        }
    });
    // Joined before any check, so everything later sees only results the tap has already handed
    // on.
    render.join();

    ASSERT_TRUE(waitUntil([&] { return changes > 0 && loudestBand(model.bands()) == band; }))
        << "loudest band " << loudestBand(model.bands());
    EXPECT_FALSE(offMainThread);
    // A steady tone leaves the held peak equal to the band, so both take the same exact value.
    EXPECT_FLOAT_EQ(model.bands()[band], 0.92f);
    EXPECT_FLOAT_EQ(model.peaks()[band], 0.92f);
    // The sine's RMS is 0.2 / sqrt(2), about 0.141; times 3.2 that is about 0.453.
    EXPECT_NEAR(model.level(), 0.2 / std::sqrt(2.0) * 3.2, 0.01);
    // Two seconds of audio give at most 60 results; the main thread may have taken fewer.
    QCoreApplication::processEvents();
    EXPECT_LE(changes, 61);
}

TEST(SpectrumTapTest, JoinsSmallBuffersIntoTheLastFrameAndForgetsThemOnReset)
{
    constexpr int rate = 44100;
    SpectrumModel model;
    // Each call is a second after the last, so every call gives a result.
    double tapTime = 0;
    double referenceTime = 0;
    // The pre-increment returns 1, 2, 3 and so on, each call a second after the last.
    SpectrumTap tap(&model, [&tapTime] { return tapTime += 1.0; });
    QSignalSpy changed(&model, &SpectrumModel::spectrumChanged); // a view draws it
    // The reference has its own matching clock, so it is due on every call just as the tap is, and
    // gives the expected output call by call.
    SpectrumAnalyzer reference([&referenceTime] { return referenceTime += 1.0; });

    std::vector<float> heard; // channel 0 since the last reset
    long position = 0;
    SpectrumAnalyzer::Output expected;
    auto play = [&](int frames) {
        // The frequency depends on the block size, so a tap that analysed the wrong samples cannot
        // match: 100 frames give 3700 Hz, 17 frames give 3119 Hz.
        const std::vector<float> samples = sineBlock(3000 + 7.0 * frames, 0.4, position, frames, rate, 2);
        position += frames;
        for (int i = 0; i < frames; ++i)
            heard.push_back(samples[2 * static_cast<size_t>(i)]);
        tap.process(samples.data(), frames, 2, rate);
        // Only the newest kFftSize frames of channel 0 go to the reference, or all of them while
        // fewer were heard; after 100 and 300 frames, n is 400. Both channels carry the same sine,
        // so one channel is enough.
        const int n = std::min<int>(static_cast<int>(heard.size()), SpectrumAnalyzer::kFftSize);
        expected = reference.processIfDue(heard.data() + heard.size() - n, n, 1, rate).value();
    };
    auto expectPublished = [&](const char* when) {
        // Waits for the bands to match, then compares the peaks and the level exactly.
        ASSERT_TRUE(waitUntil([&] { return model.bands() == expected.bands; })) << when;
        EXPECT_EQ(model.peaks(), expected.peaks) << when;
        EXPECT_EQ(model.level(), expected.level) << when;
    };

    for (int frames : { 100, 300, 1000, 17 }) // short of a whole frame
        play(frames);
    expectPublished("1417 frames");
    for (int frames : { 2500, 640, 33, 1500, 2048 }) // past it
        play(frames);
    expectPublished("after 2048 frames");

    tap.reset();
    // The tap's reset and the cleared history go together, so the 700 frames after it are the
    // reference's whole input as well.
    heard.clear();
    play(700);
    expectPublished("after a reset");
}

TEST(SpectrumTapTest, StopsPublishingOnceSilenceHasComeToRest)
{
    constexpr int rate = 44100;
    constexpr int block = 1024;
    SpectrumModel model;
    double audioSeconds = 0;
    SpectrumTap tap(&model, [&audioSeconds] { return audioSeconds; });
    QSignalSpy changed(&model, &SpectrumModel::spectrumChanged);

    long frame = 0;
    // Feeds mono 500 Hz blocks of 1024 frames; the loop stops on a block boundary, so it may run
    // up to one block past the asked-for length.
    auto play = [&](double seconds, double amplitude) {
        for (const long end = frame + static_cast<long>(seconds * rate); frame < end; frame += block) {
            const std::vector<float> samples = sineBlock(500, amplitude, frame, block, rate, 1);
            audioSeconds = static_cast<double>(frame + block) / rate;
            tap.process(samples.data(), block, 1, rate);
            // Let the main thread take every result, as it would while playing.
            QCoreApplication::processEvents();
        }
    };

    play(0.5, 0.7);
    ASSERT_TRUE(waitUntil([&] { return !changed.isEmpty() && !allZero(model); }));
    // Ten seconds of silence bring the model back to all zero.
    play(10.0, 0.0);
    QCoreApplication::processEvents();
    EXPECT_TRUE(allZero(model));
    const qsizetype atRest = changed.size();

    // Five more seconds of silence must add no signal at all.
    play(5.0, 0.0);
    QCoreApplication::processEvents();
    EXPECT_EQ(changed.size(), atRest) << "silence kept being published";

    // A tenth of a second of loud tone starts publishing again.
    play(0.1, 0.7);
    EXPECT_TRUE(waitUntil([&] { return changed.size() > atRest && !allZero(model); }));
}

TEST(SpectrumTapTest, WakesNobodyWhileNothingListensAndHandsTheNewestResultToTheFirstListener)
{
    constexpr int rate = 48000;
    constexpr int block = 1024;
    SpectrumModel model;
    // Each call is a second after the last, so every call gives a result.
    double tapTime = 0;
    SpectrumTap tap(&model, [&tapTime] { return tapTime += 1.0; });
    const std::vector<float> samples = sineBlock(1000, 0.5, 0, block, rate, 2);

    // The tap makes a result, but the model has no listener yet.
    tap.process(samples.data(), block, 2, rate);
    QCoreApplication::processEvents();
    EXPECT_TRUE(allZero(model)) << "a result reached a model nobody listens to";

    // Connecting the spy gives the model a listener, and the kept result arrives with no further
    // audio.
    auto listener = std::make_unique<QSignalSpy>(&model, &SpectrumModel::spectrumChanged);
    // No more audio: the result kept while nobody listened is handed over.
    ASSERT_TRUE(waitUntil([&] { return !listener->isEmpty(); }));
    EXPECT_TRUE(model.isWatched());
    EXPECT_FALSE(allZero(model));
    const SpectrumBands first = model.bands();

    // Each listener going away counts, also one that is simply destroyed.
    const QMetaObject::Connection second = QObject::connect(&model, &SpectrumModel::spectrumChanged, [] {});
    // Destroying the spy drops its connection, yet the lambda still listens, so the model stays
    // watched.
    listener.reset();
    QCoreApplication::processEvents();
    EXPECT_TRUE(model.isWatched());
    QObject::disconnect(second);
    QCoreApplication::processEvents();
    EXPECT_FALSE(model.isWatched());
    // A quieter tone continuing from frame 1024, processed while unwatched; the bands must still
    // equal the first result.
    const std::vector<float> quiet = sineBlock(1000, 0.05, block, block, rate, 2);
    tap.process(quiet.data(), block, 2, rate);
    QCoreApplication::processEvents();
    EXPECT_EQ(model.bands(), first);
}

} // namespace
} // namespace quillmere
