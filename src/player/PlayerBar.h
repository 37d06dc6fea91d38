#pragma once

// The transport bar along the bottom of the main window.
// Reads the shared view model and routes every action to it. Main thread.

#include <QWidget>

namespace quillmere {

class LibraryViewModel;

class PlayerBar : public QWidget {
    Q_OBJECT

public:
    explicit PlayerBar(LibraryViewModel& library, QWidget* parent = nullptr);

private:
    [[maybe_unused]] LibraryViewModel& m_library;
};

} // namespace quillmere
