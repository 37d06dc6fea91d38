/*
 * Holds the play queue's entries, a cache of their track paths filled on demand, and the index of
 * the current entry, which should be the only entry flagged isPlaying. replace, append, adopt,
 * adoptRemaining, move, changeEntry and a removeIf that removes something each bump m_revision.
 * adopt and adoptRemaining take lists built elsewhere from an earlier state, Grown or Remaining,
 * and refuse them when that state is out of date. remaining() works on a Snapshot in two passes
 * spread over the library work pool: one finds the entries that go, the other copies the entries
 * that stay.
 */
#include "library/PlayQueue.h"

#include "library/LibraryWorkPool.h"
#include "model/OrderedBatch.h"
#include "model/TextCompare.h"

#include <algorithm>
#include <utility>

namespace quillmere {

namespace {

// Entries per piece of work when remaining() spreads its passes over the work pool.
constexpr qsizetype kRemainingChunk = 4096;

} // namespace

PlayQueue::Replaced PlayQueue::replace(QList<QueueItem> entries)
{
    ++m_revision;
    // The old entries and paths go back to the caller. The path cache is emptied because it
    // described the old entries; normalizeFlags(0) then makes the first flagged new entry current
    // and unflags the rest.
    Replaced replaced { std::exchange(m_entries, std::move(entries)), std::exchange(m_paths, {}) };
    m_current.reset();
    normalizeFlags(0);
    return replaced;
}

void PlayQueue::append(QList<QueueItem> entries, QStringList paths)
{
    ++m_revision;
    const qsizetype first = m_entries.size();
    if (!paths.isEmpty()) {
        Q_ASSERT(paths.size() == entries.size());
        // The cache is first sized to the old entries, with unfilled slots empty, so that each
        // given path lines up with its entry. Without paths the cache stays short and pathAt fills
        // it later.
        m_paths.resize(static_cast<std::size_t>(first));
        m_paths.reserve(static_cast<std::size_t>(first + paths.size()));
        for (QString& path : paths)
            m_paths.emplace_back(std::move(path));
    }
    if (m_entries.isEmpty())
        m_entries = std::move(entries); // taken as it is: a restored library is not copied entry by entry
    else
        m_entries.append(std::move(entries));
    // Only the appended range is checked: a current entry that was already there stays current,
    // and any flags that came with the new entries are cleared.
    normalizeFlags(first);
}

std::optional<QList<QueueItem>> PlayQueue::adopt(Grown grown)
{
    // Grown must start from this revision and have copied exactly the entries held now; the
    // entries it adds beyond those are the ones normalizeFlags checks.
    if (grown.revision != m_revision || grown.copied != m_entries.size())
        return std::nullopt;
    ++m_revision;
    // The copy carries the flag as it was; the current entry may have moved on since.
    carryFlag(grown.entries, grown.current, m_current);
    std::optional<QList<QueueItem>> replaced = std::exchange(m_entries, std::move(grown.entries));
    m_paths = std::move(grown.paths);
    normalizeFlags(grown.copied);
    return replaced;
}

void PlayQueue::carryFlag(QList<QueueItem>& entries, std::optional<qsizetype> then, std::optional<qsizetype> now)
{
    // Moves the isPlaying flag within entries from index then to index now; both must be valid
    // indices of entries.
    if (then == now)
        return;
    if (then)
        entries[*then].isPlaying = false;
    if (now)
        entries[*now].isPlaying = true;
}

void PlayQueue::changeEntry(qsizetype index, const std::function<void(QueueItem&)>& change)
{
    ++m_revision;
    QueueItem& entry = m_entries[index];
    [[maybe_unused]] const bool flagged = entry.isPlaying;
    change(entry);
    // change must leave isPlaying as it found it; only debug builds check this.
    Q_ASSERT(entry.isPlaying == flagged);
}

void PlayQueue::normalizeFlags(qsizetype from)
{
    // Reads through a const view, so a list without stray flags is never detached.
    const QList<QueueItem>& view = m_entries;
    for (qsizetype index = from; index < view.size(); ++index) {
        if (!view[index].isPlaying)
            continue;
        // The first flagged entry becomes current when none is; each later flag is cleared.
        if (m_current)
            m_entries[index].isPlaying = false;
        else
            m_current = index;
    }
}

void PlayQueue::move(qsizetype from, qsizetype to)
{
    if (from == to || from < 0 || to < 0 || from >= m_entries.size() || to >= m_entries.size())
        return;
    ++m_revision;
    m_entries.move(from, to);
    // When the cache covers both indices it is rotated like the entries. Moving 1 to 3 turns
    // a,b,c,d into a,c,d,b.
    if (std::cmp_less(std::max(from, to), m_paths.size())) {
        if (from < to)
            std::rotate(m_paths.begin() + from, m_paths.begin() + from + 1, m_paths.begin() + to + 1);
        else
            std::rotate(m_paths.begin() + to, m_paths.begin() + from, m_paths.begin() + from + 1);
    } else {
        m_paths.clear(); // rarely worth repairing: the paths come back on demand
    }
    if (!m_current)
        return;
    // The current index follows its entry. With current 2, moving 1 to 3 makes it 1; moving 3 to 0
    // makes it 3.
    if (*m_current == from)
        m_current = to;
    else if (from < *m_current && *m_current <= to)
        --*m_current;
    else if (to <= *m_current && *m_current < from)
        ++*m_current;
}

qsizetype PlayQueue::removeIf(const std::function<bool(const QueueItem&)>& remove)
{
    const QList<QueueItem>& view = m_entries;
    // The first pass only reads, so a queue with nothing to remove is never detached and keeps its
    // revision.
    std::vector<bool> removing(view.size());
    qsizetype removed = 0;
    for (qsizetype index = 0; index < view.size(); ++index) {
        removing[index] = remove(view[index]);
        removed += removing[index] ? 1 : 0;
    }
    if (removed == 0)
        return 0;
    ++m_revision;

    // Entries this queue alone holds are moved over; shared ones are copied, leaving the other holders theirs.
    const bool sole = m_entries.isDetached();
    QList<QueueItem> kept;
    kept.reserve(view.size() - removed);
    std::vector<std::optional<QString>> keptPaths;
    std::optional<qsizetype> current;
    for (qsizetype index = 0; index < view.size(); ++index) {
        if (removing[index])
            continue;
        if (m_current == index)
            current = kept.size();
        // A path is carried over only when the cache reached this index; otherwise the slot stays
        // empty for pathAt to fill.
        if (!m_paths.empty())
            keptPaths.push_back(std::cmp_less(index, m_paths.size()) ? std::move(m_paths[index]) : std::nullopt);
        if (sole)
            kept.append(std::move(m_entries[index]));
        else
            kept.append(view[index]);
    }
    m_entries = std::move(kept);
    m_paths = std::move(keptPaths);
    // Stays empty when the current entry was removed, along with its flag.
    m_current = current;
    return removed;
}

PlayQueue::Remaining PlayQueue::remaining(const Snapshot& snapshot, const std::function<bool(const QString& path)>& goes)
{
    // goes is called from the chunks' work, which can run on the library pool's threads, so it
    // must be callable there.
    const QList<QueueItem>& entries = snapshot.entries;
    const auto count = static_cast<std::size_t>(entries.size());
    const QList<qsizetype> starts = chunkStarts(entries.size(), kRemainingChunk);
    const auto endOf = [&](qsizetype start) { return std::min(start + kRemainingChunk, entries.size()); };

    // Each entry's path and whether it goes, chunk by chunk on the library's work pool.
    std::vector<QString> paths(count);
    std::vector<bool> gone(count, false);
    const QList<std::vector<qsizetype>> goneByChunk = mapInOrder(libraryWorkPool(), starts, [&](qsizetype start) {
        std::vector<qsizetype> rows;
        for (qsizetype index = start; index < endOf(start); ++index) {
            const std::optional<QUrl>& url = entries[index].sourceURL();
            const std::optional<QString>& known
                = std::cmp_less(index, snapshot.paths.size()) ? snapshot.paths[index] : std::nullopt;
            // Each chunk writes only its own slots of paths. gone is a packed bit vector, so it is
            // filled afterwards on this thread rather than from the chunks. Entries without a URL
            // get an empty path and never go.
            QString& path = paths[static_cast<std::size_t>(index)];
            path = known ? *known : url ? trackPath(*url) : QString();
            if (url && goes(path))
                rows.push_back(index);
        }
        return rows;
    });

    Remaining left;
    left.revision = snapshot.revision;
    left.positions.assign(count, -1);
    for (const std::vector<qsizetype>& rows : goneByChunk) {
        for (const qsizetype index : rows)
            gone[static_cast<std::size_t>(index)] = true;
        left.removed += static_cast<qsizetype>(rows.size());
    }
    qsizetype next = 0;
    // positions maps each old index to its new one, or -1. With five entries where 1 and 3 go it
    // becomes 0,-1,1,-1,2, and a current 4 becomes 2.
    for (std::size_t index = 0; index < count; ++index) {
        if (gone[index])
            continue;
        left.positions[index] = next;
        if (snapshot.current == static_cast<qsizetype>(index))
            left.current = next;
        ++next;
    }

    // The entries that stay copied to their places, also on the pool.
    left.paths.resize(static_cast<std::size_t>(next));
    // When nothing goes, the snapshot's list is shared as it is instead of copied.
    left.entries = left.removed == 0 ? entries : keptInOrder(libraryWorkPool(), entries, gone, kRemainingChunk);
    for (std::size_t index = 0; index < count; ++index) {
        if (left.positions[index] >= 0)
            left.paths[static_cast<std::size_t>(left.positions[index])] = std::move(paths[index]);
    }
    return left;
}

std::optional<QList<QueueItem>> PlayQueue::adoptRemaining(Remaining remaining)
{
    // Any change since the snapshot, or a different size, rejects the result.
    if (remaining.revision != m_revision || std::cmp_not_equal(remaining.positions.size(), m_entries.size()))
        return std::nullopt;
    ++m_revision;
    std::optional<qsizetype> current;
    // The current entry now is mapped through positions; if it went, the queue ends up with no
    // current entry.
    if (m_current && remaining.positions[static_cast<std::size_t>(*m_current)] >= 0)
        current = remaining.positions[static_cast<std::size_t>(*m_current)];
    // The entries carry the flag as it was when the snapshot was made.
    carryFlag(remaining.entries, remaining.current, current);
    std::optional<QList<QueueItem>> replaced = std::exchange(m_entries, std::move(remaining.entries));
    m_paths = std::move(remaining.paths);
    m_current = current;
    return replaced;
}

void PlayQueue::setCurrent(std::optional<qsizetype> index)
{
    // No revision bump: only the flag moves, from the old current entry to the new one.
    if (m_current == index)
        return;
    if (m_current)
        m_entries[*m_current].isPlaying = false;
    m_current = index;
    if (m_current)
        m_entries[*m_current].isPlaying = true;
}

std::optional<qsizetype> PlayQueue::indexOf(const QUuid& id) const
{
    for (qsizetype index = 0; index < m_entries.size(); ++index) {
        if (m_entries[index].id() == id)
            return index;
    }
    return std::nullopt;
}

std::optional<qsizetype> PlayQueue::indexOfPath(const QString& path) const
{
    for (qsizetype index = 0; index < m_entries.size(); ++index) {
        // A linear scan that fills the path cache for each entry it reaches.
        if (m_entries[index].sourceURL() && pathEquals(pathAt(index), path))
            return index;
    }
    return std::nullopt;
}

const QString& PlayQueue::pathAt(qsizetype index) const
{
    // The method is const yet fills the cache: an index beyond the cache grows it to the full
    // queue length.
    if (std::cmp_less_equal(m_paths.size(), index))
        m_paths.resize(m_entries.size());
    std::optional<QString>& slot = m_paths[index];
    if (!slot) {
        const std::optional<QUrl>& url = m_entries[index].sourceURL();
        // An entry without a source URL caches an empty path.
        slot = url ? trackPath(*url) : QString();
    }
    return *slot;
}

} // namespace quillmere
