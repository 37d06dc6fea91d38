#pragma once

// The context menu of a queue row: love or unlove, add to a playlist (a
// submenu, disabled without playlists), remove from the library. Items that
// need the entry's file do nothing for an entry without one.
//
// Thread: main thread.

#include "model/Models.h"

class QMenu;
class QWidget;

namespace quillmere {

class LibraryViewModel;

// A new menu for `item`, owned by `parent`, its texts in the language of now.
QMenu* makeQueueRowMenu(LibraryViewModel& library, const QueueItem& item, QWidget* parent);

} // namespace quillmere
