#include "player/NowPlayingPanel.h"

namespace quillmere {

NowPlayingPanel::NowPlayingPanel(LibraryViewModel& library, QWidget* parent)
    : QWidget(parent)
    , m_library(library)
{
}

} // namespace quillmere
