/*
 * Maps vertical positions to rows at a fixed pitch, which is the row height plus a one-pixel
 * separator. It paints only the rows meeting the exposed area and turns presses, context menus and
 * tooltip events on a row into actions. The rows come from TrackTableModel: a model reset drops
 * the pressed row and asks for a new layout, while a change of data only repaints. Both size hints
 * give contentHeight, and the fixed vertical policy keeps the view at that height.
 */
#include "browser/TrackListView.h"

#include "browser/BrowserText.h"
#include "browser/TrackColumns.h"
#include "browser/TrackRow.h"
#include "browser/TrackRowMenu.h"
#include "browser/TrackTableModel.h"
#include "theme/AppTheme.h"

#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTextDocument>
#include <QToolTip>

#include <cmath>

namespace quillmere {
namespace {

constexpr int kSeparatorHeight = 1;

} // namespace

TrackListView::TrackListView(LibraryViewModel& library, TrackTableModel& model, QWidget* parent)
    : QWidget(parent)
    , m_library(library)
    , m_model(model)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Hover events are off; help texts come through the tooltip branch of event() instead.
    setAttribute(Qt::WA_Hover, false);
    auto relayout = [this] {
        // After a reset the pressed index may name a different track, so it is dropped.
        m_pressedRow.reset();
        updateGeometry();
        update();
    };
    connect(&model, &QAbstractItemModel::modelReset, this, relayout);
    connect(&model, &QAbstractItemModel::dataChanged, this, qOverload<>(&QWidget::update));
}

int TrackListView::rowPitch() const
{
    // The row height is truncated to whole pixels: a height of 44.6, for example, gives a pitch of
    // 44 + 1 = 45.
    return int(TrackRow::height()) + kSeparatorHeight;
}

int TrackListView::contentHeight() const
{
    const int rows = m_model.rowCount();
    // The last row has no separator below it, so 3 rows at pitch 45 take 134 pixels.
    return rows == 0 ? 0 : rows * rowPitch() - kSeparatorHeight;
}

QSize TrackListView::sizeHint() const
{
    return { 0, contentHeight() };
}

QSize TrackListView::minimumSizeHint() const
{
    return sizeHint();
}

std::optional<int> TrackListView::rowAt(const QPoint& point) const
{
    if (point.y() < 0 || point.y() >= contentHeight() || point.x() < 0 || point.x() >= width())
        return std::nullopt;
    // A separator pixel belongs to the row above it: at pitch 45, y = 44 is still row 0.
    return point.y() / rowPitch();
}

QRect TrackListView::rowRect(int row) const
{
    return QRect(0, row * rowPitch(), width(), int(TrackRow::height()));
}

void TrackListView::paintEvent(QPaintEvent* event)
{
    const int rows = m_model.rowCount();
    if (rows == 0)
        return;
    const QRect exposed = event->rect();
    // Integer division maps the exposed band to rows, and the result is clamped to the model.
    // Example: exposed 90..179 at pitch 45 gives rows 2 and 3.
    const int first = std::clamp(exposed.top() / rowPitch(), 0, rows - 1);
    const int last = std::clamp(exposed.bottom() / rowPitch(), 0, rows - 1);

    QPainter painter(this);
    const QColor line = AppTheme::line();
    for (int row = first; row <= last; ++row) {
        const QRect rect = rowRect(row);
        TrackRow::paint(painter, rect, m_model.track(row), m_model.rowState(row));
        // A separator is drawn only between rows; it starts at the left inset and runs to the
        // right edge.
        if (row + 1 < rows)
            painter.fillRect(QRect(int(TrackColumns::kInsetX), rect.bottom() + 1, width() - int(TrackColumns::kInsetX),
                                 kSeparatorHeight),
                line);
    }
}

void TrackListView::mousePressEvent(QMouseEvent* event)
{
    m_pressedRow = event->button() == Qt::LeftButton ? rowAt(event->position().toPoint()) : std::nullopt;
    event->accept();
}

// Like a button: the row pressed and released under the pointer plays.
void TrackListView::mouseReleaseEvent(QMouseEvent* event)
{
    const std::optional<int> pressed = std::exchange(m_pressedRow, std::nullopt);
    if (event->button() != Qt::LeftButton || !pressed || rowAt(event->position().toPoint()) != pressed)
        return;
    // The track is looked up by the row that was pressed, and the view model plays it by id.
    m_library.playTrack(m_model.track(*pressed).id());
}

void TrackListView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a double click clears the pressed row, so its release does not play the
    // track again after the first click did.
    m_pressedRow.reset();
    event->accept();
}

void TrackListView::contextMenuEvent(QContextMenuEvent* event)
{
    const std::optional<int> row = rowAt(event->pos());
    if (!row)
        return;
    QMenu* menu = makeTrackRowMenu(m_library, m_model.track(*row), this);
    // The menu is parented to this view and deletes itself once closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

bool TrackListView::event(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return QWidget::event(event);
    auto* help = static_cast<QHelpEvent*>(event);
    const std::optional<int> row = rowAt(help->pos());
    if (!row) {
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    const QRect rect = rowRect(*row);
    const Track& track = m_model.track(*row);
    const TrackColumns::Cells cells = TrackColumns::cells(rect, TrackColumns::kQualityCellWidth);
    const QRect quality = cells.quality.toAlignedRect();
    const QRect album = cells.album.toAlignedRect();
    // The tooltip is chosen in this order: the format text over the quality cell, then the whole
    // album name over an album cell whose name is cut, and otherwise the row's availability help.
    if (quality.contains(help->pos()) && !track.format.isEmpty()) {
        QToolTip::showText(help->globalPos(), track.format, this, quality);
    } else if (album.contains(help->pos()) && TrackRow::isAlbumCut(track, cells.album.width())) {
        // A narrow album column cuts the name: read whole here.
        QToolTip::showText(
            help->globalPos(), Qt::convertFromPlainText(track.album, Qt::WhiteSpaceNormal), this, album);
    } else {
        const auto availability = m_model.rowState(*row).availability;
        // Passing the row's rectangle lets Qt hide the tooltip once the pointer leaves the row.
        QToolTip::showText(help->globalPos(), uiText(m_library, TrackRow::helpKey(availability)), this, rect);
    }
    return true;
}

} // namespace quillmere
