#pragma once

// The application object: builds the view model with everything it works
// with (the user defaults, the timers, the audio engine, the output devices,
// the file chooser) and owns it, the windows, the commands, the menus and the
// tray icon for the whole run. The view model is made once, before any
// window, and outlives them all.
//
// Quitting: the view model's `isQuitting` is set before anything closes (by
// the Quit command, and when the event loop is about to end for any reason).
//
// Thread: main thread.

#include "app/WindowTable.h"
#include "library/LibraryViewModel.h"

#include <QList>
#include <QObject>
#include <QUrl>

#include <memory>

class QMenuBar;

namespace quillmere {

class AppCommands;
class AppMenus;
class MainShellView;
class QtScheduler;
class SceneWindow;
class TrayIcon;

class QuillmereApp : public QObject {
    Q_OBJECT

public:
    // The real services: the standard defaults, Qt's timers, the PulseAudio engine and devices.
    QuillmereApp();
    // The given services (tests); a missing file chooser becomes the file dialog.
    explicit QuillmereApp(LibraryViewModel::Services services);
    ~QuillmereApp() override;

    LibraryViewModel& viewModel() const { return *m_viewModel; }
    WindowTable& windows() const { return *m_windows; }
    AppCommands& commands() const { return *m_commands; }
    AppMenus& menus() const { return *m_menus; }
    TrayIcon& tray() const { return *m_tray; }
    QMenuBar* menuBar() const { return m_menuBar; }

    SceneWindow* mainWindow() const;
    MainShellView* mainShell() const;

    void showMainWindow();
    // Files opened with the application (command line, a later launch): the
    // main window comes forward and each file is imported on its own.
    void openFiles(const QList<QUrl>& urls, WindowTable::Origin origin);

private:
    std::unique_ptr<QtScheduler> m_ownScheduler;
    Scheduler& m_scheduler;
    Defaults& m_defaults;
    std::unique_ptr<LibraryViewModel> m_viewModel;
    std::unique_ptr<WindowTable> m_windows;
    std::unique_ptr<AppCommands> m_commands;
    std::unique_ptr<AppMenus> m_menus;
    std::unique_ptr<TrayIcon> m_tray;
    QMenuBar* m_menuBar = nullptr;
};

} // namespace quillmere
