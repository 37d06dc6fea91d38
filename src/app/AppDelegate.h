#pragma once

// The application-wide hook of the tray icon's menu: a weak reference to the
// view model, pointed at it whenever the main or the mini window is shown, so
// that the menu reaches the view model without owning it. Before any window
// has been shown it is empty, and the menu's playback items do nothing.
//
// The playback items lead the tray menu: "Play" or "Pause" (as the player is
// at the moment the menu opens), "Next track" and "Previous track", always in
// English, without keys and always enabled.
//
// Thread: main thread.

#include <QPointer>

class QMenu;

namespace quillmere {

class LibraryViewModel;

class AppDelegate {
public:
    static LibraryViewModel* library();
    static void setLibrary(LibraryViewModel* library);

    // Appends the three playback items to `menu`, titled for the player's state of now.
    static void addPlaybackItems(QMenu& menu);

    // What the items do, on the view model of the reference; nothing without one.
    static void togglePlayback();
    static void playNext();
    static void playPrevious();

private:
    static QPointer<LibraryViewModel> s_library;
};

} // namespace quillmere
