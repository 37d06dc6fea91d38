/*
 * A resize handle for one edge or corner of the top-level window. On a press it first asks the
 * platform to run a system resize. Only if the platform refuses does the grip record the press
 * point and the start geometry, then resize the window itself on each move until release. resized
 * holds the arithmetic for that fallback.
 */
#include "app/EdgeGrip.h"

#include <QMouseEvent>
#include <QWindow>

#include <algorithm>

namespace quillmere {

namespace {

Qt::CursorShape cursorFor(Qt::Edges edges)
{
    const bool horizontal = edges & (Qt::LeftEdge | Qt::RightEdge);
    const bool vertical = edges & (Qt::TopEdge | Qt::BottomEdge);
    if (horizontal && vertical) {
        // Top-left and bottom-right lie on the falling diagonal; the other two corners use the
        // rising one.
        const bool falling = edges == (Qt::TopEdge | Qt::LeftEdge) || edges == (Qt::BottomEdge | Qt::RightEdge);
        return falling ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor;
    }
    return horizontal ? Qt::SizeHorCursor : Qt::SizeVerCursor;
}

} // namespace

EdgeGrip::EdgeGrip(Qt::Edges edges, QWidget* window)
    : QWidget(window)
    , m_edges(edges)
{
    setCursor(cursorFor(edges));
    setAttribute(Qt::WA_NoSystemBackground);
}

QRect EdgeGrip::resized(
    const QRect& start, const QPoint& delta, Qt::Edges edges, const QSize& minimum, const QSize& maximum)
{
    int left = start.left();
    int top = start.top();
    int right = start.right();
    int bottom = start.bottom();
    // The upper bound is max(low, high), so a maximum below the minimum cannot give std::clamp a
    // reversed range.
    const auto span = [](int wanted, int low, int high) { return std::clamp(wanted, low, std::max(low, high)); };
    if (edges & Qt::LeftEdge)
        left = right + 1 - span(start.width() - delta.x(), minimum.width(), maximum.width());
    if (edges & Qt::RightEdge)
        right = left - 1 + span(start.width() + delta.x(), minimum.width(), maximum.width());
    if (edges & Qt::TopEdge)
        top = bottom + 1 - span(start.height() - delta.y(), minimum.height(), maximum.height());
    if (edges & Qt::BottomEdge)
        bottom = top - 1 + span(start.height() + delta.y(), minimum.height(), maximum.height());
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

void EdgeGrip::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    event->accept();
    QWidget* top = window();
    // When the platform takes the resize over, no hand-resize state is set, so later moves pass
    // straight to QWidget.
    if (top->windowHandle() && top->windowHandle()->startSystemResize(m_edges))
        return;
    m_handResizing = true;
    m_pressPosition = event->globalPosition().toPoint();
    m_startGeometry = top->geometry();
}

void EdgeGrip::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_handResizing)
        return QWidget::mouseMoveEvent(event);
    QWidget* top = window();
    const QPoint delta = event->globalPosition().toPoint() - m_pressPosition;
    top->setGeometry(resized(m_startGeometry, delta, m_edges, top->minimumSize(), top->maximumSize()));
}

void EdgeGrip::mouseReleaseEvent(QMouseEvent* event)
{
    m_handResizing = false;
    QWidget::mouseReleaseEvent(event);
}

} // namespace quillmere
