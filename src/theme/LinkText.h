#pragma once

// A text that acts as a link: a plain button (no bezel, no background; the
// text is the click target) that runs its action when clicked. The text sits
// on one line, truncated in the middle when it does not fit. While the
// pointer is over it, it turns to the theme's accent, underlined, and the
// pointer becomes a pointing hand (Qt restores the previous cursor when the
// pointer leaves, and when the widget goes away). Given more room than its
// text takes, the text keeps to the left unless set to keep to the right (a
// name whose neighbour follows on its right stays against it when cut).
//
// Thread: main thread.

#include "theme/ThemeColor.h"

#include <QAbstractButton>
#include <QFont>

#include <functional>

namespace quillmere {

class LinkText : public QAbstractButton {
    Q_OBJECT

public:
    LinkText(const QString& text, const QFont& font, ThemeColor color, std::function<void()> action,
        QWidget* parent = nullptr);

    QFont linkFont() const { return m_font; }
    void setLinkFont(const QFont& font);
    ThemeColor color() const { return m_color; }
    void setColor(ThemeColor color);
    void setAction(std::function<void()> action);
    // Qt::AlignLeft (the default) or Qt::AlignRight.
    void setTextAlignment(Qt::Alignment alignment);
    Qt::Alignment textAlignment() const { return m_alignment; }

    bool isHovering() const { return m_hovering; }
    // Whether the text shown at the present width leaves something out (its
    // owner may then offer the whole text in the tool tip).
    bool isTruncated() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QFont m_font;
    ThemeColor m_color;
    std::function<void()> m_action;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    bool m_hovering = false;
};

} // namespace quillmere
