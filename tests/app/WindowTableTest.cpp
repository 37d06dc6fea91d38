// The application's windows: made once and kept, opened and dismissed by
// identifier, titled in English whatever the language, sized as the table says,
// and the mini window's effect on the view model and on the main window.

#include "AppFixture.h"

#include "app/AppDelegate.h"
#include "app/SettingsView.h"
#include "app/WindowChrome.h"
#include "app/WindowPlaces.h"
#include "app/WindowTable.h"
#include "model/Localization.h"
#include "platform/DefaultsKeys.h"
#include "player/MiniPlayerView.h"
#include "theme/SymbolButton.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QTimer>

namespace quillmere {
namespace {

using test::AppFixture;

// Each test reaches the application, its window table, view model and stored defaults through
// AppFixture; this class adds nothing of its own.
class WindowTableTest : public AppFixture { };

TEST_F(WindowTableTest, EveryWindowOpensDismissesAndOpensAgainAsTheSameWindow)
{
    // One row per scene; a height of 0 means the window takes its height from its form rather than
    // from the table.
    struct Case {
        Scene scene;
        QString identifier;
        QString title;
        QSize size;
        bool ownChrome;
    };
    const Case cases[] = {
        { Scene::main, "main", "Quillmere", QSize(1360, 720), true },
        { Scene::mini, "mini", "Mini Player", QSize(480, 128), true },
        { Scene::help, "help", "Quillmere Help", QSize(480, 560), false },
        { Scene::settings, "settings", "Quillmere Settings", QSize(380, 0), false }, // as tall as its form
    };
    // The titles stay English when the window contents are in Chinese.
    viewModel().setLanguageSetting(AppLanguage::simplifiedChinese);
    // For each scene: it must start closed, survive a dismissal while closed, open with its
    // identifier, English title, size and chrome, then dismiss and reopen as the very same object.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.identifier.toStdString());
        EXPECT_FALSE(windows().isOpen(c.scene));
        windows().dismiss(c.scene); // dismissing a window that is not open does nothing
        windows().open(c.scene);
        SceneWindow* window = windows().existingWindow(c.scene);
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->objectName(), c.identifier);
        EXPECT_EQ(window->windowTitle(), c.title);
        // Only the settings row has height 0, so the cast to SettingsView is reached only for that
        // window; e.g. 380 x 0 becomes 380 x preferredHeight().
        const int height
            = c.size.height() > 0 ? c.size.height() : static_cast<SettingsView*>(window->content())->preferredHeight();
        EXPECT_EQ(window->size(), QSize(c.size.width(), height));
        EXPECT_GT(height, 0);
        EXPECT_EQ(window->hasOwnChrome(), c.ownChrome);
        // A window with its own chrome must also be frameless, and one without it must keep the
        // system frame; the two must always agree.
        EXPECT_EQ(bool(window->windowFlags() & Qt::FramelessWindowHint), c.ownChrome);

        // A QPointer turns null if its object is deleted, so checking it after the reopen proves
        // that dismissal hid the window rather than destroying it.
        QPointer<SceneWindow> kept(window);
        windows().dismiss(c.scene);
        EXPECT_FALSE(window->isVisible());
        EXPECT_FALSE(windows().isOpen(c.scene));
        windows().open(c.scene);
        EXPECT_TRUE(kept); // never deleted
        EXPECT_EQ(windows().window(c.scene), kept.data());
        EXPECT_TRUE(kept->isVisible());
    }
}

TEST_F(WindowTableTest, OpeningAnOpenWindowBringsItToTheFront)
{
    showMain();
    windows().open(Scene::help);
    // Waiting until help is active first means the later wait on the main window can only pass if
    // opening main raised it over help.
    ASSERT_TRUE(QTest::qWaitForWindowActive(windows().window(Scene::help)));
    windows().open(Scene::main);
    EXPECT_TRUE(QTest::qWaitForWindowActive(app().mainWindow()));
    EXPECT_TRUE(windows().isOpen(Scene::help)); // brought forward, nothing else closed
}

TEST_F(WindowTableTest, OnlyTheMainWindowResizesAndNotBelowItsMinimum)
{
    SceneWindow* main = windows().window(Scene::main);
    // At least 980 x 600; more where the content needs it (the shell's tests say how much).
    EXPECT_GE(main->minimumWidth(), 980);
    EXPECT_GE(main->minimumHeight(), 600);
    EXPECT_EQ(main->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    // A request below the minimum is clamped, so the size equals the minimum whatever the minimum
    // turns out to be.
    main->resize(500, 300);
    EXPECT_EQ(main->size(), main->minimumSize());
    // Every other window has a fixed size: its minimum equals its maximum and it offers no
    // maximise button.
    for (const Scene scene : { Scene::mini, Scene::help, Scene::settings }) {
        SceneWindow* window = windows().window(scene);
        EXPECT_EQ(window->minimumSize(), window->maximumSize()) << window->objectName().toStdString();
        EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint) << window->objectName().toStdString();
    }
}

