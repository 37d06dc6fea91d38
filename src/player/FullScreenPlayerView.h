#pragma once

// The full-screen vinyl player, laid over the main window's content.
// Reads the shared view model and routes every action to it. Main thread.

#include <QWidget>

namespace quillmere {

class LibraryViewModel;

class FullScreenPlayerView : public QWidget {
    Q_OBJECT

public:
    explicit FullScreenPlayerView(LibraryViewModel& library, QWidget* parent = nullptr);

private:
    [[maybe_unused]] LibraryViewModel& m_library;
};

} // namespace quillmere
