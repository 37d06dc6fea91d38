/*
 * Keeps, per artwork file key, the bytes last known to be in the file together with its stat
 * identity. identify() produces identities, remember() stores them, holds() later answers whether
 * a file still matches by comparing bytes in memory and re-stating the file, and retainOnly()
 * trims the table to the given keys.
 */
#include "model/ArtworkFileLedger.h"

#include <QFile>
#include <QMutexLocker>

#include <sys/stat.h>

namespace quillmere {
namespace {

ArtworkFileLedger::Identity identityOf(const struct stat& info)
{
    ArtworkFileLedger::Identity identity;
    identity.device = static_cast<quint64>(info.st_dev);
    identity.inode = static_cast<quint64>(info.st_ino);
    identity.size = static_cast<qint64>(info.st_size);
    // Seconds and nanoseconds are folded into one count, so 3 s and 250 ns become 3,000,000,250.
    // Two writes within the same second still differ.
    identity.modifiedNs = static_cast<qint64>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
    return identity;
}

} // namespace

std::optional<ArtworkFileLedger::Identity> ArtworkFileLedger::identify(const QString& path)
{
    struct stat info { };
    // Directories, pipes and missing files all yield none.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return identityOf(info);
}

std::optional<ArtworkFileLedger::Identity> ArtworkFileLedger::identify(int fileDescriptor)
{
    struct stat info { };
    if (fileDescriptor < 0 || ::fstat(fileDescriptor, &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return identityOf(info);
}

ArtworkFileLedger& ArtworkFileLedger::shared()
{
    static ArtworkFileLedger ledger;
    return ledger;
}

void ArtworkFileLedger::remember(const QByteArray& key, const Identity& identity, const QByteArray& bytes)
{
    QMutexLocker lock(&m_mutex);
    m_entries.insert(key, { identity, bytes });
}

bool ArtworkFileLedger::holds(const QByteArray& key, const QString& path, const QByteArray& bytes)
{
    Entry entry;
    {
        QMutexLocker lock(&m_mutex);
        const auto found = m_entries.constFind(key);
        if (found == m_entries.cend())
            return false;
        // The entry is copied out so that the comparison and the stat below run without holding
        // the mutex.
        entry = *found;
    }
    // Sizes are compared first. A buffer shared with the remembered one then counts as equal
    // without a byte-by-byte comparison.
    if (entry.bytes.size() != bytes.size() || (!entry.bytes.isSharedWith(bytes) && entry.bytes != bytes))
        return false;
    // A file that is gone or no longer regular gives none, and the check fails.
    const std::optional<Identity> now = identify(path);
    return now && *now == entry.identity;
}

void ArtworkFileLedger::retainOnly(const QSet<QByteArray>& keys)
{
    QMutexLocker lock(&m_mutex);
    m_entries.removeIf([&](const QHash<QByteArray, Entry>::iterator& it) { return !keys.contains(it.key()); });
}

} // namespace quillmere
