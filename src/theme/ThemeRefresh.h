#pragma once

// Repaints every open window, for the moment the theme's variable part has
// changed (views read the theme at each paint; this makes them paint).
// Thread: main thread.

namespace quillmere {

void repaintAllWindows();

} // namespace quillmere
