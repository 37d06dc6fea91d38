#include "app/SidebarView.h"

namespace quillmere {

SidebarView::SidebarView(LibraryViewModel& library, QWidget* parent)
    : QWidget(parent)
    , m_library(library)
{
}

} // namespace quillmere
