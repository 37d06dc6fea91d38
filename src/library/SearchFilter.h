#pragma once

// The browser's search: which records pass a search text.
//
// A record passes when one of its searched fields contains the search text,
// without regard to letter case (Unicode case folding) and with accents
// significant ("e" does not find "é"); canonically equivalent spellings match
// alike. White space and line breaks at either end of the search text are
// left out ("One Breath " finds "One Breath"); spaces inside it take part. A
// text that is blank searches nothing: every record passes. The filter keeps
// its input's order; there is no ranking.
//
// SearchTexts folds the fields of many records once, when the records change,
// into one text; each search text is then one scan of it.
//
// Thread: any; no shared state. A SearchTexts is a value.

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <initializer_list>
#include <utility>
#include <vector>

namespace quillmere {

// Whether the search narrows anything: the trimmed text is not empty.
bool isSearchActive(const QString& searchText);

// The form in which texts are compared: case-folded and canonically composed.
QString foldedForSearch(QStringView text);

// Whether one of the fields contains the search text by the rule above (true while the search is not active).
bool searchMatches(std::initializer_list<QStringView> fields, const QString& searchText);

class SearchTexts {
public:
    // Appends one record with its searched fields.
    void append(std::initializer_list<QStringView> fields);
    // Appends the records of another, in their order (a whole made of parts folded apart).
    void append(const SearchTexts& records);
    void reserve(qsizetype records, qsizetype characters);
    qsizetype size() const { return static_cast<qsizetype>(m_recordEnds.size()); }
    // The length of all records' folded texts together.
    qsizetype characterCount() const { return m_folded.size(); }

    // The same texts without the flagged records (one flag per record), nothing folded again.
    SearchTexts withoutRecords(const std::vector<bool>& removed) const;

    // A copy in which the records at these positions (ascending, each below size()) hold these fields instead.
    SearchTexts withRecordsReplaced(const QList<std::pair<qsizetype, QStringList>>& records) const;

    // One flag per record, in order: whether it passes the search text.
    std::vector<bool> matches(const QString& searchText) const;

private:
    // Every record's folded fields, each followed by a separator no search text contains.
    QString m_folded;
    // For each record, the offset just past its last field.
    std::vector<qsizetype> m_recordEnds;
};

} // namespace quillmere
