// The real program's full-screen player under a window manager, driven with
// the keys a user presses and read over the session bus as a desktop panel
// reads it: Space pauses and plays there as in every other window, and Escape
// leaves it. The display has no compositing manager (openbox draws none): the
// program's look-up finds none there, and finds one while a window holds the
// compositing selection as a compositing manager does. Skips where Xvfb,
// openbox, xdotool or ImageMagick are missing.

#include "ProgramOnX.h"
#include "app/WindowOpacity.h"
#include "support/PrivateSessionBus.h"
#include "support/TestSupport.h"
#include "support/XSession.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <optional>

namespace quillmere {
namespace {

using test::PrivateSessionBus;
using test::XSession;

const QString kTitle = QStringLiteral("^Quillmere$"); // the main window's and the full-screen player's

class FullScreenPlayerProgramTest : public test::ProgramOnX {
protected:
    QSize screenSize() const override { return QSize(1280, 800); }

    bool statusBecomes(const QString& status)
    {
        return test::waitUntil([&] { return m_bus.playerctl({ QStringLiteral("status") }) == status; }, 30000);
    }
};

TEST_F(FullScreenPlayerProgramTest, SpaceInTheFullScreenPlayerPausesAndPlaysAndEscapeLeavesIt)
{
    QTemporaryDir music;
    const QString song = music.filePath(QStringLiteral("tone.flac"));
    QString error;
    ASSERT_TRUE(test::makeAudioFile(song,
        { QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("sine=frequency=440:duration=120"), QStringLiteral("-metadata"),
            QStringLiteral("title=Long Tone") },
        &error))
        << error.toStdString();
    storeDefaults({ { QStringLiteral("Quillmere.ImportedAudioPaths"), QJsonArray { song } },
        { QStringLiteral("Quillmere.Volume"), 0.2 } });
    launch();
    const std::optional<QString> main = m_x.waitForWindow(kTitle, 60000);
    ASSERT_TRUE(main) << output();
    ASSERT_TRUE(test::waitUntil(
        [&] {
            return m_bus.playerctl({ QStringLiteral("metadata"), QStringLiteral("title") })
                == QStringLiteral("Long Tone");
        },
        30000))
        << output();

    // Playing, the user opens the full-screen player with its key.
    m_bus.playerctl({ QStringLiteral("play") });
    ASSERT_TRUE(statusBecomes(QStringLiteral("Playing"))) << output();
    ASSERT_TRUE(m_x.sendKeys(*main, { QStringLiteral("ctrl+alt+f") }));
    QString player;
    ASSERT_TRUE(test::waitUntil(
        [&] {
            for (const QString& window : m_x.windowsNamed(kTitle)) {
                if (window != *main)
                    player = window;
            }
            return !player.isEmpty();
        },
        20000))
        << "the full-screen player did not show\n"
        << output();

    // Space there pauses, and plays again.
    ASSERT_TRUE(m_x.sendKeys(player, { QStringLiteral("space") }));
    EXPECT_TRUE(statusBecomes(QStringLiteral("Paused"))) << "Space in the full-screen player did not pause\n"
                                                         << output();
    EXPECT_TRUE(m_x.screenshot(test::artifactPath(QStringLiteral("program/full-screen-player-paused-by-space.png"))));
    ASSERT_TRUE(m_x.sendKeys(player, { QStringLiteral("space") }));
    EXPECT_TRUE(statusBecomes(QStringLiteral("Playing"))) << output();

    // Escape leaves it; the main window is there.
    ASSERT_TRUE(m_x.sendKeys(player, { QStringLiteral("Escape") }));
    EXPECT_TRUE(test::waitUntil([&] { return !m_x.windowsNamed(kTitle).contains(player); }, 20000))
        << "the full-screen player stayed\n"
        << output();
    EXPECT_TRUE(m_x.windowsNamed(kTitle).contains(*main));

    ASSERT_TRUE(m_x.sendKeys(*main, { QStringLiteral("ctrl+q") }));
    ASSERT_TRUE(m_program.waitForFinished(30000));
    EXPECT_EQ(m_program.exitCode(), 0) << output();
    EXPECT_FALSE(storedDefaults().value(QStringLiteral("Quillmere.ShowRemainingTime")).toBool())
        << "Space switched the time beside the position";
}

TEST_F(FullScreenPlayerProgramTest, AWindowFadeIsShownOnlyWhileACompositingManagerRuns)
{
    using Connection = std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)>;
    const QByteArray display = m_x.display().toLocal8Bit();
    int screen = 0;
    const Connection manager(xcb_connect(display.constData(), &screen), &xcb_disconnect);
    const Connection program(xcb_connect(display.constData(), nullptr), &xcb_disconnect);
    ASSERT_FALSE(xcb_connection_has_error(manager.get()));
    ASSERT_FALSE(xcb_connection_has_error(program.get()));
    EXPECT_FALSE(WindowOpacity::compositorRuns(program.get(), screen)) << "openbox composites nothing";

    // A window takes the screen's compositing selection, as a compositing manager does at its start.
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screen);
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(
            manager.get(), xcb_intern_atom(manager.get(), 0, uint16_t(name.size()), name.constData()), nullptr),
        &std::free);
    ASSERT_TRUE(atom);
    const xcb_screen_t* root = xcb_setup_roots_iterator(xcb_get_setup(manager.get())).data;
    const xcb_window_t owner = xcb_generate_id(manager.get());
    xcb_create_window(manager.get(), XCB_COPY_FROM_PARENT, owner, root->root, 0, 0, 1, 1, 0,
        XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_set_selection_owner(manager.get(), owner, atom->atom, XCB_CURRENT_TIME);
    const auto roundTrip = [&manager] {
        std::free(xcb_get_input_focus_reply(manager.get(), xcb_get_input_focus(manager.get()), nullptr));
    };
    roundTrip();
    EXPECT_TRUE(WindowOpacity::compositorRuns(program.get(), screen));

    // It ends: its window goes, and the selection with it.
    xcb_destroy_window(manager.get(), owner);
    roundTrip();
    EXPECT_FALSE(WindowOpacity::compositorRuns(program.get(), screen));
}

} // namespace
} // namespace quillmere
