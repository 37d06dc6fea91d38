/*
 * Keeps tags as an ordered list that is searched front to back, and replaces or removes entries
 * the way FFmpeg's dictionary does. When an entry is removed, the last entry fills its slot, so
 * set() with replace moves the key to the end of the list.
 */
#include "platform/TagDictionary.h"

namespace quillmere {

qsizetype TagDictionary::indexOf(const QByteArray& key, bool matchCase) const
{
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        const QByteArray& existing = m_entries[i].first;
        if (matchCase ? existing == key : existing.compare(key, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

void TagDictionary::set(const QByteArray& key, const QByteArray& value, Set how)
{
    // The lookup ignores case, so "Title" replaces "TITLE", and the new entry takes the spelling
    // of `key`.
    const qsizetype at = indexOf(key, false);
    QByteArray joined = value;
    if (at >= 0) {
        if (how == Set::keepExisting)
            return;
        if (how == Set::append)
            joined = m_entries[at].second + value;
        removeAt(at);
    }
    m_entries.append({ key, joined });
}

void TagDictionary::remove(const QByteArray& key, bool matchCase)
{
    const qsizetype at = indexOf(key, matchCase);
    if (at >= 0)
        removeAt(at);
}

void TagDictionary::removeAt(qsizetype at)
{
    // As FFmpeg does: the last entry takes the removed one's place.
    QByteArray key = m_entries.last().first;
    QByteArray value = m_entries.last().second;
    // Example: removing index 1 of [a, b, c] leaves [a, c]; when `at` was the last index, nothing
    // is moved back.
    m_entries.removeLast();
    if (at < m_entries.size())
        m_entries[at] = { std::move(key), std::move(value) };
}

const QByteArray* TagDictionary::value(const QByteArray& key, bool matchCase) const
{
    const qsizetype at = indexOf(key, matchCase);
    // The pointer points into the list and lasts only until the list is next changed.
    return at < 0 ? nullptr : &m_entries[at].second;
}

void TagDictionary::convert(const TagKeyConversion* table)
{
    TagDictionary converted;
    for (const auto& [key, value] : m_entries) {
        QByteArray name = key;
        // The table ends at an entry whose native name is null.
        for (const TagKeyConversion* entry = table; entry->native; ++entry) {
            if (key.compare(QByteArrayView(entry->native), Qt::CaseInsensitive) == 0) {
                name = entry->generic;
                break;
            }
        }
        converted.set(name, value);
    }
    *this = std::move(converted);
}

} // namespace quillmere
