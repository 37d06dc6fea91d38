/*
 * Checks resolveTheme, which turns the stored ThemeChoices into concrete colours, radii and a
 * background boost, and AppTheme::apply, which writes a resolved theme into the global values that
 * widgets read. Default choices must equal AppTheme's starting values. Table-driven cases cover
 * every accent and spectrum mode, corner style and background style. The last test applies a
 * custom theme, then the default again, so that later tests see defaults.
 */
#include "theme/ResolvedTheme.h"

#include "model/ArtworkColor.h"
#include "theme/AppTheme.h"

#include <gtest/gtest.h>

namespace quillmere {
namespace {

// The three colours differ from each other and from every theme colour, so each expected value
// points to exactly one source.
const QColor kCustomAccent = QColor::fromRgbF(0.2f, 0.4f, 0.9f);
const QColor kCustomSpectrum = QColor::fromRgbF(0.9f, 0.1f, 0.6f);
const QColor kArtwork = QColor::fromRgbF(0.5f, 0.1f, 0.1f);

// Fills in all three user colours, so a mode that reads the wrong one fails its comparison.
ThemeChoices choicesWithColours()
{
    ThemeChoices choices;
    choices.customAccent = kCustomAccent;
    choices.customSpectrumColor = kCustomSpectrum;
    choices.ambientColor = kArtwork;
    return choices;
}

TEST(ResolvedThemeTest, FirstLaunchChoicesGiveTheThemesFirstValues)
{
    // A window drawn before any theme is applied must already look like the default theme.
    const ResolvedTheme theme = resolveTheme(ThemeChoices {});
    EXPECT_EQ(theme.accent, AppTheme::accent());
    EXPECT_EQ(theme.windowBackground, AppTheme::windowBackground());
    EXPECT_EQ(theme.radiusLarge, AppTheme::radiusLarge());
    EXPECT_EQ(theme.radiusMedium, AppTheme::radiusMedium());
    EXPECT_EQ(theme.radiusSmall, AppTheme::radiusSmall());
    // With default choices the spectrum takes the vivid form of the default accent, not the plain
    // accent.
    EXPECT_EQ(theme.spectrumTint, ArtworkColor::vivid(AppTheme::defaultAccent())) << "spectrum follows the artwork";
}

// The spectrum's mint choice shows the theme's accent of the moment; every
// other choice means the same for the accent and the spectrum.
TEST(ResolvedThemeTest, AccentAndSpectrumTintFollowTheirChoices)
{
    // The ambient mode does not use the artwork colour as stored; it uses ArtworkColor::vivid of
    // it.
    const QColor vividArtwork = ArtworkColor::vivid(kArtwork);
    const struct {
        SpectrumTintMode accentMode;
        SpectrumTintMode spectrumMode;
        QColor accent;
        QColor spectrumTint;
    } cases[] = {
        { SpectrumTintMode::mint, SpectrumTintMode::mint, AppTheme::defaultAccent(), AppTheme::defaultAccent() },
        { SpectrumTintMode::gold, SpectrumTintMode::mint, AppTheme::gold(), AppTheme::gold() },
        { SpectrumTintMode::sunset, SpectrumTintMode::mint, AppTheme::warmAccent(), AppTheme::warmAccent() },
        { SpectrumTintMode::custom, SpectrumTintMode::mint, kCustomAccent, kCustomAccent },
        { SpectrumTintMode::ambient, SpectrumTintMode::mint, vividArtwork, vividArtwork },
        { SpectrumTintMode::mint, SpectrumTintMode::gold, AppTheme::defaultAccent(), AppTheme::gold() },
        { SpectrumTintMode::mint, SpectrumTintMode::sunset, AppTheme::defaultAccent(), AppTheme::warmAccent() },
        { SpectrumTintMode::gold, SpectrumTintMode::custom, AppTheme::gold(), kCustomSpectrum },
        { SpectrumTintMode::custom, SpectrumTintMode::ambient, kCustomAccent, vividArtwork },
    };
    for (const auto& c : cases) {
        // The trace names the pair of modes by their raw values, so a failing row can be
        // identified.
        SCOPED_TRACE(rawValue(c.accentMode).toStdString() + " / " + rawValue(c.spectrumMode).toStdString());
        ThemeChoices choices = choicesWithColours();
        choices.accentMode = c.accentMode;
        choices.spectrumTintMode = c.spectrumMode;
        const ResolvedTheme theme = resolveTheme(choices);
        EXPECT_EQ(theme.accent, c.accent);
        EXPECT_EQ(theme.spectrumTint, c.spectrumTint);
    }
}

TEST(ResolvedThemeTest, CornerAndBackgroundStylesSetRadiiBackgroundAndBoost)
{
    const struct {
        CornerStyle style;
        qreal large, medium, small;
    } corners[]
        = { { CornerStyle::sharp, 7, 5, 3 }, { CornerStyle::standard, 12, 9, 7 }, { CornerStyle::round, 18, 14, 11 } };
    for (const auto& c : corners) {
        SCOPED_TRACE(rawValue(c.style).toStdString());
        ThemeChoices choices;
        choices.cornerStyle = c.style;
        const ResolvedTheme theme = resolveTheme(choices);
        EXPECT_EQ(theme.radiusLarge, c.large);
        EXPECT_EQ(theme.radiusMedium, c.medium);
        EXPECT_EQ(theme.radiusSmall, c.small);
    }

    const struct {
        BackgroundStyle style;
        QColor background;
        double boost;
    } backgrounds[] = { { BackgroundStyle::dark, AppTheme::defaultWindowBackground(), 0 },
        { BackgroundStyle::oled, QColor(Qt::black), 0 },
        { BackgroundStyle::ambient, AppTheme::defaultWindowBackground(), 0.22 } };
    for (const auto& c : backgrounds) {
        SCOPED_TRACE(rawValue(c.style).toStdString());
        ThemeChoices choices;
        choices.backgroundStyle = c.style;
        const ResolvedTheme theme = resolveTheme(choices);
        EXPECT_EQ(theme.windowBackground, c.background);
        EXPECT_EQ(theme.ambientBackgroundBoost, c.boost);
    }
}

TEST(ResolvedThemeTest, ApplyingWritesEveryVariableValueOfTheTheme)
{
    ThemeChoices choices = choicesWithColours();
    choices.accentMode = SpectrumTintMode::custom;
    choices.cornerStyle = CornerStyle::round;
    choices.backgroundStyle = BackgroundStyle::oled;
    // apply changes process-wide values, so each getter below reads what was just written.
    AppTheme::apply(resolveTheme(choices));
    EXPECT_EQ(AppTheme::accent(), kCustomAccent);
    EXPECT_EQ(AppTheme::windowBackground(), QColor(Qt::black));
    EXPECT_EQ(AppTheme::radiusLarge(), 18);
    EXPECT_EQ(AppTheme::radiusMedium(), 14);
    EXPECT_EQ(AppTheme::radiusSmall(), 11);

    // Applying the default choices restores the starting state for the tests that follow.
    AppTheme::apply(resolveTheme(ThemeChoices {}));
    EXPECT_EQ(AppTheme::accent(), AppTheme::defaultAccent());
    EXPECT_EQ(AppTheme::windowBackground(), AppTheme::defaultWindowBackground());
    // Standard corners give the small radius 7, matching the table above.
    EXPECT_EQ(AppTheme::radiusSmall(), 7);
}

} // namespace
} // namespace quillmere
