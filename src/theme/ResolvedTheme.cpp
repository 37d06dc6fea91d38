/*
 * Maps the user's appearance choices to concrete theme values in one pure pass: two tint choices
 * go through the same colour lookup, the corner style picks a set of radii, and the background
 * style sets both the window colour and the ambient boost.
 */
#include "theme/ResolvedTheme.h"

#include "model/ArtworkColor.h"

namespace quillmere {
namespace {

struct Radii {
    qreal large;
    qreal medium;
    qreal small;
};

// A style not listed falls out of the switch to the standard radii, the same as
// CornerStyle::standard itself.
Radii radiiFor(CornerStyle style)
{
    switch (style) {
    case CornerStyle::sharp:
        return { 7, 5, 3 };
    case CornerStyle::round:
        return { 18, 14, 11 };
    case CornerStyle::standard:
        break;
    }
    return { 12, 9, 7 };
}

// The colour of a tint choice; `custom` is the user's colour for that setting
// and `mint` stands for whatever the choice's mint means.
QColor tintFor(SpectrumTintMode mode, const QColor& ambientColor, const QColor& mint, const QColor& custom)
{
    switch (mode) {
    case SpectrumTintMode::ambient:
        return ArtworkColor::vivid(ambientColor);
    case SpectrumTintMode::mint:
        return mint;
    case SpectrumTintMode::gold:
        return AppTheme::gold();
    case SpectrumTintMode::sunset:
        return AppTheme::warmAccent();
    // Like the radii, any unlisted mode ends at the user's custom colour.
    case SpectrumTintMode::custom:
        break;
    }
    return custom;
}

} // namespace

ResolvedTheme resolveTheme(const ThemeChoices& choices)
{
    ResolvedTheme theme;
    // The accent's "mint" is the default accent colour.
    theme.accent = tintFor(choices.accentMode, choices.ambientColor, AppTheme::defaultAccent(), choices.customAccent);
    const Radii radii = radiiFor(choices.cornerStyle);
    theme.radiusLarge = radii.large;
    theme.radiusMedium = radii.medium;
    theme.radiusSmall = radii.small;
    theme.windowBackground
        = choices.backgroundStyle == BackgroundStyle::oled ? QColor(Qt::black) : AppTheme::defaultWindowBackground();
    // Must follow the accent's assignment: the spectrum's "mint" choice passes theme.accent in, so
    // a mint spectrum follows whatever the accent resolved to.
    theme.spectrumTint
        = tintFor(choices.spectrumTintMode, choices.ambientColor, theme.accent, choices.customSpectrumColor);
    // Only the ambient background raises the gradient; dark and oled leave it at zero.
    theme.ambientBackgroundBoost = choices.backgroundStyle == BackgroundStyle::ambient ? 0.22 : 0.0;
    return theme;
}

} // namespace quillmere
