#pragma once

// The tray icon (the waveform glyph): activating it opens the tray player
// beside it; its menu, rebuilt each time it opens, offers the playback items
// (Play or Pause, Next track, Previous track), then Show Player, Show Main
// Window, the application's menus where no global menu bar shows them, and
// Quit. Without a tray host there is no icon; that is logged once.
//
// Thread: main thread.

#include <QObject>

#include <memory>

class QMenu;
class QSystemTrayIcon;

namespace quillmere {

class AppCommands;
class AppMenus;
class LibraryViewModel;
class TrayPlayerPopup;
class WindowTable;

class TrayIcon : public QObject {
    Q_OBJECT

public:
    TrayIcon(LibraryViewModel& library, WindowTable& windows, AppCommands& commands, AppMenus& menus,
        QObject* parent = nullptr);
    ~TrayIcon() override;

    // Whether a tray host shows the icon.
    bool isShown() const;
    // Whether the menu carries the application's menus (no global menu bar).
    void setCarriesMenus(bool carries);

    QSystemTrayIcon* icon() const { return m_icon.get(); }
    QMenu* menu() const { return m_menu.get(); }
    TrayPlayerPopup* playerPopup() const { return m_popup.get(); }

    // Opens the tray player beside the icon.
    void showPlayer();
    // Builds the menu's entries from scratch (each time it opens).
    void rebuildMenu();

private:
    WindowTable& m_windows;
    AppCommands& m_commands;
    AppMenus& m_menus;
    bool m_carriesMenus = false;
    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<TrayPlayerPopup> m_popup;
    std::unique_ptr<QSystemTrayIcon> m_icon;
};

} // namespace quillmere
