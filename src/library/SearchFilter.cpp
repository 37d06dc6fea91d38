#include "library/SearchFilter.h"

#include <QStringMatcher>

#include <algorithm>

namespace quillmere {
namespace {

// Ends every field. Typed text never holds it; a search text that does matches nothing.
constexpr QChar kSeparator = QChar(0);

// The group of a record whose later fields no other record shares: they follow its own, found in the same scan.
constexpr quint32 kInline = ~quint32(0);

// Folds the fields onto the end of the text, each followed by the separator.
void appendFolded(QString& text, const QStringView* begin, const QStringView* end)
{
    for (const QStringView* field = begin; field != end; ++field) {
        text += foldedForSearch(*field);
        text += kSeparator;
    }
}

// One flag per group of the text (`ends` holds the offset just past each): whether the needle is in it. Each hit
// marks its group; the scan goes on from the end of that group. The groups are walked along with the hits, one
// step each: a short needle hits nearly every group, and a search of each hit's group would cost more than the
// walk.
std::vector<bool> groupsHolding(
    QStringView text, const std::vector<qsizetype>& ends, const QString& needle, const QStringMatcher& matcher)
{
    std::vector<bool> holding(ends.size(), false);
    auto group = ends.cbegin();
    qsizetype from = 0;
    while (from < text.size()) {
        const qsizetype hit = needle.size() == 1 ? text.indexOf(needle.front(), from) : matcher.indexIn(text, from);
        if (hit < 0)
            break;
        while (*group <= hit)
            ++group;
        holding[static_cast<std::size_t>(group - ends.cbegin())] = true;
        from = *group;
    }
    return holding;
}

} // namespace

bool isSearchActive(const QString& searchText)
{
    for (const QChar c : searchText) {
        if (!c.isSpace())
            return true;
    }
    return false;
}

QString foldedForSearch(QStringView text)
{
    // Folding may decompose ("İ" becomes "i" and a combining dot): compose afterwards.
    return text.toString().toCaseFolded().normalized(QString::NormalizationForm_C);
}

bool searchMatches(std::initializer_list<QStringView> fields, const QString& searchText)
{
    SearchTexts texts;
    texts.append(fields);
    return texts.matches(searchText).front();
}

void SearchTexts::append(std::initializer_list<QStringView> fields)
{
    const QStringView* own = fields.begin() == fields.end() ? fields.begin() : fields.begin() + 1;
    const qsizetype start = m_shared.size();
    appendFolded(m_shared, own, fields.end());
    shareFieldsFrom(start);
    appendFolded(m_folded, fields.begin(), own);
    m_recordEnds.push_back(m_folded.size());
}

void SearchTexts::shareFieldsFrom(qsizetype start)
{
    if (!m_sharedEnds.empty()) {
        const auto last = static_cast<quint32>(m_sharedEnds.size() - 1);
        const qsizetype lastStart = last == 0 ? 0 : m_sharedEnds[last - 1];
        const QStringView shared(m_shared);
        if (shared.sliced(lastStart, start - lastStart) == shared.sliced(start)) {
            m_shared.truncate(start);
            m_recordShared.push_back(last);
            return;
        }
        // A group of one record costs a second scan for nothing: its fields go back beside that record's own (the
        // last record's, at the end of the text).
        const std::size_t records = m_recordShared.size();
        if (records > 0 && m_recordShared[records - 1] == last
            && (records < 2 || m_recordShared[records - 2] != last)) {
            m_folded += shared.sliced(lastStart, start - lastStart);
            m_recordEnds.back() = m_folded.size();
            m_recordShared.back() = kInline;
            m_shared.remove(lastStart, start - lastStart);
            m_sharedEnds.pop_back();
        }
    }
    m_sharedEnds.push_back(m_shared.size());
    m_recordShared.push_back(static_cast<quint32>(m_sharedEnds.size() - 1));
}

void SearchTexts::append(const SearchTexts& records)
{
    const qsizetype offset = m_folded.size();
    m_folded += records.m_folded;
    m_recordEnds.reserve(m_recordEnds.size() + records.m_recordEnds.size());
    for (const qsizetype end : records.m_recordEnds)
        m_recordEnds.push_back(offset + end);
    const qsizetype sharedOffset = m_shared.size();
    const auto firstGroup = static_cast<quint32>(m_sharedEnds.size());
    m_shared += records.m_shared;
    m_sharedEnds.reserve(m_sharedEnds.size() + records.m_sharedEnds.size());
    for (const qsizetype end : records.m_sharedEnds)
        m_sharedEnds.push_back(sharedOffset + end);
    m_recordShared.reserve(m_recordShared.size() + records.m_recordShared.size());
    for (const quint32 group : records.m_recordShared)
        m_recordShared.push_back(group == kInline ? kInline : firstGroup + group);
}

SearchTexts SearchTexts::withoutRecords(const std::vector<bool>& removed) const
{
    Q_ASSERT(removed.size() == m_recordEnds.size());
    SearchTexts kept;
    kept.reserve(size(), m_folded.size(), m_shared.size());
    const QStringView folded(m_folded);
    const QStringView shared(m_shared);
    // The groups of shared fields still used, numbered anew in the order they are met.
    constexpr quint32 kGone = ~quint32(0);
    std::vector<quint32> renumbered(m_sharedEnds.size(), kGone);
    qsizetype start = 0;
    for (std::size_t record = 0; record < m_recordEnds.size(); ++record) {
        const qsizetype end = m_recordEnds[record];
        if (!removed[record]) {
            kept.m_folded += folded.sliced(start, end - start);
            kept.m_recordEnds.push_back(kept.m_folded.size());
            const quint32 group = m_recordShared[record];
            if (group != kInline && renumbered[group] == kGone) {
                renumbered[group] = static_cast<quint32>(kept.m_sharedEnds.size());
                const qsizetype from = group == 0 ? 0 : m_sharedEnds[group - 1];
                kept.m_shared += shared.sliced(from, m_sharedEnds[group] - from);
                kept.m_sharedEnds.push_back(kept.m_shared.size());
            }
            kept.m_recordShared.push_back(group == kInline ? kInline : renumbered[group]);
        }
        start = end;
    }
    return kept;
}

SearchTexts SearchTexts::withRecordsReplaced(const QList<std::pair<qsizetype, QStringList>>& records) const
{
    // Folded first, so that the text is reserved at the size it ends with: a record that grows must not make
    // the last append move the whole text.
    QList<QString> folded;
    folded.reserve(records.size());
    qsizetype characters = m_folded.size();
    for (const auto& [record, fields] : records) {
        Q_ASSERT(record >= 0 && record < size());
        // All of a replaced record's fields are kept with it (kInline).
        const std::vector<QStringView> views(fields.cbegin(), fields.cend());
        QString text;
        appendFolded(text, views.data(), views.data() + views.size());
        const qsizetype start = record == 0 ? 0 : m_recordEnds[static_cast<std::size_t>(record - 1)];
        characters += text.size() - (m_recordEnds[static_cast<std::size_t>(record)] - start);
        folded.append(std::move(text));
    }
    SearchTexts made;
    made.reserve(size(), characters);
    qsizetype next = 0; // the first record not copied yet
    const auto copyUpTo = [&](qsizetype end) {
        if (end <= next)
            return;
        const qsizetype from = next == 0 ? 0 : m_recordEnds[static_cast<std::size_t>(next - 1)];
        const qsizetype shift = made.m_folded.size() - from;
        made.m_folded += QStringView(m_folded).sliced(from, m_recordEnds[static_cast<std::size_t>(end - 1)] - from);
        for (qsizetype record = next; record < end; ++record)
            made.m_recordEnds.push_back(m_recordEnds[static_cast<std::size_t>(record)] + shift);
        next = end;
    };
    for (qsizetype at = 0; at < records.size(); ++at) {
        const qsizetype record = records[at].first;
        Q_ASSERT(record >= next);
        copyUpTo(record);
        made.m_folded += folded[at];
        made.m_recordEnds.push_back(made.m_folded.size());
        next = record + 1;
    }
    copyUpTo(size());
    Q_ASSERT(made.m_folded.size() == characters);

    // A group no record uses any more stays.
    made.m_shared = m_shared;
    made.m_sharedEnds = m_sharedEnds;
    made.m_recordShared = m_recordShared;
    for (const auto& [record, fields] : records)
        made.m_recordShared[static_cast<std::size_t>(record)] = kInline;
    return made;
}

void SearchTexts::reserve(qsizetype records, qsizetype characters, qsizetype sharedCharacters)
{
    m_recordEnds.reserve(static_cast<std::size_t>(records));
    m_recordShared.reserve(static_cast<std::size_t>(records));
    m_folded.reserve(characters);
    m_shared.reserve(sharedCharacters);
}

std::vector<bool> SearchTexts::matches(const QString& searchText) const
{
    const std::size_t count = m_recordEnds.size();
    if (!isSearchActive(searchText))
        return std::vector<bool>(count, true);
    // Spaces a user leaves at either end are no part of what is looked for.
    const QString needle = foldedForSearch(searchText.trimmed());
    if (needle.contains(kSeparator))
        return std::vector<bool>(count, false);

    const QStringMatcher matcher(needle);
    std::vector<bool> passed = groupsHolding(m_folded, m_recordEnds, needle, matcher);
    const std::vector<bool> sharedPassed = groupsHolding(m_shared, m_sharedEnds, needle, matcher);
    for (std::size_t record = 0; record < count; ++record) {
        const quint32 group = m_recordShared[record];
        if (group != kInline && sharedPassed[group])
            passed[record] = true;
    }
    return passed;
}

} // namespace quillmere
