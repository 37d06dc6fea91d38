/*
 * Paints the queue's rows and turns pointer input into play requests, reorders and menus. Painting
 * and hit-testing share one pitch (row height plus a one-pixel divider), so rowAt and rowRect
 * always agree, and paintEvent draws only the rows the exposed rectangle touches. A press records
 * the row. A release on that same row plays it, while a move past the drag distance hands the row
 * to startRowDrag. That records the dragged id, runs the drag through m_runDrag and clears the
 * record afterwards. While the drag runs, its events reach dragOver, which moves the entry once
 * per entered row, and the drop refreshes the gapless pre-schedule.
 */
#include "player/QueueListView.h"

#include "library/LibraryViewModel.h"
#include "player/PlayerText.h"
#include "player/QueueRow.h"
#include "player/QueueRowMenu.h"
#include "theme/AppTheme.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QHelpEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QToolTip>

#include <cmath>

namespace quillmere {
namespace {

constexpr int kDividerHeight = 1;

} // namespace

QueueListView::QueueListView(LibraryViewModel& library, QWidget* parent)
    : QWidget(parent)
    , m_library(library)
    , m_runDrag([](QDrag& drag) { return drag.exec(Qt::MoveAction); })
{
    // The height is fixed to sizeHint, which grows with the queue; the scrolling column around the
    // view does the scrolling.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAcceptDrops(true);
    // A changed queue can leave a recorded row index pointing at another entry, so the press is
    // dropped. updateGeometry lets the layout take the new content height.
    connect(&library, &LibraryViewModel::playlistChanged, this, [this] {
        m_pressedRow.reset();
        updateGeometry();
        update();
    });
    // These change only how rows look (symbol, dimming, help text), never their count or height,
    // so a repaint is enough.
    for (auto signal : { &LibraryViewModel::isPlayingChanged, &LibraryViewModel::unavailablePathsChanged,
             &LibraryViewModel::cloudPendingPathsChanged, &LibraryViewModel::languageSettingChanged })
        connect(&library, signal, this, qOverload<>(&QWidget::update));
}

int QueueListView::rowPitch() const
{
    // For example, a row height of 47 gives a pitch of 48, and row 2 then starts at y = 96.
    return int(QueueRow::height()) + kDividerHeight;
}

int QueueListView::contentHeight() const
{
    const qsizetype rows = m_library.playlist().size();
    // N rows have N - 1 dividers: 3 rows at pitch 48 give 3 * 48 - 1 = 143. An empty queue takes
    // the drop hint's height.
    return rows == 0 ? int(QueueRow::hintHeight()) : int(rows) * rowPitch() - kDividerHeight;
}

QSize QueueListView::sizeHint() const
{
    return { 0, contentHeight() };
}

QSize QueueListView::minimumSizeHint() const
{
    // The same as the hint, so a layout cannot squeeze the rows shorter than their content.
    return sizeHint();
}

std::optional<int> QueueListView::rowAt(const QPoint& point) const
{
    // The divider pixel under a row maps to that row: with a row height of 47, y = 47 gives 47 /
    // 48 = row 0.
    if (m_library.playlist().isEmpty() || point.y() < 0 || point.y() >= contentHeight() || point.x() < 0
        || point.x() >= width())
        return std::nullopt;
    return point.y() / rowPitch();
}

QRect QueueListView::rowRect(int row) const
{
    // Row `row`'s rectangle; the divider lies in the pixel row just below it.
    return QRect(0, row * rowPitch(), width(), int(QueueRow::height()));
}

void QueueListView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QList<QueueItem>& queue = m_library.playlist();
    // With no entries, the hint fills the whole view and no rows are drawn.
    if (queue.isEmpty()) {
        QueueRow::paintHint(painter, QRectF(rect()), playerText(m_library, L10nKey::dragAudio),
            playerText(m_library, L10nKey::dragAudioSubtitle));
        return;
    }
    const int rows = int(queue.size());
    const QRect exposed = event->rect();
    // exposed.bottom() is inclusive. Exposing y 100 to 200 at pitch 48 draws rows 2 through 4,
    // clamped to the rows that exist.
    const int first = std::clamp(exposed.top() / rowPitch(), 0, rows - 1);
    const int last = std::clamp(exposed.bottom() / rowPitch(), 0, rows - 1);
    const bool playing = m_library.isPlaying();
    const QColor line = AppTheme::line();
    for (int row = first; row <= last; ++row) {
        const QRect rect = rowRect(row);
        const QueueItem& item = queue[row];
        QueueRow::paint(painter, rect, item, playing, m_library.availabilityState(item));
        // The last row gets no divider. The others get one at rect.bottom() + 1, the pixel row the
        // pitch leaves between rows.
        if (row + 1 < rows) {
            const int inset = int(QueueRow::kDividerInset);
            painter.fillRect(QRect(inset, rect.bottom() + 1, width() - inset, kDividerHeight), line);
        }
    }
}

