/*
 * Checks how LibraryViewModel reads each stored setting from Defaults at launch, which values it
 * writes back, and when it announces property changes. Most tests use the fixture's launch() and
 * relaunch(), then inspect the view model, the fixture's defaults() store and the fake engine's
 * recorded calls. The table-driven test instead seeds a fresh settings file for each case, builds
 * a view model against it, and compares both what the view model shows and what the key holds
 * afterwards. The remaining tests cover first-launch writes, the equalizer restore order, a round
 * trip across relaunch, clamping volume on launch, and signal timing.
 */
#include "ViewModelFixture.h"

#include "theme/AppTheme.h"

#include <functional>

namespace quillmere::test {
namespace {

namespace Keys = DefaultsKeys;

using ViewModelCheck = std::function<void(const LibraryViewModel&)>;

// Wraps a plain list of doubles as one number-list value, the shape that colours, gains, presets
// and loudness entries are stored in.
DefaultsValue numbers(const QList<double>& values)
{
    return DefaultsValue::numberList(values);
}

// Builds a text value from a UTF-8 literal, which keeps the case rows below short.
DefaultsValue text(const char* value)
{
    return DefaultsValue::text(QString::fromUtf8(value));
}

// Builds a dictionary from path to number. Each value is stored as a double, so a fractional entry
// such as 2.5 can be written and then rejected by the whole-number rule for ratings.
DefaultsValue integerTable(std::initializer_list<std::pair<const char*, double>> entries)
{
    DefaultsValue::Dictionary table;
    for (const auto& [path, value] : entries)
        table.insert(QString::fromUtf8(path), DefaultsValue::number(value));
    return DefaultsValue::dictionary(table);
}

// Ten gains, all zero except the first. tenGains(3) gives {3, 0, …, 0}, which differs from the
// all-zero default, so a successful restore is visible.
QList<double> tenGains(double first)
{
    QList<double> gains(10, 0.0);
    gains[0] = first;
    return gains;
}

// One stored value before a launch, what the view model shows after it, and
// what the key holds afterwards (absent when nullopt).
struct RestoreCase {
    // Passed to SCOPED_TRACE so a failing assertion names its row.
    const char* name;
    DefaultsKey key;
    std::optional<DefaultsValue> stored;
    // Run against the freshly built view model, before the stored value is checked.
    ViewModelCheck expect;
    // Compared with == against the store's value for the same key after construction.
    std::optional<DefaultsValue> storedAfter;
};

class LibraryViewModelSettingsTest : public ViewModelFixture { };

TEST_F(LibraryViewModelSettingsTest, FirstLaunchWritesOnlyTheAlwaysAssignedFlags)
{
    // The store starts empty, so everything that follows comes from the fallbacks and from what
    // the launch itself writes.
    LibraryViewModel& vm = launch();

    // Sorted so the comparison does not depend on the order in which the store lists its keys.
    QStringList keys = defaults().keys();
    keys.sort();
    EXPECT_EQ(keys,
        (QStringList { QStringLiteral("Quillmere.EQEnabled"), QStringLiteral("Quillmere.ShowRemainingTime"),
            QStringLiteral("Quillmere.ShuffleEnabled"), QStringLiteral("Quillmere.SoundCheckEnabled") }));
    // Each of the four keys written at first launch holds false, not just any value.
    for (const DefaultsKey key :
        { Keys::eqEnabled, Keys::showRemainingTime, Keys::shuffleEnabled, Keys::soundCheckEnabled })
        EXPECT_EQ(defaults().value(key).toBool(), false) << key.latin1();

    // These keys were not written, yet their fallbacks apply: the panel is shown and the 0.72
    // volume also reaches the engine.
    EXPECT_TRUE(vm.showNowPlayingPanel());
    EXPECT_EQ(vm.volume(), 0.72);
    EXPECT_EQ(engine().volumes.last(), 0.72);
    // The gains and preamp fallbacks are not pushed to the engine; only the assignment of the
    // switch is, carrying ten zero gains and a zero preamp.
    ASSERT_EQ(engine().eqCalls.size(), 1) << "only the switch reaches the engine";
    EXPECT_EQ(engine().eqCalls.first(), (EQCall { false, QList<double>(10, 0.0), 0 }));
    EXPECT_EQ(AppTheme::accent(), AppTheme::defaultAccent());
    EXPECT_EQ(AppTheme::windowBackground(), AppTheme::defaultWindowBackground());
    // With no stored corner style the large radius is 12; the signal test below expects 7 after
    // switching to sharp.
    EXPECT_EQ(AppTheme::radiusLarge(), 12);
    // Both colours with no stored value fall back to the theme's default accent.
    EXPECT_EQ(vm.customSpectrumColor(), AppTheme::defaultAccent());
    EXPECT_EQ(vm.ambientColor(), AppTheme::defaultAccent());
}

TEST_F(LibraryViewModelSettingsTest, EveryKeyRestoresByItsRule)
{
    // One playlist with a well-formed id. The undecodable case below differs only in having an id
    // of "nope", so the list is decoded as a whole and one bad field empties it.
    const QByteArray playlistBlob = QByteArrayLiteral(
        "[{\"id\":\"6F9619FF-8B86-D011-B42D-00CF4FC964FF\",\"name\":\"Mix\",\"trackPaths\":[\"/a\"]}]");
    DefaultsValue::Dictionary presets;
    presets.insert(QStringLiteral("Mine"), numbers({ 1, 2, 3 }));
    DefaultsValue::Dictionary loudness;
    loudness.insert(QStringLiteral("/a.flac"), numbers({ -14.5, -0.3 }));
    // Copies the valid entry and adds one text-valued entry, so the rejection of the whole table
    // can be seen even though /a.flac alone is valid.
    DefaultsValue::Dictionary badLoudness = loudness;
    badLoudness.insert(QStringLiteral("/b.flac"), text("-14"));

    // The rows give each key's rule. Enum keys match exact, case-sensitive names and otherwise
    // fall back, leaving the stored value as it was. Volume is clamped and written back (1.7
    // becomes 1.0), but text keeps 0.72 and is not rewritten. Flags that are always assigned are
    // rewritten as false when absent or not booleans. Colours need exactly three numbers and gains
    // exactly ten. A non-number preamp is rewritten as 0, and a non-text preset id is removed.
    // Per-track tables are all or nothing.
    const RestoreCase cases[] = {
        // Language and the case-name keys.
        { "language valid", Keys::language, text("simplifiedChinese"),
            [](auto& vm) { EXPECT_EQ(vm.languageSetting(), AppLanguage::simplifiedChinese); },
            text("simplifiedChinese") },
        { "language wrong case", Keys::language, text("English"),
            [](auto& vm) { EXPECT_EQ(vm.languageSetting(), AppLanguage::english); }, text("English") },
        { "language absent", Keys::language, std::nullopt,
            [](auto& vm) { EXPECT_EQ(vm.languageSetting(), AppLanguage::english); }, std::nullopt },
        { "repeat valid", Keys::repeatMode, text("one"),
            [](auto& vm) { EXPECT_EQ(vm.repeatMode(), PlaybackRepeatMode::one); }, text("one") },
        { "repeat All", Keys::repeatMode, text("All"),
            [](auto& vm) { EXPECT_EQ(vm.repeatMode(), PlaybackRepeatMode::off); }, text("All") },
        { "repeat number", Keys::repeatMode, DefaultsValue::number(1),
            [](auto& vm) { EXPECT_EQ(vm.repeatMode(), PlaybackRepeatMode::off); }, DefaultsValue::number(1) },
        { "spectrum tint valid", Keys::spectrumTintMode, text("sunset"),
            [](auto& vm) { EXPECT_EQ(vm.spectrumTintMode(), SpectrumTintMode::sunset); }, text("sunset") },
        { "spectrum tint unknown", Keys::spectrumTintMode, text("teal"),
            [](auto& vm) { EXPECT_EQ(vm.spectrumTintMode(), SpectrumTintMode::ambient); }, text("teal") },
        { "accent mode valid", Keys::themeAccentMode, text("gold"),
            [](auto& vm) { EXPECT_EQ(vm.themeAccentMode(), SpectrumTintMode::gold); }, text("gold") },
        { "corner valid", Keys::themeCornerStyle, text("round"),
            [](auto& vm) { EXPECT_EQ(vm.themeCornerStyle(), CornerStyle::round); }, text("round") },
        { "corner unknown", Keys::themeCornerStyle, text("Round"),
            [](auto& vm) { EXPECT_EQ(vm.themeCornerStyle(), CornerStyle::standard); }, text("Round") },
        { "background valid", Keys::themeBackgroundStyle, text("oled"),
            [](auto& vm) { EXPECT_EQ(vm.themeBackgroundStyle(), BackgroundStyle::oled); }, text("oled") },
        { "background as flag", Keys::themeBackgroundStyle, DefaultsValue::boolean(true),
            [](auto& vm) { EXPECT_EQ(vm.themeBackgroundStyle(), BackgroundStyle::dark); },
            DefaultsValue::boolean(true) },

        // Volume: a number, clamped, written back.
        { "volume valid", Keys::volume, DefaultsValue::number(0.5), [](auto& vm) { EXPECT_EQ(vm.volume(), 0.5); },
            DefaultsValue::number(0.5) },
        { "volume above", Keys::volume, DefaultsValue::number(1.7), [](auto& vm) { EXPECT_EQ(vm.volume(), 1.0); },
            DefaultsValue::number(1.0) },
        { "volume below", Keys::volume, DefaultsValue::number(-0.2), [](auto& vm) { EXPECT_EQ(vm.volume(), 0.0); },
            DefaultsValue::number(0.0) },
        { "volume as text", Keys::volume, text("0.5"), [](auto& vm) { EXPECT_EQ(vm.volume(), 0.72); }, text("0.5") },

        // Flags that are always assigned, and the one that is only read when present.
        { "shuffle true", Keys::shuffleEnabled, DefaultsValue::boolean(true),
            [](auto& vm) { EXPECT_TRUE(vm.isShuffleEnabled()); }, DefaultsValue::boolean(true) },
        { "shuffle absent", Keys::shuffleEnabled, std::nullopt, [](auto& vm) { EXPECT_FALSE(vm.isShuffleEnabled()); },
            DefaultsValue::boolean(false) },
        { "shuffle as text", Keys::shuffleEnabled, text("yes"), [](auto& vm) { EXPECT_FALSE(vm.isShuffleEnabled()); },
            DefaultsValue::boolean(false) },
        { "remaining time true", Keys::showRemainingTime, DefaultsValue::boolean(true),
            [](auto& vm) { EXPECT_TRUE(vm.showRemainingTime()); }, DefaultsValue::boolean(true) },
        { "sound check true", Keys::soundCheckEnabled, DefaultsValue::boolean(true),
            [](auto& vm) { EXPECT_TRUE(vm.soundCheckEnabled()); }, DefaultsValue::boolean(true) },
        { "now playing panel off", Keys::showNowPlayingPanel, DefaultsValue::boolean(false),
            [](auto& vm) { EXPECT_FALSE(vm.showNowPlayingPanel()); }, DefaultsValue::boolean(false) },
        { "now playing panel absent", Keys::showNowPlayingPanel, std::nullopt,
            [](auto& vm) { EXPECT_TRUE(vm.showNowPlayingPanel()); }, std::nullopt },

        // Colours: exactly three numbers.
        { "spectrum colour valid", Keys::customSpectrumColor, numbers({ 0.1, 0.2, 0.3 }),
            [](auto& vm) { EXPECT_EQ(vm.customSpectrumColor().rgba64(), QColor::fromRgbF(0.1f, 0.2f, 0.3f).rgba64()); },
            numbers({ 0.1, 0.2, 0.3 }) },
        { "accent colour of four", Keys::customThemeAccent, numbers({ 0.1, 0.2, 0.3, 1 }),
            [](auto& vm) { EXPECT_EQ(vm.customThemeAccent(), AppTheme::defaultAccent()); },
            numbers({ 0.1, 0.2, 0.3, 1 }) },
        { "accent colour of two", Keys::customThemeAccent, numbers({ 0.1, 0.2 }),
            [](auto& vm) { EXPECT_EQ(vm.customThemeAccent(), AppTheme::defaultAccent()); }, numbers({ 0.1, 0.2 }) },
        { "accent colour with a text", Keys::customThemeAccent,
            DefaultsValue::list({ DefaultsValue::number(0.1), text("0.2"), DefaultsValue::number(0.3) }),
            [](auto& vm) { EXPECT_EQ(vm.customThemeAccent(), AppTheme::defaultAccent()); },
            DefaultsValue::list({ DefaultsValue::number(0.1), text("0.2"), DefaultsValue::number(0.3) }) },

        // Equalizer.
        { "gains valid", Keys::eqGains10, numbers(tenGains(3)), [](auto& vm) { EXPECT_EQ(vm.eqGains(), tenGains(3)); },
            numbers(tenGains(3)) },
        { "gains of nine", Keys::eqGains10, numbers(QList<double>(9, 1.0)),
            [](auto& vm) { EXPECT_EQ(vm.eqGains(), QList<double>(10, 0.0)); }, numbers(QList<double>(9, 1.0)) },
        { "gains of eleven", Keys::eqGains10, numbers(QList<double>(11, 1.0)),
            [](auto& vm) { EXPECT_EQ(vm.eqGains(), QList<double>(10, 0.0)); }, numbers(QList<double>(11, 1.0)) },
        { "preamp valid", Keys::eqPreamp, DefaultsValue::number(-4.5), [](auto& vm) { EXPECT_EQ(vm.eqPreamp(), -4.5); },
            DefaultsValue::number(-4.5) },
        { "preamp as text", Keys::eqPreamp, text("loud"), [](auto& vm) { EXPECT_EQ(vm.eqPreamp(), 0.0); },
            DefaultsValue::number(0) },
        { "eq on", Keys::eqEnabled, DefaultsValue::boolean(true), [](auto& vm) { EXPECT_TRUE(vm.eqEnabled()); },
            DefaultsValue::boolean(true) },
        { "preset id valid", Keys::eqPresetID, text("builtin:rock"),
            [](auto& vm) { EXPECT_EQ(vm.currentEQPresetID(), QStringLiteral("builtin:rock")); }, text("builtin:rock") },
        { "preset id as number", Keys::eqPresetID, DefaultsValue::number(3),
            [](auto& vm) { EXPECT_EQ(vm.currentEQPresetID(), std::nullopt); }, std::nullopt },
        { "user presets valid", Keys::eqUserPresets, DefaultsValue::dictionary(presets),
            [](auto& vm) {
                // value() yields an empty list for a missing name, so this fails both when the
                // preset is absent and when its gains differ.
                EXPECT_EQ(vm.userEQPresets().value(QStringLiteral("Mine")), (QList<double> { 1, 2, 3 }));
            },
            DefaultsValue::dictionary(presets) },
        { "user presets as list", Keys::eqUserPresets, numbers({ 1 }),
            [](auto& vm) { EXPECT_TRUE(vm.userEQPresets().isEmpty()); }, numbers({ 1 }) },

        // Per-track tables.
        { "loved valid", Keys::lovedPaths, DefaultsValue::textList({ QStringLiteral("/a"), QStringLiteral("/b") }),
            [](auto& vm) {
                // The order is reversed from the stored list: the comparison is between sets, so
                // the order of the stored paths does not matter.
                EXPECT_EQ(vm.lovedPaths(), PathSet::fromList({ QStringLiteral("/b"), QStringLiteral("/a") }));
            },
            DefaultsValue::textList({ QStringLiteral("/a"), QStringLiteral("/b") }) },
        { "loved with a number", Keys::lovedPaths, DefaultsValue::list({ text("/a"), DefaultsValue::number(2) }),
            [](auto& vm) { EXPECT_TRUE(vm.lovedPaths().isEmpty()); },
            DefaultsValue::list({ text("/a"), DefaultsValue::number(2) }) },
        { "ratings valid", Keys::trackRatings, integerTable({ { "/a", 4 }, { "/b", 9 } }),
            [](auto& vm) { EXPECT_EQ(vm.trackRatings().value(QStringLiteral("/b")), 9); },
            integerTable({ { "/a", 4 }, { "/b", 9 } }) },
        { "ratings with a fraction", Keys::trackRatings, integerTable({ { "/a", 4 }, { "/b", 2.5 } }),
            [](auto& vm) { EXPECT_TRUE(vm.trackRatings().isEmpty()); }, integerTable({ { "/a", 4 }, { "/b", 2.5 } }) },
        { "play counts valid", Keys::playCounts, integerTable({ { "/a", 12 } }),
            [](auto& vm) { EXPECT_EQ(vm.playCounts().value(QStringLiteral("/a")), 12); },
            integerTable({ { "/a", 12 } }) },
        { "play counts as list", Keys::playCounts, numbers({ 12 }),
            [](auto& vm) { EXPECT_TRUE(vm.playCounts().isEmpty()); }, numbers({ 12 }) },
        { "loudness valid", Keys::trackLoudness, DefaultsValue::dictionary(loudness),
            [](auto& vm) {
                EXPECT_EQ(vm.trackLoudness().value(QStringLiteral("/a.flac")), (QList<double> { -14.5, -0.3 }));
            },
            DefaultsValue::dictionary(loudness) },
        { "loudness with a text", Keys::trackLoudness, DefaultsValue::dictionary(badLoudness),
            [](auto& vm) { EXPECT_TRUE(vm.trackLoudness().isEmpty()); }, DefaultsValue::dictionary(badLoudness) },

        // Playlists: bytes decoded as a whole, written back on success only.
        { "playlists valid", Keys::playlists, DefaultsValue::bytes(playlistBlob),
            [](auto& vm) {
                // ASSERT here returns only from this lambda, which keeps first() from being called
                // on an empty list; the loop then goes on to the stored-value check.
                ASSERT_EQ(vm.playlists().size(), 1);
                EXPECT_EQ(vm.playlists().first().name, QStringLiteral("Mix"));
            },
            DefaultsValue::bytes(playlistBlob) },
        { "playlists undecodable", Keys::playlists, DefaultsValue::bytes("[{\"id\":\"nope\"}]"),
            [](auto& vm) { EXPECT_TRUE(vm.playlists().isEmpty()); }, DefaultsValue::bytes("[{\"id\":\"nope\"}]") },
        { "playlists as text", Keys::playlists, DefaultsValue::text(QString::fromUtf8(playlistBlob)),
            [](auto& vm) { EXPECT_TRUE(vm.playlists().isEmpty()); },
            DefaultsValue::text(QString::fromUtf8(playlistBlob)) },

        // Output device name: text; none leaves the key absent.
        { "device valid", Keys::outputDeviceName, text("Headphones B"),
            [](auto& vm) { EXPECT_EQ(vm.selectedOutputDeviceName(), QStringLiteral("Headphones B")); },
            text("Headphones B") },
        { "device as number", Keys::outputDeviceName, DefaultsValue::number(2),
            [](auto& vm) { EXPECT_EQ(vm.selectedOutputDeviceName(), std::nullopt); }, DefaultsValue::number(2) },
    };

    // Each case builds its own view model against its own file, so no value read or written in one
    // case can reach the next.
    for (const RestoreCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The temporary directory, and the file in it, are removed when the iteration ends.
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("defaults.json"));
        {
            // The inner scope ends this writer before the reader below opens the same file, so
            // each case goes through the file rather than through one shared Defaults object.
            Defaults stored(file);
            // A nullopt case writes nothing, which tests the fallback for an absent key.
            if (c.stored)
                stored.set(c.key, *c.stored);
        }
        Defaults store(file);
        // Built here rather than through launch() so that it reads this case's store. Each case
        // gets fresh fakes, while the fixture's scheduler is shared.
        const LibraryViewModel vm({ .defaults = store,
            .scheduler = scheduler(),
            .engine = std::make_unique<FakePlaybackEngine>(),
            .outputDevices = std::make_unique<FakeOutputDevices>() });
        c.expect(vm);
        // On failure the stored value is printed as JSON, so a wrong type shows as clearly as a
        // wrong number.
        if (c.storedAfter)
            EXPECT_TRUE(store.value(c.key) == *c.storedAfter) << store.value(c.key).toJson().constData();
        else
            EXPECT_FALSE(store.contains(c.key));
    }
}

// The literal restore order applied the gains (whose handler writes the preamp
// it has, 0) before it read the stored preamp, losing it.
TEST_F(LibraryViewModelSettingsTest, RestoreKeepsTheStoredPreampAndPresetID)
{
    // Gains that are not all zero, so that applying them before or after the preamp shows in the
    // engine calls.
    const QList<double> rock { 4, 3, 1, 0, -1, 0, 1, 3, 4, 4 };
    defaults().set(Keys::eqGains10, numbers(rock));
    defaults().set(Keys::eqPreamp, DefaultsValue::number(-3));
    defaults().set(Keys::eqPresetID, text("builtin:rock"));
    defaults().set(Keys::eqEnabled, DefaultsValue::boolean(true));

    // relaunch() builds a new view model over the values just set, so these are read as they would
    // be on a real launch.
    LibraryViewModel& vm = relaunch();
    EXPECT_EQ(vm.eqGains(), rock);
    EXPECT_EQ(vm.eqPreamp(), -3);
    EXPECT_EQ(vm.currentEQPresetID(), QStringLiteral("builtin:rock"));
    // The stored preamp is still -3, so the 0 written while handling the gains did not overwrite
    // it in the store.
    EXPECT_EQ(defaults().value(Keys::eqPreamp).toNumber(), -3);
    EXPECT_EQ(defaults().value(Keys::eqPresetID).toText(), QStringLiteral("builtin:rock"));
    // The engine sees three calls in order: the gains with a preamp of 0, then the stored -3
    // preamp, then the switch turned on. Each call passes (enabled, gains, preamp).
    const QList<EQCall> expected { { false, rock, 0 }, { false, rock, -3 }, { true, rock, -3 } };
    EXPECT_EQ(engine().eqCalls, expected);

    // And it stays so from launch to launch.
    LibraryViewModel& again = relaunch();
    EXPECT_EQ(again.eqPreamp(), -3);
    EXPECT_EQ(again.currentEQPresetID(), QStringLiteral("builtin:rock"));
}

TEST_F(LibraryViewModelSettingsTest, SettingsSurviveARestart)
{
    // Each setter below is expected to persist its value with no further call, since the test only
    // relaunches afterwards.
    LibraryViewModel& vm = launch();
    vm.setVolume(0.25);
    vm.setRepeatMode(PlaybackRepeatMode::all);
    vm.setShuffleEnabled(true);
    vm.setShowNowPlayingPanel(false);
    vm.setShowRemainingTime(true);
    vm.setSelectedOutputDeviceName(QStringLiteral("Speakers A"));
    vm.setSoundCheckEnabled(true);
    PathTable<QList<double>> loudness;
    loudness.insert(QStringLiteral("/m/a.flac"), { -12.25, -0.5 });
    vm.setTrackLoudness(loudness);

    LibraryViewModel& next = relaunch();
    EXPECT_EQ(next.volume(), 0.25);
    // Restoring the volume also pushes it to the new launch's engine, not just to the property.
    EXPECT_EQ(engine().volumes.last(), 0.25);
    EXPECT_EQ(next.repeatMode(), PlaybackRepeatMode::all);
    EXPECT_TRUE(next.isShuffleEnabled());
    EXPECT_FALSE(next.showNowPlayingPanel());
    EXPECT_TRUE(next.showRemainingTime());
    EXPECT_EQ(next.selectedOutputDeviceName(), QStringLiteral("Speakers A"));
    EXPECT_TRUE(next.soundCheckEnabled());
    EXPECT_EQ(next.trackLoudness(), loudness);

    // Clearing the device name removes the key rather than storing an empty or null value.
    next.setSelectedOutputDeviceName(std::nullopt);
    EXPECT_FALSE(defaults().contains(Keys::outputDeviceName));
}

TEST_F(LibraryViewModelSettingsTest, VolumeIsStoredUnclampedAndClampedAtTheNextLaunch)
{
    LibraryViewModel& vm = launch();
    // The view model passes 1.5 on to the engine and to the store unchanged.
    vm.setVolume(1.5);
    EXPECT_EQ(engine().volumes.last(), 1.5) << "the engine clamps, not the view model";
    EXPECT_EQ(defaults().value(Keys::volume).toNumber(), 1.5);
    // Only the rule applied at launch clamps, so the next launch reads 1.5 and shows 1.0.
    EXPECT_EQ(relaunch().volume(), 1.0);
}

// Every announced property: one signal per assignment, unchanged values
// included, emitted once the value is stored (and its handler has run).
TEST_F(LibraryViewModelSettingsTest, EveryAssignmentIsAnnouncedAfterTheValueIsStored)
{
    LibraryViewModel& vm = launch();
    using Signal = void (LibraryViewModel::*)();
    // assign is called twice per property, and holdsNewValue is evaluated inside the slot, at the
    // moment of each emission.
    struct Property {
        const char* name;
        Signal changed;
        std::function<void()> assign;
        std::function<bool()> holdsNewValue;
    };
    // A non-empty table, so the play counts assignment differs from the empty default.
    PathTable<qint64> counts;
    counts.insert(QStringLiteral("/a"), 3);
    // A mix of stored settings, transient view state and theme-driven properties. For corner and
    // accent, holdsNewValue also checks AppTheme, so the theme must already be updated when the
    // signal fires.
    const QList<Property> properties {
        { "volume", &LibraryViewModel::volumeChanged, [&] { vm.setVolume(0.5); }, [&] { return vm.volume() == 0.5; } },
        { "repeat", &LibraryViewModel::repeatModeChanged, [&] { vm.setRepeatMode(PlaybackRepeatMode::one); },
            [&] { return vm.repeatMode() == PlaybackRepeatMode::one; } },
        { "shuffle", &LibraryViewModel::isShuffleEnabledChanged, [&] { vm.setShuffleEnabled(true); },
            [&] { return vm.isShuffleEnabled(); } },
        { "search", &LibraryViewModel::searchTextChanged, [&] { vm.setSearchText(QStringLiteral("bach")); },
            [&] { return vm.searchText() == QStringLiteral("bach"); } },
        { "sidebar", &LibraryViewModel::selectedSidebarChanged, [&] { vm.setSelectedSidebar(SidebarItem::loved); },
            [&] { return vm.selectedSidebar() == SidebarItem::loved; } },
        { "playing", &LibraryViewModel::isPlayingChanged, [&] { vm.setPlaying(true); },
            [&] { return vm.isPlaying(); } },
        { "album", &LibraryViewModel::selectedAlbumIDChanged,
            [&] { vm.setSelectedAlbumID(QStringLiteral("local|a|b")); },
            [&] { return vm.selectedAlbumID() == QStringLiteral("local|a|b"); } },
        { "corner", &LibraryViewModel::themeCornerStyleChanged, [&] { vm.setThemeCornerStyle(CornerStyle::sharp); },
            [&] { return vm.themeCornerStyle() == CornerStyle::sharp && AppTheme::radiusLarge() == 7; } },
        { "accent", &LibraryViewModel::themeAccentModeChanged, [&] { vm.setThemeAccentMode(SpectrumTintMode::gold); },
            [&] { return AppTheme::accent() == AppTheme::gold(); } },
        { "gains", &LibraryViewModel::eqGainsChanged, [&] { vm.setEqGains(tenGains(2)); },
            [&] { return vm.eqGains() == tenGains(2); } },
        { "play counts", &LibraryViewModel::playCountsChanged, [&] { vm.setPlayCounts(counts); },
            [&] { return vm.playCounts() == counts; } },
        { "duplicates", &LibraryViewModel::duplicateGroupCountChanged, [&] { vm.setDuplicateGroupCount(4); },
            [&] { return vm.duplicateGroupCount() == 4; } },
    };
    for (const Property& property : properties) {
        SCOPED_TRACE(property.name);
        int calls = 0;
        // Starts true and is ANDed on each emission, so a single emission that sees the old value
        // fails the property.
        bool sawNewValue = true;
        // The receiver lives on the same thread, so the slot runs inside the setter and observes
        // the state at the moment of emission.
        const QMetaObject::Connection connection = QObject::connect(&vm, property.changed, &vm, [&] {
            ++calls;
            sawNewValue = sawNewValue && property.holdsNewValue();
        });
        property.assign();
        // Assigning the same value again must emit again, which is why two calls are expected.
        property.assign(); // the same value again
        // Disconnected so the next property's emissions are not counted against this one.
        QObject::disconnect(connection);
        EXPECT_EQ(calls, 2);
        EXPECT_TRUE(sawNewValue);
    }
}

} // namespace
} // namespace quillmere::test
