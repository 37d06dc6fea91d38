/*
 * Owns the four scene windows in an array indexed by Scene. Each window is made lazily by make on
 * the first window() call and announced through windowMade. make builds the content and options,
 * wires the chrome, place keeper, shortcuts and shown and hidden hooks, and hands over the shared
 * actions. open shows a window, first centring help or settings over the main window while they
 * are hidden. dismiss and isOpen look only at windows already made. HelpView receives m_commands
 * as it stands when the help window is made, which is null before setCommands.
 */
#include "app/WindowTable.h"

#include "app/AppCommands.h"
#include "app/AppDelegate.h"
#include "app/HelpView.h"
#include "app/MainShellView.h"
#include "app/SceneWindow.h"
#include "app/SettingsView.h"
#include "app/WindowChrome.h"
#include "app/WindowPlaces.h"
#include "library/LibraryViewModel.h"
#include "model/Localization.h"
#include "player/MiniPlayerView.h"

#include <QGuiApplication>
#include <QScreen>
#include <QShortcut>

#include <algorithm>

namespace quillmere {

namespace {

constexpr QSize kMainFirstSize(1360, 720);
constexpr QSize kMiniSize(480, 128);
constexpr QSize kHelpSize(480, 560);
constexpr int kSettingsWidth = 380;
constexpr int kSettingsMinimumHeight = 200;
constexpr int kMiniChromeGap = 4;
constexpr int kMainChromeGap = 8;

size_t slot(Scene scene)
{
    // The enumerators' order is the array's: their values 0 to 3 index the four entries of
    // m_windows.
    return size_t(scene);
}

} // namespace

WindowTable::WindowTable(LibraryViewModel& library, Defaults& defaults, QObject* parent)
    : QObject(parent)
    , m_library(library)
    , m_defaults(defaults)
{
}

WindowTable::~WindowTable()
{
    // Windows going away at the end of the run are not dismissed by the user.
    for (auto& window : m_windows) {
        if (window)
            window->disconnect(this);
    }
}

QString WindowTable::identifier(Scene scene)
{
    switch (scene) {
    case Scene::main:
        return QStringLiteral("main");
    case Scene::mini:
        return QStringLiteral("mini");
    case Scene::help:
        return QStringLiteral("help");
    case Scene::settings:
        return QStringLiteral("settings");
    }
    // Reached only for a value outside the four enumerators; the result is an empty string.
    return {};
}

QString WindowTable::title(Scene scene)
{
    switch (scene) {
    case Scene::main:
        return QStringLiteral("Quillmere");
    case Scene::mini:
        return L10n::text(L10nKey::miniPlayer, ResolvedLanguage::english);
    case Scene::help:
        return L10n::text(L10nKey::helpTitle, ResolvedLanguage::english);
    case Scene::settings:
        return QStringLiteral("Quillmere Settings");
    }
    return {};
}

SceneWindow* WindowTable::existingWindow(Scene scene) const
{
    return m_windows[slot(scene)].get();
}

SceneWindow* WindowTable::window(Scene scene)
{
    std::unique_ptr<SceneWindow>& window = m_windows[slot(scene)];
    if (!window) {
        // The pointer is stored before windowMade is emitted, so a slot that asks for the same
        // scene finds this window and no second one is made.
        window.reset(make(scene));
        Q_EMIT windowMade(window.get());
    }
    return window.get();
}

SceneWindow* WindowTable::make(Scene scene)
{
    SceneWindow* window = nullptr;
    switch (scene) {
    case Scene::main: {
        SceneWindow::Options options;
        options.hiddenTitleBar = true;
        options.resizable = true;
        options.size = kMainFirstSize;
        // No fixed minimum: the shell's content sets it (at least 980 x 600).
        auto* shell = new MainShellView(m_library);
        window = new SceneWindow(identifier(scene), title(scene), shell, options);
        if (WindowChrome* chrome = window->chrome())
            shell->setTopTrailingReserve(SceneWindow::kChromeInset + chrome->width() + kMainChromeGap);
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            // The first frame is 1360 x 720 centred on the primary screen's available area, cut to
            // it but not below the window's minimum. A 1280 x 800 area gives 1280 x 720.
            const QRect first
                = WindowPlaces::centred(kMainFirstSize, window->minimumSize(), screen->availableGeometry());
            // The keeper is parented to the window, so it lives and dies with it and no pointer is
            // kept here.
            new WindowPlaceKeeper(*window, m_defaults, DefaultsKeys::mainWindowPlace, true, first);
        }
        connect(window, &SceneWindow::shown, this, [this] { AppDelegate::setLibrary(&m_library); });
        break;
    }
    case Scene::mini: {
        SceneWindow::Options options;
        options.hiddenTitleBar = true;
        options.size = kMiniSize;
        auto* content = new MiniPlayerView(m_library);
        window = new SceneWindow(identifier(scene), title(scene), content, options);
        const auto backToMain = [this] {
            open(Scene::main);
            dismiss(Scene::mini);
        };
        connect(content, &MiniPlayerView::backToMainRequested, this, backToMain);
        // Escape takes the user back, as the back button does.
        auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), window);
        connect(escape, &QShortcut::activated, this, backToMain);
        if (WindowChrome* chrome = window->chrome()) {
            // The window's own buttons come and go with the back button, beside it.
            content->setTopTrailingReserve(chrome->width() + kMiniChromeGap);
            // The chrome starts visible only if the pointer is already over the content, then
            // follows hoveringChanged.
            chrome->setVisible(content->isHovering());
            connect(content, &MiniPlayerView::hoveringChanged, chrome, &QWidget::setVisible);
        }
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect available = screen->availableGeometry();
            // The top right of the primary available area: an area at 0,0 of 1920 x 1040 gives x
            // 1440, y 0.
            const QRect first(QPoint(available.right() + 1 - kMiniSize.width(), available.top()), kMiniSize);
            // keepSize is false, so only the origin is stored and the mini window keeps its 480 x
            // 128.
            new WindowPlaceKeeper(*window, m_defaults, DefaultsKeys::miniWindowPlace, false, first);
        }
        connect(window, &SceneWindow::shown, this, [this] {
            m_library.setMiniPlayerOpen(true);
            AppDelegate::setLibrary(&m_library);
        });
        connect(window, &SceneWindow::hidden, this, [this] {
            m_library.setMiniPlayerOpen(false);
            // While the application quits, hiding the mini window does not bring the main window
            // back.
            if (!m_library.isQuitting())
                open(Scene::main);
        });
        break;
    }
    case Scene::help: {
        SceneWindow::Options options;
        options.size = kHelpSize;
        options.escapeDismisses = true;
        window = new SceneWindow(identifier(scene), title(scene), new HelpView(m_library, m_commands), options);
        break;
    }
    case Scene::settings: {
        auto* content = new SettingsView(m_library);
        SceneWindow::Options options;
        // The height is the form's preferred height, but at least 200: a preferred 160 gives 380 x
        // 200.
        options.size = QSize(kSettingsWidth, std::max(kSettingsMinimumHeight, content->preferredHeight()));
        window = new SceneWindow(identifier(scene), title(scene), content, options);
        // The height follows the form (a colour well comes or goes).
        connect(content, &SettingsView::preferredHeightChanged, window,
            [window](int height) { window->setFixedSize(kSettingsWidth, std::max(kSettingsMinimumHeight, height)); });
        break;
    }
    }
    // Windows made after setSharedActions get the actions here; setSharedActions itself covers
    // those made before it.
    window->addActions(m_sharedActions);
    return window;
}