TEST_F(WindowTableTest, ShowingTheMainOrTheMiniWindowPointsTheTrayMenuAtTheViewModel)
{
    // Both windows are dismissed and the library cleared on each pass, so the check can only pass
    // if opening that one scene set the library itself.
    for (const Scene scene : { Scene::main, Scene::mini }) {
        windows().dismiss(Scene::mini);
        windows().dismiss(Scene::main);
        AppDelegate::setLibrary(nullptr);
        windows().open(scene);
        EXPECT_EQ(AppDelegate::library(), &viewModel()) << WindowTable::identifier(scene).toStdString();
    }
}

TEST_F(WindowTableTest, TheMiniWindowMarksItselfOpenAndBringsTheMainWindowBackWhenItGoes)
{
    // The spy must see at least two changes: one when the mini window opens and one when it
    // closes.
    QSignalSpy opened(&viewModel(), &LibraryViewModel::isMiniPlayerOpenChanged);
    windows().open(Scene::mini);
    EXPECT_TRUE(viewModel().isMiniPlayerOpen());
    // Opening the mini window hides the main window; the mini window stands in for it.
    EXPECT_FALSE(windows().isOpen(Scene::main));

    // Closed by its chrome's close button, like a user does.
    QTest::mouseClick(windows().window(Scene::mini)->chrome()->closeButton(), Qt::LeftButton);
    EXPECT_FALSE(windows().isOpen(Scene::mini));
    EXPECT_FALSE(viewModel().isMiniPlayerOpen());
    EXPECT_TRUE(windows().isOpen(Scene::main));
    EXPECT_GE(opened.count(), 2);
}

TEST_F(WindowTableTest, ClosingTheMiniWindowWhileQuittingLeavesTheMainWindowClosed)
{
    windows().open(Scene::mini);
    // With the view model quitting, dismissing the mini window must not bring the main window
    // back.
    viewModel().setQuitting(true);
    windows().dismiss(Scene::mini);
    EXPECT_FALSE(viewModel().isMiniPlayerOpen());
    EXPECT_FALSE(windows().isOpen(Scene::main));
}

TEST_F(WindowTableTest, ClosingEveryWindowKeepsTheApplicationRunning)
{
    showMain();
    bool stillRunning = false;
    // Closing the main window at 0 ms, checking at 50 ms and exiting with 0; exec() returns 0 only
    // if that check ran. The 20 s timer exits with 2 instead, so a hang fails rather than blocks.
    QTimer::singleShot(0, [this] { app().mainWindow()->close(); });
    QTimer::singleShot(50, [this, &stillRunning] {
        stillRunning = !viewModel().isQuitting();
        QCoreApplication::exit(0);
    });
    QTimer::singleShot(20000, [] { QCoreApplication::exit(2); });
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_TRUE(stillRunning);
    EXPECT_FALSE(windows().isOpen(Scene::main));
}

TEST_F(WindowTableTest, TheMiniWindowFirstOpensAtTheTopRightOfTheScreen)
{
    windows().open(Scene::mini);
    // The frame geometry includes the window manager's decorations, so its top-right corner, not
    // the client area's, must touch the available area's top-right corner.
    const QRect available = windows().window(Scene::mini)->screen()->availableGeometry();
    const QRect frame = windows().window(Scene::mini)->frameGeometry();
    EXPECT_EQ(frame.topRight(), available.topRight());
}

TEST_F(WindowTableTest, WhereTheUserLeftTheMainAndTheMiniWindowComesBackInTheNextRun)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The first run opens the main window in the middle of the screen.
    SceneWindow* main = showMain();
    EXPECT_EQ(main->geometry().center(), screen.center());

    const QRect moved(100, 80, 1300, 760);
    main->setGeometry(moved);
    windows().open(Scene::mini);
    windows().window(Scene::mini)->move(300, 500);
    // Lets the move and the new geometry be delivered before the restart, so the next run can see
    // where both windows were left.
    QApplication::processEvents();
    restartApp();
    main = showMain();
    EXPECT_EQ(main->geometry(), moved);
    windows().open(Scene::mini);
    EXPECT_EQ(windows().window(Scene::mini)->pos(), QPoint(300, 500));

    // Maximised it comes back maximised, and goes back to its place from there.
    main->toggleMaximized();
    // Maximising goes through the window system and finishes later, so the test polls instead of
    // checking at once.
    ASSERT_TRUE(test::waitUntil([main] { return main->isMaximized(); }));
    restartApp();
    main = showMain();
    EXPECT_TRUE(main->isMaximized());
    main->toggleMaximized();
    EXPECT_TRUE(test::waitUntil([&] { return !main->isMaximized() && main->geometry() == moved; }))
        << main->geometry().x() << "," << main->geometry().y() << " " << main->width() << "x" << main->height();

    // Left on a screen that is gone: its size, in the middle of the screen there is; the mini
    // window at its first place.
    defaults().set(DefaultsKeys::mainWindowPlace,
        WindowPlaces::toValue({ QPoint(screen.right() + 500, 80), moved.size(), false }));
    // The main place sits 500 px right of the primary screen and the mini place at x = -3000; with
    // neither on any screen, the main window keeps its size in the screen's middle and the mini
    // window takes its first, top-right place.
    defaults().set(DefaultsKeys::miniWindowPlace, WindowPlaces::toValue({ QPoint(-3000, 0), QSize(), false }));
    restartApp();
    main = showMain();
    EXPECT_EQ(main->size(), moved.size());
    EXPECT_EQ(main->geometry().center(), screen.center());
    windows().open(Scene::mini);
    EXPECT_EQ(windows().window(Scene::mini)->frameGeometry().topRight(), screen.topRight());
}

