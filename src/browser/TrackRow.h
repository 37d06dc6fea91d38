#pragma once

// One line of the track table, drawn: the availability symbol, the title with
// its loved mark and stars over the artist, then album, quality and time in
// the shared column grid (TrackColumns), a playing bar along the leading edge,
// and the whole row dimmed by the file's availability. Rows carry no
// background, hover or selection look of their own.
//
// Thread: main thread (fonts).

#include "browser/TrackTableModel.h"
#include "model/Localization.h"

#include <QRectF>
#include <QString>

class QPainter;

namespace quillmere {

namespace TrackRow {

// The height of every row, separators excluded.
qreal height();

// Opacity of a row's content by availability: 1, 0.72 or 0.45.
qreal opacity(TrackTableModel::Availability availability);
// The symbol shown in the title column by availability.
QString symbol(TrackTableModel::Availability availability);
// The help text of a row by availability.
L10nKey helpKey(TrackTableModel::Availability availability);

// Whether the album's name is cut in an album cell `albumCell` wide.
bool isAlbumCut(const Track& track, qreal albumCell);

void paint(QPainter& painter, const QRectF& row, const Track& track, const TrackTableModel::RowState& state);

} // namespace TrackRow

} // namespace quillmere
