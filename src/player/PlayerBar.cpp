#include "player/PlayerBar.h"

namespace quillmere {

PlayerBar::PlayerBar(LibraryViewModel& library, QWidget* parent)
    : QWidget(parent)
    , m_library(library)
{
}

} // namespace quillmere
