// The full-screen player as an X server shows it. The player is one window
// kept for the whole run: opened again after it was away (another track with
// another cover came, playback paused), the screen must show one whole fresh
// frame, not the parts that changed over the picture of its last opening.
// Only a window manager makes the window full screen after it was shown, at
// its smallest size: this runs on a private X display with openbox. The test
// starts the display and runs itself again on it, with the fake engine of the
// other window tests. Whether openbox makes the window full screen before or
// after it first maps it varies from one opening to the next, so the player is
// opened several times. Skips where Xvfb, openbox, xdotool or ImageMagick are
// missing.

#include "AppFixture.h"

#include "library/ViewModelRecords.h"

#include "app/MainShellView.h"
#include "player/FullScreenPlayerView.h"
#include "support/PrivateSessionBus.h"
#include "support/XSession.h"
#include "theme/ThemeTestSupport.h"

#include <QFile>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>

namespace quillmere {
namespace {

using test::AppFixture;
using test::XSession;

// Set in the run on the X display.
const char* const kOnDisplay = "QUILLMERE_TEST_ON_X_DISPLAY";
constexpr int kReopenings = 6;

class FullScreenPlayerOnXTest : public AppFixture {
protected:
    static bool onDisplay() { return qEnvironmentVariableIsSet(kOnDisplay); }

    // Runs this test again in a process of its own on a fresh X display; its failures are this run's.
    static void runOnDisplay()
    {
        QString missing;
        if (!XSession::available(&missing))
            GTEST_SKIP() << missing.toStdString() << " is not installed";
        XSession x;
        test::PrivateSessionBus bus;
        QString error;
        ASSERT_TRUE(x.start(QSize(1600, 1000), &error)) << error.toStdString();
        ASSERT_TRUE(bus.start(&error)) << error.toStdString();
        QTemporaryDir home;
        const QProcessEnvironment environment = [&] {
            QProcessEnvironment values = x.programEnvironment(bus.address(), home.path());
            values.insert(QString::fromLatin1(kOnDisplay), QStringLiteral("1"));
            return values;
        }();
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        QProcess run;
        run.setProcessEnvironment(environment);
        run.setProcessChannelMode(QProcess::MergedChannels);
        run.start(QCoreApplication::applicationFilePath(),
            { QStringLiteral("--gtest_filter=%1.%2")
                    .arg(QString::fromLatin1(test->test_suite_name()), QString::fromLatin1(test->name())) });
        ASSERT_TRUE(run.waitForFinished(240000)) << "the run on the display did not end";
        const QByteArray output = run.readAll();
        EXPECT_EQ(run.exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
    }
};

TEST_F(FullScreenPlayerOnXTest, ReopenedWhilePausedItShowsAWholeFreshFrame)
{
    if (!onDisplay())
        return runOnDisplay();

    QTemporaryDir music;
    QList<QueueItem> queue;
    for (const char* name : { "a.flac", "b.flac" }) {
        const QString path = music.filePath(QString::fromLatin1(name));
        QFile(path).open(QIODevice::WriteOnly); // the fake engine plays whatever file is there
        queue << test::queueEntry(path, QString::fromLatin1(name), QString::fromLatin1(name) + QStringLiteral(" album"),
            QStringLiteral("Artist"));
    }
    viewModel().setPlaylist(queue);
    viewModel().setAmbientColor(QColor(200, 60, 40)); // the first cover's colour
    Motion::setEnabled(true); // the player fades in and out, as it does for a user
    SceneWindow* main = showMain();
    FullScreenPlayerView* player = app().mainShell()->fullScreenPlayer();
    const auto press = [](QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(window->windowHandle(), key, modifiers);
        QApplication::processEvents();
    };

    // The screen's picture of the player against the whole window painted afresh: the pixels that differ.
    const auto stalePixels = [player] {
        const QImage shown
            = player->screen()->grabWindow(player->winId()).toImage().convertToFormat(QImage::Format_RGB32);
        const QImage fresh = player->grab().toImage().convertToFormat(QImage::Format_RGB32);
        if (shown.size() != fresh.size())
            return qsizetype(-1);
        qsizetype stale = 0;
        for (int y = 0; y < shown.height(); ++y) {
            const auto* a = reinterpret_cast<const QRgb*>(shown.constScanLine(y));
            const auto* b = reinterpret_cast<const QRgb*>(fresh.constScanLine(y));
            for (int x = 0; x < shown.width(); ++x) {
                if (test::colorDistance(QColor(a[x]), QColor(b[x])) > 3)
                    ++stale;
            }
        }
        return stale;
    };

    // Opened and left with Escape, then again after another track with another cover came and
    // playback paused. Whether the window manager makes the window full screen before or after it
    // first shows it varies from one opening to the next: several openings meet both.
    press(main, Qt::Key_F, Qt::ControlModifier | Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitForWindowActive(player));
    const QColor covers[] = { QColor(40, 80, 210), QColor(200, 60, 40) };
    for (int opening = 1; opening <= kReopenings; ++opening) {
        SCOPED_TRACE(opening);
        QTest::qWait(300);
        press(player, Qt::Key_Escape); // the close button's key: it clicks a moment later, as shown pressed
        ASSERT_TRUE(test::waitUntil([player] { return !player->isVisible(); })) << "the player did not go";
        ASSERT_TRUE(QTest::qWaitForWindowActive(main));
        press(main, Qt::Key_Right, Qt::ControlModifier);
        ASSERT_TRUE(viewModel().isPlaying());
        viewModel().setAmbientColor(covers[opening % 2]);
        QTest::qWait(2000); // past the colour's cross-fade
        press(main, Qt::Key_Space);
        ASSERT_FALSE(viewModel().isPlaying());
        press(main, Qt::Key_F, Qt::ControlModifier | Qt::AltModifier);
        ASSERT_TRUE(QTest::qWaitForWindowActive(player));
        QTest::qWait(700); // the fade, and whatever paints follow
        const qsizetype stale = stalePixels();
        if (stale != 0) {
            player->screen()
                ->grabWindow(player->winId())
                .save(test::artifactPath(QStringLiteral("main/full-player-reopened-paused-stale.png")));
        }
        EXPECT_EQ(stale, 0) << "pixels of an earlier frame on the screen";
    }
    player->screen()
        ->grabWindow(player->winId())
        .save(test::artifactPath(QStringLiteral("main/full-player-reopened-paused-en.png")));
}

} // namespace
} // namespace quillmere