void QueueListView::mousePressEvent(QMouseEvent* event)
{
    // Only a left press arms a click or a drag; any other press clears it. The press point is kept
    // either way and later serves as the drag's hot spot.
    m_pressedRow = event->button() == Qt::LeftButton ? rowAt(event->position().toPoint()) : std::nullopt;
    m_pressPoint = event->position().toPoint();
    event->accept();
}

void QueueListView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressedRow || !(event->buttons() & Qt::LeftButton))
        return;
    // Under the platform's start distance the gesture is still a click.
    if ((event->position().toPoint() - m_pressPoint).manhattanLength() < QApplication::startDragDistance())
        return;
    // Clearing the press here keeps the release that ends this gesture from also playing the row.
    const int row = *std::exchange(m_pressedRow, std::nullopt);
    startRowDrag(row);
}

// Like a button: the row pressed and released under the pointer plays.
void QueueListView::mouseReleaseEvent(QMouseEvent* event)
{
    const std::optional<int> pressed = std::exchange(m_pressedRow, std::nullopt);
    // The press is cleared whatever happens. Playing needs a left release over the same row that
    // was pressed, so releasing elsewhere cancels.
    if (event->button() != Qt::LeftButton || !pressed || rowAt(event->position().toPoint()) != pressed)
        return;
    // The index is still valid: any queue change since the press would have reset m_pressedRow.
    m_library.playItem(m_library.playlist().at(*pressed).id(), true);
}

QMimeData* QueueListView::dragPayload(const QUuid& id)
{
    auto* payload = new QMimeData;
    // The braceless upper-case form, which isOwnDrag parses back with QUuid::fromString after
    // trimming.
    payload->setText(id.toString(QUuid::WithoutBraces).toUpper());
    return payload;
}

void QueueListView::startRowDrag(int row)
{
    const QList<QueueItem>& queue = m_library.playlist();
    // An out-of-range row starts no drag, which matters for callers other than mouseMoveEvent.
    if (row < 0 || row >= queue.size())
        return;
    const QUuid id = queue[row].id();
    QDrag drag(this);
    drag.setMimeData(dragPayload(id));
    const QRect rect = rowRect(row);
    // The drag image is the row as drawn. The hot spot keeps the pointer where it pressed within
    // the row.
    drag.setPixmap(grab(rect));
    drag.setHotSpot(m_pressPoint - rect.topLeft());
    // Recorded before the drag runs, because the drag's enter, move and drop events all arrive
    // during m_runDrag.
    m_draggedItemID = id;
    m_enteredItemID.reset();
    m_runDrag(drag);
    // However the drag ended (dropped here, elsewhere, or cancelled), it no longer reorders anything.
    m_draggedItemID.reset();
    m_enteredItemID.reset();
}

