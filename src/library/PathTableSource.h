#pragma once

// Deferred defaults values for the per-track tables: the main thread hands the
// store a snapshot of the table (a copy of its shard handles, a few
// microseconds for any size) and the defaults writer thread turns it into the
// stored form when it writes the file.
//
// Thread: made on the main thread, read on the writer thread; the snapshot is
// never changed after it is made.

#include "library/PathTable.h"
#include "platform/DefaultsValue.h"

#include <memory>

namespace quillmere {

// path -> integer (ratings, play counts) or path -> list of reals (loudness).
template <typename V> class PathTableSource : public DefaultsValue::Source {
public:
    explicit PathTableSource(PathTable<V> snapshot)
        : m_snapshot(std::move(snapshot))
    {
    }

    DefaultsValue materialize() const override
    {
        DefaultsValue::Dictionary entries;
        entries.reserve(m_snapshot.size());
        m_snapshot.forEach([&](const QString& path, const V& value) { entries.insert(path, toValue(value)); });
        return DefaultsValue::dictionary(std::move(entries));
    }

    static DefaultsValue deferred(PathTable<V> table)
    {
        return DefaultsValue::deferred(std::make_shared<const PathTableSource>(std::move(table)));
    }

private:
    static DefaultsValue toValue(qint64 value) { return DefaultsValue::number(static_cast<double>(value)); }
    static DefaultsValue toValue(const QList<double>& values) { return DefaultsValue::numberList(values); }

    const PathTable<V> m_snapshot;
};

// A set of paths, stored as a list of texts in no particular order.
class PathSetSource : public DefaultsValue::Source {
public:
    explicit PathSetSource(PathSet snapshot)
        : m_snapshot(std::move(snapshot))
    {
    }

    DefaultsValue materialize() const override { return DefaultsValue::textList(m_snapshot.toList()); }

    static DefaultsValue deferred(PathSet set)
    {
        return DefaultsValue::deferred(std::make_shared<const PathSetSource>(std::move(set)));
    }

private:
    const PathSet m_snapshot;
};

} // namespace quillmere
