#include "browser/LibraryMaintenanceView.h"

namespace quillmere {

LibraryMaintenanceView::LibraryMaintenanceView(LibraryViewModel& library, QWidget* parent)
    : QWidget(parent)
    , m_library(library)
{
}

} // namespace quillmere
