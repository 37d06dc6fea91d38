/*
 * Runs a private X session as child processes and drives it through xdotool and ImageMagick's
 * import. start makes up to two attempts of startOnce, which launches Xvfb, reads the display
 * number it picks, then launches openbox on that display and polls until a window-manager hint
 * answers. m_display, set there, is the DISPLAY that every later tool, the tray host and
 * programEnvironment use, so start has to succeed before any of them. Queries and input each run
 * xdotool as one short process whose trimmed output the window helpers parse. The destructor stops
 * the clients before the server.
 */
#include "XSession.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>

namespace quillmere::test {

namespace {

// Copies the whole environment of this process and changes only DISPLAY, so the child tools keep
// PATH and everything else.
QProcessEnvironment withDisplay(const QString& display)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    return environment;
}

void stop(QProcess& process)
{
    // A process never started or already ended is left alone, so stopping twice does no harm.
    if (process.state() == QProcess::NotRunning)
        return;
    // Terminates first and allows five seconds before killing, then waits up to five more so the
    // process is reaped.
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

} // namespace

bool XSession::available(QString* missing)
{
    // Tools are checked in this order, and the first one missing is the one reported.
    for (const char* tool : { "Xvfb", "openbox", "xdotool", "xprop", "import" }) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            if (missing)
                *missing = QString::fromLatin1(tool);
            return false;
        }
    }
    return true;
}

XSession::XSession() = default;

XSession::~XSession()
{
    // The clients go before the X server they are connected to; Xvfb is stopped last.
    stop(m_trayHost);
    stop(m_windowManager);
    stop(m_xvfb);
}

bool XSession::start(const QSize& screen, QString* error)
{
    // A display that does not come up in time is reported and started once more
    // from scratch, so one stall of a loaded machine does not end the test.
    QString first;
    // The first attempt's reason is kept and joined with the second's, so the final error
    // describes both stalls.
    if (startOnce(screen, &first))
        return true;
    qWarning("X session: %s; starting a fresh one", qPrintable(first));
    // Only the window manager and Xvfb are stopped before the retry; startOnce then starts the
    // same QProcess objects afresh.
    stop(m_windowManager);
    stop(m_xvfb);
    QString second;
    if (startOnce(screen, &second))
        return true;
    if (error)
        *error = first + QStringLiteral("; then ") + second;
    return false;
}

bool XSession::startOnce(const QSize& screen, QString* error)
{
    const auto fail = [error](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };
    // Xvfb picks a free display and writes its number to standard output.
    m_xvfb.start(QStringLiteral("Xvfb"),
        { QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
            QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height()), QStringLiteral("-nolisten"),
            QStringLiteral("tcp") });
    // Letting Xvfb choose the number keeps test processes running in parallel from clashing; the
    // screen is width x height at 24 bits, e.g. 1920x1080x24, and -nolisten tcp keeps it to local
    // connections.
    if (!m_xvfb.waitForStarted(10000))
        return fail(QStringLiteral("Xvfb did not start: ") + m_xvfb.errorString());
    QElapsedTimer clock;
    clock.start();
    QDeadlineTimer serverDeadline(20000);
    // Waits in 200 ms steps for a complete line, giving up at 20 s or as soon as Xvfb exits,
    // whichever comes first.
    while (!m_xvfb.canReadLine() && !serverDeadline.hasExpired() && m_xvfb.state() == QProcess::Running)
        m_xvfb.waitForReadyRead(200);
    const QString number = QString::fromLatin1(m_xvfb.readLine()).trimmed();
    // An empty line means no number came in time; Xvfb's standard error, kept apart from its
    // output, goes into the reason.
    if (number.isEmpty())
        return fail(QStringLiteral("Xvfb gave no display number in %1 ms: ").arg(clock.elapsed())
            + QString::fromLocal8Bit(m_xvfb.readAllStandardError()));
    // A reported "7" becomes ":7".
    m_display = QStringLiteral(":") + number;
    // restart() returns the time Xvfb took and starts timing the window manager from here.
    const qint64 serverMs = clock.restart();

    m_windowManager.setProcessEnvironment(withDisplay(m_display));
    // openbox's errors go to the test's own standard error rather than to a pipe nobody reads.
    m_windowManager.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_windowManager.start(QStringLiteral("openbox"), { QStringLiteral("--sm-disable") });
    if (!m_windowManager.waitForStarted(10000))
        return fail(QStringLiteral("openbox did not start: ") + m_windowManager.errorString());
    // The window manager is up once it publishes the desktops (a hint only a window manager sets).
    QDeadlineTimer managerDeadline(20000);
    // Each probe may take up to 2 s and is repeated every 50 ms until it succeeds, openbox exits,
    // or 20 s pass.
    while (!xdotool({ QStringLiteral("get_desktop") }, 2000)) {
        if (m_windowManager.state() != QProcess::Running)
            return fail(QStringLiteral("openbox ended at start"));
        if (managerDeadline.hasExpired()) {
            // Whether the server still answers tells a stalled server from a stalled window manager.
            QString server = QStringLiteral("and has ended");
            if (m_xvfb.state() == QProcess::Running) {
                // getdisplaygeometry needs only the server, so whether it answers tells the two
                // stalls apart.
                const std::optional<QString> geometry = xdotool({ QStringLiteral("getdisplaygeometry") }, 5000);
                server = geometry ? QStringLiteral("and answers with a screen of ") + *geometry
                                  : QStringLiteral("and does not answer");
            }
            return fail(QStringLiteral("openbox did not take %1 in %2 ms (Xvfb gave the display in %3 ms, %4)")
                            .arg(m_display)
                            .arg(clock.elapsed())
                            .arg(serverMs)
                            .arg(server));
        }
        QThread::msleep(50);
    }
    return true;
}

