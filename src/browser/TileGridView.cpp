/*
 * Places tiles with TileGridLayout at the current width and paints only those meeting the exposed
 * area. After each paint it queues one call that asks the subclass to prepare the rows nearest the
 * part that shows. Mouse handling goes through m_pressedTile, which records a press and release on
 * the same tile, and m_pendingClick. A single-shot timer of the double-click interval turns
 * m_pendingClick into tileClicked unless a double click arrives first. setCount clears both, so an
 * old index never acts on a different tile.
 */
#include "browser/TileGridView.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace quillmere {

TileGridView::TileGridView(const TileGridLayout::Columns& columns, qreal rowSpacing, QWidget* parent)
    : QWidget(parent)
    , m_columns(columns)
    , m_rowSpacing(rowSpacing)
{
    // The height is fixed but depends on width: the parent layout asks heightForWidth for the
    // height the rows need at the width it offers.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_clickTimer = new QTimer(this);
    m_clickTimer->setSingleShot(true);
    connect(m_clickTimer, &QTimer::timeout, this, &TileGridView::runPendingClick);
}

TileGridLayout TileGridView::layoutFor(int width) const
{
    // Each call builds a fresh layout from the stored spec; the subclass's tileHeight gives the
    // height for the resulting tile width.
    return TileGridLayout::make(
        m_columns, m_rowSpacing, width, m_count, [this](qreal tileWidth) { return tileHeight(tileWidth); });
}

void TileGridView::setCount(int count)
{
    m_count = count;
    m_pressedTile.reset();
    m_pendingClick.reset(); // its index may name another tile now
    m_clickTimer->stop();
    updateGeometry();
    update();
}

std::optional<int> TileGridView::tileAt(const QPoint& point) const
{
    // The half-pixel offset tests the centre of the pixel under the pointer rather than its top
    // left corner.
    return gridLayout().tileAt(QPointF(point) + QPointF(0.5, 0.5));
}

QRect TileGridView::tileRect(int index) const
{
    // toAlignedRect rounds outward, so the whole-pixel rectangle covers the entire tile.
    return gridLayout().tileRect(index).toAlignedRect();
}

int TileGridView::heightForWidth(int width) const
{
    return int(std::ceil(layoutFor(width).height()));
}

QSize TileGridView::sizeHint() const
{
    // Before the first resize the width is 0, so the hint holds the height for a zero width, which
    // lays out as one column.
    return { int(std::ceil(m_columns.minimumWidth)), heightForWidth(width() > 0 ? width() : 0) };
}

QSize TileGridView::minimumSizeHint() const
{
    return { int(std::ceil(m_columns.minimumWidth)), 0 };
}

// A new width may change the column count and so the height the rows need.
void TileGridView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Only a change of width asks for a new layout. A change of height alone, which that layout
    // itself produces, does not start another round.
    if (width() != m_laidOutWidth) {
        m_laidOutWidth = width();
        updateGeometry();
    }
}

void TileGridView::paintEvent(QPaintEvent* event)
{
    // Reset first, so an empty grid or an empty band reports zero tiles painted.
    m_paintedTiles = 0;
    if (m_count == 0)
        return;
    const TileGridLayout grid = gridLayout();
    const QMarginsF overhang = tileOverhang();
    const QRect exposed = event->rect();
    // Tiles whose underlay reaches into the exposed band are drawn too.
    const auto [first, last]
        = grid.tilesBetween(exposed.top() - overhang.bottom(), exposed.bottom() + 1 + overhang.top());
    if (first > last)
        return;

    // Kept so that paintingRect() tells subclasses what this paint covers while they draw.
    m_paintingRect = exposed;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF exposedF(exposed);
    auto visible = [&](const QRectF& rect) { return rect.marginsAdded(overhang).intersects(exposedF); };
    // Underlays are painted in a separate first pass, so no tile's shadow is drawn over a
    // neighbour that was already painted.
    for (int index = first; index <= last; ++index) {
        const QRectF rect = grid.tileRect(index);
        if (visible(rect))
            paintTileUnderlay(painter, rect, index);
    }
    for (int index = first; index <= last; ++index) {
        const QRectF rect = grid.tileRect(index);
        if (!visible(rect))
            continue;
        paintTile(painter, rect, index);
        ++m_paintedTiles;
    }
    painter.end();
    // Once the frame is out: a burst of paints prepares once.
    m_preparingRect = exposed;
    if (!m_preparePending) {
        m_preparePending = true;
        QMetaObject::invokeMethod(this, &TileGridView::prepareNearbyTiles, Qt::QueuedConnection);
    }
}

