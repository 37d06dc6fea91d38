#pragma once

// A thin strip along one edge or corner of a frameless window that resizes the
// window when dragged: the window manager does it where it answers
// (QWindow::startSystemResize), else the grip follows the pointer itself,
// keeping the window within its minimum and maximum sizes.
//
// Thread: main thread.

#include <QRect>
#include <QWidget>

namespace quillmere {

class EdgeGrip : public QWidget {
    Q_OBJECT

public:
    EdgeGrip(Qt::Edges edges, QWidget* window);

    Qt::Edges edges() const { return m_edges; }

    // The geometry a hand resize gives: `start` moved by `delta` at `edges`,
    // held within `minimum` and `maximum` with the opposite edges kept in place.
    static QRect resized(
        const QRect& start, const QPoint& delta, Qt::Edges edges, const QSize& minimum, const QSize& maximum);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Qt::Edges m_edges;
    bool m_handResizing = false;
    QPoint m_pressPosition;
    QRect m_startGeometry;
};

} // namespace quillmere
