#pragma once

// Text identity as the library means it: canonically equivalent Unicode texts
// (a precomposed "é" and "e" + combining acute) are the same text. Record
// equality, record hashing and every per-track key go through these.

#include <QCollator>
#include <QString>

#include <optional>

namespace quillmere {

// The canonical composed form (NFC); returns the text itself when already composed.
// Never for track paths: see pathKey().
QString canonicalText(const QString& text);

bool textEquals(const QString& a, const QString& b);

size_t textHash(const QString& text, size_t seed = 0);

// Track paths are compared as the file system compares names: by their bytes.
// Names that differ only by Unicode normalisation ("Café" with a precomposed
// "é", and with "e" + combining acute) are distinct files on Linux file
// systems, so a path is never composed. pathKey() is the form in which paths
// are kept as keys and compared.
inline const QString& pathKey(const QString& path)
{
    return path;
}
inline bool pathEquals(const QString& a, const QString& b)
{
    return a == b;
}

// Plain text order: code point by code point, case-sensitive, no locale
// (upper case before lower case, "Disc 10" before "Disc 2"). Pass texts in
// their canonical form to order canonically equivalent spellings alike.
bool codePointLess(const QString& a, const QString& b);

// The localized case-insensitive comparison of the default locale (the
// system's unless a test sets another). Keys made once per text make sorting
// cheap; two texts compare the same exactly when their keys compare equal.
// Thread: one object per thread.
class LocalizedCollation {
public:
    LocalizedCollation();

    class Key {
        friend class LocalizedCollation;
        QString m_folded; // the C locale: case-folded text in code-unit order
        std::optional<QCollatorSortKey> m_sortKey;
    };

    Key key(const QString& text) const;
    // Negative, zero or positive as a sorts before, with or after b.
    int compare(const Key& a, const Key& b) const;
    int compare(const QString& a, const QString& b) const;

private:
    bool m_isC = false;
    QCollator m_collator;
};

} // namespace quillmere
