#pragma once

// The application's menus, built from its commands: File (with the
// application menu's Settings, Close Window and Quit folded in), Edit, View,
// Playback and Help. They go into the main window's menu bar where a global
// menu host shows it; elsewhere the menu bar stays hidden and the same menus
// open from the menu button of the main window's chrome and from the tray
// icon's menu (menuButtonMenu(), whose five entries open them).
//
// Thread: main thread.

#include <QList>
#include <QObject>

#include <memory>

class QMenu;
class QMenuBar;

namespace quillmere {

class AppCommands;

class AppMenus : public QObject {
    Q_OBJECT

public:
    explicit AppMenus(AppCommands& commands, QObject* parent = nullptr);
    ~AppMenus() override;

    // File, Edit, View, Playback, Help.
    QList<QMenu*> menus() const;
    QMenu* playbackMenu() const { return m_playback.get(); }
    // The five menus as entries of one menu.
    QMenu* menuButtonMenu() const { return m_combined.get(); }

    // Puts the menus into the bar.
    void fill(QMenuBar* bar) const;

private:
    std::unique_ptr<QMenu> m_file;
    std::unique_ptr<QMenu> m_edit;
    std::unique_ptr<QMenu> m_view;
    std::unique_ptr<QMenu> m_playback;
    std::unique_ptr<QMenu> m_help;
    std::unique_ptr<QMenu> m_combined;
};

} // namespace quillmere
