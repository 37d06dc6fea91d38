#pragma once

// A small tinted chip: an optional symbol and a text in 11 px semibold type,
// both in the tint, on a capsule filled with the tint at opacity 0.12 and
// outlined with it at opacity 0.2. Its size follows its content; offered
// less width, the text shrinks to 86 % of its size; where it does not fit
// whole even then, a shorter form of it shows instead when one is given
// (shrinking in the same way), and only then is the text truncated at the end.
//
// Thread: main thread.

#include "theme/ThemeColor.h"

#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QWidget>

class QPainter;

namespace quillmere {

class CapsuleLabel : public QWidget {
    Q_OBJECT

public:
    // `icon` names a symbol (Glyphs); empty for none.
    CapsuleLabel(const QString& text, const QString& icon, ThemeColor tint, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    // A shorter form of the text, for a chip too narrow for the whole text; empty for none.
    QString shortText() const { return m_shortText; }
    void setShortText(const QString& text);
    // The text shown at the chip's width now: the text, or its short form where the text does not fit whole.
    QString shownText() const;
    QString icon() const { return m_icon; }
    void setIcon(const QString& icon);
    ThemeColor tint() const { return m_tint; }
    void setTint(ThemeColor tint);

    // Whether the text shown now (shownText()) leaves something out.
    bool isTruncated() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The chip's size with its text at full size.
    static QSizeF idealSize(const QString& text, const QString& icon);
    // The least width at which the chip shows its text whole (shrunk as far as it may).
    static qreal leastWidth(const QString& text, const QString& icon);
    // Draws the chip filling `rect`, for views that paint chips themselves.
    static void paint(
        QPainter& painter, const QRectF& rect, const QString& text, const QString& icon, const QColor& tint);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QString m_shortText;
    QString m_icon;
    ThemeColor m_tint;
};

} // namespace quillmere
