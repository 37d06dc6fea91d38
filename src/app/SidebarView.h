#pragma once

// The leading column of the main window: identity, browse sections, playlists.
// Reads the shared view model and routes every action to it. Main thread.

#include <QWidget>

namespace quillmere {

class LibraryViewModel;

class SidebarView : public QWidget {
    Q_OBJECT

public:
    explicit SidebarView(LibraryViewModel& library, QWidget* parent = nullptr);

private:
    [[maybe_unused]] LibraryViewModel& m_library;
};

} // namespace quillmere