void WindowTable::open(Scene scene, Origin origin)
{
    SceneWindow* target = window(scene);
    // Only a hidden help or settings window is centred, so a shown one stays where the user moved
    // it.
    if ((scene == Scene::help || scene == Scene::settings) && !target->isVisible())
        centreOverMainWindow(*target);
    target->open();
    if (origin == Origin::outside)
        QGuiApplication::sync();
}

void WindowTable::centreOverMainWindow(SceneWindow& window) const
{
    // Over the main window while it is shown, else in the middle of the screen.
    const SceneWindow* main = existingWindow(Scene::main);
    QRect over;
    if (main && main->isVisible())
        over = main->frameGeometry();
    else if (const QScreen* screen = QGuiApplication::primaryScreen())
        over = screen->availableGeometry();
    // With no shown main window and no primary screen, the window keeps its position.
    if (over.isEmpty())
        return;
    QRect frame(QPoint(), window.frameGeometry().size());
    frame.moveCenter(over.center());
    // The screen is the one under the target's centre. min pulls the right or bottom edge inside
    // first, then max restores the left or top, so a frame larger than the screen starts at the
    // screen's top left.
    if (const QScreen* screen = QGuiApplication::screenAt(over.center())) {
        // Kept on the screen, its top left first.
        const QRect available = screen->availableGeometry();
        frame.moveLeft(std::max(available.left(), std::min(frame.left(), available.right() + 1 - frame.width())));
        frame.moveTop(std::max(available.top(), std::min(frame.top(), available.bottom() + 1 - frame.height())));
    }
    window.move(frame.topLeft());
}

void WindowTable::dismiss(Scene scene)
{
    // A window that was never made is not made just to be dismissed.
    if (SceneWindow* target = existingWindow(scene))
        target->dismiss();
}

bool WindowTable::isOpen(Scene scene) const
{
    const SceneWindow* target = existingWindow(scene);
    return target && target->isVisible();
}

void WindowTable::setCommands(const AppCommands& commands)
{
    m_commands = &commands;
    setSharedActions(commands.actions());
}

void WindowTable::setSharedActions(const QList<QAction*>& actions)
{
    m_sharedActions = actions;
    for (auto& window : m_windows) {
        if (window)
            window->addActions(actions);
    }
}

} // namespace quillmere
