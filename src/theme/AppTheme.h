#pragma once

// The application's colours and corner radii: a fixed dark palette and a small
// variable part (accent, window background, three corner radii) that follows
// the user's appearance settings.
//
// Thread: main thread only, for reads and writes alike; there is no lock.
// Radii are in logical pixels. The variable part announces no change: the
// view model rewrites it in the same main-thread turn as the property change
// that makes the windows redraw, and every view reads it anew at each paint,
// so a view never keeps a copy of an accent or a radius.

#include <QColor>

namespace quillmere {
struct ResolvedTheme;
}

namespace quillmere::AppTheme {

// Fixed palette: opaque sRGB colours, made once on first use.
const QColor& sidebarBackground(); // sidebar, now-playing panel and import banner backdrop
const QColor& panel(); // fill of framed panels
const QColor& panelRaised(); // header rows, pills, toasts; start of the artwork placeholder
const QColor& controlBackground(); // toolbar controls and browse-mode tabs
const QColor& primaryText();
const QColor& secondaryText();
const QColor& tertiaryText();
const QColor& warmAccent(); // accent and spectrum colour of the "sunset" choice
const QColor& gold(); // accent and spectrum colour of the "gold" choice
const QColor& defaultAccent(); // the "mint" accent; first value of accent()
const QColor& defaultWindowBackground(); // dark and ambient backgrounds; first value of windowBackground()

// Hairlines, dividers and panel borders: white at opacity 0.16, which lightens
// whatever lies beneath it.
const QColor& line();

// The contrast of two opaque colours as the accessibility guidelines measure
// it: 1 for one colour against itself, 21 for black against white.
qreal contrastRatio(const QColor& a, const QColor& b);

// The one rule for a colour the user chose (the accent) drawn as a foreground
// or a fill on the opaque `surface`: `color` itself, the very same value,
// where it stands out from the surface by 3 : 1 or more; else the least
// shade of its hue and saturation that does, lighter on a dark surface and
// darker on a light one (white or black at the end), so that it still reads
// as the user's colour. The opacity is kept.
QColor shownOn(const QColor& color, const QColor& surface);
// Such a colour as the views draw it on the dark surfaces of the windows: one
// shade for all of them, shown on the lightest surface it lies on, a raised
// panel under a faint tint of the shade itself (the fill of a capsule, a
// badge or the playing row, at most 0.14 opaque, under its text or symbol).
// It stands out by 3 : 1 from every darker surface as well.
QColor shownOnDark(const QColor& color);
// A control that is on drawn in `color` (a shown accent) beside the same kind
// of control off, drawn in the opaque `unlit`, on the dark surfaces: `color`
// itself where it tells on from off by a colour of its own (its channels
// spread by kLitChroma or more) or by being lighter than `unlit` by
// kLitContrast : 1; else, a grey or a dark shade that would read as off, the
// least lighter shade of its hue and saturation that is (white at the end).
// The opacity is kept.
QColor litBeside(const QColor& color, const QColor& unlit);
inline constexpr qreal kLitChroma = 0.3;
inline constexpr qreal kLitContrast = 1.25;
// The colour of a glyph or a label drawn on the opaque `fill`: black, unless
// black stands out from it by less than 2 : 1 (a fill that stays dark), then
// white.
QColor contentOn(const QColor& fill);

// Variable part. The first values are those of the default settings (accent
// "mint", corner style "standard", background "dark"): defaultAccent(),
// defaultWindowBackground(), radii 12, 9 and 7.
QColor accent();
QColor windowBackground();
qreal radiusLarge();
qreal radiusMedium();
qreal radiusSmall();
// The accent as every view draws it, a foreground or a fill alike:
// shownOnDark(accent()).
QColor shownAccent();

// Written only by the view model when it applies the theme: all five values
// of a resolved theme (accent, then the radii, then the window background).
void apply(const ResolvedTheme& theme);
void setAccent(const QColor& color);
void setWindowBackground(const QColor& color);
void setRadiusLarge(qreal radius);
void setRadiusMedium(qreal radius);
void setRadiusSmall(qreal radius);

} // namespace quillmere::AppTheme
