#pragma once

// The tray player: the popup that the tray icon opens.
// Reads the shared view model and routes every action to it. Main thread.

#include <QWidget>

namespace quillmere {

class LibraryViewModel;

class MenuBarPlayerView : public QWidget {
    Q_OBJECT

public:
    explicit MenuBarPlayerView(LibraryViewModel& library, QWidget* parent = nullptr);

private:
    [[maybe_unused]] LibraryViewModel& m_library;
};

} // namespace quillmere
