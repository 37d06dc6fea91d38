#pragma once

// Tags as FFmpeg's demuxers collect them: a list of key/value byte strings
// whose keys compare without ASCII case. The header readers fill one exactly
// as FFmpeg would (a replaced entry moves to the end, a kept one stays, values
// may be joined), so a file reads the same whether its header is parsed here
// or by FFmpeg's stream analysis.
//
// Thread: a plain value; no sharing.

#include <QByteArray>
#include <QList>

#include <utility>

namespace quillmere {

// A native key and the generic name FFmpeg gives it.
struct TagKeyConversion {
    const char* native;
    const char* generic;
};

class TagDictionary {
public:
    enum class Set { replace, keepExisting, append };

    // Sets key to value: `replace` moves the entry to the end (the last entry
    // takes the old one's place), `keepExisting` leaves an existing entry,
    // `append` adds the value to the existing one and moves it like `replace`.
    void set(const QByteArray& key, const QByteArray& value, Set how = Set::replace);
    void remove(const QByteArray& key, bool matchCase = false);
    const QByteArray* value(const QByteArray& key, bool matchCase = false) const;

    // Renames native keys to their generic names, rebuilding the list in order.
    void convert(const TagKeyConversion* table);

    const QList<std::pair<QByteArray, QByteArray>>& entries() const { return m_entries; }
    bool isEmpty() const { return m_entries.isEmpty(); }

private:
    qsizetype indexOf(const QByteArray& key, bool matchCase) const;
    void removeAt(qsizetype at);

    QList<std::pair<QByteArray, QByteArray>> m_entries;
};

} // namespace quillmere
