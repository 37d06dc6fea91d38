#pragma once

// A private X display for tests that run the real program: Xvfb on a free
// display number with a window manager (openbox) on it, and the xdotool and
// ImageMagick calls that drive and photograph it. Both servers are started by
// the object and stopped by it, by process id.
//
// available() says whether the tools are installed; a test without them
// skips. Main thread.

#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace quillmere::test {

class XSession {
public:
    // Whether Xvfb, openbox, xdotool, xprop and ImageMagick's import are installed.
    static bool available(QString* missing = nullptr);

    XSession();
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    // Starts Xvfb with one screen of `screen` and the window manager, once more afresh when they
    // do not come up in time; false with the reasons otherwise.
    bool start(const QSize& screen, QString* error = nullptr);

    // Starts a tray host (trayer) as a panel at the top right of the screen and
    // waits until it has taken the tray; false with a reason otherwise (also
    // when trayer is not installed). The session stops it with the rest.
    bool startTrayHost(QString* error = nullptr);
    // The tray host's panel window, while it is shown.
    std::optional<QString> trayHostWindow() const;

    // ":N", for DISPLAY.
    QString display() const { return m_display; }

    // The environment the real program runs in on this display: the X platform, the session bus at
    // `busAddress`, and configuration, data and cache folders of its own under `home`.
    QProcessEnvironment programEnvironment(const QString& busAddress, const QString& home) const;

    // Runs xdotool with the arguments on this display; its output, or none when it failed.
    std::optional<QString> xdotool(const QStringList& arguments, int timeoutMs = 10000) const;

    // The id of the first visible window whose title matches the regular
    // expression, waiting up to the timeout for it to appear; none if it does not.
    std::optional<QString> waitForWindow(const QString& titlePattern, int timeoutMs = 20000) const;

    // The ids of the visible windows whose titles match, now.
    QStringList windowsNamed(const QString& titlePattern) const;

    // Whether a visible window with a matching title exists now.
    bool hasWindow(const QString& titlePattern) const;

    // The window's size as the X server has it.
    std::optional<QSize> windowSize(const QString& windowId) const;
    // The window's place and size on the screen.
    std::optional<QRect> windowGeometry(const QString& windowId) const;

    // Moves the pointer to `point` and clicks `button` (1 left, 3 right) there.
    bool click(const QPoint& point, int button = 1) const;

    // Activates the window (waiting for it) and types the keys ("ctrl+alt+m", "space") into it.
    bool sendKeys(const QString& windowId, const QStringList& keys) const;

    // A picture of the whole screen, as a PNG file at `path`.
    bool screenshot(const QString& path) const;

private:
    bool startOnce(const QSize& screen, QString* error);

    QProcess m_xvfb;
    QProcess m_windowManager;
    QProcess m_trayHost;
    QString m_display;
};

} // namespace quillmere::test