void TileGridView::prepareNearbyTiles()
{
    // Cleared first, so a paint that happens during preparation can queue the next pass.
    m_preparePending = false;
    if (m_count == 0)
        return;
    const TileGridLayout grid = gridLayout();
    // What shows of the view inside the scrolling column (the last painted area when it is painted elsewhere).
    QRect shown = visibleRegion().boundingRect();
    // The visible region is empty when the view is hidden or drawn off-screen, so the last painted
    // area stands in for it.
    if (shown.isEmpty())
        shown = m_preparingRect;
    const auto [first, last] = grid.tilesBetween(shown.top(), shown.bottom() + 1);
    const auto [above, below] = grid.tilesBetween(shown.top() - shown.height(), shown.bottom() + 1 + shown.height());
    if (first > last || above > below)
        return;
    const int columns = grid.columns;
    const int firstRow = first / columns;
    const int lastRow = last / columns;
    // Example: with 4 columns, shown tiles 40..59 (rows 10–14) and the extended band covering
    // 20..79 (rows 5–19), rowsAbove and rowsBelow are both 5. Step 1 prepares row 15 and then row
    // 9, working outward.
    const int rowsAbove = firstRow - above / columns;
    const int rowsBelow = below / columns - lastRow;
    for (int step = 1; step <= std::max(rowsAbove, rowsBelow); ++step) {
        for (const int row : { lastRow + step, firstRow - step }) {
            // A side that has run out of rows is skipped while the other side goes on.
            if (row < above / columns || row > below / columns)
                continue;
            for (int index = row * columns; index < std::min(m_count, (row + 1) * columns); ++index)
                prepareTile(index);
        }
    }
}

void TileGridView::mousePressEvent(QMouseEvent* event)
{
    // A press with any button other than left clears the pressed tile, so the release that follows
    // cannot count as a click.
    m_pressedTile = event->button() == Qt::LeftButton ? tileAt(event->position().toPoint()) : std::nullopt;
    event->accept();
}

void TileGridView::mouseReleaseEvent(QMouseEvent* event)
{
    const std::optional<int> pressed = std::exchange(m_pressedTile, std::nullopt);
    if (event->button() != Qt::LeftButton || !pressed || tileAt(event->position().toPoint()) != pressed)
        return;
    // A click still waiting (on another tile) is not the first of a double click: it acts now.
    runPendingClick();
    m_pendingClick = pressed;
    // The click waits one double-click interval; the timer then calls runPendingClick.
    m_clickTimer->start(QApplication::doubleClickInterval());
}

void TileGridView::runPendingClick()
{
    // The timer is stopped and the pending tile is cleared before tileClicked runs, so each click
    // acts at most once.
    m_clickTimer->stop();
    if (const std::optional<int> tile = std::exchange(m_pendingClick, std::nullopt))
        tileClicked(*tile);
}

// The second press of a double click: the waiting click is dropped, the double click acts.
void TileGridView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Cleared so the release after this second press does not queue a new pending click.
    m_pressedTile.reset();
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    const std::optional<int> tile = tileAt(event->position().toPoint());
    if (m_pendingClick != tile)
        runPendingClick(); // the first click was on another tile
    m_pendingClick.reset();
    m_clickTimer->stop();
    // A double click in a gap or past the last tile does nothing beyond dropping the waiting
    // click.
    if (tile)
        tileDoubleClicked(*tile);
}

void TileGridView::contextMenuEvent(QContextMenuEvent* event)
{
    const std::optional<int> tile = tileAt(event->pos());
    if (!tile)
        return;
    if (QMenu* menu = tileMenu(*tile)) {
        // The menu deletes itself once closed; popup returns at once.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(event->globalPos());
    }
}

bool TileGridView::event(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return QWidget::event(event);
    auto* help = static_cast<QHelpEvent*>(event);
    const std::optional<int> tile = tileAt(help->pos());
    if (!tile) {
        QToolTip::hideText();
        // Over a gap any shown tooltip is hidden; the event is still reported as handled.
        event->ignore();
        return true;
    }
    // Passing the tile's rectangle lets Qt hide the tooltip once the pointer leaves that tile.
    QToolTip::showText(help->globalPos(), tileHelp(*tile), this, tileRect(*tile));
    return true;
}

} // namespace quillmere
