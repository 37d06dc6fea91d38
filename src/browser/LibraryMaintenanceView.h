#pragma once

// The content of the tidy-up sheet over the main window: cloud, missing and
// duplicate tracks.
// Reads the shared view model and routes every action to it. Main thread.

#include <QWidget>

namespace quillmere {

class LibraryViewModel;

class LibraryMaintenanceView : public QWidget {
    Q_OBJECT

public:
    explicit LibraryMaintenanceView(LibraryViewModel& library, QWidget* parent = nullptr);

private:
    [[maybe_unused]] LibraryViewModel& m_library;
};

} // namespace quillmere
