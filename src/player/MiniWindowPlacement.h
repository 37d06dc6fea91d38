#pragma once

// Centres the mini window over the main window when the user switches to it,
// kept inside the visible area of its screen where it fits.
//
// centerOnMainWindow() takes the main window's frame at once (the first
// visible window whose identifier begins with "main", else the active window;
// with neither nothing happens) and then looks for the mini window (the first
// visible window whose identifier begins with "mini") after the caller's turn
// has finished, and again every 30 ms, at most 20 times; the first look that
// finds it places it, and after 20 failed looks the window stays where it is.
// Nothing is reported. Each call runs on its own; none is ever cancelled.
// Where the window system places windows itself (Wayland) it does nothing.
//
// Thread: main thread; the looks run there too, from the scheduler's timers.

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QStringView>

#include <chrono>
#include <optional>

class QWidget;

namespace quillmere {

class Scheduler;

namespace MiniWindowPlacement {

inline constexpr int kMaximumLooks = 20;
inline constexpr std::chrono::milliseconds kLookInterval { 30 };

// The top-left corner of a window of `size` centred on `mainFrame`, then moved
// inside `visibleArea` (a window larger than it sits at its left or bottom
// edge); not moved without a visible area. Screen coordinates, y downwards.
QPoint placedOrigin(const QRect& mainFrame, const QSize& size, const std::optional<QRect>& visibleArea);

// The first visible top-level window whose identifier (object name) begins with `prefix`.
QWidget* visibleWindow(QStringView prefix);

// Whether the application may place its own windows (false under Wayland).
bool windowSystemPlacesWindows();

void centerOnMainWindow(Scheduler& scheduler);

} // namespace MiniWindowPlacement

} // namespace quillmere
