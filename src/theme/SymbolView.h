#pragma once

// One symbol as a decorative widget (a search field's magnifier, a row's
// state icon). It takes no clicks: they go to what lies beneath.
//
// Thread: main thread.

#include "theme/ThemeColor.h"

#include <QWidget>

namespace quillmere {

class SymbolView : public QWidget {
    Q_OBJECT

public:
    SymbolView(const QString& symbol, int size, ThemeColor color, QWidget* parent = nullptr);

    QString symbol() const { return m_symbol; }
    void setSymbol(const QString& symbol);
    ThemeColor color() const { return m_color; }
    void setColor(ThemeColor color);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    int m_size;
    ThemeColor m_color;
};

} // namespace quillmere
