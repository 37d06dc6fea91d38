#pragma once

// The rows of the track table, painted: every row of the model has its place
// (uniform height, a hairline between rows), but only the rows inside the
// area being painted are drawn, so a list of 50,000 tracks costs what the
// screen shows. The view sits in the browser's scrolling column at its full
// height and does not scroll itself.
//
// A click on a row plays its track (the view model decides what a click on a
// missing or cloud file does); a double click counts as one click, so it does
// not start the track and pause it again; hovering shows the row's help text, or the
// full quality text over the quality cell; the context menu is the row's
// (TrackRowMenu). Rows have no selection.
//
// Thread: main thread.

#include <QWidget>

#include <optional>

namespace quillmere {

class LibraryViewModel;
class TrackTableModel;

class TrackListView : public QWidget {
    Q_OBJECT

public:
    TrackListView(LibraryViewModel& library, TrackTableModel& model, QWidget* parent = nullptr);

    TrackTableModel& model() const { return m_model; }

    // The row at a point of the view; none between the rows' ends.
    std::optional<int> rowAt(const QPoint& point) const;
    // A row's rectangle, separator excluded.
    QRect rowRect(int row) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool event(QEvent* event) override;

private:
    int rowPitch() const;
    int contentHeight() const;

    LibraryViewModel& m_library;
    TrackTableModel& m_model;
    std::optional<int> m_pressedRow;
};

} // namespace quillmere
