#pragma once

// Makes a change of the theme's variable part (accent, corner radii, window
// background) show in every open window at once. Views read the theme at each
// paint; this makes every one of them paint, and rebuilds the application
// palette that the standard controls (slider fills, equalizer faders,
// selections) take their accent from.
//
// Thread: main thread.

namespace quillmere {

// Rebuilds the application palette from the theme and repaints every open window.
void refreshAppearance();

// Repaints every widget of every open window. Each widget is asked for
// itself: a native or opaque child is not repainted by its window's update.
void repaintAllWindows();

} // namespace quillmere
