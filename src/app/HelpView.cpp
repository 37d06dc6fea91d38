#include "app/HelpView.h"

namespace quillmere {

HelpView::HelpView(LibraryViewModel& library, QWidget* parent)
    : QWidget(parent)
    , m_library(library)
{
}

} // namespace quillmere
