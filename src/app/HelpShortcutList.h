#pragma once

// The rows of the help page's shortcut table, to be placed in a panel: per
// row the keys (monospaced, in the accent, in a column at least 110 px wide
// and as wide as the widest keys text) and what they do (secondary text),
// with a hairline indented by 12 px between rows and none under the last.
//
// Thread: main thread.

#include <QList>
#include <QRectF>
#include <QString>
#include <QWidget>

namespace quillmere {

class HelpShortcutList : public QWidget {
    Q_OBJECT

public:
    struct Row {
        QString keys;
        QString label;
        friend bool operator==(const Row&, const Row&) = default;
    };

    explicit HelpShortcutList(QWidget* parent = nullptr);

    const QList<Row>& rows() const { return m_rows; }
    void setRows(const QList<Row>& rows);

    qreal keyColumnWidth() const;
    QRectF rowRect(qsizetype index) const;
    // The hairlines drawn between the rows.
    QList<QRectF> dividerRects() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal rowHeight() const;

    QList<Row> m_rows;
};

} // namespace quillmere
