// Display texts of the queue and the library.

#include "library/LibraryViewModel.h"

namespace quillmere {

std::optional<QString> LibraryViewModel::queuePositionText() const
{
    const std::optional<qsizetype> index = playingIndex();
    if (!index)
        return std::nullopt;
    return QStringLiteral("%1 / %2").arg(*index + 1).arg(m_queue.size());
}

std::optional<QString> LibraryViewModel::queueSourceText() const
{
    if (m_queue.isEmpty())
        return std::nullopt;
    const ResolvedLanguage language = resolvedLanguage();
    return L10n::text(L10nKey::playingFrom, language) + QStringLiteral(": ")
        + m_queueSourceLabel.value_or(L10n::text(L10nKey::library, language));
}

QString LibraryViewModel::playlistCount() const
{
    return L10n::playlistCount(m_queue.size(), resolvedLanguage());
}

} // namespace quillmere
