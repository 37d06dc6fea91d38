#include "library/SearchFilter.h"

#include <QStringMatcher>

#include <algorithm>

namespace quillmere {
namespace {

// Ends every field. Typed text never holds it; a search text that does matches nothing.
constexpr QChar kSeparator = QChar(0);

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
    for (const QStringView field : fields) {
        m_folded += foldedForSearch(field);
        m_folded += kSeparator;
    }
    m_recordEnds.push_back(m_folded.size());
}

void SearchTexts::append(const SearchTexts& records)
{
    const qsizetype offset = m_folded.size();
    m_folded += records.m_folded;
    m_recordEnds.reserve(m_recordEnds.size() + records.m_recordEnds.size());
    for (const qsizetype end : records.m_recordEnds)
        m_recordEnds.push_back(offset + end);
}

SearchTexts SearchTexts::withoutRecords(const std::vector<bool>& removed) const
{
    Q_ASSERT(removed.size() == m_recordEnds.size());
    SearchTexts kept;
    kept.reserve(size(), m_folded.size());
    const QStringView folded(m_folded);
    qsizetype start = 0;
    for (std::size_t record = 0; record < m_recordEnds.size(); ++record) {
        const qsizetype end = m_recordEnds[record];
        if (!removed[record]) {
            kept.m_folded += folded.sliced(start, end - start);
            kept.m_recordEnds.push_back(kept.m_folded.size());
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
        QString text;
        for (const QString& field : fields) {
            text += foldedForSearch(field);
            text += kSeparator;
        }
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
    return made;
}

void SearchTexts::reserve(qsizetype records, qsizetype characters)
{
    m_recordEnds.reserve(static_cast<std::size_t>(records));
    m_folded.reserve(characters);
}

std::vector<bool> SearchTexts::matches(const QString& searchText) const
{
    const std::size_t count = m_recordEnds.size();
    if (!isSearchActive(searchText))
        return std::vector<bool>(count, true);
    std::vector<bool> passed(count, false);
    // Spaces a user leaves at either end are no part of what is looked for.
    const QString needle = foldedForSearch(searchText.trimmed());
    if (needle.contains(kSeparator))
        return passed;

    // Each hit marks its record; the scan goes on from the end of that record.
    const QStringMatcher matcher(needle);
    const QStringView folded(m_folded);
    auto record = m_recordEnds.cbegin();
    qsizetype from = 0;
    while (from < folded.size()) {
        const qsizetype hit = needle.size() == 1 ? folded.indexOf(needle.front(), from) : matcher.indexIn(folded, from);
        if (hit < 0)
            break;
        record = std::upper_bound(record, m_recordEnds.cend(), hit);
        passed[static_cast<std::size_t>(record - m_recordEnds.cbegin())] = true;
        from = *record;
    }
    return passed;
}

} // namespace quillmere
