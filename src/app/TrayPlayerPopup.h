#pragma once

// The tray player's window: a popup, 280 px wide, holding the tray player,
// shown beside the tray icon (or at the pointer when the icon's place is not
// known) and kept on the screen. Like every popup it closes on a click
// elsewhere or on Esc.
//
// Thread: main thread.

#include <QRect>
#include <QWidget>

namespace quillmere {

class LibraryViewModel;
class MenuBarPlayerView;

class TrayPlayerPopup : public QWidget {
    Q_OBJECT

public:
    explicit TrayPlayerPopup(LibraryViewModel& library);

    static constexpr int kWidth = 280;

    MenuBarPlayerView* view() const { return m_view; }

    // Shows the popup next to `anchor` (the tray icon's rectangle; empty when unknown, then at `pointer`).
    void popUp(const QRect& anchor, const QPoint& pointer);

    // Where a popup of `size` goes: below an anchor in the upper half of the
    // screen, above one in the lower half, right-aligned with it; inside `screen`.
    static QPoint placement(const QRect& anchor, const QPoint& pointer, const QSize& size, const QRect& screen);

private:
    MenuBarPlayerView* m_view;
};

} // namespace quillmere
