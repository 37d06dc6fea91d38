#include "platform/StoredFile.h"

#include "platform/Logging.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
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

// What stands between a file's name and the random part in the names of its
// temporary files. Distinct enough that no file of the user's bears it, so
// that the clean-up at start never takes one of theirs.
constexpr char kTemporaryMarker[] = ".quillmere-tmp-";
constexpr qsizetype kTemporaryMarkerLength = sizeof(kTemporaryMarker) - 1;
constexpr char kTemporaryLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr int kTemporaryRandomLength = 6;

QByteArray temporaryCandidate(const QByteArray& target)
{
    QByteArray candidate = target + kTemporaryMarker;
    for (int i = 0; i < kTemporaryRandomLength; ++i)
        candidate += kTemporaryLetters[QRandomGenerator::global()->bounded(int(sizeof(kTemporaryLetters) - 1))];
    return candidate;
}

// A new, empty file beside the target, made with the default permissions (the
// umask applies) and never one that was there before; its name goes to `name`.
// It is locked until its descriptor (and every copy of it) is closed: a
// clean-up at start in another process takes it for left behind only when it
// can lock it. -1 with errno set when none could be made.
int createTemporary(const QByteArray& target, QByteArray* name)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        QByteArray candidate = temporaryCandidate(target);
        const int fd = ::open(candidate.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return -1;
        // Taken by a clean-up between the open and the lock, which removes it
        // (or has removed it) meanwhile: another name. Once the lock is ours,
        // no clean-up removes it. A file system without locks writes unlocked.
        struct stat status { };
        if ((::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
            || (::fstat(fd, &status) == 0 && status.st_nlink == 0)) {
            ::close(fd);
            continue;
        }
        *name = std::move(candidate);
        return fd;
    }
    errno = EEXIST;
    return -1;
}

// Removes the temporary file `name` in the folder open as `folderFd` when it is
// a regular file that no writer holds. The name is judged before it is opened
// (a device is never opened) and again after the lock (a writer's rename may
// have taken it elsewhere meanwhile).
bool removeWhenStale(int folderFd, const char* name)
{
    struct stat named { };
    if (::fstatat(folderFd, name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode))
        return false;
    const int fd = ::openat(folderFd, name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat opened { };
    bool stale = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    stale = stale && ::fstatat(folderFd, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == opened.st_dev
        && named.st_ino == opened.st_ino;
    const bool removed = stale && ::unlinkat(folderFd, name, 0) == 0;
    ::close(fd);
    return removed;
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
    // The lock goes with the last descriptor of the file: a copy keeps it until
    // the rename, while the close still reports what a network file system
    // reports only there.
    const int lockKeeper = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    const auto releaseLock = [lockKeeper] {
        if (lockKeeper >= 0)
            ::close(lockKeeper);
    };
    if (::close(fd) != 0 && errno != EINTR) {
        const int error = errno;
        releaseLock();
        return fail(systemText(error));
    }
    if (std::rename(temporary.constData(), target.constData()) != 0) {
        const int error = errno;
        releaseLock();
        return fail(systemText(error));
    }
    releaseLock();
    temporary.clear(); // in place now: nothing to remove
    if (sync == Sync::file && !syncFolderOf(target))
        return fail(systemText(errno));
    return true;
}

QString moveAside(const QString& path)
{
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = path + QStringLiteral(".unreadable-") + stamp;
    for (int attempt = 1; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++attempt)
        target = path + QStringLiteral(".unreadable-") + stamp + QLatin1Char('-') + QString::number(attempt);
    return std::rename(QFile::encodeName(path).constData(), QFile::encodeName(target).constData()) == 0 ? target
                                                                                                        : QString();
}

bool replaceByLink(const QString& path, const QString& source)
{
    const QByteArray target = QFile::encodeName(path);
    const QByteArray from = QFile::encodeName(source);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray temporary = temporaryCandidate(target);
        if (::link(from.constData(), temporary.constData()) != 0) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        if (std::rename(temporary.constData(), target.constData()) != 0) {
            ::unlink(temporary.constData());
            return false;
        }
        return true;
    }
    return false;
}

bool isTemporaryName(QStringView fileName, QStringView* target)
{
    const qsizetype suffix = kTemporaryMarkerLength + kTemporaryRandomLength;
    if (fileName.size() <= suffix)
        return false;
    const QStringView random = fileName.last(kTemporaryRandomLength);
    const auto isLetter
        = [](QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'); };
    if (!std::all_of(random.begin(), random.end(), isLetter)
        || fileName.sliced(fileName.size() - suffix, kTemporaryMarkerLength) != QLatin1StringView(kTemporaryMarker))
        return false;
    if (target)
        *target = fileName.first(fileName.size() - suffix);
    return true;
}

int removeStaleTemporaries(const QString& path)
{
    const QString target = QFile::decodeName(destination(QFile::encodeName(path)));
    const qsizetype slash = target.lastIndexOf(u'/');
    const QString folder = slash > 0 ? target.left(slash) : slash == 0 ? QStringLiteral("/") : QStringLiteral(".");
    const QString name = target.mid(slash + 1);
    return removeStaleTemporaries(folder, [&name](QStringView fileName) { return fileName == name; });
}

int removeStaleTemporaries(const QString& folder, const std::function<bool(QStringView fileName)>& owned)
{
    const int folderFd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0)
        return 0;
    DIR* listing = ::fdopendir(folderFd);
    if (!listing) {
        ::close(folderFd);
        return 0;
    }
    // Gathered first: what the folder lists while entries are removed is not defined.
    QList<QByteArray> found;
    while (const dirent* entry = ::readdir(listing)) {
        const QString name = QFile::decodeName(entry->d_name);
        QStringView target;
        if (isTemporaryName(name, &target) && owned(target))
            found.append(QByteArray(entry->d_name));
    }
    int removed = 0;
    for (const QByteArray& name : std::as_const(found)) {
        if (!removeWhenStale(::dirfd(listing), name.constData()))
            continue;
        ++removed;
        qCInfo(lcPlatform, "stored files: removed %s/%s, left by a write that never finished", qUtf8Printable(folder),
            name.constData());
    }
    ::closedir(listing);
    return removed;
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
