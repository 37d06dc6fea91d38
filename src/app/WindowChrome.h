#pragma once

// The title-bar buttons of a frameless window, drawn by the window itself:
// minimise, maximise or restore (resizable windows only) and close, in that
// order at the top right. The owner places the widget; it is as large as its
// buttons, so it never takes clicks meant for the content around it.
//
// Thread: main thread.

#include <QWidget>

namespace quillmere {

class SymbolButton;

class WindowChrome : public QWidget {
    Q_OBJECT

public:
    WindowChrome(bool resizable, QWidget* window);

    // Follows the window's maximised state (the glyph of the middle button).
    void updateMaximized(bool maximized);

    SymbolButton* minimizeButton() const { return m_minimize; }
    SymbolButton* maximizeButton() const { return m_maximize; }
    SymbolButton* closeButton() const { return m_close; }

Q_SIGNALS:
    void minimizeRequested();
    void maximizeToggled();
    void closeRequested();

private:
    SymbolButton* m_minimize = nullptr;
    SymbolButton* m_maximize = nullptr;
    SymbolButton* m_close = nullptr;
};

} // namespace quillmere
