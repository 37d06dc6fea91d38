#include "platform/StoredFile.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillmere::StoredFile {
namespace {

QString systemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Where the bytes for `path` go. A link to a regular file is followed, so that
// a settings file kept elsewhere and linked in stays where the user keeps it.
// A link to anything else (a device, a pipe, a folder, nothing) is replaced by
// the file like any damaged file: written through, it would put our bytes in
// place of whatever it names.
QByteArray destination(const QByteArray& path)
{
    struct stat status { };
    if (::lstat(path.constData(), &status) != 0 || !S_ISLNK(status.st_mode))
        return path;
    char resolved[PATH_MAX];
    if (!::realpath(path.constData(), resolved) || ::stat(resolved, &status) != 0 || !S_ISREG(status.st_mode))
        return path;
    return QByteArray(resolved);
}

// A new, empty file beside the target, made with the default permissions (the
// umask applies) and never one that was there before; its name goes to `name`.
// -1 with errno set when none could be made.
int createTemporary(const QByteArray& target, QByteArray* name)
{
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        QByteArray candidate = target + '.';
        for (int i = 0; i < 6; ++i)
            candidate += kLetters[QRandomGenerator::global()->bounded(int(sizeof(kLetters) - 1))];
        const int fd = ::open(candidate.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0)
            *name = std::move(candidate);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

bool writeAll(int fd, QByteArrayView bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.data() + done, static_cast<size_t>(bytes.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return false;
        if (written == 0) {
            errno = EIO; // no progress and no reason: never taken as done
            return false;
        }
        done += written;
    }
    return true;
}

// The rename into place is part of the folder; without this a crash soon after
// can bring back the old file (or none) although the save reported success.
bool syncFolderOf(const QByteArray& target)
{
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = slash > 0 ? target.left(slash) : slash == 0 ? QByteArray("/") : QByteArray(".");
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Some file systems cannot sync a folder at all; nothing more can be done there.
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL;
    const int error = errno;
    ::close(fd);
    errno = error;
    return synced;
}

} // namespace

bool write(const QString& path, QByteArrayView bytes, QString* errorText, Sync sync)
{
    const QByteArray target = destination(QFile::encodeName(path));
    QByteArray temporary;
    const int fd = createTemporary(target, &temporary);
    const auto fail = [&](const QString& reason) {
        if (errorText)
            *errorText = reason;
        if (!temporary.isEmpty())
            ::unlink(temporary.constData());
        return false;
    };
    if (fd < 0)
        return fail(systemText(errno));

    const auto failOpen = [&](const QString& reason) {
        ::close(fd);
        return fail(reason);
    };
    // The new file gets the old one's permissions: a user who made it private keeps it private.
    struct stat existing { };
    if (::lstat(target.constData(), &existing) == 0 && S_ISREG(existing.st_mode))
        ::fchmod(fd, existing.st_mode & 07777);
    if (!writeAll(fd, bytes))
        return failOpen(systemText(errno));
    // A file system that defers its space accounting (network and some
    // copy-on-write ones) reports a full disk only here.
    if (sync == Sync::file && ::fsync(fd) != 0)
        return failOpen(systemText(errno));
    struct stat written { };
    if (::fstat(fd, &written) != 0)
        return failOpen(systemText(errno));
    if (written.st_size != bytes.size()) {
        return failOpen(QStringLiteral("the file holds %1 bytes instead of %2")
                            .arg(static_cast<qint64>(written.st_size))
                            .arg(bytes.size()));
    }
    if (::close(fd) != 0 && errno != EINTR)
        return fail(systemText(errno));
    if (std::rename(temporary.constData(), target.constData()) != 0)
        return fail(systemText(errno));
    temporary.clear(); // in place now: nothing to remove
    if (sync == Sync::file && !syncFolderOf(target))
        return fail(systemText(errno));
    return true;
}

bool syncFileSystem(const QString& folder, QString* errorText)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    bool synced = fd >= 0 && ::syncfs(fd) == 0;
    const int error = errno;
    if (fd >= 0)
        ::close(fd);
    if (!synced && errorText)
        *errorText = systemText(error);
    return synced;
}

Reader::~Reader()
{
    close();
}

bool Reader::open(const QString& path, qint64 maxBytes)
{
    close();
    m_failure = Failure::none;
    m_errno = 0;
    // Without O_NONBLOCK, opening a pipe waits for a writer that may never come.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        m_errno = errno;
        m_failure = m_errno == ENOENT || m_errno == ENOTDIR ? Failure::missing : Failure::system;
        return false;
    }
    struct stat status { };
    if (::fstat(fd, &status) != 0) {
        m_errno = errno;
        m_failure = Failure::system;
    } else if (S_ISDIR(status.st_mode)) {
        m_failure = Failure::folder;
    } else if (!S_ISREG(status.st_mode)) {
        m_failure = Failure::notRegularFile;
    } else if (status.st_size > maxBytes) {
        m_failure = Failure::tooLarge;
    }
    if (m_failure != Failure::none) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_size = status.st_size;
    return true;
}

QString Reader::errorText() const
{
    switch (m_failure) {
    case Failure::none:
        return {};
    case Failure::missing:
    case Failure::system:
        return systemText(m_errno);
    case Failure::folder:
        return QStringLiteral("a folder stands in the file's place");
    case Failure::notRegularFile:
        return QStringLiteral("not a regular file (a pipe, socket or device)");
    case Failure::tooLarge:
        return QStringLiteral("the file is too large to be one of ours");
    }
    return {};
}

std::optional<QByteArray> Reader::readAll()
{
    if (m_fd < 0)
        return std::nullopt;
    // Never more than the size seen at the open: our files are replaced, never
    // grown in place, and whatever grows one now must not keep the read going.
    QByteArray bytes(static_cast<qsizetype>(m_size), Qt::Uninitialized);
    qint64 done = 0;
    while (done < m_size) {
        const ssize_t got = ::pread(m_fd, bytes.data() + done, static_cast<size_t>(m_size - done), done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            m_errno = errno;
            m_failure = Failure::system;
            return std::nullopt;
        }
        if (got == 0)
            break; // shortened since the open: what is there is what there is
        done += got;
    }
    bytes.truncate(static_cast<qsizetype>(done));
    return bytes;
}

std::optional<QByteArray> Reader::map()
{
    if (m_fd < 0)
        return std::nullopt;
    if (!m_mapped && m_size > 0) {
        void* mapped = ::mmap(nullptr, static_cast<size_t>(m_size), PROT_READ, MAP_PRIVATE, m_fd, 0);
        if (mapped == MAP_FAILED)
            return readAll();
        m_mapped = mapped;
    }
    if (!m_mapped)
        return QByteArray();
    return QByteArray::fromRawData(static_cast<const char*>(m_mapped), static_cast<qsizetype>(m_size));
}

void Reader::close()
{
    if (m_mapped) {
        ::munmap(m_mapped, static_cast<size_t>(m_size));
        m_mapped = nullptr;
    }
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    m_size = 0;
}

std::optional<QByteArray> read(const QString& path, qint64 maxBytes, Reader::Failure* failure)
{
    Reader reader;
    std::optional<QByteArray> bytes;
    if (reader.open(path, maxBytes))
        bytes = reader.readAll();
    if (failure)
        *failure = reader.failure();
    return bytes;
}

} // namespace quillmere::StoredFile
