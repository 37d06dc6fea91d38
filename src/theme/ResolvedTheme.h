#pragma once

// The theme rules: one function from the user's appearance choices to the
// theme they give. The view model applies the result to AppTheme whenever a
// choice or the artwork colour changes; the settings window's previews call it
// with the choices they show, without touching the theme in force.
//
// Plain values, no state: callable from any thread.

#include "model/SettingEnums.h"
#include "theme/AppTheme.h"

#include <QColor>

namespace quillmere {

// The choices as the settings hold them. The defaults are those of a first launch.
struct ThemeChoices {
    SpectrumTintMode accentMode = SpectrumTintMode::mint;
    QColor customAccent = AppTheme::defaultAccent();
    // The colour of the current or selected artwork, the source of the "ambient" choices.
    QColor ambientColor = AppTheme::defaultAccent();
    CornerStyle cornerStyle = CornerStyle::standard;
    BackgroundStyle backgroundStyle = BackgroundStyle::dark;
    SpectrumTintMode spectrumTintMode = SpectrumTintMode::ambient;
    QColor customSpectrumColor = AppTheme::defaultAccent();
};

struct ResolvedTheme {
    QColor accent;
    QColor windowBackground;
    // Corner radii in logical pixels; large > medium > small for every style.
    qreal radiusLarge = 0;
    qreal radiusMedium = 0;
    qreal radiusSmall = 0;
    // The colour of the spectrum displays. Its "mint" choice shows the theme's
    // accent, whatever that is, not the mint colour itself.
    QColor spectrumTint;
    // How much the artwork-coloured gradient behind the main window's content
    // is raised: the only difference between the "dark" and "ambient" backgrounds.
    double ambientBackgroundBoost = 0;
};

ResolvedTheme resolveTheme(const ThemeChoices& choices);

} // namespace quillmere
