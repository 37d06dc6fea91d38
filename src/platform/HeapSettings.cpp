#include "platform/HeapSettings.h"

#include "platform/Logging.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace quillmere::HeapSettings {

bool apply()
{
#if defined(__GLIBC__)
    // Setting a limit also stops glibc from moving either later.
    if (mallopt(M_MMAP_THRESHOLD, static_cast<int>(kSeparateBlockBytes)) == 1
        && mallopt(M_TRIM_THRESHOLD, static_cast<int>(kKeptTopBytes)) == 1)
        return true;
#endif
    qCInfo(lcPlatform, "heap: the allocator keeps its own limits for large blocks and free space");
    return false;
}

} // namespace quillmere::HeapSettings
