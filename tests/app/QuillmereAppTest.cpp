// The application object as the program builds it: the real engine, the
// windows, menus and shortcuts in place, and the program that runs until told
// to stop.

#include "app/QuillmereApp.h"
#include "app/SceneWindow.h"
#include "audio/AudioPlaybackEngine.h"
#include "library/LibraryViewModel.h"
#include "theme/SymbolButton.h"

#include <QApplication>
#include <QMenuBar>
#include <QProcess>

#include <gtest/gtest.h>

namespace quillmere {
namespace {

TEST(QuillmereAppTest, ShowsTheMainWindowOnTheRealEngine)
{
    QuillmereApp app;
    app.showMainWindow();

    SceneWindow* window = app.mainWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Quillmere"));
    EXPECT_EQ(window->size(), QSize(1360, 720));
    EXPECT_NE(dynamic_cast<AudioPlaybackEngine*>(&app.viewModel().audio()), nullptr);
    // Without a global menu host the bar stays hidden and the chrome's button opens the menus.
    ASSERT_NE(app.menuBar(), nullptr);
    EXPECT_FALSE(app.menuBar()->isNativeMenuBar());
    EXPECT_FALSE(app.menuBar()->isVisible());
    ASSERT_NE(window->menuButton(), nullptr);
    EXPECT_TRUE(window->menuButton()->isVisible());
}

TEST(QuillmereAppTest, QuittingMarksTheViewModelBeforeTheLoopEnds)
{
    QuillmereApp app;
    app.showMainWindow();
    bool quittingSeen = false;
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, &app, [&] { quittingSeen = app.viewModel().isQuitting(); });
    QMetaObject::invokeMethod(
        &app, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
    QApplication::exec();
    EXPECT_TRUE(quittingSeen);
}

} // namespace
} // namespace quillmere
