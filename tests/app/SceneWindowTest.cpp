// A window with its own chrome: the buttons at the top right, moving by its
// background, resizing from its edges within its minimum, maximising from
// the top strip, closing by hiding; and the window manager's frame on request.

#include "app/SceneWindow.h"
#include "app/EdgeGrip.h"
#include "app/WindowChrome.h"
#include "support/TestSupport.h"
#include "theme/SymbolButton.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace quillmere {
namespace {

// Builds the options the resizable tests share: our own chrome, a 700 by 500 window and a 600 by
// 400 minimum, 100 pixels below the size in each direction, so a drag can be shown to stop at the
// minimum.
SceneWindow::Options resizable()
{
    SceneWindow::Options options;
    options.hiddenTitleBar = true;
    options.resizable = true;
    options.size = QSize(700, 500);
    options.minimumSize = QSize(600, 400);
    return options;
}

// The chrome buttons run minimise, maximise, close from left to right, with close ending within 12
// pixels of the right edge and starting within 10 pixels of the top.
TEST(SceneWindowTest, ChromeButtonsSitAtTheTopRightInTheLinuxOrder)
{
    SceneWindow window(QStringLiteral("main"), QStringLiteral("Test"), new QWidget, resizable());
    window.show();
    ASSERT_TRUE(window.hasOwnChrome());
    EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
    WindowChrome* chrome = window.chrome();
    // Each button's origin is mapped into window coordinates, so buttons inside nested layouts
    // compare on one axis.
    const auto left = [&window](QWidget* button) { return button->mapTo(&window, QPoint()).x(); };
    EXPECT_LT(left(chrome->minimizeButton()), left(chrome->maximizeButton()));
    EXPECT_LT(left(chrome->maximizeButton()), left(chrome->closeButton()));
    const QRect close(chrome->closeButton()->mapTo(&window, QPoint()), chrome->closeButton()->size());
    EXPECT_GE(close.right(), window.width() - 12);
    EXPECT_LE(close.top(), 10);

    // A fixed-size window has no maximise button.
    SceneWindow::Options fixed;
    // `resizable` stays at its default here, and the test expects the chrome to leave out the
    // maximise button for this window.
    fixed.hiddenTitleBar = true;
    fixed.size = QSize(480, 128);
    SceneWindow mini(QStringLiteral("mini"), QStringLiteral("Mini"), new QWidget, fixed);
    EXPECT_EQ(mini.chrome()->maximizeButton(), nullptr);
}

TEST(SceneWindowTest, TheCloseButtonHidesTheWindowAndKeepsIt)
{
    SceneWindow window(QStringLiteral("main"), QStringLiteral("Test"), new QWidget, resizable());
    QSignalSpy hidden(&window, &SceneWindow::hidden);
    QSignalSpy shown(&window, &SceneWindow::shown);
    window.open();
    EXPECT_EQ(shown.count(), 1);
    QTest::mouseClick(window.chrome()->closeButton(), Qt::LeftButton);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(hidden.count(), 1);
    window.open();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(shown.count(), 2);
}

TEST(SceneWindowTest, DraggingTheBackgroundMovesTheWindow)
{
    SceneWindow window(QStringLiteral("main"), QStringLiteral("Test"), new QWidget, resizable());
    window.move(100, 80);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QPoint start = window.pos();
    QTest::mousePress(&window, Qt::LeftButton, {}, QPoint(300, 200));
    QTest::mouseMove(&window, QPoint(340, 230));
    QTest::mouseRelease(&window, Qt::LeftButton, {}, QPoint(340, 230));
    EXPECT_EQ(window.pos(), start + QPoint(40, 30));
}

TEST(SceneWindowTest, DoubleClickOnTheTopStripTogglesMaximise)
{
    SceneWindow window(QStringLiteral("main"), QStringLiteral("Test"), new QWidget, resizable());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::mouseDClick(&window, Qt::LeftButton, {}, QPoint(300, 200)); // below the strip
    EXPECT_FALSE(window.isMaximized());
    QTest::mouseDClick(&window, Qt::LeftButton, {}, QPoint(300, 20));
    EXPECT_TRUE(window.isMaximized());
    EXPECT_EQ(window.chrome()->maximizeButton()->symbol(), QStringLiteral("square.on.square"));
    window.toggleMaximized();
    EXPECT_FALSE(window.isMaximized());
    EXPECT_EQ(window.chrome()->maximizeButton()->symbol(), QStringLiteral("square"));
}

TEST(SceneWindowTest, DraggingAnEdgeResizesButNotBelowTheMinimum)
{
    SceneWindow window(QStringLiteral("main"), QStringLiteral("Test"), new QWidget, resizable());
    window.move(50, 50);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EdgeGrip* corner = nullptr;
    for (EdgeGrip* grip : window.findChildren<EdgeGrip*>()) {
        if (grip->edges() == (Qt::BottomEdge | Qt::RightEdge))
            corner = grip;
    }
    ASSERT_NE(corner, nullptr);
    // A 5 by 5 corner grip on a 700 by 500 window sits at 700 - 5 = 695 and 500 - 5 = 495.
    EXPECT_EQ(corner->geometry(), QRect(695, 495, 5, 5));

    // Pressing at (2, 2) and moving to (-298, -298) drags by (-300, -300), which would make the
    // window 400 by 200. The size is held at the 600 by 400 minimum instead. The bottom-right grip
    // moves no left or top edge, so the position stays (50, 50).
    QTest::mousePress(corner, Qt::LeftButton, {}, QPoint(2, 2));
    QTest::mouseMove(corner, QPoint(-298, -298));
    EXPECT_EQ(window.size(), QSize(600, 400));
    QTest::mouseRelease(corner, Qt::LeftButton, {}, QPoint(-298, -298));
    EXPECT_EQ(window.pos(), QPoint(50, 50));
}

TEST(SceneWindowTest, AHandResizeKeepsTheOppositeEdgesInPlace)
{
    struct Case {
        Qt::Edges edges;
        QPoint delta;
        QRect expected;
    };
    const QRect start(100, 100, 800, 600);
    const QSize minimum(600, 400);
    const QSize maximum(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // In these cases only the axes of the dragged edges count: the right edge ignores the 99-pixel
    // vertical delta. A left drag of +500 would leave 300 wide, so the width clamps to 600 and x
    // becomes 100 + 800 - 600 = 300, which keeps the right edge at 900. A top drag of +300
    // likewise gives y = 100 + 600 - 400 = 300.
    const Case cases[] = {
        { Qt::RightEdge, QPoint(50, 99), QRect(100, 100, 850, 600) },
        { Qt::LeftEdge, QPoint(-50, 0), QRect(50, 100, 850, 600) },
        { Qt::LeftEdge, QPoint(500, 0), QRect(300, 100, 600, 600) },
        { Qt::TopEdge, QPoint(0, 300), QRect(100, 300, 800, 400) },
        { Qt::BottomEdge, QPoint(0, -500), QRect(100, 100, 800, 400) },
        { Qt::TopEdge | Qt::LeftEdge, QPoint(-10, -20), QRect(90, 80, 810, 620) },
        { Qt::BottomEdge | Qt::RightEdge, QPoint(10, 20), QRect(100, 100, 810, 620) },
    };
    for (const Case& c : cases)
        EXPECT_EQ(EdgeGrip::resized(start, c.delta, c.edges, minimum, maximum), c.expected) << int(c.edges);
    // The maximum clamps as well: 800 + 500 = 1300 wide is cut to the 1000 allowed.
    EXPECT_EQ(EdgeGrip::resized(start, QPoint(500, 0), Qt::RightEdge, minimum, QSize(1000, 1000)),
        QRect(100, 100, 1000, 600));
}

TEST(SceneWindowTest, NativeDecorationsKeepTheWindowManagersFrame)
{
    // The variable is read while the window is built, then unset at once so that the windows built
    // later in the run get their own chrome again.
    qputenv("QUILLMERE_NATIVE_DECORATIONS", "1");
    SceneWindow window(QStringLiteral("main"), QStringLiteral("Test"), new QWidget, resizable());
    qunsetenv("QUILLMERE_NATIVE_DECORATIONS");
    EXPECT_FALSE(window.hasOwnChrome());
    EXPECT_FALSE(window.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(window.findChildren<EdgeGrip*>().isEmpty());
}

} // namespace
} // namespace quillmere
