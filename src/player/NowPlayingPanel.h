#pragma once

// The now-playing column at the right of the main window: the current entry
// and the play queue.
// Reads the shared view model and routes every action to it. Main thread.

#include <QWidget>

namespace quillmere {

class LibraryViewModel;

class NowPlayingPanel : public QWidget {
    Q_OBJECT

public:
    explicit NowPlayingPanel(LibraryViewModel& library, QWidget* parent = nullptr);

private:
    [[maybe_unused]] LibraryViewModel& m_library;
};

} // namespace quillmere
