#include "player/MiniPlayerView.h"

namespace quillmere {

MiniPlayerView::MiniPlayerView(LibraryViewModel& library, QWidget* parent)
    : QWidget(parent)
    , m_library(library)
{
}

} // namespace quillmere