// Only one drag runs at a time, and the id is recorded only while this view's own drag runs: a drag that
// carries the recorded id as its text is that drag.
bool QueueListView::isOwnDrag(const QDropEvent& event) const
{
    if (!m_draggedItemID)
        return false;
    const QMimeData* payload = event.mimeData();
    // Text that is not this id, including text that does not parse as a UUID, fails the
    // comparison, so the drag is not treated as the view's own.
    return payload && payload->hasText() && QUuid::fromString(payload->text().trimmed()) == *m_draggedItemID;
}

void QueueListView::dragEnterEvent(QDragEnterEvent* event)
{
    if (!isOwnDrag(*event)) {
        event->ignore(); // files and foreign text go to the window beneath
        return;
    }
    // The own drag is accepted as a move, to match the MoveAction the drag was started with.
    event->setDropAction(Qt::MoveAction);
    event->accept();
    // Entering counts as moving, so the row first under the pointer is handled at once.
    dragOver(event->position().toPoint());
}

void QueueListView::dragMoveEvent(QDragMoveEvent* event)
{
    if (!isOwnDrag(*event)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
    dragOver(event->position().toPoint());
}

// Entering a row moves the dragged entry to its place; staying on it does nothing more.
void QueueListView::dragOver(const QPoint& point)
{
    // Near the edge of the scrolling column, the column follows the pointer.
    for (QWidget* ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        // This takes the nearest scroll area whose content holds this view. A vertical margin of
        // one pitch scrolls it so the row under the pointer and one row's height around it come
        // into view.
        auto* area = qobject_cast<QScrollArea*>(ancestor);
        if (area && area->widget() && area->widget()->isAncestorOf(this)) {
            const QPoint inContent = mapTo(area->widget(), point);
            area->ensureVisible(inContent.x(), inContent.y(), 0, rowPitch());
            break;
        }
    }
    const std::optional<int> row = rowAt(point);
    if (!row)
        return;
    const QUuid target = m_library.playlist().at(*row).id();
    // The check is keyed by entry id, not row, because a move changes which entry sits at a row.
    // After a move the dragged entry itself is under the pointer, and entering it moves nothing.
    if (m_enteredItemID == target)
        return;
    m_enteredItemID = target;
    // Hovering over the dragged entry's own row leaves the order alone.
    if (m_draggedItemID && target != *m_draggedItemID)
        m_library.moveQueueItem(*m_draggedItemID, target);
}

void QueueListView::dropEvent(QDropEvent* event)
{
    if (!isOwnDrag(*event)) {
        event->ignore();
        return;
    }
    // Cleared here as well as after m_runDrag returns, so later events within the same run cannot
    // reorder.
    m_draggedItemID.reset();
    m_enteredItemID.reset();
    event->setDropAction(Qt::MoveAction);
    event->accept();
    // The order is already final because every move happened while dragging, so only the
    // pre-schedule needs refreshing.
    m_library.refreshGaplessPreschedule();
}

void QueueListView::contextMenuEvent(QContextMenuEvent* event)
{
    const std::optional<int> row = rowAt(event->pos());
    if (!row)
        return;
    // A new menu is built for each opening, so its texts and playlist list are current. It is
    // deleted on close, and popup returns without waiting for a choice.
    QMenu* menu = makeQueueRowMenu(m_library, m_library.playlist().at(*row), this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

bool QueueListView::event(QEvent* event)
{
    // Only tool tip events are handled here; all others take the default path.
    if (event->type() != QEvent::ToolTip)
        return QWidget::event(event);
    auto* help = static_cast<QHelpEvent*>(event);
    const std::optional<int> row = rowAt(help->pos());
    // Over no row, any tip already shown is hidden and the event is marked handled.
    if (!row) {
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    const auto availability = m_library.availabilityState(m_library.playlist().at(*row));
    // Passing the row's rectangle makes Qt hide the tip once the pointer leaves that row.
    QToolTip::showText(help->globalPos(), playerText(m_library, QueueRow::helpKey(availability)), this, rowRect(*row));
    return true;
}

} // namespace quillmere
