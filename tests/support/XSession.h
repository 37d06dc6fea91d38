#pragma once

// A private X display for tests that run the real program: Xvfb on a free
// display number with a window manager (openbox) on it, and the xdotool and
// ImageMagick calls that drive and photograph it. Both servers are started by
// the object and stopped by it, by process id.
//
// available() says whether the tools are installed; a test without them
// skips. Main thread.

#include <QProcess>
#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace quillmere::test {

class XSession {
public:
    // Whether Xvfb, openbox, xdotool and ImageMagick's import are installed.
    static bool available(QString* missing = nullptr);

    XSession();
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    // Starts Xvfb with one screen of `screen` and the window manager; false with a reason otherwise.
    bool start(const QSize& screen, QString* error = nullptr);

    // ":N", for DISPLAY.
    QString display() const { return m_display; }

    // Runs xdotool with the arguments on this display; its output, or none when it failed.
    std::optional<QString> xdotool(const QStringList& arguments, int timeoutMs = 10000) const;

    // The id of the first visible window whose title matches the regular
    // expression, waiting up to the timeout for it to appear; none if it does not.
    std::optional<QString> waitForWindow(const QString& titlePattern, int timeoutMs = 20000) const;

    // Whether a visible window with a matching title exists now.
    bool hasWindow(const QString& titlePattern) const;

    // The window's size as the X server has it.
    std::optional<QSize> windowSize(const QString& windowId) const;

    // Activates the window (waiting for it) and types the keys ("ctrl+alt+m", "space") into it.
    bool sendKeys(const QString& windowId, const QStringList& keys) const;

    // A picture of the whole screen, as a PNG file at `path`.
    bool screenshot(const QString& path) const;

private:
    QProcess m_xvfb;
    QProcess m_windowManager;
    QString m_display;
};

} // namespace quillmere::test
