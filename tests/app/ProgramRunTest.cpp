// The real program on a private X display with a window manager, driven by
// xdotool as a user drives it: start with a folder (imported and stored),
// switch to the mini player and back, open and close the help, play and
// pause, hand a file over from a second launch, quit, and start again in
// Chinese with the library restored; clicks where the window shows its
// controls (the toolbar's panel button with the panel hidden, the browse tabs
// after the full-screen player) reach them. Screenshots of each step are kept under
// the build tree (test-artifacts/program). With a tray host (trayer), a click
// on the tray icon opens the tray player and its menu brings the main window
// back. On a laptop's screen the main window opens wholly on it, and opens
// again where the user moved it and at the size given; on a 1024 x 768
// screen it opens wholly on it at a first start in both languages, its own
// buttons and the player bar's on the screen, and maximises within it. Skips where Xvfb,
// openbox, xdotool, ImageMagick or trayer are missing.

#include "library/FakeOutputDevices.h"
#include "library/FakePlaybackEngine.h"

#include "app/MainShellView.h"
#include "app/QuillmereApp.h"
#include "app/SceneWindow.h"
#include "app/WindowChrome.h"
#include "browser/BrowseModeTabs.h"
#include "browser/LibraryContentView.h"
#include "browser/LibraryToolbar.h"
#include "platform/Defaults.h"
#include "player/PlayerBar.h"
#include "support/ManualScheduler.h"
#include "support/PrivatePulse.h"
#include "support/PrivateSessionBus.h"
#include "support/TestSupport.h"
#include "support/XSession.h"
#include "theme/Motion.h"
#include "theme/SymbolButton.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace quillmere {
namespace {

using test::FakeOutputDevices;
using test::FakePlaybackEngine;
using test::ManualScheduler;
using test::PrivatePulse;
using test::PrivateSessionBus;
using test::XSession;

constexpr int kStartTimeoutMs = 60000;
const QString kMain = QStringLiteral("^Quillmere$");
const QString kMini = QStringLiteral("^Mini Player$");
const QString kHelp = QStringLiteral("^Quillmere Help$");

// Where the program's main window shows what a user clicks: the same window,
// laid out in this process at the same size and read from its widgets.
struct MainWindowPlaces {
    QPoint panelButton;
    QPoint songsTab;
    QPoint albumsTab;
    QRect browser; // the browser's scrolling column
    // The window's own buttons and the player bar's last one.
    QRect minimizeButton;
    QRect maximizeButton;
    QRect closeButton;
    QRect fullScreenButton;
};

MainWindowPlaces mainWindowPlaces(const QSize& size, bool panel)
{
    Motion::setEnabled(false);
    QTemporaryDir dir;
    ManualScheduler scheduler;
    Defaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    auto engine = std::make_unique<FakePlaybackEngine>();
    auto devices = std::make_unique<FakeOutputDevices>();
    engine->attachDevices(devices.get());
    MainWindowPlaces places;
    {
        QuillmereApp app(LibraryViewModel::Services {
            .defaults = defaults,
            .scheduler = scheduler,
            .engine = std::move(engine),
            .outputDevices = std::move(devices),
        });
        app.viewModel().setShowNowPlayingPanel(panel);
        app.showMainWindow();
        SceneWindow* main = app.mainWindow();
        main->resize(size);
        QApplication::processEvents();
        app.mainShell()->finishTransitions();
        QApplication::processEvents();
        LibraryContentView* content = app.mainShell()->contentView();
        const auto at = [main](QWidget* widget, QPointF point) { return widget->mapTo(main, point.toPoint()); };
        SymbolButton* button = content->toolbar()->panelButton();
        places.panelButton = at(button, QRectF(button->rect()).center());
        BrowseModeTabs* tabs = content->toolbar()->tabs();
        places.songsTab = at(tabs, tabs->tabRect(LibraryMode::songs).center());
        places.albumsTab = at(tabs, tabs->tabRect(LibraryMode::albums).center());
        QWidget* column = content->scrollArea()->viewport();
        places.browser = QRect(at(column, QPointF()), column->size());
        const auto rectOf = [main](QWidget* widget) { return QRect(widget->mapTo(main, QPoint()), widget->size()); };
        if (WindowChrome* chrome = main->chrome()) {
            places.minimizeButton = rectOf(chrome->minimizeButton());
            places.maximizeButton = rectOf(chrome->maximizeButton());
            places.closeButton = rectOf(chrome->closeButton());
        }
        places.fullScreenButton = rectOf(app.mainShell()->playerBar()->fullScreenButton());
    }
    Motion::setEnabled(true);
    return places;
}

class ProgramRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString missing;
        if (!XSession::available(&missing))
            GTEST_SKIP() << missing.toStdString() << " is not installed";
        QString error;
        ASSERT_TRUE(m_x.start(screenSize(), &error)) << error.toStdString();
        ASSERT_TRUE(m_bus.start(&error)) << error.toStdString();
        ASSERT_TRUE(m_pulse.start(&error)) << error.toStdString();
        ASSERT_TRUE(m_home.isValid());
    }

    virtual QSize screenSize() const { return QSize(1600, 1000); }

    void TearDown() override
    {
        for (auto& program : m_programs) {
            if (program->state() != QProcess::NotRunning) {
                program->kill();
                program->waitForFinished(5000);
            }
        }
    }

    QProcess& launch(const QStringList& arguments)
    {
        QProcessEnvironment environment = m_x.programEnvironment(m_bus.address(), m_home.path());
        environment.insert(QStringLiteral("PULSE_SERVER"), m_pulse.serverString());
        auto program = std::make_unique<QProcess>();
        program->setProcessEnvironment(environment);
        program->setProcessChannelMode(QProcess::MergedChannels);
        program->start(QStringLiteral(QUILLMERE_APP_PATH), arguments);
        EXPECT_TRUE(program->waitForStarted(10000)) << program->errorString().toStdString();
        m_programs.push_back(std::move(program));
        return *m_programs.back();
    }

    // A screenshot once the window in the middle of the screen (or at `painted`) has painted
    // (the bare root window is black).
    void shot(const QString& name, std::optional<QPoint> paintedAt = std::nullopt)
    {
        const QString path = test::artifactPath(QStringLiteral("program/") + name + QStringLiteral(".png"));
        const bool painted = test::waitUntil(
            [&] {
                if (!m_x.screenshot(path))
                    return false;
                const QImage image(path);
                return !image.isNull()
                    && image.pixelColor(paintedAt.value_or(image.rect().center())) != QColor(Qt::black);
            },
            20000);
        EXPECT_TRUE(painted) << name.toStdString();
    }

    static bool finished(QProcess& program, int timeoutMs = 30000) { return program.waitForFinished(timeoutMs); }

    // The user defaults file the program keeps.
    QString defaultsPath() const { return m_home.filePath(QStringLiteral("XDG_CONFIG_HOME/Quillmere/defaults.json")); }

    QJsonObject storedDefaults() const
    {
        QFile file(defaultsPath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    // The library's track paths as the program stored them.
    QStringList storedLibrary() const
    {
        QStringList paths;
        for (const QJsonValue& path : storedDefaults().value(QStringLiteral("Quillmere.ImportedAudioPaths")).toArray())
            paths << path.toString();
        return paths;
    }

    void storeDefault(const QString& key, const QJsonValue& value) const
    {
        QJsonObject values = storedDefaults();
        values.insert(key, value);
        QDir().mkpath(QFileInfo(defaultsPath()).absolutePath());
        QFile file(defaultsPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QJsonDocument(values).toJson(QJsonDocument::Compact));
    }

    // Two short FLAC files, "one.flac" and "two.flac", in `folder`.
    static void makeMusic(const QTemporaryDir& folder)
    {
        for (const char* name : { "one.flac", "two.flac" }) {
            QString error;
            ASSERT_TRUE(test::makeAudioFile(folder.filePath(QString::fromLatin1(name)),
                { QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                    QStringLiteral("sine=frequency=440:duration=5"), QStringLiteral("-metadata"),
                    QStringLiteral("title=%1").arg(QString::fromLatin1(name)) },
                &error))
                << error.toStdString();
        }
    }

    // What the program printed so far.
    static std::string output(QProcess& program)
    {
        program.waitForReadyRead(200);
        return program.readAll().toStdString();
    }

    XSession m_x;
    PrivateSessionBus m_bus;
    PrivatePulse m_pulse;
    QTemporaryDir m_home;
    std::vector<std::unique_ptr<QProcess>> m_programs;
};

TEST_F(ProgramRunTest, StartsSwitchesWindowsHandsOverQuitsAndStartsAgain)
{
    QTemporaryDir music;
    makeMusic(music);

    const QStringList library { music.filePath(QStringLiteral("one.flac")),
        music.filePath(QStringLiteral("two.flac")) };

    // Started with a folder: the folder is imported and the library stored.
    QProcess& first = launch({ music.path() });
    const std::optional<QString> main = m_x.waitForWindow(kMain, kStartTimeoutMs);
    ASSERT_TRUE(main) << output(first);
    EXPECT_EQ(m_x.windowSize(*main), QSize(1360, 720));
    EXPECT_TRUE(test::waitUntil([&] { return storedLibrary() == library; }, 30000)) << output(first);
    shot(QStringLiteral("1-main-en"));

    // To the mini player and back.
    ASSERT_TRUE(m_x.sendKeys(*main, { QStringLiteral("ctrl+alt+m") }));
    const std::optional<QString> mini = m_x.waitForWindow(kMini);
    ASSERT_TRUE(mini);
    EXPECT_EQ(m_x.windowSize(*mini), QSize(480, 128));
    EXPECT_TRUE(test::waitUntil([this] { return !m_x.hasWindow(kMain); }, 10000));
    shot(QStringLiteral("2-mini-en"));
    ASSERT_TRUE(m_x.sendKeys(*mini, { QStringLiteral("ctrl+alt+m") }));
    ASSERT_TRUE(m_x.waitForWindow(kMain));
    EXPECT_TRUE(test::waitUntil([this] { return !m_x.hasWindow(kMini); }, 10000));

    // Help opens on F1 and closes on Escape; the main window stays.
    ASSERT_TRUE(m_x.sendKeys(*main, { QStringLiteral("F1") }));
    const std::optional<QString> help = m_x.waitForWindow(kHelp);
    ASSERT_TRUE(help);
    shot(QStringLiteral("3-help-en"));
    ASSERT_TRUE(m_x.sendKeys(*help, { QStringLiteral("Escape") }));
    EXPECT_TRUE(test::waitUntil([this] { return !m_x.hasWindow(kHelp); }, 10000));
    EXPECT_TRUE(m_x.hasWindow(kMain));

    // Play and pause from the keyboard.
    ASSERT_TRUE(m_x.sendKeys(*main, { QStringLiteral("space") }));
    ASSERT_TRUE(m_x.sendKeys(*main, { QStringLiteral("space") }));

    // A second launch hands its file over and ends at once.
    QProcess& second = launch({ music.filePath(QStringLiteral("two.flac")) });
    ASSERT_TRUE(finished(second));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << output(second);
    EXPECT_EQ(first.state(), QProcess::Running);

    // Ctrl+Q ends the run in order.
    ASSERT_TRUE(m_x.sendKeys(*main, { QStringLiteral("ctrl+q") }));
    ASSERT_TRUE(finished(first)) << "the program did not quit";
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0) << output(first);
    // The file handed over was in the library already: nothing doubled.
    EXPECT_EQ(storedLibrary(), library);

    // Started again, in Chinese: the library is restored; the window titles stay English.
    storeDefault(QStringLiteral("Quillmere.Language"), QStringLiteral("simplifiedChinese"));
    QProcess& again = launch({});
    const std::optional<QString> mainAgain = m_x.waitForWindow(kMain, kStartTimeoutMs);
    ASSERT_TRUE(mainAgain) << output(again);
    shot(QStringLiteral("4-main-zh"));
    ASSERT_TRUE(m_x.sendKeys(*mainAgain, { QStringLiteral("ctrl+alt+m") }));
    ASSERT_TRUE(m_x.waitForWindow(kMini));
    shot(QStringLiteral("5-mini-zh"));
    ASSERT_TRUE(m_x.sendKeys(*m_x.waitForWindow(kMini), { QStringLiteral("ctrl+q") }));
    ASSERT_TRUE(finished(again));
    EXPECT_EQ(again.exitCode(), 0) << output(again);
    EXPECT_EQ(storedLibrary(), library);
}

