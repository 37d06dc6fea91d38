#pragma once

// Texts of the browser's views, in the language the view model resolves now
// (looked up at each use, never kept).

#include "library/LibraryViewModel.h"
#include "model/Localization.h"

namespace quillmere {

inline QString uiText(const LibraryViewModel& library, L10nKey key)
{
    return L10n::text(key, library.resolvedLanguage());
}

// A name for a menu item: shown as written, "&" not taken as a mnemonic.
inline QString menuItemText(QString text)
{
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace quillmere
