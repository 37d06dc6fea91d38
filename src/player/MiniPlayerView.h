#pragma once

// The whole content of the mini-player window.
// Reads the shared view model and routes every action to it. Main thread.

#include <QWidget>

namespace quillmere {

class LibraryViewModel;

class MiniPlayerView : public QWidget {
    Q_OBJECT

public:
    explicit MiniPlayerView(LibraryViewModel& library, QWidget* parent = nullptr);

private:
    [[maybe_unused]] LibraryViewModel& m_library;
};

} // namespace quillmere
