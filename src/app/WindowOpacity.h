#pragma once

// Whether a window's opacity shows on the screen. Only a compositor draws a
// window at part of its opacity: on an X server that is a compositing
// manager, which owns the screen's _NET_WM_CM_S<n> selection while it runs.
// Without one, on the offscreen and framebuffer platforms, and on Wayland
// (where Qt gives a window no opacity of its own) a window shows whole or not
// at all, so a fade of its opacity would only hold the window back unseen.
//
// Asked afresh each time: a compositing manager can start or stop while the
// program runs.
//
// Thread: main thread.

#include <optional>

struct xcb_connection_t;

namespace quillmere::WindowOpacity {

// Whether the application's windows show a fade of their opacity now.
bool isShown();

// Whether a compositing manager runs on `screen` of the X server at `connection`.
bool compositorRuns(xcb_connection_t* connection, int screen);

// Tests: answers isShown() with `shown` instead of asking the platform (none: ask again).
void setShownForTesting(std::optional<bool> shown);

} // namespace quillmere::WindowOpacity
