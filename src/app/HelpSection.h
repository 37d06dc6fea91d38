#pragma once

// One illustrated section of the help page: a 30 px badge (the symbol in its
// tint on the tint at opacity 0.12, rounded by the theme's small radius)
// beside a bold title and a body text that wraps onto as many lines as it
// needs. Title and text come resolved to the language in force.
//
// Thread: main thread.

#include "theme/ThemeColor.h"

#include <QRectF>
#include <QWidget>

namespace quillmere {

class HelpSection : public QWidget {
    Q_OBJECT

public:
    HelpSection(const QString& icon, ThemeColor tint, QWidget* parent = nullptr);

    QString icon() const { return m_icon; }
    ThemeColor tint() const { return m_tint; }
    QString title() const { return m_title; }
    QString text() const { return m_text; }
    void setTexts(const QString& title, const QString& text);

    static constexpr qreal kBadgeSide = 30;
    QRectF badgeRect() const { return { 0, 0, kBadgeSide, kBadgeSide }; }
    // The number of lines the body text takes at the present width.
    int textLineCount() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal textWidth(qreal width) const;

    QString m_icon;
    ThemeColor m_tint;
    QString m_title;
    QString m_text;
};

} // namespace quillmere
