#pragma once

// What this process knows the metadata cache's artwork files to hold: the
// bytes it last wrote to or read from each file, with the file's identity
// (inode, size, modification time) at that moment. A save then rewrites an
// artwork file only when it is missing or its bytes changed, without reading
// every file back: an unchanged identity means unchanged content.
//
// Thread: any; one mutex guards the table. The bytes are shared with the
// library's own copies (see ArtworkPool), so the ledger adds no cover memory.

#include <QByteArray>
#include <QHash>
#include <QHashFunctions>
#include <QMutex>
#include <QSet>
#include <QString>

#include <optional>

namespace quillmere {

class ArtworkFileLedger {
public:
    struct Identity {
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = -1;
        qint64 modifiedNs = 0;
        friend bool operator==(const Identity&, const Identity&) = default;
        friend size_t qHash(const Identity& identity, size_t seed = 0)
        {
            return qHashMulti(seed, identity.device, identity.inode, identity.size, identity.modifiedNs);
        }
    };

    // The identity of the file at `path` now; none when it does not exist.
    static std::optional<Identity> identify(const QString& path);
    // The identity of an open file.
    static std::optional<Identity> identify(int fileDescriptor);

    static ArtworkFileLedger& shared();

    // Files are known by a short key (the raw digest their name is made of),
    // which keeps the table small for a large library.
    void remember(const QByteArray& key, const Identity& identity, const QByteArray& bytes);

    // Whether the file `key` at `path` still has the identity it had when it
    // was remembered with bytes equal to `bytes`.
    bool holds(const QByteArray& key, const QString& path, const QByteArray& bytes);

    // Forgets every file not in `keys` (after a save: the files of its snapshot).
    void retainOnly(const QSet<QByteArray>& keys);

private:
    struct Entry {
        Identity identity;
        QByteArray bytes;
    };

    QMutex m_mutex;
    QHash<QByteArray, Entry> m_entries;
};

} // namespace quillmere
