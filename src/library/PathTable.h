#pragma once

// Per-track tables keyed by track path (loved set, ratings, play counts,
// loudness), built for libraries of tens of thousands of tracks.
//
// The entries are spread over a fixed number of shards, each an implicitly
// shared hash. Copying a table copies only the shard handles, and changing one
// entry of a copy duplicates only that entry's shard. So the view model can
// hand a snapshot of a 50,000-entry table to the defaults writer after every
// change and keep changing its own copy for a few microseconds each time.
//
// Keys are the paths as they are (pathKey): names that differ only by Unicode
// normalisation are different files, and so different entries.
//
// Thread: a table is a value. Distinct copies may be used on different threads
// at once (the shards' reference counts are atomic); one copy is not to be
// shared between threads while it is changed.

#include "model/TextCompare.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <utility>

namespace quillmere {

namespace PathTableDetail {

inline constexpr std::size_t kShardCount = 64;

inline std::size_t shardOf(const QString& canonicalKey)
{
    return qHash(canonicalKey, 0) % kShardCount;
}

// The sharding PathTable and PathSet share: path keys spread over a fixed
// number of implicitly shared containers (QHash or QSet).
template <typename Shard> class Shards {
public:
    qsizetype size() const
    {
        qsizetype total = 0;
        for (const auto& shard : m_shards)
            total += shard.size();
        return total;
    }
    bool isEmpty() const { return size() == 0; }

    bool contains(const QString& path) const
    {
        const QString& key = pathKey(path);
        return shardFor(key).contains(key);
    }
    // The same for a path already made a key (as LibraryIndex::paths() gives them).
    bool containsKey(const QString& key) const
    {
        return shardFor(key).contains(key);
    }

    // Returns whether there was an entry.
    bool remove(const QString& path)
    {
        const QString& key = pathKey(path);
        auto& shard = shardFor(key);
        // Look first, so that removing an absent key never duplicates a shared shard.
        if (!std::as_const(shard).contains(key))
            return false;
        return shard.remove(key);
    }

protected:
    Shard& shardFor(const QString& key) { return m_shards[shardOf(key)]; }
    const Shard& shardFor(const QString& key) const { return m_shards[shardOf(key)]; }
    bool sameEntries(const Shards& other) const { return m_shards == other.m_shards; }

    std::array<Shard, kShardCount> m_shards;
};

} // namespace PathTableDetail

template <typename V> class PathTable : public PathTableDetail::Shards<QHash<QString, V>> {
public:
    std::optional<V> value(const QString& path) const
    {
        const QString& key = pathKey(path);
        const auto& shard = this->shardFor(key);
        const auto it = shard.constFind(key);
        if (it == shard.cend())
            return std::nullopt;
        return *it;
    }

    V value(const QString& path, const V& fallback) const { return value(path).value_or(fallback); }

    void insert(const QString& path, V value)
    {
        const QString& key = pathKey(path);
        this->shardFor(key).insert(key, std::move(value));
    }

    void reserve(qsizetype count)
    {
        for (auto& shard : this->m_shards)
            shard.reserve(count / static_cast<qsizetype>(PathTableDetail::kShardCount) + 1);
    }

    // Calls function(path, value) for every entry, in no particular order.
    template <typename Function> void forEach(Function function) const
    {
        for (const auto& shard : this->m_shards) {
            for (auto it = shard.cbegin(); it != shard.cend(); ++it)
                function(it.key(), it.value());
        }
    }

    QHash<QString, V> toHash() const
    {
        QHash<QString, V> all;
        all.reserve(this->size());
        forEach([&](const QString& path, const V& value) { all.insert(path, value); });
        return all;
    }

    static PathTable fromHash(const QHash<QString, V>& entries)
    {
        PathTable table;
        table.reserve(entries.size());
        for (auto it = entries.cbegin(); it != entries.cend(); ++it)
            table.insert(it.key(), it.value());
        return table;
    }

    friend bool operator==(const PathTable& a, const PathTable& b) { return a.sameEntries(b); }
};

// A set of track paths with the same sharing as PathTable.
class PathSet : public PathTableDetail::Shards<QSet<QString>> {
public:
    void insert(const QString& path)
    {
        const QString& key = pathKey(path);
        shardFor(key).insert(key);
    }

    // Calls function(path) for every path, in no particular order.
    template <typename Function> void forEach(Function function) const
    {
        for (const auto& shard : m_shards) {
            for (const QString& path : shard)
                function(path);
        }
    }

    QStringList toList() const
    {
        QStringList all;
        all.reserve(size());
        forEach([&](const QString& path) { all.append(path); });
        return all;
    }

    static PathSet fromList(const QStringList& paths)
    {
        PathSet set;
        for (const QString& path : paths)
            set.insert(path);
        return set;
    }

    friend bool operator==(const PathSet& a, const PathSet& b) { return a.sameEntries(b); }
};

} // namespace quillmere
