#pragma once

// The look of the few standard controls (menus, sliders, text fields, file
// dialogs): Qt's Fusion style under a dark palette taken from the theme. Call
// once at start and again whenever the accent or the window background
// changes, so the selection colour follows the accent.
//
// Thread: main thread (needs the application object).

#include <QPalette>

namespace quillmere {

// The palette built from the theme's current colours.
QPalette darkPalette();

// Sets the Fusion style (once) and the dark palette on the application.
void applyDarkStyle();

} // namespace quillmere
