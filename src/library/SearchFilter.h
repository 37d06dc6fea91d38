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
// into two texts (the records' own fields, and the fields runs of records share);
// each search text is then one scan of each.
//
// Thread: any; no shared state. A SearchTexts is a value.

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QtGlobal>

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
    // Appends one record with its searched fields. The first is the record's own; the fields after it are kept
    // once for a run of records in which they fold alike (the artist, album, genre and format of an album's
    // tracks), so a library's texts take little more room than its titles.
    void append(std::initializer_list<QStringView> fields);
    // Appends the records of another, in their order (a whole made of parts folded apart).
    void append(const SearchTexts& records);
    // Room for the records, the characters of their own fields and those of their shared ones.
    void reserve(qsizetype records, qsizetype characters, qsizetype sharedCharacters = 0);
    qsizetype size() const { return static_cast<qsizetype>(m_recordEnds.size()); }
    // The length of the records' own folded fields together, and of the shared ones (each run's once).
    qsizetype characterCount() const { return m_folded.size(); }
    qsizetype sharedCharacterCount() const { return m_shared.size(); }

    // The same texts without the flagged records (one flag per record), nothing folded again.
    SearchTexts withoutRecords(const std::vector<bool>& removed) const;

    // A copy in which the records at these positions (ascending, each below size()) hold these fields instead.
    SearchTexts withRecordsReplaced(const QList<std::pair<qsizetype, QStringList>>& records) const;

    // One flag per record, in order: whether it passes the search text.
    std::vector<bool> matches(const QString& searchText) const;

private:
    // Makes the fields folded onto the end of m_shared since `start` the next record's shared fields: the last
    // ones when they are the same, new ones otherwise (and then the last ones, when one record alone has them,
    // go back beside that record's own).
    void shareFieldsFrom(qsizetype start);

    // Every record's own folded field, each followed by a separator no search text contains.
    QString m_folded;
    // For each record, the offset just past its own field (and its later fields, where they are kept with it).
    std::vector<qsizetype> m_recordEnds;
    // The shared fields, folded and separated alike, one group after another; the offset just past each group;
    // and each record's group (none for a record whose later fields no record beside it shares: they follow its
    // own field in m_folded).
    QString m_shared;
    std::vector<qsizetype> m_sharedEnds;
    std::vector<quint32> m_recordShared;
};

} // namespace quillmere
