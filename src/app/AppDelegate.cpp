#include "app/AppDelegate.h"

#include "library/LibraryViewModel.h"

namespace quillmere {

QPointer<LibraryViewModel> AppDelegate::s_library;

LibraryViewModel* AppDelegate::library()
{
    return s_library.data();
}

void AppDelegate::setLibrary(LibraryViewModel* library)
{
    s_library = library;
}

} // namespace quillmere