TEST_F(ProgramRunTest, ClicksReachTheMainWindowAfterThePanelKeyAndTheFullScreenPlayer)
{
    QTemporaryDir music;
    makeMusic(music);
    QProcess& program = launch({ music.path() });
    const std::optional<QString> main = m_x.waitForWindow(kMain, kStartTimeoutMs);
    ASSERT_TRUE(main) << output(program);
    ASSERT_EQ(m_x.windowSize(*main), QSize(1360, 720));
    ASSERT_TRUE(test::waitUntil([&] { return storedLibrary().size() == 2; }, 30000)) << output(program);
    const std::optional<QRect> frame = m_x.windowGeometry(*main);
    ASSERT_TRUE(frame);
    const MainWindowPlaces places = mainWindowPlaces(frame->size(), false);
    const auto onScreen = [&](const QPoint& point) { return frame->topLeft() + point; };
    const QString panelKey = QStringLiteral("Quillmere.ShowNowPlayingPanel");
    const auto panelShown = [&] { return storedDefaults().value(panelKey).toBool(true); };

    // The panel hidden with its key, then the toolbar's panel button clicked where it shows.
    ASSERT_TRUE(m_x.sendKeys(*main, { QStringLiteral("ctrl+alt+n") }));
    ASSERT_TRUE(test::waitUntil([&] { return !panelShown(); }, 10000));
    QThread::msleep(600); // the slide
    shot(QStringLiteral("panel-hidden-en"));
    ASSERT_TRUE(m_x.click(onScreen(places.panelButton)));
    EXPECT_TRUE(test::waitUntil(panelShown, 10000)) << "the panel did not come back";
    QThread::msleep(600);
    EXPECT_TRUE(m_x.hasWindow(kMain)) << "the main window closed";
    shot(QStringLiteral("panel-back-en"));

    // The full-screen player opened and left with Escape; then a browse tab answers a click.
    const auto fullScreen = [&]() -> std::optional<QString> {
        for (const QString& id : m_x.windowsNamed(kMain)) {
            if (m_x.windowSize(id) == QSize(1600, 1000))
                return id;
        }
        return std::nullopt;
    };
    ASSERT_TRUE(m_x.sendKeys(*main, { QStringLiteral("ctrl+alt+f") }));
    ASSERT_TRUE(test::waitUntil([&] { return fullScreen().has_value(); }, 10000)) << output(program);
    shot(QStringLiteral("full-screen-en"));
    ASSERT_TRUE(m_x.sendKeys(*fullScreen(), { QStringLiteral("Escape") }));
    ASSERT_TRUE(test::waitUntil([&] { return !fullScreen(); }, 10000));
    QThread::msleep(600); // the fade

    // The browser's column as the screen shows it.
    const QString path = test::artifactPath(QStringLiteral("program/browser.png"));
    const auto browser = [&] {
        EXPECT_TRUE(m_x.screenshot(path));
        return QImage(path).copy(QRect(onScreen(places.browser.topLeft()), places.browser.size()));
    };
    for (const QPoint& tab : { places.songsTab, places.albumsTab }) {
        // Still before the click (the short files may still be playing).
        QImage before = browser();
        ASSERT_TRUE(test::waitUntil(
            [&] {
                QThread::msleep(300);
                const QImage now = browser();
                return std::exchange(before, now) == now;
            },
            20000))
            << "the view does not stand still";
        ASSERT_TRUE(m_x.click(onScreen(tab)));
        EXPECT_TRUE(test::waitUntil([&] { return browser() != before; }, 10000))
            << "the view did not change on a click at " << tab.x() << "," << tab.y();
    }
    shot(QStringLiteral("after-full-screen-en"));

    ASSERT_TRUE(m_x.sendKeys(*main, { QStringLiteral("ctrl+q") }));
    ASSERT_TRUE(finished(program));
    EXPECT_EQ(program.exitCode(), 0) << output(program);
}

