#pragma once

// One top-level window of the application, known by its identifier ("main",
// "mini", "help", "settings"), which is also its object name.
//
// Lifetime: dismissing or closing a window hides it; it is never deleted while
// the application runs. open() shows it, raises it and asks for activation.
//
// Windows with a hidden title bar are frameless and draw their own chrome:
// minimise, maximise (resizable windows only) and close at the top right, a
// menu button at the top left where the menus have no global menu bar, moving
// by dragging any empty background (the window manager's move, or a plain hand
// move where none answers), resizing from 5 px edges, and a double-click on
// the top strip toggles maximise. QUILLMERE_NATIVE_DECORATIONS=1 keeps the
// window manager's frame instead.
//
// Thread: main thread.

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <array>

class QMenu;

namespace quillmere {

class EdgeGrip;
class SymbolButton;
class WindowChrome;

class SceneWindow : public QWidget {
    Q_OBJECT

public:
    struct Options {
        bool hiddenTitleBar = false;
        // Fixed-size windows take exactly `size`; the others start at it.
        bool resizable = false;
        QSize size;
        // Without one, a resizable window is as small as its content allows.
        QSize minimumSize;
        // Esc closes the window.
        bool escapeDismisses = false;
    };

    // The window takes `content` as its only child, filling it.
    SceneWindow(const QString& identifier, const QString& title, QWidget* content, const Options& options);

    QString identifier() const { return objectName(); }
    QWidget* content() const { return m_content; }
    const Options& options() const { return m_options; }

    // Whether this window draws its own chrome (frameless).
    bool hasOwnChrome() const { return m_chrome != nullptr; }
    WindowChrome* chrome() const { return m_chrome; }
    // Shows a menu button in the chrome that pops `menu` up; none hides it.
    void setChromeMenu(QMenu* menu);
    SymbolButton* menuButton() const { return m_menuButton; }

    // Shows, raises and asks for activation; brings an open window to the front.
    void open();
    // Hides the window; nothing when it is hidden already.
    void dismiss();

    void toggleMaximized();

    // True unless QUILLMERE_NATIVE_DECORATIONS=1 asks for the window manager's frame.
    static bool drawsOwnChrome();
    // Height of the strip at the top that a double-click maximises from.
    static constexpr int kTopStripHeight = 46;
    static constexpr int kEdgeGripWidth = 5;
    // The chrome's distance from the top and the right edge.
    static constexpr int kChromeInset = 8;

Q_SIGNALS:
    void shown();
    void hidden();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeChrome();

    Options m_options;
    QWidget* m_content = nullptr;
    WindowChrome* m_chrome = nullptr;
    SymbolButton* m_menuButton = nullptr;
    QMenu* m_chromeMenu = nullptr;
    std::array<EdgeGrip*, 8> m_grips {};

    // A press on the background: a move starts once the pointer travels.
    bool m_pressed = false;
    bool m_handMoving = false;
    QPoint m_pressPosition;
    QPoint m_startPosition;
};

} // namespace quillmere
