// Maintenance: duplicates and files that cannot play.

#include "library/LibraryViewModel.h"

namespace quillmere {

int LibraryViewModel::maintenanceActionCount() const
{
    return static_cast<int>(m_unavailablePaths.size() + m_cloudPendingPaths.size()) + m_duplicateGroupCount;
}

} // namespace quillmere