// 4 GiB of zeros named like FLAC (sparse: no disk is used), handed over by a
// second launch: the program reads its metadata and tries to play it, and
// must go on answering the desktop meanwhile. Over the next 30 s the media
// controls' status is read again and again, as a desktop's panel does; the
// longest read is printed (the figure the program must keep under 0.5 s). The
// bound checked is generous, for a sanitized build on a machine loaded with
// other builds: it is far below the seconds a window frozen by reading the
// whole file took, and only a frozen window comes near it.
TEST_F(ProgramRunTest, AHugeFileHandedOverLeavesTheProgramAnswering)
{
    QTemporaryDir music;
    makeMusic(music);
    const QString zeros = music.filePath(QStringLiteral("zeros.flac"));
    {
        QFile file(zeros);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(qint64(4) << 30));
    }
    QProcess& first = launch({ music.filePath(QStringLiteral("one.flac")) });
    ASSERT_TRUE(m_x.waitForWindow(kMain, kStartTimeoutMs)) << output(first);

    QDBusConnection bus = m_bus.connect(QStringLiteral("desktop"));
    QDBusMessage read = QDBusMessage::createMethodCall(QStringLiteral("org.mpris.MediaPlayer2.quillmere"),
        QStringLiteral("/org/mpris/MediaPlayer2"), QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    read << QStringLiteral("org.mpris.MediaPlayer2.Player") << QStringLiteral("PlaybackStatus");
    ASSERT_TRUE(test::waitUntil([&] { return bus.call(read).type() == QDBusMessage::ReplyMessage; }, 30000))
        << "the media controls never answered\n"
        << output(first);

    QProcess& second = launch({ zeros });
    QElapsedTimer window;
    window.start();
    qint64 longestMs = 0;
    int reads = 0;
    while (window.elapsed() < 30000) {
        QElapsedTimer call;
        call.start();
        const QDBusMessage reply = bus.call(read, QDBus::Block, 60000);
        longestMs = std::max(longestMs, call.elapsed());
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        ++reads;
        QThread::msleep(50);
    }
    std::printf("longest MPRIS property read over 30 s after the hand-over: %lld ms (%d reads)\n",
        static_cast<long long>(longestMs), reads);
    EXPECT_LT(longestMs, 3000);
    ASSERT_TRUE(finished(second));
    EXPECT_EQ(second.exitCode(), 0) << output(second);
    EXPECT_EQ(first.state(), QProcess::Running);
    EXPECT_TRUE(storedLibrary().contains(zeros)) << "the file handed over was imported";

    ASSERT_TRUE(m_x.sendKeys(*m_x.waitForWindow(kMain), { QStringLiteral("ctrl+q") }));
    ASSERT_TRUE(finished(first));
    EXPECT_EQ(first.exitCode(), 0) << output(first);
}

