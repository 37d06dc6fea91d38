#pragma once

// A push button with a text and an optional leading symbol, in one of two
// looks: `bordered` (a faint light bezel, the text in the tint) or
// `prominent` (the bezel filled with the tint; the text black on it, or white
// on a tint too dark for black). Its size follows its content. It dims while
// pressed and while disabled.
//
//   auto* play = new BorderedButton(text, QStringLiteral("play.fill"), ThemeColor::accent(),
//                                   BorderedButton::Style::prominent);
//
// The text is drawn as written: no mnemonic, no markup. Thread: main thread.

#include "theme/ThemeColor.h"

#include <QAbstractButton>
#include <QFont>

namespace quillmere {

class BorderedButton : public QAbstractButton {
    Q_OBJECT

public:
    enum class Style { bordered, prominent };

    BorderedButton(const QString& text, const QString& symbol, ThemeColor tint, Style style, QWidget* parent = nullptr);

    QString symbol() const { return m_symbol; }
    void setSymbol(const QString& symbol);
    ThemeColor tint() const { return m_tint; }
    Style style() const { return m_style; }
    // 12 px semibold unless set.
    void setLabelFont(const QFont& font);
    QFont labelFont() const { return m_font; }
    // Pads the bezel more for a larger control (the empty library's import button).
    void setLarge(bool large);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString m_symbol;
    ThemeColor m_tint;
    Style m_style;
    QFont m_font;
    bool m_large = false;
    bool m_hovering = false;
};

} // namespace quillmere
