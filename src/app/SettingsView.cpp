#include "app/SettingsView.h"

namespace quillmere {

SettingsView::SettingsView(LibraryViewModel& library, QWidget* parent)
    : QWidget(parent)
    , m_library(library)
{
}

} // namespace quillmere