TEST_F(ProgramRunTest, TheTrayIconOpensTheTrayPlayerAndItsMenuBringsTheMainWindowBack)
{
    QString error;
    if (!m_x.startTrayHost(&error))
        GTEST_SKIP() << "no tray host: " << error.toStdString();
    QTemporaryDir music;
    makeMusic(music);
    QProcess& program = launch({ music.path() });

    // Windows without a title of their own (the icon's, a menu's) carry the
    // product name too: the main window and the tray player are told by their widths.
    const auto shownWithWidth = [this](const std::function<bool(int)>& width) -> std::optional<QString> {
        for (const QString& id : m_x.windowsNamed(kMain)) {
            const std::optional<QSize> size = m_x.windowSize(id);
            if (size && width(size->width()))
                return id;
        }
        return std::nullopt;
    };
    const auto mainWindow = [&] { return shownWithWidth([](int width) { return width >= 980; }); };
    const auto mainShown = [&] { return mainWindow().has_value(); };
    const auto trayPlayerShown = [&] { return shownWithWidth([](int width) { return width == 280; }).has_value(); };
    ASSERT_TRUE(test::waitUntil(mainShown, kStartTimeoutMs)) << output(program);

    // The icon is the only one the panel holds: its middle is the icon's.
    std::optional<QRect> panel;
    ASSERT_TRUE(test::waitUntil(
        [&] {
            const std::optional<QString> host = m_x.trayHostWindow();
            panel = host ? m_x.windowGeometry(*host) : std::nullopt;
            return panel && panel->width() >= 16;
        },
        10000));
    const QPoint icon = panel->center();

    // Over the mini player, with the main window gone.
    ASSERT_TRUE(m_x.sendKeys(*mainWindow(), { QStringLiteral("ctrl+alt+m") }));
    ASSERT_TRUE(m_x.waitForWindow(kMini));
    ASSERT_TRUE(test::waitUntil([&] { return !mainShown(); }, 10000));

    // A click opens the tray player; Escape closes it.
    ASSERT_TRUE(m_x.click(icon, 1));
    ASSERT_TRUE(test::waitUntil(trayPlayerShown, 10000)) << "the tray player did not open\n" << output(program);
    shot(QStringLiteral("tray-player-en"));
    ASSERT_TRUE(m_x.xdotool({ QStringLiteral("key"), QStringLiteral("Escape") }));
    ASSERT_TRUE(test::waitUntil([&] { return !trayPlayerShown(); }, 10000));

    // The menu: Pause, Next track, Previous track, Show Player, Show Main Window, ...
    ASSERT_TRUE(m_x.click(icon, 3));
    QThread::msleep(500);
    shot(QStringLiteral("tray-menu-en"));
    for (int step = 0; step < 5; ++step)
        ASSERT_TRUE(m_x.xdotool({ QStringLiteral("key"), QStringLiteral("Down") }));
    ASSERT_TRUE(m_x.xdotool({ QStringLiteral("key"), QStringLiteral("Return") }));
    EXPECT_TRUE(test::waitUntil(mainShown, 10000)) << "Show Main Window did not bring it back\n" << output(program);
    // It opens the main window and closes nothing.
    EXPECT_TRUE(m_x.hasWindow(kMini));

    ASSERT_TRUE(m_x.sendKeys(*m_x.waitForWindow(kMini), { QStringLiteral("ctrl+q") }));
    ASSERT_TRUE(finished(program));
    EXPECT_EQ(program.exitCode(), 0) << output(program);
}

