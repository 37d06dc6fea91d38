#pragma once

// A text label drawn by the fitting rules of TextFit: one line or a few,
// truncated at the end or in the middle, shrinking first where allowed, and
// digits of equal width for ticking times. Its colour may follow the theme.
//
//   auto* title = new FittedLabel(track.title, ThemeFonts::font(13, FontWeight::semibold),
//                                 AppTheme::primaryText());
//   title->setRules({.truncation = Qt::ElideMiddle});
//
// The size hint is the text's natural size (one line wide, the lines it
// needs high); it accepts any narrower width. A label of several lines
// answers the height it needs for a width, and a layout may give it that.
// Thread: main thread.

#include "theme/TextFit.h"
#include "theme/ThemeColor.h"

#include <QFont>
#include <QWidget>

namespace quillmere {

class FittedLabel : public QWidget {
    Q_OBJECT

public:
    FittedLabel(const QString& text, const QFont& font, ThemeColor color, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    QFont textFont() const { return m_font; }
    void setTextFont(const QFont& font);
    ThemeColor color() const { return m_color; }
    void setColor(ThemeColor color);
    TextFit::Rules rules() const { return m_rules; }
    void setRules(const TextFit::Rules& rules);
    Qt::Alignment alignment() const { return m_alignment; }
    void setAlignment(Qt::Alignment alignment);

    // Whether the text shown now leaves something out (its owner may then
    // offer the whole text as a tool tip).
    bool isTruncated() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TextFit::Fitted fitted(qreal width) const;
    void changed();

    QString m_text;
    QFont m_font;
    ThemeColor m_color;
    TextFit::Rules m_rules;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
};

} // namespace quillmere