TEST_F(WindowTableTest, TheHelpWindowClosesOnEscapeAndLeavesTheOthersAlone)
{
    showMain();
    windows().open(Scene::help);
    SceneWindow* help = windows().window(Scene::help);
    ASSERT_TRUE(QTest::qWaitForWindowActive(help));
    // Escape goes to the active help window; the main window must stay open.
    QTest::keyClick(help, Qt::Key_Escape);
    EXPECT_FALSE(windows().isOpen(Scene::help));
    EXPECT_TRUE(windows().isOpen(Scene::main));

    // Escape elsewhere closes nothing.
    QTest::keyClick(app().mainWindow(), Qt::Key_Escape);
    EXPECT_TRUE(windows().isOpen(Scene::main));
}

TEST_F(WindowTableTest, HelpAndSettingsOpenCentredOverTheMainWindow)
{
    SceneWindow* main = showMain();
    // Placed so that either window, centred over the main window, fits on the screen.
    const QPoint middle = main->screen()->availableGeometry().center();
    for (const QPoint& shift : { QPoint(-40, -15), QPoint(40, 15) }) {
        // Computes the top-left that puts the main frame's centre at middle + shift; e.g. a 1360 x
        // 720 frame has centre (679, 359) within its own rect, so place = middle + shift - (679,
        // 359).
        const QPoint place = middle + shift - QRect(QPoint(), main->frameGeometry().size()).center();
        main->move(place);
        for (const Scene scene : { Scene::help, Scene::settings }) {
            SCOPED_TRACE(WindowTable::identifier(scene).toStdString());
            windows().open(scene);
            SceneWindow* window = windows().window(scene);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
            const QPoint offset = window->frameGeometry().center() - main->frameGeometry().center();
            // Within rounding, and the window manager's frame, which is not known before the first showing.
            const QSize frame = window->frameGeometry().size() - window->size();
            // The tolerance is 2 px for rounding plus the decoration size, found as the difference
            // between the frame size and the client size.
            EXPECT_LE(offset.manhattanLength(), 2 + frame.width() + frame.height()) << place.x() << "," << place.y();
            windows().dismiss(scene);
        }
    }
}

TEST_F(WindowTableTest, EscapeInTheMiniPlayerGoesBackToTheMainWindow)
{
    windows().open(Scene::mini);
    SceneWindow* mini = windows().window(Scene::mini);
    // The main window must be closed here, or the later check could not show that Escape is what
    // brought it back.
    ASSERT_FALSE(windows().isOpen(Scene::main));
    ASSERT_TRUE(QTest::qWaitForWindowActive(mini));
    QTest::keyClick(mini, Qt::Key_Escape);
    EXPECT_TRUE(windows().isOpen(Scene::main));
    EXPECT_FALSE(windows().isOpen(Scene::mini));
    EXPECT_FALSE(viewModel().isMiniPlayerOpen());
}

TEST_F(WindowTableTest, TheMiniPlayersBackButtonBringsTheMainWindowAndClosesTheMini)
{
    windows().open(Scene::mini);
    SceneWindow* mini = windows().window(Scene::mini);
    // The cast relies on the mini window's content being a MiniPlayerView.
    auto* view = static_cast<MiniPlayerView*>(mini->content());
    // The window's own buttons come and go with the back button, which sits beside them.
    if (mini->chrome()) {
        EXPECT_FALSE(mini->chrome()->isVisible());
    }
    // An enter event at (100, 60) stands for the pointer arriving over the view, which is what
    // reveals the back button and the chrome.
    QEnterEvent enter(QPointF(100, 60), QPointF(100, 60), view->mapToGlobal(QPointF(100, 60)));
    QCoreApplication::sendEvent(view, &enter);
    EXPECT_TRUE(view->backButton()->isVisible());
    if (mini->chrome()) {
        EXPECT_TRUE(mini->chrome()->isVisible());
        // The back button must end left of where the chrome begins, so the two never overlap.
        EXPECT_LT(view->backButton()->geometry().right(), mini->chrome()->geometry().left());
    }
    // Clicking back must bring the main window, close the mini window and mark the mini player
    // closed, the same outcome as Escape.
    QTest::mouseClick(view->backButton(), Qt::LeftButton);
    EXPECT_TRUE(windows().isOpen(Scene::main));
    EXPECT_FALSE(windows().isOpen(Scene::mini));
    EXPECT_FALSE(viewModel().isMiniPlayerOpen());
}

} // namespace
} // namespace quillmere
