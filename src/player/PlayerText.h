#pragma once

// Texts of the player surfaces, in the language the view model resolves now
// (looked up at each use, never kept), and the safe forms of texts that come
// from files (titles, artists, playlist names): never read as markup.
//
// Thread: main thread.

#include "library/LibraryViewModel.h"
#include "model/Localization.h"

#include <QTextDocument>

namespace quillmere {

inline QString playerText(const LibraryViewModel& library, L10nKey key)
{
    return L10n::text(key, library.resolvedLanguage());
}

// A tool tip showing `text` exactly as written, whatever it looks like.
inline QString plainToolTip(const QString& text)
{
    return text.isEmpty() ? QString() : Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

// A menu item's text shown as written: "&" is not taken as a mnemonic.
inline QString plainMenuText(QString text)
{
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace quillmere
