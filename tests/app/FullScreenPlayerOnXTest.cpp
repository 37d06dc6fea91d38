// The full-screen player as an X server shows it. The player is one window
// kept for the whole run: opened again after it was away (another track with
// another cover came, playback paused), the screen must show one whole fresh
// frame, not the parts that changed over the picture of its last opening.
// Only a window manager makes the window full screen after it was shown, at
// its smallest size: this runs on a private X display with openbox. The test
// starts the display and runs itself again on it, with the fake engine of the
// other window tests. Each step waits for what it needs: the fade's end, the
// colour's cross-fade's end, and the window manager's word (read with xprop)
// that the player is mapped, full screen, active and above every other window
// before its picture is taken. Whether openbox makes the window full screen
// before or after it first maps it still varies from one opening to the next,
// and only the second order meets the fault, so the player is opened six
// times: most openings meet it. Skips where Xvfb, openbox, xdotool, xprop or
// ImageMagick are missing.

#include "AppFixture.h"

#include "library/ViewModelRecords.h"

#include "app/MainShellView.h"
#include "player/FullScreenPlayerView.h"
#include "support/PrivateSessionBus.h"
#include "support/XSession.h"
#include "theme/Motion.h"
#include "theme/ThemeTestSupport.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>

#include <algorithm>
#include <optional>

namespace quillmere {
namespace {

using test::AppFixture;
using test::XSession;

// Set in the run on the X display.
const char* const kOnDisplay = "QUILLMERE_TEST_ON_X_DISPLAY";
constexpr int kReopenings = 6;
constexpr int kDeadlineMs = 10000;

// The window ids xprop prints for a property of the root window or of `window`.
QList<WId> xpropWindows(const QString& property, std::optional<WId> window = std::nullopt)
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"),
        (window ? QStringList { QStringLiteral("-id"), QString::number(*window) }
                : QStringList { QStringLiteral("-root") })
            + QStringList { property });
    QList<WId> ids;
    if (!xprop.waitForFinished(10000) || xprop.exitCode() != 0)
        return ids;
    const QString output = QString::fromLatin1(xprop.readAllStandardOutput());
    static const QRegularExpression hex(QStringLiteral("0x[0-9a-fA-F]+"));
    for (auto match = hex.globalMatch(output); match.hasNext();)
        ids.append(WId(match.next().captured().toULongLong(nullptr, 16)));
    return ids;
}

bool xpropHas(WId window, const QString& property, const QString& value)
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), { QStringLiteral("-id"), QString::number(window), property });
    return xprop.waitForFinished(10000) && xprop.exitCode() == 0
        && QString::fromLatin1(xprop.readAllStandardOutput()).contains(value);
}

// As the window manager has it: the window is mapped, full screen, the active
// window and above every other window.
bool shownFullScreenOnTop(WId window)
{
    const QList<WId> stacking = xpropWindows(QStringLiteral("_NET_CLIENT_LIST_STACKING"));
    return xpropWindows(QStringLiteral("_NET_ACTIVE_WINDOW")) == QList<WId> { window } && !stacking.isEmpty()
        && stacking.last() == window
        && xpropHas(window, QStringLiteral("_NET_WM_STATE"), QStringLiteral("_NET_WM_STATE_FULLSCREEN"))
        && xpropHas(window, QStringLiteral("WM_STATE"), QStringLiteral("Normal"));
}

// Whether any colour of the widget or its children is still fading.
bool colorsFading(const QWidget* widget)
{
    const QList<ColorFade*> fades = widget->findChildren<ColorFade*>();
    return std::any_of(fades.begin(), fades.end(), [](const ColorFade* fade) { return fade->isRunning(); });
}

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

    // Shown, faded in, and full screen above every other window as the window manager has it.
    const auto shown = [player] {
        return player->isVisible() && player->windowOpacity() == 1.0 && shownFullScreenOnTop(player->winId());
    };

    // Opened and left with Escape, then again after another track with another cover came and
    // playback paused.
    press(main, Qt::Key_F, Qt::ControlModifier | Qt::AltModifier);
    ASSERT_TRUE(test::waitUntil(shown, kDeadlineMs)) << "the player did not come up full screen on top";
    const QColor covers[] = { QColor(40, 80, 210), QColor(200, 60, 40) };
    for (int opening = 1; opening <= kReopenings; ++opening) {
        SCOPED_TRACE(opening);
        // Escape is the player window's own key: it reaches the player once the player has the keys.
        ASSERT_TRUE(QTest::qWaitForWindowActive(player));
        press(player, Qt::Key_Escape);
        ASSERT_TRUE(test::waitUntil([player] { return !player->isVisible(); }, kDeadlineMs)) << "the player did not go";
        ASSERT_TRUE(QTest::qWaitForWindowActive(main));
        press(main, Qt::Key_Right, Qt::ControlModifier);
        ASSERT_TRUE(viewModel().isPlaying());
        viewModel().setAmbientColor(covers[opening % 2]);
        ASSERT_TRUE(test::waitUntil([&] { return !colorsFading(main) && !colorsFading(player); }, kDeadlineMs))
            << "the colour's cross-fade did not end";
        press(main, Qt::Key_Space);
        ASSERT_FALSE(viewModel().isPlaying());
        press(main, Qt::Key_F, Qt::ControlModifier | Qt::AltModifier);
        ASSERT_TRUE(test::waitUntil(shown, kDeadlineMs)) << "the player did not come up full screen on top";
        // Paused, nothing paints by itself: whatever the showing left stale stays so.
        qsizetype stale = -1;
        if (!test::waitUntil([&] { return (stale = stalePixels()) == 0; }, kDeadlineMs)) {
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
