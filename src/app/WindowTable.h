#pragma once

// The application's windows by identifier, and what opening and dismissing
// them means.
//
//   "main"      the main window: frameless, first 1360 x 720 (cut to the
//               screen's available area, never below its content's minimum),
//               at least 980 x 600
//   "mini"      the mini player: frameless, exactly its content's 480 x 128,
//               first at the top right corner of the screen
//   "help"      the help window: the window manager's frame, exactly 480 x 560
//   "settings"  the settings window: the window manager's frame, 380 wide
//
// The main window's size, place and maximised state and the mini window's
// place are kept in the user defaults and come back in the next run (see
// WindowPlaceKeeper).
//
// The help and the settings window open centred over the main window (over
// the screen while it is not shown). Escape in the mini window goes back to
// the main window.
//
// Titles are always English. A window is made the first time it is asked for
// and kept for the whole run: dismissing hides it, opening shows it, raises it
// and asks for activation (an open window comes to the front); dismissing a
// hidden window does nothing.
//
// Showing the main or the mini window points the tray menu's reference at the
// view model; the mini window marks the view model's `isMiniPlayerOpen` while
// it is shown, and when it goes away the main window comes back, unless the
// application is quitting.
//
// Thread: main thread.

#include <QList>
#include <QObject>
#include <QString>

#include <array>
#include <memory>

class QAction;

namespace quillmere {

class AppCommands;
class Defaults;
class LibraryViewModel;
class SceneWindow;

enum class Scene { main, mini, help, settings };

class WindowTable : public QObject {
    Q_OBJECT

public:
    WindowTable(LibraryViewModel& library, Defaults& defaults, QObject* parent = nullptr);
    ~WindowTable() override;

    static QString identifier(Scene scene);
    static QString title(Scene scene);

    // The window, made now if it does not exist yet.
    SceneWindow* window(Scene scene);
    // The window if it was made, else none.
    SceneWindow* existingWindow(Scene scene) const;

    // Where the request comes from: a user's action, or a timer or the session
    // bus, for which the window system is synced so the window comes forward.
    enum class Origin { user, outside };
    void open(Scene scene, Origin origin = Origin::user);
    void dismiss(Scene scene);
    bool isOpen(Scene scene) const;

    // Actions whose shortcuts work from every window: each window made carries them.
    void setSharedActions(const QList<QAction*>& actions);
    // The commands: every window carries their actions, and the help window shows their keys.
    void setCommands(const AppCommands& commands);

Q_SIGNALS:
    void windowMade(SceneWindow* window);

private:
    SceneWindow* make(Scene scene);
    void centreOverMainWindow(SceneWindow& window) const;

    LibraryViewModel& m_library;
    Defaults& m_defaults;
    QList<QAction*> m_sharedActions;
    const AppCommands* m_commands = nullptr;
    std::array<std::unique_ptr<SceneWindow>, 4> m_windows;
};

} // namespace quillmere
