#pragma once

// The application object: builds the view model with everything it works
// with (the user defaults, the timers, the audio engine, the output devices)
// and owns it and the windows for the whole run. Main thread.

#include <QObject>

#include <memory>

class QMainWindow;

namespace quillmere {

class LibraryViewModel;
class QtScheduler;

class QuillmereApp : public QObject {
    Q_OBJECT

public:
    QuillmereApp();
    ~QuillmereApp() override;

    void showMainWindow();
    QMainWindow* mainWindow() const { return m_mainWindow.get(); }
    LibraryViewModel& viewModel() const { return *m_viewModel; }

private:
    std::unique_ptr<QtScheduler> m_scheduler; // outlives the view model's timers
    std::unique_ptr<LibraryViewModel> m_viewModel;
    std::unique_ptr<QMainWindow> m_mainWindow;
};

} // namespace quillmere
