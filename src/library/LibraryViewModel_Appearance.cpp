// Appearance settings: the language, the theme (accent, corners, background)
// and the spectrum colour. The four theme settings re-apply the theme before
// they announce the change, so the redraw the change causes reads the new
// AppTheme values.

#include "library/LibraryViewModel.h"

#include "model/ArtworkColor.h"
#include "platform/Defaults.h"
#include "theme/AppTheme.h"

namespace quillmere {
namespace {

struct Radii {
    qreal large;
    qreal medium;
    qreal small;
};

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

// Nothing is written for a colour that has no sRGB form; the key keeps its previous value.
void writeColor(Defaults& defaults, DefaultsKey key, const std::optional<ColorComponents>& components)
{
    if (components)
        defaults.set(key, DefaultsValue::numberList({ (*components)[0], (*components)[1], (*components)[2] }));
}

} // namespace

void LibraryViewModel::setLanguageSetting(AppLanguage language)
{
    m_languageSetting = language;
    m_defaults.set(DefaultsKeys::language, DefaultsValue::text(rawValue(language)));
    Q_EMIT languageSettingChanged();
}

void LibraryViewModel::setThemeAccentMode(SpectrumTintMode mode)
{
    m_themeAccentMode = mode;
    m_defaults.set(DefaultsKeys::themeAccentMode, DefaultsValue::text(rawValue(mode)));
    applyTheme();
    Q_EMIT themeAccentModeChanged();
}

void LibraryViewModel::setCustomThemeAccent(const QColor& color)
{
    if (!color.isValid())
        return; // a colour chooser that was cancelled
    assignCustomThemeAccent(color, srgbComponents(color));
}

void LibraryViewModel::assignCustomThemeAccent(const QColor& color, std::optional<ColorComponents> components)
{
    m_customThemeAccent = color;
    m_customThemeAccentComponents = components;
    writeColor(m_defaults, DefaultsKeys::customThemeAccent, components);
    applyTheme();
    Q_EMIT customThemeAccentChanged();
}

void LibraryViewModel::setThemeCornerStyle(CornerStyle style)
{
    m_themeCornerStyle = style;
    m_defaults.set(DefaultsKeys::themeCornerStyle, DefaultsValue::text(rawValue(style)));
    applyTheme();
    Q_EMIT themeCornerStyleChanged();
}

void LibraryViewModel::setThemeBackgroundStyle(BackgroundStyle style)
{
    m_themeBackgroundStyle = style;
    m_defaults.set(DefaultsKeys::themeBackgroundStyle, DefaultsValue::text(rawValue(style)));
    applyTheme();
    Q_EMIT themeBackgroundStyleChanged();
}

void LibraryViewModel::setSpectrumTintMode(SpectrumTintMode mode)
{
    m_spectrumTintMode = mode;
    m_defaults.set(DefaultsKeys::spectrumTintMode, DefaultsValue::text(rawValue(mode)));
    Q_EMIT spectrumTintModeChanged();
}

void LibraryViewModel::setCustomSpectrumColor(const QColor& color)
{
    if (!color.isValid())
        return; // a colour chooser that was cancelled
    assignCustomSpectrumColor(color, srgbComponents(color));
}

void LibraryViewModel::assignCustomSpectrumColor(const QColor& color, std::optional<ColorComponents> components)
{
    m_customSpectrumColor = color;
    m_customSpectrumColorComponents = components;
    writeColor(m_defaults, DefaultsKeys::customSpectrumColor, components);
    Q_EMIT customSpectrumColorChanged();
}

void LibraryViewModel::setAmbientColor(const QColor& color)
{
    assign(m_ambientColor, color, &LibraryViewModel::ambientColorChanged);
}

QColor LibraryViewModel::resolvedThemeAccent() const
{
    switch (m_themeAccentMode) {
    case SpectrumTintMode::ambient:
        return ArtworkColor::vivid(m_ambientColor);
    case SpectrumTintMode::mint:
        return AppTheme::defaultAccent();
    case SpectrumTintMode::gold:
        return AppTheme::gold();
    case SpectrumTintMode::sunset:
        return AppTheme::warmAccent();
    case SpectrumTintMode::custom:
        break;
    }
    return m_customThemeAccent;
}

QColor LibraryViewModel::spectrumTint() const
{
    switch (m_spectrumTintMode) {
    case SpectrumTintMode::ambient:
        return ArtworkColor::vivid(m_ambientColor);
    case SpectrumTintMode::mint:
        return AppTheme::accent(); // whatever accent the theme has now
    case SpectrumTintMode::gold:
        return AppTheme::gold();
    case SpectrumTintMode::sunset:
        return AppTheme::warmAccent();
    case SpectrumTintMode::custom:
        break;
    }
    return m_customSpectrumColor;
}

double LibraryViewModel::ambientBackgroundBoost() const
{
    return m_themeBackgroundStyle == BackgroundStyle::ambient ? 0.22 : 0.0;
}

void LibraryViewModel::applyTheme()
{
    AppTheme::setAccent(resolvedThemeAccent());
    const Radii radii = radiiFor(m_themeCornerStyle);
    AppTheme::setRadiusLarge(radii.large);
    AppTheme::setRadiusMedium(radii.medium);
    AppTheme::setRadiusSmall(radii.small);
    AppTheme::setWindowBackground(
        m_themeBackgroundStyle == BackgroundStyle::oled ? QColor(Qt::black) : AppTheme::defaultWindowBackground());
}

} // namespace quillmere
