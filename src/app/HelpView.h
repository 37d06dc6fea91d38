#pragma once

// The content of the help window.
// Reads the shared view model and routes every action to it. Main thread.

#include <QWidget>

namespace quillmere {

class LibraryViewModel;

class HelpView : public QWidget {
    Q_OBJECT

public:
    explicit HelpView(LibraryViewModel& library, QWidget* parent = nullptr);

private:
    [[maybe_unused]] LibraryViewModel& m_library;
};

} // namespace quillmere
