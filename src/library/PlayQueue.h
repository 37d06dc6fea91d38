#pragma once

// The play queue ("Up Next"): its entries in order, which of them is the
// current one, and the shuffle history.
//
// The current entry is the one whose isPlaying flag is set; the queue keeps
// its index beside the list and repairs it on every insert, move and removal,
// so finding it costs nothing and moving it touches two entries. At most one
// entry carries the flag: a list handed in with several keeps the first.
//
// The track path of each entry (the key of the availability sets) is worked
// out the first time it is asked for and kept while the entry stays.
//
// A long queue grows off the main thread: a copy of the entries (grownCopy())
// is made anew on a worker with the new entries appended, and taken whole by
// adopt() when nothing but the current entry changed meanwhile.
//
// The shuffle history holds the ids of the entries started since it was last
// emptied; ids of entries no longer in the queue are harmless in it.
//
// Thread: main thread (a value owned by the view model).

#include "model/Models.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <optional>
#include <vector>

namespace quillmere {

class PlayQueue {
public:
    // The entries grown elsewhere: see grownCopy() and adopt().
    struct Grown {
        QList<QueueItem> entries;
        // Each entry's track path (as pathAt() gives it); none where it was not worked out.
        std::vector<std::optional<QString>> paths;
        qsizetype copied = 0; // the entries that came from the queue; the rest are new
        std::optional<qsizetype> current; // the queue's current entry when copied
        quint64 revision = 0; // the queue's when copied
    };

    // The queue as it is now, to be thinned out on another thread (remaining()).
    struct Snapshot {
        QList<QueueItem> entries;
        std::vector<std::optional<QString>> paths; // as worked out so far: see pathAt()
        std::optional<qsizetype> current;
        quint64 revision = 0;
    };
    // What is left of a snapshot when some entries go: see adoptRemaining().
    struct Remaining {
        QList<QueueItem> entries;
        std::vector<std::optional<QString>> paths;
        std::vector<qsizetype> positions; // each snapshot entry's index among those left; -1 for one that goes
        std::optional<qsizetype> current; // the snapshot's current entry among those left
        quint64 revision = 0;
        qsizetype removed = 0;
    };

    const QList<QueueItem>& entries() const { return m_entries; }
    qsizetype size() const { return m_entries.size(); }
    bool isEmpty() const { return m_entries.isEmpty(); }
    const QueueItem& at(qsizetype index) const { return m_entries[index]; }

    // The flagged entry; none when no entry is flagged.
    std::optional<qsizetype> currentIndex() const { return m_current; }
    const QueueItem* current() const { return m_current ? &m_entries[*m_current] : nullptr; }

    // What replace() let go: the entries and the paths worked out for them.
    struct Replaced {
        QList<QueueItem> entries;
        std::vector<std::optional<QString>> paths;
    };
    // The whole list at once; its first flagged entry becomes the current one. Returns what it held, for the
    // caller to let go where freeing a large queue holds nothing up.
    Replaced replace(QList<QueueItem> entries);
    // New entries at the end, in their order. A flagged one becomes current only while none is.
    // `paths`, when given, holds each entry's track path (as pathAt() gives it), worked out elsewhere.
    void append(QList<QueueItem> entries, QStringList paths = {});
    // Moves one entry so that it ends at index `to`; the current entry stays current wherever it goes.
    void move(qsizetype from, qsizetype to);
    // Removes the entries the predicate names; returns how many went. The
    // current entry, when removed, leaves no current entry behind.
    qsizetype removeIf(const std::function<bool(const QueueItem&)>& remove);

    // Moves the flag to this entry (none clears it): two entries change at most.
    void setCurrent(std::optional<qsizetype> index);
    // Changes the texts of one entry where it stands; its id, file and flag stay. No other entry is copied.
    void changeEntry(qsizetype index, const std::function<void(QueueItem&)>& change);

    // The first entry with the id or the track path; none when there is none.
    std::optional<qsizetype> indexOf(const QUuid& id) const;
    std::optional<qsizetype> indexOfPath(const QString& path) const;
    // The entry's track path; empty for an entry without a file.
    const QString& pathAt(qsizetype index) const;

    // Changes with every change of the entries but the current one.
    quint64 revision() const { return m_revision; }
    // The entries as they are now, shared (cheap), to be grown on another thread:
    // there the list is detached first, then new entries are appended.
    Grown grownCopy() const { return { m_entries, {}, m_entries.size(), m_current, m_revision }; }
    // Takes `grown` in place of the entries when only the current entry changed
    // since its copy was made; a new entry's flag becomes current only while
    // none is, as with append(). Returns the entries it replaced (to be
    // released where it costs nothing), or none, changing nothing, when the
    // queue changed.
    std::optional<QList<QueueItem>> adopt(Grown grown);

    // The entries (shared) and the track paths known so far (a copy of their list), with the current entry
    // and the revision.
    Snapshot snapshot() const { return { m_entries, m_paths, m_current, m_revision }; }
    // The entries of a snapshot that stay when those whose track paths `goes` names (entries without a
    // file never go) are removed, in order, as removeIf() leaves them. Runs on any thread but those of the
    // library's work pool, over which it spreads its passes: `goes` is called on several threads at once.
    static Remaining remaining(const Snapshot& snapshot, const std::function<bool(const QString& path)>& goes);
    // Takes `remaining` in place of the entries when they have not changed since its snapshot was made; the
    // current entry stays current when it stays (it may have moved on since) and none is when it went, as
    // with removeIf(). Returns the entries it replaced (to be released where it costs nothing), or none,
    // changing nothing, when the queue changed.
    std::optional<QList<QueueItem>> adoptRemaining(Remaining remaining);

    // The shuffle history.
    const QSet<QUuid>& playedIDs() const { return m_played; }
    bool wasPlayed(const QUuid& id) const { return m_played.contains(id); }
    void markPlayed(const QUuid& id) { m_played.insert(id); }
    void clearPlayed() { m_played.clear(); }

private:
    // Clears every flag but the first, from `from` on, and finds the current entry again.
    void normalizeFlags(qsizetype from);
    // Moves the playing flag in a copy of the entries from the entry current when it was made to the one
    // current now (either may be none).
    static void carryFlag(QList<QueueItem>& entries, std::optional<qsizetype> then, std::optional<qsizetype> now);

    QList<QueueItem> m_entries;
    std::optional<qsizetype> m_current;
    // Track paths by index, filled on demand; an entry not asked for yet has no slot or an unset one.
    mutable std::vector<std::optional<QString>> m_paths;
    QSet<QUuid> m_played;
    quint64 m_revision = 0;
};

} // namespace quillmere
