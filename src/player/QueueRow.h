#pragma once

// One line of the play queue, drawn: the state symbol (a speaker while the
// entry plays, else its availability), the title over the artist, the
// duration at the trailing edge; the playing entry on a faint accent tint
// with a 2 px accent bar along its leading edge; the whole row dimmed by its
// file's availability. And the hint that stands in the list while the queue
// is empty.
//
// Thread: main thread (fonts).

#include "library/LibraryViewModel.h"

#include <QRectF>
#include <QString>

class QPainter;

namespace quillmere::QueueRow {

using Availability = LibraryViewModel::TrackAvailabilityState;

// The height of every row, dividers excluded.
qreal height();
// Where the divider under a row begins, from the list's leading edge.
inline constexpr qreal kDividerInset = 36;

QString stateSymbol(const QueueItem& item, bool isPlaying, Availability availability);
QColor symbolColor(const QueueItem& item, Availability availability);
qreal opacity(Availability availability);
L10nKey helpKey(Availability availability);

void paint(QPainter& painter, const QRectF& row, const QueueItem& item, bool isPlaying, Availability availability);

// The drop hint of the empty queue.
qreal hintHeight();
void paintHint(QPainter& painter, const QRectF& rect, const QString& title, const QString& subtitle);

} // namespace quillmere::QueueRow
