#pragma once

// Where the main and the mini window open: the first time at a size that fits
// the screen, later where the user left them in the last run.
//
// The decisions are plain functions of rectangles (screen coordinates, y
// downwards; a window's frame is its top left and its content's size), so
// they are tested without a window system. WindowPlaceKeeper applies them to
// a window and writes the window's place to the user defaults as it changes.
//
// A place comes back only onto a screen that is still there: a frame that
// overlaps none of the screens of this run opens where a first opening
// would, with the size it had. Where the window system places windows itself
// (Wayland) only the size comes back.
//
// Thread: any for the functions; WindowPlaceKeeper on the main thread.

#include "platform/DefaultsKeys.h"
#include "platform/DefaultsValue.h"

#include <QList>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

namespace quillmere {

class Defaults;

namespace WindowPlaces {

// A window's place as it is kept: its frame's top left, its size (invalid for
// a window of one size, whose size is not kept) and whether it was maximised
// (then origin and size are those it goes back to).
struct Place {
    QPoint origin;
    QSize size;
    bool maximized = false;

    friend bool operator==(const Place&, const Place&) = default;
};

// The stored form: {"x", "y"} and, with a size, "width", "height" and
// "maximized". Anything else reads as no place.
DefaultsValue toValue(const Place& place);
std::optional<Place> fromValue(const DefaultsValue& value);

// `frame` made to lie inside `available`: its size cut to the area's, never
// below `minimum`, then moved in; a frame larger than the area even at its
// minimum sits at the area's top left, where its controls stay reachable.
QRect fitted(const QRect& frame, const QSize& minimum, const QRect& available);

// A window of `size` first opening centred on `available`, fitted to it.
QRect centred(const QSize& size, const QSize& minimum, const QRect& available);

// The available area of the screen that `frame` overlaps most; none when it
// overlaps none of them (its screen is gone).
std::optional<QRect> screenOf(const QRect& frame, const QList<QRect>& screens);

struct Opening {
    QRect frame;
    bool maximized = false;
};

// Where a window opens. `first` is its frame at a first opening (on the
// primary screen, already fitted to it), `screens` the available areas of
// this run's screens, primary first, and `positions` false where the window
// system places windows itself. Without a stored place: `first`. With one on
// a screen that is still there: the stored frame fitted to that screen. Else:
// the stored size at the middle of `first`, fitted to the primary screen.
Opening opening(const std::optional<Place>& stored, const QRect& first, const QSize& minimum,
    const QList<QRect>& screens, bool positions);

} // namespace WindowPlaces

// Opens `window` where the user left it (or at `first`, see
// WindowPlaces::opening) and, from then on, stores its place under `key`
// each time the user moves, resizes, maximises or restores it. Whether the
// size and the maximised state are kept is `keepSize`. Minimised or hidden,
// nothing is written; maximised, the place it goes back to is kept. It is a
// child of the window.
class WindowPlaceKeeper : public QObject {
    Q_OBJECT

public:
    WindowPlaceKeeper(QWidget& window, Defaults& defaults, DefaultsKey key, bool keepSize, const QRect& first);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void record();

    QWidget& m_window;
    Defaults& m_defaults;
    DefaultsKey m_key;
    bool m_keepSize;
    WindowPlaces::Place m_normal; // the last place outside the maximised state
    std::optional<WindowPlaces::Place> m_stored;
};

} // namespace quillmere
