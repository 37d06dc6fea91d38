#pragma once

// One row of the sidebar that selects something: a symbol in an 18 px column,
// the title, and at the right end a count in a faint capsule. The selected
// row is drawn in the primary text colour on a rounded rectangle (the theme's
// small radius) of the accent at opacity 0.16, optionally outlined in the
// accent at opacity 0.2; the others in the secondary text colour. It has no
// hover look and takes no keyboard focus; a click anywhere in its rectangle
// presses it.
//
// Browse rows (13 px symbol, 8 px vertical padding, titles that shrink to 86 %
// before they are truncated, outlined selection) and playlist rows (12 px
// symbol, 7 px, names truncated in the middle, no outline) differ only in
// their style.
//
// Thread: main thread.

#include "theme/TextFit.h"

#include <QAbstractButton>
#include <QRectF>

#include <optional>

namespace quillmere {

class SidebarRow : public QAbstractButton {
    Q_OBJECT

public:
    struct Style {
        int symbolSize;
        qreal verticalPadding;
        TextFit::Rules titleRules;
        bool outlineSelection;
    };
    static Style browseStyle();
    static Style playlistStyle();

    SidebarRow(const QString& symbol, const Style& style, QWidget* parent = nullptr);

    QString symbol() const { return m_symbol; }
    QString title() const { return text(); }
    void setTitle(const QString& title);
    // The count capsule's text; none shows no capsule.
    const std::optional<QString>& count() const { return m_count; }
    void setCount(const std::optional<QString>& count);
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);

    // The title as it is drawn at the row's present width, and the capsule's place.
    TextFit::Fitted fittedTitle() const;
    QRectF countRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal contentHeight() const;
    qreal titleWidth() const;

    QString m_symbol;
    Style m_style;
    std::optional<QString> m_count;
    bool m_selected = false;
};

} // namespace quillmere