// A small screen, narrower than the main window's first size: 1024 x 768.
class ProgramOnASmallScreenTest : public ProgramRunTest {
protected:
    QSize screenSize() const override { return QSize(1024, 768); }
};

// At a first start, in English and in Chinese, with a file playing: the main
// window lies wholly on the screen with its own buttons and the player bar's,
// and its maximise button makes it fill the screen and no more.
TEST_F(ProgramOnASmallScreenTest, TheMainWindowOpensWhollyOnTheScreenInBothLanguages)
{
    const QRect screen(QPoint(), screenSize());
    QTemporaryDir music;
    makeMusic(music);
    const auto playing = [this] { return m_bus.playerctl({ QStringLiteral("status") }) == QStringLiteral("Playing"); };

    for (const bool chinese : { false, true }) {
        const QString language = chinese ? QStringLiteral("zh") : QStringLiteral("en");
        SCOPED_TRACE(language.toStdString());
        // A first start: nothing stored but the language.
        QFile::remove(defaultsPath());
        if (chinese)
            storeDefault(QStringLiteral("Quillmere.Language"), QStringLiteral("simplifiedChinese"));
        QProcess& program = launch({ music.path() });
        const std::optional<QString> main = m_x.waitForWindow(kMain, kStartTimeoutMs);
        ASSERT_TRUE(main) << output(program);
        const std::optional<QRect> frame = m_x.windowGeometry(*main);
        ASSERT_TRUE(frame);
        EXPECT_TRUE(screen.contains(*frame)) << "the first start opens at " << frame->x() << "," << frame->y() << " "
                                             << frame->width() << "x" << frame->height();
        // The same window laid out here at that size tells where its buttons lie.
        const MainWindowPlaces places = mainWindowPlaces(frame->size(), true);
        for (const QRect& button :
            { places.minimizeButton, places.maximizeButton, places.closeButton, places.fullScreenButton }) {
            EXPECT_FALSE(button.isEmpty());
            const QRect onScreen = button.translated(frame->topLeft());
            EXPECT_TRUE(screen.contains(onScreen)) << "a button at " << onScreen.x() << "," << onScreen.y();
        }

        // Imported and playing, so the player bar shows the signal path.
        EXPECT_TRUE(test::waitUntil([&] { return storedLibrary().size() == 2; }, 30000)) << output(program);
        EXPECT_TRUE(test::waitUntil(
            [&] {
                m_bus.playerctl({ QStringLiteral("play") }); // as the desktop's play key
                return playing();
            },
            30000))
            << output(program);
        shot(QStringLiteral("small-screen-1-first-start-") + language);

        // Maximised with its own button: the screen and no more.
        ASSERT_TRUE(m_x.click(frame->topLeft() + places.maximizeButton.center()));
        std::optional<QRect> maximised;
        EXPECT_TRUE(test::waitUntil([&] { return (maximised = m_x.windowGeometry(*main)) == screen; }, 10000))
            << "maximised to " << maximised->x() << "," << maximised->y() << " " << maximised->width() << "x"
            << maximised->height();
        // Painted down to the screen's bottom edge.
        shot(QStringLiteral("small-screen-2-maximised-") + language, QPoint(screen.center().x(), screen.bottom()));

        ASSERT_TRUE(m_x.sendKeys(*main, { QStringLiteral("ctrl+q") }));
        ASSERT_TRUE(finished(program)) << "the program did not quit";
        EXPECT_EQ(program.exitCode(), 0) << output(program);
    }
}

