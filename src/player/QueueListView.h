#pragma once

// The rows of the play queue, painted: every entry has its place (uniform
// height, a divider between rows starting 36 px in), but only the rows in the
// area being painted are drawn, so a queue of 50,000 entries costs what the
// screen shows. While the queue is empty it shows the drop hint instead. The
// view sits in the now-playing panel's scrolling column at its full height.
//
// A click on a row plays its entry (the view model decides what a click on
// the current, a missing or a cloud entry does); hovering shows the row's
// help text; the context menu is the row's (QueueRowMenu).
//
// Reordering: dragging a row records its entry's id and carries the id as
// plain text; each row the drag enters moves the dragged entry to that row's
// place at once, so the queue has its final order when the drop comes; the
// drop refreshes the gapless pre-schedule. Only the queue's own drag, with
// the id it recorded, reorders: the record is cleared when the drag ends,
// however it ends, and every other drag (files from the file manager, text
// from elsewhere) is left to the window beneath, which imports dropped files.
//
// Thread: main thread.

#include <QPoint>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class QDrag;
class QMimeData;

namespace quillmere {

class LibraryViewModel;

class QueueListView : public QWidget {
    Q_OBJECT

public:
    explicit QueueListView(LibraryViewModel& library, QWidget* parent = nullptr);

    // The row at a point of the view; none between the rows' ends or while the queue is empty.
    std::optional<int> rowAt(const QPoint& point) const;
    // A row's rectangle, divider excluded.
    QRect rowRect(int row) const;
    int rowPitch() const;

    // The id of the entry whose row is being dragged, while a row drag runs.
    const std::optional<QUuid>& draggedItemID() const { return m_draggedItemID; }
    // The payload of a row drag: the entry's id as plain text, the 36-character upper-case form.
    static QMimeData* dragPayload(const QUuid& id);

    // Runs a started drag to its end and returns what was done; QDrag::exec by
    // default. Tests replace it to deliver drag events without a window system.
    using DragRunner = std::function<Qt::DropAction(QDrag&)>;
    void setDragRunner(DragRunner runner) { m_runDrag = std::move(runner); }
    // Starts the drag of a row, as a pointer drag beyond the start distance does.
    void startRowDrag(int row);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool event(QEvent* event) override;

private:
    int contentHeight() const;
    bool isOwnDrag(const QDropEvent& event) const;
    void dragOver(const QPoint& point);

    LibraryViewModel& m_library;
    std::optional<int> m_pressedRow;
    QPoint m_pressPoint;
    std::optional<QUuid> m_draggedItemID;
    std::optional<QUuid> m_enteredItemID; // the entry under the pointer when the drag last moved
    DragRunner m_runDrag;
};

} // namespace quillmere
