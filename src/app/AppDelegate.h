#pragma once

// The application-wide hook of the tray icon's menu: a weak reference to the
// view model, pointed at it whenever the main or the mini window is shown, so
// that the menu reaches the view model without owning it. Before any window
// has been shown it is empty.
//
// Thread: main thread.

#include <QPointer>

namespace quillmere {

class LibraryViewModel;

class AppDelegate {
public:
    static LibraryViewModel* library();
    static void setLibrary(LibraryViewModel* library);

private:
    static QPointer<LibraryViewModel> s_library;
};

} // namespace quillmere
