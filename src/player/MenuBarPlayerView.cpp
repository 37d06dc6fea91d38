#include "player/MenuBarPlayerView.h"

namespace quillmere {

MenuBarPlayerView::MenuBarPlayerView(LibraryViewModel& library, QWidget* parent)
    : QWidget(parent)
    , m_library(library)
{
}

} // namespace quillmere