bool XSession::startTrayHost(QString* error)
{
    const auto fail = [error](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };
    // trayer is not among the tools available() checks, so it is looked for here.
    if (QStandardPaths::findExecutable(QStringLiteral("trayer")).isEmpty())
        return fail(QStringLiteral("trayer is not installed"));
    // Uses m_display, so start must have succeeded before this is called.
    m_trayHost.setProcessEnvironment(withDisplay(m_display));
    m_trayHost.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // A 24 px high panel at the top right, as wide as its icons ask for, opaque with a dark tint.
    m_trayHost.start(QStringLiteral("trayer"),
        { QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"), QStringLiteral("right"),
            QStringLiteral("--widthtype"), QStringLiteral("request"), QStringLiteral("--height"), QStringLiteral("24"),
            QStringLiteral("--transparent"), QStringLiteral("false"), QStringLiteral("--tint"),
            QStringLiteral("0x303030") });
    if (!m_trayHost.waitForStarted(10000))
        return fail(QStringLiteral("trayer did not start: ") + m_trayHost.errorString());
    // The host is ready once its panel is on the screen (it takes the tray selection before mapping it).
    QDeadlineTimer deadline(15000);
    // Polls every 50 ms for a visible window of class trayer, up to 15 s, and fails early if
    // trayer exits.
    while (!trayHostWindow()) {
        if (m_trayHost.state() != QProcess::Running)
            return fail(QStringLiteral("trayer ended at start"));
        if (deadline.hasExpired())
            return fail(QStringLiteral("trayer showed no panel"));
        QThread::msleep(50);
    }
    return true;
}

std::optional<QString> XSession::trayHostWindow() const
{
    const std::optional<QString> found = xdotool({ QStringLiteral("search"), QStringLiteral("--onlyvisible"),
        QStringLiteral("--class"), QStringLiteral("trayer") });
    if (!found || found->isEmpty())
        return std::nullopt;
    // search prints one window id per line; the first one is taken.
    return found->split(u'\n').constFirst();
}

QProcessEnvironment XSession::programEnvironment(const QString& busAddress, const QString& home) const
{
    // Starts from this display's environment; ASAN_OPTIONS below is extended after a colon, so
    // options the test process already had are kept.
    QProcessEnvironment environment = withDisplay(m_display);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
    // The X keyboard library reads a keymap name past its end with strndup, which the
    // strict string check of the address sanitizer reports; the rest of the checks stay.
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
        environment.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":strict_string_checks=0"));
    // Each folder is named after its variable under home, e.g. home "/tmp/h" gives
    // XDG_CONFIG_HOME=/tmp/h/XDG_CONFIG_HOME, so the program shares no settings with the test
    // process.
    for (const char* folder : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME" })
        environment.insert(QString::fromLatin1(folder), home + u'/' + QString::fromLatin1(folder));
    return environment;
}

