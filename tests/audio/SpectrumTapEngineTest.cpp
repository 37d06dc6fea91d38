// The spectrum tap where the engine installs it: on the final output, after
// the volume, as heard.

#include "EngineTestSupport.h"

#include "audio/SpectrumAnalyzer.h"
#include "audio/SpectrumModel.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace quillmere {
namespace {

using test::fixtureUrl;
using test::OfflineEngine;

int loudestBand(const SpectrumBands& bands)
{
    return static_cast<int>(std::max_element(bands.begin(), bands.end()) - bands.begin());
}

TEST(SpectrumTapTest, LightsTheBandOfASinePlayedThroughTheEngine)
{
    constexpr int rate = 48000;
    OfflineEngine offline({ rate, 2 });
    AudioPlaybackEngine& engine = *offline.engine;
    SpectrumModel& model = *engine.spectrum();
    QSignalSpy changed(&model, &SpectrumModel::spectrumChanged);
    engine.setVolume(0.5);

    // The band that holds 1 kHz.
    const double binWidth = double(rate) / SpectrumAnalyzer::kFftSize;
    const SpectrumAnalyzer::BandLayout layout = SpectrumAnalyzer::bandLayout(rate);
    const auto holds1k = [&](const SpectrumAnalyzer::BandBins& b) {
        return b.low * binWidth <= 1000.0 && 1000.0 < (b.high + 1) * binWidth;
    };
    const int band = static_cast<int>(std::find_if(layout.begin(), layout.end(), holds1k) - layout.begin());
    ASSERT_LT(band, kSpectrumBandCount);

    // A 1 kHz tone at half scale; played about as fast as it is heard, since the
    // spectrum gives at most 30 results a second of real time and the reference
    // needs a few of them to settle on the tone.
    ASSERT_TRUE(engine.load(fixtureUrl(QStringLiteral("engine/tone1k_48k.flac"))).ok());
    ASSERT_TRUE(engine.scheduleSegment(0, true).ok());
    auto settled = [&] {
        const SpectrumBands& bands = model.bands();
        return loudestBand(bands) == band && bands[band] > 0.9f && bands[0] < 0.05f && bands[47] < 0.05f;
    };
    QDeadlineTimer deadline(10000);
    while (!settled() && !deadline.hasExpired()) {
        if (offline.sink->render(480).empty()) { // the tone ended: play it again
            ASSERT_TRUE(engine.scheduleSegment(0, true).ok());
        }
        QCoreApplication::processEvents();
        QThread::msleep(10);
    }
    ASSERT_TRUE(settled()) << "loudest band " << loudestBand(model.bands()) << ", expected " << band << "; " 
                           << ::testing::PrintToString(model.bands());
    EXPECT_GE(model.peaks()[band], model.bands()[band]);
    // Heard after the volume: a quarter-scale sine, RMS 0.177, shows as 0.177 x 3.2.
    EXPECT_NEAR(model.level(), 0.25 / std::sqrt(2.0) * 3.2, 0.02);
    EXPECT_LE(changed.size(), 31 * 10);

    // Paused, no buffers reach the tap and the model keeps its last values.
    engine.pause();
    const SpectrumBands bands = model.bands();
    QThread::msleep(100);
    QCoreApplication::processEvents();
    EXPECT_EQ(model.bands(), bands);
}

} // namespace
} // namespace quillmere
