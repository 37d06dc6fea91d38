#include "player/FullScreenPlayerView.h"

namespace quillmere {

FullScreenPlayerView::FullScreenPlayerView(LibraryViewModel& library, QWidget* parent)
    : QWidget(parent)
    , m_library(library)
{
}

} // namespace quillmere
