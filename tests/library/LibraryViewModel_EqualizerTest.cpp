/*
 * Checks that the view model's equalizer state reaches the recorded engine calls and the defaults
 * store. Each test gets a view model from launch() and turns some of it on or off. It then notes
 * how many entries engine().eqCalls holds, and sometimes the defaults writes seen through
 * spyWrites(), before the action under test. Only the calls that follow are compared. The checks
 * after relaunch() read back what the earlier view model left in defaults, so presets, the preset
 * ID and the preamp are shown to survive a restart.
 */
#include "ViewModelFixture.h"

namespace quillmere::test {
namespace {

namespace Keys = DefaultsKeys;

// The rock gains, shared by the first test and the preset table test so both compare against the
// same ten bands.
const QList<double> kRock { 4, 3, 1, 0, -1, 0, 1, 3, 4, 4 };

// Ten bands, all zero except the first; for example, gainsWithFirst(5) gives {5, 0, 0, 0, 0, 0, 0,
// 0, 0, 0}.
QList<double> gainsWithFirst(double first)
{
    QList<double> gains(10, 0.0);
    gains[0] = first;
    return gains;
}

class LibraryViewModelEqualizerTest : public ViewModelFixture { };

TEST_F(LibraryViewModelEqualizerTest, BuiltInPresetReachesTheEngineThreeTimesAndNamesItself)
{
    LibraryViewModel& vm = launch();
    vm.setEqEnabled(true);
    vm.setEqPreamp(2.5);
    // Counting first leaves just the preset's own calls. The expected list shows three of them:
    // the first keeps the old preamp of 2.5, and the next two carry 0.
    const qsizetype before = engine().eqCalls.size();
    const auto writes = spyWrites();

    vm.applyBuiltInEQPreset(QStringLiteral("rock"));

    const QList<EQCall> calls = engine().eqCalls.mid(before);
    const QList<EQCall> expected { { true, kRock, 2.5 }, { true, kRock, 0 }, { true, kRock, 0 } };
    EXPECT_EQ(calls, expected);
    // The engine sees three calls, but gains and preamp are each written to defaults only twice.
    EXPECT_EQ(writesOf(*writes, Keys::eqGains10), 2);
    EXPECT_EQ(writesOf(*writes, Keys::eqPreamp), 2);
    EXPECT_EQ(defaults().value(Keys::eqPresetID).toText(), QStringLiteral("builtin:rock"));
    EXPECT_EQ(vm.currentEQPresetID(), QStringLiteral("builtin:rock"));
    EXPECT_EQ(vm.eqGains(), kRock);
    EXPECT_EQ(vm.eqPreamp(), 0);
}

// The whole table, in menu order; each preset also reaches the engine with its
// own gains and a preamp of 0 when it is applied.
TEST_F(LibraryViewModelEqualizerTest, BuiltInTableHoldsTheTenPresetsInMenuOrder)
{
    const struct {
        const char* id;
        L10nKey labelKey;
        QList<double> gains;
    } expected[] = {
        { "flat", L10nKey::presetFlat, { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 } },
        { "bassBoost", L10nKey::presetBassBoost, { 6, 5, 4, 2, 0, 0, 0, 0, 0, 0 } },
        { "trebleBoost", L10nKey::presetTrebleBoost, { 0, 0, 0, 0, 0, 0, 1, 3, 5, 6 } },
        { "vocal", L10nKey::presetVocal, { -2, -1, 0, 2, 4, 4, 3, 1, 0, -1 } },
        { "loudness", L10nKey::presetLoudness, { 5, 4, 2, 0, -1, -1, 0, 2, 4, 5 } },
        { "rock", L10nKey::presetRock, kRock },
        { "jazz", L10nKey::presetJazz, { 3, 2, 1, 2, -1, -1, 0, 1, 2, 3 } },
        { "classical", L10nKey::presetClassical, { 3, 2, 1, 0, 0, 0, -1, 1, 2, 3 } },
        { "electronic", L10nKey::presetElectronic, { 5, 4, 1, 0, -2, 1, 1, 3, 4, 5 } },
        { "acoustic", L10nKey::presetAcoustic, { 3, 3, 2, 1, 1, 1, 2, 2, 3, 2 } },
    };
    const QList<LibraryViewModel::EQPreset>& presets = LibraryViewModel::builtInEQPresets();
    ASSERT_EQ(presets.size(), std::size(expected));

    LibraryViewModel& vm = launch();
    vm.setEqEnabled(true);
    // A nonzero preamp before the loop makes each preset's reset to 0 visible in the last engine
    // call.
    vm.setEqPreamp(-3);
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const auto& row = expected[i];
        SCOPED_TRACE(row.id);
        EXPECT_EQ(presets[qsizetype(i)].id, QLatin1String(row.id));
        EXPECT_EQ(presets[qsizetype(i)].labelKey, row.labelKey);
        EXPECT_EQ(presets[qsizetype(i)].gains, row.gains);

        vm.applyBuiltInEQPreset(QLatin1String(row.id));
        EXPECT_EQ(vm.eqGains(), row.gains);
        EXPECT_EQ(engine().eqCalls.last(), (EQCall { true, row.gains, 0 }));
        EXPECT_EQ(vm.currentEQPresetID(), QStringLiteral("builtin:") + QLatin1String(row.id));
    }
}

TEST_F(LibraryViewModelEqualizerTest, MovingAFaderAfterAPresetClearsThePresetID)
{
    LibraryViewModel& vm = launch();
    vm.applyBuiltInEQPreset(QStringLiteral("jazz"));
    ASSERT_TRUE(defaults().contains(Keys::eqPresetID));

    // Raising band 3 to 6 after "jazz" counts as a manual change, so the preset ID goes from both
    // the view model and defaults.
    QList<double> gains = vm.eqGains();
    gains[3] = 6;
    vm.setEqGains(gains);
    EXPECT_EQ(vm.currentEQPresetID(), std::nullopt);
    EXPECT_FALSE(defaults().contains(Keys::eqPresetID));
    EXPECT_EQ(engine().eqCalls.last().gains, gains);
    EXPECT_EQ(defaults().value(Keys::eqGains10).toNumberList(), gains);

    // A preamp change after a preset also clears the ID, even for "flat", whose gains are all
    // zero.
    vm.applyBuiltInEQPreset(QStringLiteral("flat"));
    vm.setEqPreamp(-6);
    EXPECT_EQ(vm.currentEQPresetID(), std::nullopt);
}

TEST_F(LibraryViewModelEqualizerTest, UnknownPresetsChangeNothing)
{
    LibraryViewModel& vm = launch();
    // A saved user preset holds ten gains followed by the preamp, eleven values in all. "Ten"
    // lacks the preamp and "Twelve" has one value too many, so neither is applied.
    QMap<QString, QList<double>> presets;
    presets.insert(QStringLiteral("Ten"), QList<double>(10, 1.0));
    presets.insert(QStringLiteral("Twelve"), QList<double>(12, 1.0));
    vm.setUserEQPresets(presets);
    const qsizetype calls = engine().eqCalls.size();
    const auto writes = spyWrites();

    vm.applyBuiltInEQPreset(QStringLiteral("Rock")); // ids are compared exactly
    vm.applyBuiltInEQPreset(QStringLiteral("unknown"));
    vm.applyUserEQPreset(QStringLiteral("Ten"));
    vm.applyUserEQPreset(QStringLiteral("Twelve"));
    vm.applyUserEQPreset(QStringLiteral("Missing"));

    EXPECT_EQ(engine().eqCalls.size(), calls);
    EXPECT_TRUE(writes->isEmpty());
    EXPECT_EQ(vm.eqGains(), QList<double>(10, 0.0));
}

TEST_F(LibraryViewModelEqualizerTest, UserPresetsAreSavedAppliedDeletedAndPersisted)
{
    LibraryViewModel& vm = launch();
    vm.setEqGains(gainsWithFirst(5));
    vm.setEqPreamp(-2);
    const qsizetype calls = engine().eqCalls.size();

    // The name is trimmed, so "  Night \n" is stored as "Night". Its value is {5, 0, …, 0, -2},
    // the gains followed by the preamp.
    vm.saveCurrentEQPreset(QStringLiteral("  Night \n"));
    EXPECT_EQ(engine().eqCalls.size(), calls) << "saving does not touch the engine";
    QList<double> night = gainsWithFirst(5);
    night.append(-2);
    EXPECT_EQ(vm.userEQPresets().value(QStringLiteral("Night")), night);
    EXPECT_EQ(vm.currentEQPresetID(), QStringLiteral("user:Night"));
    vm.saveCurrentEQPreset(QStringLiteral(" \t"));
    EXPECT_EQ(vm.userEQPresets().size(), 1) << "a blank name saves nothing";

    vm.setEqGains(gainsWithFirst(-7));
    vm.saveCurrentEQPreset(QStringLiteral("Night")); // replaces
    vm.saveCurrentEQPreset(QStringLiteral("Day"));
    EXPECT_EQ(vm.userEQPresets().value(QStringLiteral("Night")).first(), -7);

    // The keys come back sorted, Day before Night. The current ID is the preset saved last,
    // "user:Day".
    LibraryViewModel& next = relaunch();
    EXPECT_EQ(next.userEQPresets().keys(), (QStringList { "Day", "Night" }));
    EXPECT_EQ(next.currentEQPresetID(), QStringLiteral("user:Day"));

    next.applyUserEQPreset(QStringLiteral("Night"));
    EXPECT_EQ(next.eqGains(), gainsWithFirst(-7));
    EXPECT_EQ(next.eqPreamp(), -2);
    EXPECT_EQ(next.currentEQPresetID(), QStringLiteral("user:Night"));
    // Enabled stays false because this test never switched the equalizer on, and applying a user
    // preset does not switch it on.
    EXPECT_EQ(engine().eqCalls.last(), (EQCall { false, gainsWithFirst(-7), -2 }));

    // Deleting a preset that is not current leaves the ID alone. Deleting the current one clears
    // it from the view model and defaults.
    next.deleteUserEQPreset(QStringLiteral("Day")); // not the current one
    EXPECT_EQ(next.currentEQPresetID(), QStringLiteral("user:Night"));
    next.deleteUserEQPreset(QStringLiteral("Night"));
    EXPECT_EQ(next.currentEQPresetID(), std::nullopt);
    EXPECT_FALSE(defaults().contains(Keys::eqPresetID));
    EXPECT_TRUE(relaunch().userEQPresets().isEmpty());
}

TEST_F(LibraryViewModelEqualizerTest, SwitchingOffKeepsGainsAndOnlyBypasses)
{
    LibraryViewModel& vm = launch();
    vm.applyBuiltInEQPreset(QStringLiteral("bassBoost"));
    vm.setEqEnabled(true);
    // Switching off sends the same gains with enabled false, and the preset ID survives the
    // bypass.
    vm.setEqEnabled(false);
    const QList<double> bass { 6, 5, 4, 2, 0, 0, 0, 0, 0, 0 };
    EXPECT_EQ(engine().eqCalls.last(), (EQCall { false, bass, 0 }));
    EXPECT_EQ(vm.eqGains(), bass);
    EXPECT_EQ(vm.currentEQPresetID(), QStringLiteral("builtin:bassBoost"));
    EXPECT_EQ(defaults().value(Keys::eqEnabled).toBool(), false);
}

TEST_F(LibraryViewModelEqualizerTest, ValuesBeyondTheEngineRangeAreKept)
{
    LibraryViewModel& vm = launch();
    // 20 is outside what the engine uses, yet the view model keeps it, passes it on unchanged and
    // reads it back after a relaunch.
    vm.setEqPreamp(20);
    EXPECT_EQ(vm.eqPreamp(), 20);
    EXPECT_EQ(engine().eqCalls.last().preamp, 20) << "the engine clamps";
    EXPECT_EQ(relaunch().eqPreamp(), 20);
}

} // namespace
} // namespace quillmere::test
