#pragma once

// The context menu of a track row: love or unlove, rate, add to a playlist,
// remove from the selected playlist, remove from the library. Every item acts
// on the view model with the track's path; items that need the path do
// nothing for a track without a file.
//
// Thread: main thread.

#include "model/Models.h"

class QMenu;
class QWidget;

namespace quillmere {

class LibraryViewModel;

// A new menu for `track`, owned by `parent`, its texts in the language of now.
QMenu* makeTrackRowMenu(LibraryViewModel& library, const Track& track, QWidget* parent);

} // namespace quillmere
