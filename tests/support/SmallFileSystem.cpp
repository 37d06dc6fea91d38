/*
 * Mounts a size-limited tmpfs over a folder, takes all of its space with a single file, and frees
 * that space by deleting the file. mount() records the folder, which the destructor unmounts and
 * fill() builds its file path from, so mount() must succeed first. freeBytes() asks statvfs what
 * is left.
 */
#include "support/SmallFileSystem.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace quillmere::test {

SmallFileSystem::~SmallFileSystem()
{
    // MNT_DETACH unmounts lazily, so files still open do not block it; an empty folder means
    // nothing was mounted.
    if (!m_folder.isEmpty())
        ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
}

bool SmallFileSystem::available(QString* whyNot)
{
    // Only an effective user id of 0 counts.
    if (::geteuid() == 0)
        return true;
    if (whyNot)
        *whyNot = QStringLiteral("mounting a small file system needs root");
    return false;
}

bool SmallFileSystem::mount(const QString& folder, qint64 bytes, QString* error)
{
    if (!available(error))
        return false;
    QDir().mkpath(folder);
    // For example, bytes = 1048576 gives "size=1048576,mode=0755".
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
    if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options.constData()) != 0) {
        if (error)
            *error = QStringLiteral("mount: ") + QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    m_folder = folder;
    return true;
}

bool SmallFileSystem::fill(QString* error)
{
    // The path is stored before the open, so makeRoom() finds it even when filling fails.
    m_filler = m_folder + QStringLiteral("/.filler");
    const int fd = ::open(QFile::encodeName(m_filler).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (error)
            *error = QStringLiteral("filler: ") + QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // Large pieces, then smaller ones, down to a single byte: nothing is left over.
    static const QByteArray piece(64 * 1024, 'x');
    // Sizes go 65536, 32768, down to 1, seventeen in all; each size is written until a write is
    // short or fails.
    for (qsizetype size = piece.size(); size > 0; size /= 2) {
        while (::write(fd, piece.constData(), static_cast<size_t>(size)) == size) { }
    }
    // errno from the last write; only ENOSPC means the space ran out.
    const int lastError = errno;
    ::close(fd);
    if (lastError != ENOSPC) {
        if (error)
            *error = QStringLiteral("filler: ") + QString::fromLocal8Bit(std::strerror(lastError));
        return false;
    }
    return true;
}

void SmallFileSystem::makeRoom()
{
    if (!m_filler.isEmpty())
        QFile::remove(m_filler);
}

qint64 SmallFileSystem::freeBytes() const
{
    struct statvfs status { };
    if (::statvfs(QFile::encodeName(m_folder).constData(), &status) != 0)
        return -1;
    // f_bavail counts blocks free to unprivileged users, multiplied by the fragment size; the
    // result is -1 when statvfs fails.
    return static_cast<qint64>(status.f_bavail) * static_cast<qint64>(status.f_frsize);
}

} // namespace quillmere::test