// A laptop's screen, smaller than the main window's first size.
class ProgramOnALaptopTest : public ProgramRunTest {
protected:
    QSize screenSize() const override { return QSize(1280, 800); }
};

TEST_F(ProgramOnALaptopTest, TheMainWindowFitsTheScreenAndComesBackWhereTheUserLeftIt)
{
    const QRect screen(QPoint(), screenSize());
    QProcess& first = launch({});
    const std::optional<QString> main = m_x.waitForWindow(kMain, kStartTimeoutMs);
    ASSERT_TRUE(main) << output(first);
    std::optional<QRect> frame = m_x.windowGeometry(*main);
    ASSERT_TRUE(frame);
    EXPECT_TRUE(screen.contains(*frame)) << "the first start opens at " << frame->x() << "," << frame->y() << " "
                                         << frame->width() << "x" << frame->height();
    shot(QStringLiteral("laptop-1-first-start-en"));

    // Moved and resized as the window manager does it for a user.
    const QRect moved(20, 30, 1250, 700);
    ASSERT_TRUE(m_x.xdotool(
        { QStringLiteral("windowsize"), *main, QString::number(moved.width()), QString::number(moved.height()) }));
    ASSERT_TRUE(
        m_x.xdotool({ QStringLiteral("windowmove"), *main, QString::number(moved.x()), QString::number(moved.y()) }));
    ASSERT_TRUE(test::waitUntil([&] { return m_x.windowGeometry(*main) == moved; }, 10000))
        << "the window manager left it at " << m_x.windowGeometry(*main)->x() << "," << m_x.windowGeometry(*main)->y();
    shot(QStringLiteral("laptop-2-moved-en"));
    ASSERT_TRUE(m_x.sendKeys(*main, { QStringLiteral("ctrl+q") }));
    ASSERT_TRUE(finished(first)) << "the program did not quit";
    EXPECT_EQ(first.exitCode(), 0) << output(first);

    // The next start (in Chinese) opens it where it was left.
    storeDefault(QStringLiteral("Quillmere.Language"), QStringLiteral("simplifiedChinese"));
    QProcess& again = launch({});
    const std::optional<QString> mainAgain = m_x.waitForWindow(kMain, kStartTimeoutMs);
    ASSERT_TRUE(mainAgain) << output(again);
    frame = m_x.windowGeometry(*mainAgain);
    EXPECT_TRUE(test::waitUntil([&] { return (frame = m_x.windowGeometry(*mainAgain)) == moved; }, 10000))
        << "the next start opens at " << frame->x() << "," << frame->y() << " " << frame->width() << "x"
        << frame->height();
    shot(QStringLiteral("laptop-3-next-start-zh"));
    ASSERT_TRUE(m_x.sendKeys(*mainAgain, { QStringLiteral("ctrl+q") }));
    ASSERT_TRUE(finished(again));
    EXPECT_EQ(again.exitCode(), 0) << output(again);
}

} // namespace
} // namespace quillmere
