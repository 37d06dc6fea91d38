/*
 * Builds a row of SymbolButtons that share one glyph size, tint and square frame, and turns each
 * button's clicked into the matching signal. updateMaximized swaps the middle button's glyph and
 * accessible name between the maximise and restore forms.
 */
#include "app/WindowChrome.h"

#include "theme/AppTheme.h"
#include "theme/SymbolButton.h"

#include <QHBoxLayout>

namespace quillmere {

namespace {

constexpr int kGlyphSize = 13;
constexpr int kButtonSide = 26;

SymbolButton* chromeButton(const QString& symbol, const QString& name, QWidget* parent)
{
    auto* button = new SymbolButton(symbol, kGlyphSize, AppTheme::secondaryText(), parent);
    button->setFrameSide(kButtonSide);
    button->setAccessibleName(name);
    return button;
}

} // namespace

WindowChrome::WindowChrome(bool resizable, QWidget* window)
    : QWidget(window)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    m_minimize = chromeButton(QStringLiteral("minus"), QStringLiteral("Minimize"), this);
    layout->addWidget(m_minimize);
    if (resizable) {
        m_maximize = chromeButton(QStringLiteral("square"), QStringLiteral("Maximize"), this);
        layout->addWidget(m_maximize);
        connect(m_maximize, &SymbolButton::clicked, this, &WindowChrome::maximizeToggled);
    }
    m_close = chromeButton(QStringLiteral("xmark"), QStringLiteral("Close"), this);
    layout->addWidget(m_close);
    connect(m_minimize, &SymbolButton::clicked, this, &WindowChrome::minimizeRequested);
    connect(m_close, &SymbolButton::clicked, this, &WindowChrome::closeRequested);
    // Shrinks the widget to its buttons as soon as they are added, so callers can read its width
    // right after construction, as WindowTable does to reserve room.
    adjustSize();
}

void WindowChrome::updateMaximized(bool maximized)
{
    // Windows made without resizing have no maximise button, so the call then does nothing.
    if (!m_maximize)
        return;
    m_maximize->setSymbol(maximized ? QStringLiteral("square.on.square") : QStringLiteral("square"));
    m_maximize->setAccessibleName(maximized ? QStringLiteral("Restore") : QStringLiteral("Maximize"));
}

} // namespace quillmere
