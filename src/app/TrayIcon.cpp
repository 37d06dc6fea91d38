/*
 * Owns the tray menu and the tray player popup, and creates the QSystemTrayIcon only when a tray
 * host exists. The menu and the popup exist even without a host, so showPlayer() and menu() still
 * work. The menu is cleared and rebuilt on every aboutToShow and on each setCarriesMenus() call,
 * so its entries follow the current state. A click or double click on the icon opens the popup.
 */
#include "app/TrayIcon.h"

#include "app/AppCommands.h"
#include "app/AppDelegate.h"
#include "app/AppMenus.h"
#include "app/TrayPlayerPopup.h"
#include "app/WindowTable.h"
#include "platform/Logging.h"
#include "player/MenuBarPlayerView.h"
#include "theme/AppTheme.h"
#include "theme/Glyphs.h"

#include <QCursor>
#include <QMenu>
#include <QSystemTrayIcon>

namespace quillmere {

TrayIcon::TrayIcon(
    LibraryViewModel& library, WindowTable& windows, AppCommands& commands, AppMenus& menus, QObject* parent)
    : QObject(parent)
    , m_windows(windows)
    , m_commands(commands)
    , m_menus(menus)
    , m_menu(std::make_unique<QMenu>())
    , m_popup(std::make_unique<TrayPlayerPopup>(library))
{
    // The application's command actions are added to the popup, so they are reachable while it is
    // shown.
    m_popup->addActions(commands.actions());
    // The main window comes up beside whatever is open; the popup has done its job.
    connect(m_popup->view(), &MenuBarPlayerView::mainWindowRequested, this, [this] {
        m_popup->close();
        m_windows.open(Scene::main);
    });
    connect(m_menu.get(), &QMenu::aboutToShow, this, &TrayIcon::rebuildMenu);
    rebuildMenu();

    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        qCInfo(lcApp) << "no system tray: the tray icon, the tray player and the tray menu are not shown";
        // m_icon stays null here, so isShown() is false and showPlayer() places the popup by the
        // cursor alone.
        return;
    }
    m_icon = std::make_unique<QSystemTrayIcon>(Glyphs::icon(u"waveform", 16, AppTheme::primaryText()));
    m_icon->setToolTip(QStringLiteral("Quillmere"));
    m_icon->setContextMenu(m_menu.get());
    connect(m_icon.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // A context request is not handled here; the context menu set above shows instead.
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            showPlayer();
    });
    m_icon->show();
}

TrayIcon::~TrayIcon() = default;

bool TrayIcon::isShown() const
{
    return m_icon && m_icon->isVisible();
}

void TrayIcon::setCarriesMenus(bool carries)
{
    m_carriesMenus = carries;
    rebuildMenu();
}

void TrayIcon::showPlayer()
{
    // Without an icon the popup gets an empty rectangle and is placed by the cursor position.
    m_popup->popUp(m_icon ? m_icon->geometry() : QRect(), QCursor::pos());
}

void TrayIcon::rebuildMenu()
{
    // clear() deletes the actions this menu created itself, and their connections with them, so
    // rebuilding does not pile up handlers.
    m_menu->clear();
    AppDelegate::addPlaybackItems(*m_menu);
    m_menu->addSeparator();
    connect(m_menu->addAction(QStringLiteral("Show Player")), &QAction::triggered, this, &TrayIcon::showPlayer);
    connect(m_menu->addAction(QStringLiteral("Show Main Window")), &QAction::triggered, this,
        [this] { m_windows.open(Scene::main); });
    if (m_carriesMenus) {
        m_menu->addSeparator();
        // addMenu() does not take ownership, so clearing this menu leaves the application's menus
        // intact.
        for (QMenu* menu : m_menus.menus())
            m_menu->addMenu(menu);
    }
    m_menu->addSeparator();
    // Quit is the shared command action, which the menu does not own, so clear() detaches it
    // without deleting it.
    m_menu->addAction(m_commands.action(AppCommands::Command::quit));
}

} // namespace quillmere
