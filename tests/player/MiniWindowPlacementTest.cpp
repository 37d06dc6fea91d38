// Centring the mini window on the main window and keeping it on the screen:
// the rule as a table of geometries, and the looks for a mini window that
// shows up late or never.

#include "player/MiniWindowPlacement.h"
#include "support/ManualScheduler.h"

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace quillmere {
namespace {

using namespace std::chrono_literals;

TEST(MiniWindowPlacementTest, CentresOnTheMainFrameAndStaysInsideTheVisibleArea)
{
    struct Case {
        const char* name;
        QRect main;
        QSize mini;
        std::optional<QRect> visible;
        QPoint expected;
    };
    const QRect large(0, 0, 3000, 2000);
    const QRect screen(0, 25, 1440, 875); // a menu bar above, nothing below
    const Case cases[] = {
        { "centred on a large screen", QRect(400, 300, 1200, 600), QSize(480, 128), large, QPoint(760, 536) },
        { "beyond the right edge", QRect(1000, 300, 1200, 600), QSize(480, 128), screen, QPoint(960, 536) },
        { "beyond the left edge", QRect(-1000, 300, 1200, 600), QSize(480, 128), screen, QPoint(0, 536) },
        { "above the top edge", QRect(100, -600, 1200, 600), QSize(480, 128), screen, QPoint(460, 25) },
        { "below the bottom edge", QRect(100, 800, 1200, 600), QSize(480, 128), screen, QPoint(460, 772) },
        { "wider than the area sits at its left", QRect(0, 300, 1200, 600), QSize(2000, 128), screen, QPoint(0, 536) },
        { "taller than the area sits on its bottom", QRect(0, 300, 1200, 600), QSize(480, 1000), screen,
            QPoint(360, -100) },
        { "no screen: centred as it is", QRect(-5000, 300, 1200, 600), QSize(480, 128), std::nullopt,
            QPoint(-4640, 536) },
    };
    for (const Case& c : cases)
        EXPECT_EQ(MiniWindowPlacement::placedOrigin(c.main, c.mini, c.visible), c.expected) << c.name;
}

class PlacementWindows : public ::testing::Test {
protected:
    PlacementWindows()
    {
        m_main.setObjectName(QStringLiteral("main"));
        m_main.setGeometry(100, 100, 400, 300);
        m_mini.setObjectName(QStringLiteral("mini-player"));
        m_mini.setFixedSize(200, 60);
        m_decoy.setObjectName(QStringLiteral("notminiatall"));
        m_decoy.setFixedSize(200, 60);
    }

    // Where the mini window goes for the main window's frame of now.
    QPoint centred() const
    {
        return MiniWindowPlacement::placedOrigin(
            m_mainFrame, m_mini.frameGeometry().size(), m_mini.screen()->availableGeometry());
    }

    QRect m_mainFrame;

    test::ManualScheduler m_scheduler;
    QWidget m_main;
    QWidget m_mini;
    QWidget m_decoy;
};

TEST_F(PlacementWindows, AMiniWindowThatShowsUpLateIsPlacedAtTheNextLook)
{
    m_main.show();
    m_decoy.move(5, 5);
    m_decoy.show();
    m_mainFrame = m_main.frameGeometry();
    MiniWindowPlacement::centerOnMainWindow(m_scheduler);
    // The main window moving or going away afterwards changes nothing: its frame was taken.
    m_main.move(0, 0);
    m_main.hide();
    m_scheduler.advance(0ms); // the first look, after the caller's turn
    m_scheduler.advance(90ms); // three more looks
    EXPECT_NE(m_mini.pos(), centred());
    m_mini.move(0, 0);
    m_mini.show();
    m_scheduler.advance(30ms);
    EXPECT_EQ(m_mini.pos(), centred());
    EXPECT_EQ(m_scheduler.activeTimerCount(), 0);
    EXPECT_EQ(m_decoy.pos(), QPoint(5, 5)); // only a name beginning with "mini" counts
}

TEST_F(PlacementWindows, AMiniWindowThatNeverShowsIsLeftAfterTwentyLooks)
{
    m_main.show();
    MiniWindowPlacement::centerOnMainWindow(m_scheduler);
    m_scheduler.advance(0ms);
    m_scheduler.advance(MiniWindowPlacement::kLookInterval * (MiniWindowPlacement::kMaximumLooks - 2));
    EXPECT_EQ(m_scheduler.activeTimerCount(), 1);
    m_scheduler.advance(MiniWindowPlacement::kLookInterval);
    EXPECT_EQ(m_scheduler.activeTimerCount(), 0);
    m_mini.move(7, 7);
    m_mini.show();
    m_scheduler.advance(1s);
    EXPECT_EQ(m_mini.pos(), QPoint(7, 7));
}

TEST_F(PlacementWindows, WithoutAnyMainWindowNothingStarts)
{
    m_mini.show();
    MiniWindowPlacement::centerOnMainWindow(m_scheduler);
    EXPECT_EQ(m_scheduler.activeTimerCount(), 0);
}

} // namespace
} // namespace quillmere
