/*
 * Tests LibraryViewModel's appearance settings on top of PlaybackFixture, which provides the view
 * model launches, the defaults store, a queue of background tasks that the test runs by hand, and
 * a fake playback engine. Corner and background styles, accent and spectrum-tint modes, and custom
 * colours are checked both in the global AppTheme and in the keys they write to defaults,
 * including across relaunches. The ambient colour is taken from the selected album or the playing
 * entry's artwork by a background task; the tests control the order in which tasks finish, to show
 * that only the newest request is applied and that results for a view model that has quit are
 * dropped.
 */
#include "PlaybackFixture.h"

#include "model/ArtworkColor.h"
#include "support/TestSupport.h"
#include "theme/AppTheme.h"

#include <QImage>

namespace quillmere::test {
namespace {

namespace Keys = DefaultsKeys;

class LibraryViewModelAppearanceTest : public PlaybackFixture { };

// A small image filled with one colour, so its ambient colour can be worked out again from the
// same bytes and compared.
QByteArray coverOf(const QColor& color)
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(color);
    return encodedImage(image);
}

Album albumWithArtwork(const QString& title, const std::optional<QByteArray>& cover, const QList<QColor>& colors = {},
    const std::optional<QUrl>& coverURL = std::nullopt)
{
    // Every album has the artist "Artist" and the source "local", so the title alone makes the IDs
    // differ; the colours, cover bytes and cover URL are passed by position.
    return Album(Album::makeID(title, QStringLiteral("Artist"), QStringLiteral("local")), title,
        QStringLiteral("Artist"), 0, {}, 1, {}, 0, {}, colors, cover, coverURL);
}

QColor ambientOf(const QByteArray& cover)
{
    // value() throws when no colour can be read, so this helper is only used with real images.
    return ArtworkColor::ambientColor(cover, std::nullopt).value();
}

TEST_F(LibraryViewModelAppearanceTest, CornerAndBackgroundStylesRewriteTheTheme)
{
    LibraryViewModel& vm = launch();
    const struct {
        CornerStyle style;
        qreal large, medium, small;
    } corners[]
        = { { CornerStyle::sharp, 7, 5, 3 }, { CornerStyle::round, 18, 14, 11 }, { CornerStyle::standard, 12, 9, 7 } };
    for (const auto& c : corners) {
        vm.setThemeCornerStyle(c.style);
        EXPECT_EQ(AppTheme::radiusLarge(), c.large);
        EXPECT_EQ(AppTheme::radiusMedium(), c.medium);
        EXPECT_EQ(AppTheme::radiusSmall(), c.small);
        EXPECT_EQ(defaults().value(Keys::themeCornerStyle).toText(), rawValue(c.style));
    }

    const struct {
        BackgroundStyle style;
        QColor background;
        double boost;
    } backgrounds[] = { { BackgroundStyle::oled, Qt::black, 0 },
        { BackgroundStyle::ambient, AppTheme::defaultWindowBackground(), 0.22 },
        { BackgroundStyle::dark, AppTheme::defaultWindowBackground(), 0 } };
    for (const auto& c : backgrounds) {
        vm.setThemeBackgroundStyle(c.style);
        EXPECT_EQ(AppTheme::windowBackground(), c.background);
        EXPECT_EQ(vm.ambientBackgroundBoost(), c.boost);
    }
}

TEST_F(LibraryViewModelAppearanceTest, AssigningTheSameStyleAgainWritesAndReapplies)
{
    LibraryViewModel& vm = launch();
    const auto writes = spyWrites();
    // The radius is changed behind the view model's back, so that only re-applying the theme
    // brings it back to standard's 12.
    AppTheme::setRadiusLarge(99); // as if something had drifted
    vm.setThemeCornerStyle(vm.themeCornerStyle());
    EXPECT_EQ(AppTheme::radiusLarge(), 12);
    // Setting the same style again still writes the key once, instead of being skipped.
    EXPECT_EQ(writesOf(*writes, Keys::themeCornerStyle), 1);
}

TEST_F(LibraryViewModelAppearanceTest, AccentAndSpectrumTintFollowTheirModes)
{
    LibraryViewModel& vm = launch();
    // The custom spectrum colour is set first so that the case that uses the custom tint has a
    // colour to show.
    const QColor custom = QColor::fromRgbF(0.2f, 0.4f, 0.9f);
    vm.setCustomSpectrumColor(custom);

    const struct {
        SpectrumTintMode accent;
        SpectrumTintMode spectrum;
        QColor expectedAccent;
        QColor expectedTint;
    } cases[] = {
        { SpectrumTintMode::gold, SpectrumTintMode::mint, AppTheme::gold(), AppTheme::gold() },
        { SpectrumTintMode::mint, SpectrumTintMode::mint, AppTheme::defaultAccent(), AppTheme::defaultAccent() },
        { SpectrumTintMode::sunset, SpectrumTintMode::gold, AppTheme::warmAccent(), AppTheme::gold() },
        { SpectrumTintMode::mint, SpectrumTintMode::sunset, AppTheme::defaultAccent(), AppTheme::warmAccent() },
        { SpectrumTintMode::ambient, SpectrumTintMode::custom, ArtworkColor::vivid(AppTheme::defaultAccent()), custom },
        { SpectrumTintMode::ambient, SpectrumTintMode::ambient, ArtworkColor::vivid(AppTheme::defaultAccent()),
            ArtworkColor::vivid(AppTheme::defaultAccent()) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(rawValue(c.accent).toStdString() + "/" + rawValue(c.spectrum).toStdString());
        vm.setThemeAccentMode(c.accent);
        vm.setSpectrumTintMode(c.spectrum);
        EXPECT_EQ(AppTheme::accent(), c.expectedAccent);
        EXPECT_EQ(vm.resolvedThemeAccent(), c.expectedAccent);
        // rgba64 compares the 16-bit channel values alone, so a colour held in another colour spec
        // with the same channels still counts as equal.
        EXPECT_EQ(vm.spectrumTint().rgba64(), c.expectedTint.rgba64());
    }

    // The ambient accent follows the artwork colour once the theme is applied again.
    vm.setAmbientColor(QColor::fromRgbF(0.5f, 0.1f, 0.1f));
    vm.setThemeAccentMode(SpectrumTintMode::ambient);
    EXPECT_EQ(AppTheme::accent(), ArtworkColor::vivid(QColor::fromRgbF(0.5f, 0.1f, 0.1f)));
}

TEST_F(LibraryViewModelAppearanceTest, CustomAccentIsStoredEvenWhileNotInUse)
{
    LibraryViewModel& vm = launch();
    vm.setThemeAccentMode(SpectrumTintMode::gold);
    // The custom accent is written as RGB reals [1, 0, 0] even though gold stays the accent until
    // the mode becomes custom.
    vm.setCustomThemeAccent(QColor(Qt::red));
    EXPECT_EQ(AppTheme::accent(), AppTheme::gold());
    EXPECT_EQ(defaults().value(Keys::customThemeAccent).toNumberList(), (QList<double> { 1, 0, 0 }));
    vm.setThemeAccentMode(SpectrumTintMode::custom);
    EXPECT_EQ(AppTheme::accent(), QColor(Qt::red));
}

// A cancelled colour chooser hands back an invalid colour: it changes nothing.
TEST_F(LibraryViewModelAppearanceTest, AnInvalidColourIsIgnored)
{
    LibraryViewModel& vm = launch();
    vm.setThemeAccentMode(SpectrumTintMode::custom);
    vm.setCustomThemeAccent(QColor(Qt::red));
    vm.setSpectrumTintMode(SpectrumTintMode::custom);
    vm.setCustomSpectrumColor(QColor(Qt::blue));

    const auto writes = spyWrites();
    QSignalSpy accentChanged(&vm, &LibraryViewModel::customThemeAccentChanged);
    QSignalSpy spectrumChanged(&vm, &LibraryViewModel::customSpectrumColorChanged);
    // Both setters get an invalid colour: nothing is written, no signal is sent, and after the
    // relaunch below the red and blue come back.
    vm.setCustomThemeAccent(QColor());
    vm.setCustomSpectrumColor(QColor());
    EXPECT_EQ(writes->count(), 0);
    EXPECT_EQ(accentChanged.count() + spectrumChanged.count(), 0);
    EXPECT_EQ(vm.customThemeAccent(), QColor(Qt::red));
    EXPECT_EQ(AppTheme::accent(), QColor(Qt::red)) << "the accent never paints black";
    EXPECT_EQ(vm.customSpectrumColor(), QColor(Qt::blue));
    EXPECT_EQ(vm.spectrumTint(), QColor(Qt::blue));

    LibraryViewModel& next = relaunch();
    EXPECT_EQ(next.customThemeAccent(), QColor(Qt::red));
    EXPECT_EQ(next.customSpectrumColor(), QColor(Qt::blue));
}

// A stored colour is read back and written again with the very same reals, so
// it does not drift from launch to launch.
TEST_F(LibraryViewModelAppearanceTest, StoredColoursComeBackExactlyAtEveryLaunch)
{
    // Fifteen significant digits in the first channel show that the reals are stored exactly; each
    // of three relaunches must leave all three lists unchanged.
    const QList<double> stored { 0.123456789012345, 0.5, 0.987654321 };
    defaults().set(Keys::customThemeAccent, DefaultsValue::numberList(stored));
    defaults().set(Keys::customSpectrumColor, DefaultsValue::numberList(stored));
    for (int launchCount = 0; launchCount < 3; ++launchCount) {
        relaunch();
        EXPECT_EQ(defaults().value(Keys::customThemeAccent).toNumberList(), stored);
        EXPECT_EQ(defaults().value(Keys::customSpectrumColor).toNumberList(), stored);
    }

    // A colour picked in another colour model, translucent, comes back as the same opaque sRGB colour.
    const QColor picked = QColor::fromHsvF(0.6f, 0.7f, 0.8f, 0.5f);
    viewModel().setCustomThemeAccent(picked);
    const QColor first = relaunch().customThemeAccent();
    EXPECT_EQ(first.alpha(), 255);
    EXPECT_EQ(first.red(), picked.toRgb().red());
    EXPECT_EQ(first.rgba64().green(), picked.toRgb().rgba64().green());
    EXPECT_EQ(first.rgba64().blue(), picked.toRgb().rgba64().blue());
    EXPECT_EQ(relaunch().customThemeAccent(), first);
}

TEST_F(LibraryViewModelAppearanceTest, LanguageAndTintWriteOnlyTheirKeys)
{
    LibraryViewModel& vm = launch();
    // A radius of 1 marks the theme; if any of these setters re-applied it, the radius would go
    // back to 7. The last line sets it back to 7 because AppTheme is global.
    AppTheme::setRadiusSmall(1);
    vm.setLanguageSetting(AppLanguage::system);
    vm.setSpectrumTintMode(SpectrumTintMode::custom);
    vm.setCustomSpectrumColor(QColor(Qt::blue));
    EXPECT_EQ(AppTheme::radiusSmall(), 1) << "these do not re-apply the theme";
    EXPECT_EQ(defaults().value(Keys::language).toText(), QStringLiteral("system"));
    EXPECT_EQ(defaults().value(Keys::spectrumTintMode).toText(), QStringLiteral("custom"));
    EXPECT_EQ(defaults().value(Keys::customSpectrumColor).toNumberList(), (QList<double> { 0, 0, 1 }));
    AppTheme::setRadiusSmall(7);
}

// While nothing is loaded, selecting an album takes the ambient colour from its
// artwork (bytes first, else the file), else from its first album colour,
// else the default accent.
TEST_F(LibraryViewModelAppearanceTest, SelectedAlbumGivesTheAmbientColourWhileNothingIsLoaded)
{
    QTemporaryDir folder;
    const QString coverFile = folder.filePath(QStringLiteral("cover.png"));
    QImage blue(8, 8, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    // The blue cover is saved as a file on disk for the case where the album has only a cover URL.
    ASSERT_TRUE(blue.save(coverFile));

    const QByteArray red = coverOf(Qt::red);
    const QColor green = QColor::fromRgbF(0.1f, 0.7f, 0.2f);
    const QColor orange = QColor::fromRgbF(0.9f, 0.5f, 0.1f);
    // One album has cover bytes and one has only a file. One has bytes that are not an image and
    // falls back to its first colour (green). One has no artwork and falls back to orange, and the
    // last has neither artwork nor colours.
    const Album fromBytes = albumWithArtwork(QStringLiteral("Bytes"), red, { green });
    const Album fromFile
        = albumWithArtwork(QStringLiteral("File"), std::nullopt, { green }, QUrl::fromLocalFile(coverFile));
    const Album notAnImage = albumWithArtwork(QStringLiteral("Broken"), QByteArray("not an image"), { green });
    const Album noArtwork = albumWithArtwork(QStringLiteral("Plain"), std::nullopt, { orange, green });
    const Album nothing = albumWithArtwork(QStringLiteral("Nothing"), std::nullopt);

    LibraryViewModel& vm = launch();
    vm.setAlbums({ fromBytes, fromFile, notAnImage, noArtwork, nothing });
    const struct {
        const char* what;
        std::optional<QString> selection;
        QColor expected;
    } cases[] = {
        { "artwork bytes", fromBytes.id(), ambientOf(red) },
        { "artwork file", fromFile.id(),
            ArtworkColor::ambientColor(std::nullopt, QUrl::fromLocalFile(coverFile)).value() },
        { "bytes that are no image", notAnImage.id(), green },
        { "no artwork", noArtwork.id(), orange },
        { "no artwork, no colours", nothing.id(), AppTheme::defaultAccent() },
        { "an id of no album: the first album", QStringLiteral("local|nobody|nothing"), ambientOf(red) },
        { "no selection: the first album", std::nullopt, ambientOf(red) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        vm.setSelectedAlbumID(c.selection);
        // Each selection must queue exactly one task; until runAll runs it, the ambient colour
        // stays as it was.
        EXPECT_EQ(tasks().pendingCount(), 1) << "the artwork is read off the main thread";
        tasks().runAll();
        EXPECT_EQ(vm.ambientColor(), c.expected);
    }
}

TEST_F(LibraryViewModelAppearanceTest, OnlyTheNewestArtworkRequestSetsTheColour)
{
    const Album red = albumWithArtwork(QStringLiteral("Red"), coverOf(Qt::red));
    const Album blue = albumWithArtwork(QStringLiteral("Blue"), coverOf(Qt::blue));
    LibraryViewModel& vm = launch();
    vm.setAlbums({ red, blue });
    QSignalSpy changed(&vm, &LibraryViewModel::ambientColorChanged);

    // Two selections queue two tasks, with index 1 the newer. Running the newer one first and the
    // older one after shows that finishing last does not let a stale result win.
    vm.setSelectedAlbumID(red.id());
    vm.setSelectedAlbumID(blue.id());
    ASSERT_EQ(tasks().pendingCount(), 2);
    tasks().run(1); // the newer request finishes first...
    tasks().run(0); // ...and the older one after it
    EXPECT_EQ(vm.ambientColor(), ambientOf(coverOf(Qt::blue)));
    EXPECT_EQ(changed.size(), 1) << "the stale result is dropped, not applied and replaced";
}

TEST_F(LibraryViewModelAppearanceTest, ALoadedFileOrAnEmptyLibraryStartsNoArtworkRequest)
{
    LibraryViewModel& vm = launch();
    // With no albums there is nothing to take a colour from, so no task is queued.
    vm.setSelectedAlbumID(QStringLiteral("local|a|b"));
    EXPECT_EQ(tasks().pendingCount(), 0) << "no album to take a colour from";

    const Album red = albumWithArtwork(QStringLiteral("Red"), coverOf(Qt::red));
    vm.setAlbums({ red });
    // Once a file is loaded, selecting an album neither queues a task nor changes the colour.
    ASSERT_TRUE(vm.audio().load(QUrl::fromLocalFile(QStringLiteral("/music/playing.flac"))).ok());
    const QColor before = vm.ambientColor();
    vm.setSelectedAlbumID(red.id());
    EXPECT_EQ(tasks().pendingCount(), 0) << "the colour follows the loaded track";
    EXPECT_EQ(vm.ambientColor(), before);
}

TEST_F(LibraryViewModelAppearanceTest, AccentFollowsTheArtworkOnlyWhileItsModeIsAmbient)
{
    const Album red = albumWithArtwork(QStringLiteral("Red"), coverOf(Qt::red));
    const Album blue = albumWithArtwork(QStringLiteral("Blue"), coverOf(Qt::blue));
    LibraryViewModel& vm = launch();
    vm.setAlbums({ red, blue });
    // The accent follows the artwork while its mode is ambient. In the second half the accent is
    // gold and the tint is ambient, so the tint follows the artwork while the accent stays gold.
    vm.setThemeAccentMode(SpectrumTintMode::ambient);
    vm.setSpectrumTintMode(SpectrumTintMode::mint);

    vm.setSelectedAlbumID(red.id());
    tasks().runAll();
    const QColor vividRed = ArtworkColor::vivid(ambientOf(coverOf(Qt::red)));
    EXPECT_EQ(AppTheme::accent(), vividRed) << "the theme is applied when the colour arrives";
    EXPECT_EQ(vm.spectrumTint(), vividRed) << "the spectrum's mint shows the accent";

    vm.setThemeAccentMode(SpectrumTintMode::gold);
    vm.setSpectrumTintMode(SpectrumTintMode::ambient);
    vm.setSelectedAlbumID(blue.id());
    tasks().runAll();
    EXPECT_EQ(vm.ambientColor(), ambientOf(coverOf(Qt::blue)));
    EXPECT_EQ(AppTheme::accent(), AppTheme::gold());
    EXPECT_EQ(vm.spectrumTint(), ArtworkColor::vivid(ambientOf(coverOf(Qt::blue))));
}

// Playing an entry takes its artwork, else its album colour; so does the entry
// that a pre-scheduled file makes current.
TEST_F(LibraryViewModelAppearanceTest, ThePlayingEntrysArtworkGivesTheAmbientColour)
{
    LibraryViewModel& vm = launch();
    // The first entry has cover bytes; the second has no cover, only an album and artist, so its
    // colour must come from albumColors.
    QList<QueueItem> queue = queueOf({ QStringLiteral("a.flac"), QStringLiteral("b.flac") });
    queue[0].coverImageData = coverOf(Qt::red);
    queue[1].album = QStringLiteral("Blue Album");
    queue[1].artist = QStringLiteral("Someone");
    vm.setPlaylist(queue);

    vm.playItem(queue[0].id(), true);
    tasks().runAll();
    EXPECT_EQ(vm.ambientColor(), ambientOf(coverOf(Qt::red)));

    // The second file is pre-scheduled and the first track is ended, which makes b.flac current
    // without playItem; its colour must still be updated.
    engine().acceptPreschedules(true);
    ASSERT_TRUE(engine().prescheduleNextIfCompatible(url(QStringLiteral("b.flac"))));
    engine().endTrack();
    ASSERT_EQ(currentTitle(), QStringLiteral("b.flac"));
    tasks().runAll();
    EXPECT_EQ(vm.ambientColor(),
        LibraryViewModel::albumColors(QStringLiteral("Blue Album"), QStringLiteral("Someone")).first());
}

// The same road on the thread pool the application uses.
TEST_F(LibraryViewModelAppearanceTest, ArtworkColourArrivesFromTheBackgroundThreads)
{
    const Album red = albumWithArtwork(QStringLiteral("Red"), coverOf(Qt::red));
    const Album blue = albumWithArtwork(QStringLiteral("Blue"), coverOf(Qt::blue));
    // This view model runs its tasks on the fixture's scheduler() rather than the hand-run task
    // queue, and it is built from the services directly instead of through launch().
    LibraryViewModel vm(LibraryViewModel::Services {
        .defaults = defaults(),
        .scheduler = scheduler(),
        .engine = std::make_unique<FakePlaybackEngine>(),
        .outputDevices = std::make_unique<FakeOutputDevices>(),
    });
    vm.setAlbums({ red, blue });
    vm.setSelectedAlbumID(red.id());
    vm.setSelectedAlbumID(blue.id());
    EXPECT_TRUE(waitUntil([&] { return vm.ambientColor() == ambientOf(coverOf(Qt::blue)); }));
    // Events are processed after the wait so that any queued red result arrives; the colour must
    // still be blue afterwards.
    QCoreApplication::processEvents();
    EXPECT_EQ(vm.ambientColor(), ambientOf(coverOf(Qt::blue)));
}

TEST_F(LibraryViewModelAppearanceTest, ArtworkColourForAViewModelThatQuitIsDropped)
{
    const Album red = albumWithArtwork(QStringLiteral("Red"), coverOf(Qt::red));
    launch().setAlbums({ red });
    // The artwork request is queued by the first view model, which relaunch then replaces.
    viewModel().setSelectedAlbumID(red.id());
    LibraryViewModel& next = relaunch();
    const QColor before = next.ambientColor();
    ASSERT_EQ(tasks().pendingCount(), 1);
    // Running the old request must leave the new view model's colour unchanged.
    tasks().runAll();
    EXPECT_EQ(next.ambientColor(), before);
}

} // namespace
} // namespace quillmere::test
