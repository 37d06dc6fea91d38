#include "ViewModelFixture.h"

#include "model/ArtworkColor.h"
#include "theme/AppTheme.h"

namespace quillmere::test {
namespace {

namespace Keys = DefaultsKeys;

class LibraryViewModelAppearanceTest : public ViewModelFixture { };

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
    AppTheme::setRadiusLarge(99); // as if something had drifted
    vm.setThemeCornerStyle(vm.themeCornerStyle());
    EXPECT_EQ(AppTheme::radiusLarge(), 12);
    EXPECT_EQ(writesOf(*writes, Keys::themeCornerStyle), 1);
}

TEST_F(LibraryViewModelAppearanceTest, AccentAndSpectrumTintFollowTheirModes)
{
    LibraryViewModel& vm = launch();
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

} // namespace
} // namespace quillmere::test
