#include "audio/AudioPlaybackEngine.h"
#include "audio/PulseOutputDevices.h"
#include "library/LibraryViewModel.h"
#include "platform/Defaults.h"
#include "platform/Scheduler.h"

#include <QFile>

#include <gtest/gtest.h>

namespace quillmere {
namespace {

// The view model as the application builds it: the standard defaults file and
// the real engine, which receives the restored volume and equalizer.
TEST(LibraryViewModelEngineTest, RestoredSettingsReachTheRealEngine)
{
    const QList<double> rock { 4, 3, 1, 0, -1, 0, 1, 3, 4, 4 };
    Defaults& defaults = Defaults::standard();
    defaults.set(DefaultsKeys::volume, DefaultsValue::number(0.3));
    defaults.set(DefaultsKeys::eqGains10, DefaultsValue::numberList(rock));
    defaults.set(DefaultsKeys::eqPreamp, DefaultsValue::number(-3));
    defaults.set(DefaultsKeys::eqEnabled, DefaultsValue::boolean(true));

    QtScheduler scheduler;
    LibraryViewModel viewModel({ .defaults = defaults,
        .scheduler = scheduler,
        .engine = std::make_unique<AudioPlaybackEngine>(),
        .outputDevices = std::make_unique<PulseOutputDevices>() });
    auto* engine = dynamic_cast<AudioPlaybackEngine*>(&viewModel.audio());
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->volume(), 0.3);
    const EqualizerSettings& equalizer = engine->equalizerSettings();
    EXPECT_TRUE(equalizer.enabled);
    EXPECT_EQ(equalizer.preampDb, -3);
    EXPECT_EQ(QList<double>(equalizer.gainsDb.begin(), equalizer.gainsDb.end()), rock);
    EXPECT_EQ(viewModel.spectrum(), engine->spectrum());
    EXPECT_NE(viewModel.spectrum(), nullptr);

    viewModel.setVolume(0.4);
    EXPECT_EQ(engine->volume(), 0.4);
    defaults.flush();
    QFile file(Defaults::standardFilePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("\"Quillmere.Volume\":0.4"));
}

} // namespace
} // namespace quillmere
