#include "app/QuillmereApp.h"

#include "app/AppCommands.h"
#include "app/AppMenus.h"
#include "app/FileDialogOpenPanel.h"
#include "app/MainShellView.h"
#include "app/SceneWindow.h"
#include "app/TrayIcon.h"
#include "audio/AudioPlaybackEngine.h"
#include "audio/PulseOutputDevices.h"
#include "platform/Defaults.h"
#include "platform/DesktopNotifications.h"
#include "platform/NowPlayingPublisher.h"
#include "platform/Scheduler.h"
#include "player/PlayerBar.h"
#include "theme/DarkStyle.h"
#include "theme/ThemeRefresh.h"

#include <QApplication>
#include <QLayout>
#include <QMenuBar>
#include <QThread>

namespace quillmere {

namespace {

QtScheduler& applicationScheduler()
{
    // Lives to the end of the process, after every timer made from it.
    static QtScheduler scheduler;
    return scheduler;
}

LibraryViewModel::Services realServices()
{
    // Media keys and panels find the player on the session bus; without a bus it plays on unseen.
    auto nowPlaying = std::make_unique<NowPlayingPublisher>(QDBusConnection::sessionBus());
    nowPlaying->start();
    return LibraryViewModel::Services {
        .defaults = Defaults::standard(),
        .scheduler = applicationScheduler(),
        .engine = std::make_unique<AudioPlaybackEngine>(),
        .outputDevices = std::make_unique<PulseOutputDevices>(),
        .openPanel = std::make_unique<FileDialogOpenPanel>(),
        .nowPlaying = std::move(nowPlaying),
        .notifications = std::make_unique<DesktopNotifications>(QDBusConnection::sessionBus()),
    };
}

LibraryViewModel::Services withFileChooser(LibraryViewModel::Services services)
{
    if (!services.openPanel)
        services.openPanel = std::make_unique<FileDialogOpenPanel>();
    return services;
}

} // namespace

QuillmereApp::QuillmereApp()
    : QuillmereApp(realServices())
{
}

QuillmereApp::QuillmereApp(LibraryViewModel::Services services)
    : m_scheduler(services.scheduler)
    , m_defaults(services.defaults)
{
    Q_ASSERT(QThread::currentThread() == QCoreApplication::instance()->thread());
    // Closing the last window hides it; the run goes on (tray icon, menus, playback) until Quit.
    QApplication::setQuitOnLastWindowClosed(false);
    // A widget that needs a native window must not turn its siblings into
    // native windows too: the window's decorations would then take its clicks.
    QApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
    m_viewModel = std::make_unique<LibraryViewModel>(withFileChooser(std::move(services)));
    applyDarkStyle();
    // Every appearance change reaches every open window at once, the standard controls' palette included.
    for (auto signal : { &LibraryViewModel::themeAccentModeChanged, &LibraryViewModel::customThemeAccentChanged,
             &LibraryViewModel::themeCornerStyleChanged, &LibraryViewModel::themeBackgroundStyleChanged })
        connect(m_viewModel.get(), signal, this, &refreshAppearance);
    connect(m_viewModel.get(), &LibraryViewModel::ambientColorChanged, this, [this] {
        if (m_viewModel->themeAccentMode() == SpectrumTintMode::ambient)
            refreshAppearance(); // the accent follows the artwork
    });

    m_windows = std::make_unique<WindowTable>(*m_viewModel, m_defaults);
    m_commands = std::make_unique<AppCommands>(*m_viewModel, *m_windows, m_scheduler);
    m_windows->setCommands(*m_commands);
    m_menus = std::make_unique<AppMenus>(*m_commands);

    SceneWindow* main = m_windows->window(Scene::main);
    if (auto* shell = qobject_cast<MainShellView*>(main->content()))
        connect(
            shell->playerBar(), &PlayerBar::miniPlayerRequested, m_commands.get(), &AppCommands::switchToMiniPlayer);
    m_menuBar = new QMenuBar(main);
    m_menus->fill(m_menuBar);
    main->layout()->setMenuBar(m_menuBar);
    // A global menu host shows the bar outside the window; elsewhere the menus
    // open from the chrome's menu button and the tray menu.
    const bool globalMenu = m_menuBar->isNativeMenuBar();
    if (!globalMenu) {
        m_menuBar->hide();
        main->setChromeMenu(m_menus->menuButtonMenu());
    }
    // The desktop's media controls (a panel's media widget) bring the main window forward.
    connect(m_viewModel.get(), &LibraryViewModel::mainWindowRequested, this,
        [this] { m_windows->open(Scene::main, WindowTable::Origin::outside); });
    m_tray = std::make_unique<TrayIcon>(*m_viewModel, *m_windows, *m_commands, *m_menus);
    m_tray->setCarriesMenus(!globalMenu);

    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] {
        if (!m_viewModel->isQuitting())
            m_viewModel->setQuitting(true);
    });
}

QuillmereApp::~QuillmereApp()
{
    // Nothing closing now is the user's doing.
    if (!m_viewModel->isQuitting())
        m_viewModel->setQuitting(true);
}

SceneWindow* QuillmereApp::mainWindow() const
{
    return m_windows->window(Scene::main);
}

MainShellView* QuillmereApp::mainShell() const
{
    return static_cast<MainShellView*>(mainWindow()->content());
}

void QuillmereApp::showMainWindow()
{
    m_windows->open(Scene::main);
}

void QuillmereApp::openFiles(const QList<QUrl>& urls, WindowTable::Origin origin)
{
    m_windows->open(Scene::main, origin);
    mainShell()->openURLs(urls);
}

} // namespace quillmere
