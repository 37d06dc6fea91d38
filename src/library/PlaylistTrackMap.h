#pragma once

// How a playlist's stored track paths become library rows: each path is
// replaced by the first library row (in library order) whose file has that
// path; paths with no row are left out, so the result keeps the playlist's
// order and is never longer than the playlist.
//
// Thread: any; no state.

#include "model/Models.h"

#include <QList>
#include <QStringList>

namespace quillmere {

QList<Track> orderedTracks(const QList<Track>& library, const QStringList& trackPaths);

} // namespace quillmere
