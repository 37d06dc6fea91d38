#pragma once

// A button that shows one symbol and nothing else, in the plain style: no
// bezel, optionally a filled circle behind the symbol (the transport's
// play/pause). It dims while pressed and while disabled. Give it a help text
// with setToolTip() and a name for assistive tools with setAccessibleName().
//
//   auto* next = new SymbolButton(QStringLiteral("forward.fill"), 13, AppTheme::secondaryText());
//   auto* play = new SymbolButton(QStringLiteral("play.fill"), 18, ThemeColor::onAccentFill(0.78));
//   play->setFrameSide(42);
//   play->setCircle(ThemeColor::accent());
//
// Thread: main thread.

#include "theme/ThemeColor.h"

#include <QAbstractButton>
#include <optional>

namespace quillmere {

class SymbolButton : public QAbstractButton {
    Q_OBJECT

public:
    SymbolButton(const QString& symbol, int size, ThemeColor color, QWidget* parent = nullptr);

    QString symbol() const { return m_symbol; }
    void setSymbol(const QString& symbol);
    int symbolSize() const { return m_size; }
    void setSymbolSize(int size);
    ThemeColor color() const { return m_color; }
    void setColor(ThemeColor color);

    // A circle of `fill` filling the frame; none by default.
    void setCircle(std::optional<ThemeColor> fill);

    // The square the button occupies (logical px); 0 for the symbol's own box.
    void setFrameSide(qreal side);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    int m_size;
    ThemeColor m_color;
    std::optional<ThemeColor> m_circle;
    qreal m_frameSide = 0;
};

} // namespace quillmere