std::optional<QString> XSession::xdotool(const QStringList& arguments, int timeoutMs) const
{
    QProcess tool;
    tool.setProcessEnvironment(withDisplay(m_display));
    tool.start(QStringLiteral("xdotool"), arguments);
    // A run past the timeout is killed and counts as failed, as do a crash and a non-zero exit, so
    // callers see nullopt for every kind of failure.
    if (!tool.waitForFinished(timeoutMs)) {
        tool.kill();
        tool.waitForFinished(2000);
        return std::nullopt;
    }
    if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return std::nullopt;
    // The output is trimmed, so a single id comes back without its newline.
    return QString::fromLocal8Bit(tool.readAllStandardOutput()).trimmed();
}

QStringList XSession::windowsNamed(const QString& titlePattern) const
{
    const std::optional<QString> found = xdotool(
        { QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), titlePattern });
    // SkipEmptyParts turns an empty answer into an empty list rather than a list holding one empty
    // id.
    return found ? found->split(u'\n', Qt::SkipEmptyParts) : QStringList();
}

bool XSession::hasWindow(const QString& titlePattern) const
{
    const std::optional<QString> found = xdotool(
        { QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), titlePattern });
    // A failed search and an empty answer both count as no window.
    return found && !found->isEmpty();
}

std::optional<QString> XSession::waitForWindow(const QString& titlePattern, int timeoutMs) const
{
    QDeadlineTimer deadline(timeoutMs);
    // As a do-while, at least one search runs even with a timeout of zero; between searches it
    // sleeps 100 ms.
    do {
        const std::optional<QString> found = xdotool(
            { QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), titlePattern });
        if (found && !found->isEmpty())
            return found->split(u'\n').constFirst();
        QThread::msleep(100);
    } while (!deadline.hasExpired());
    return std::nullopt;
}

std::optional<QSize> XSession::windowSize(const QString& windowId) const
{
    const std::optional<QString> shell
        = xdotool({ QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), windowId });
    if (!shell)
        return std::nullopt;
    QSize size;
    // --shell prints KEY=value lines; a line missing from the output leaves that side of the QSize
    // at -1.
    for (const QString& line : shell->split(u'\n')) {
        if (line.startsWith(QLatin1String("WIDTH=")))
            size.setWidth(line.mid(6).toInt());
        else if (line.startsWith(QLatin1String("HEIGHT=")))
            size.setHeight(line.mid(7).toInt());
    }
    return size;
}

std::optional<QRect> XSession::windowGeometry(const QString& windowId) const
{
    const std::optional<QString> shell
        = xdotool({ QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), windowId });
    if (!shell)
        return std::nullopt;
    QRect geometry;
    for (const QString& line : shell->split(u'\n')) {
        // section(u'=', 1) takes the text after the first '=', so "X=120" gives 120; moveLeft and
        // moveTop keep the size while setWidth and setHeight keep the corner, so the lines may
        // come in any order.
        const int value = line.section(u'=', 1).toInt();
        if (line.startsWith(QLatin1String("X=")))
            geometry.moveLeft(value);
        else if (line.startsWith(QLatin1String("Y=")))
            geometry.moveTop(value);
        else if (line.startsWith(QLatin1String("WIDTH=")))
            geometry.setWidth(value);
        else if (line.startsWith(QLatin1String("HEIGHT=")))
            geometry.setHeight(value);
    }
    return geometry;
}

bool XSession::click(const QPoint& point, int button) const
{
    // No --sync: it waits for a motion, and there is none when the pointer is there already.
    return xdotool({ QStringLiteral("mousemove"), QString::number(point.x()), QString::number(point.y()),
                       QStringLiteral("click"), QString::number(button) })
        .has_value();
}

bool XSession::sendKeys(const QString& windowId, const QStringList& keys) const
{
    // windowactivate --sync waits until the window is active before key runs, and --clearmodifiers
    // keeps modifiers held elsewhere out of the typed keys.
    QStringList arguments { QStringLiteral("windowactivate"), QStringLiteral("--sync"), windowId, QStringLiteral("key"),
        QStringLiteral("--clearmodifiers") };
    arguments << keys;
    return xdotool(arguments).has_value();
}

bool XSession::screenshot(const QString& path) const
{
    QProcess import;
    import.setProcessEnvironment(withDisplay(m_display));
    import.start(QStringLiteral("import"), { QStringLiteral("-window"), QStringLiteral("root"), path });
    // Fails when import does not finish within 20 s or exits with a non-zero code.
    return import.waitForFinished(20000) && import.exitCode() == 0;
}

} // namespace quillmere::test
