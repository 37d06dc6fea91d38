/*
 * Opens a path as a read-only descriptor and keeps it only when fstat on that same descriptor
 * shows a regular file. Byte ranges are then served by offset with pread, so reads share no file
 * position. Calling open() again first releases the previous descriptor.
 */
#include "platform/HeaderFile.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillmere {

HeaderFile::~HeaderFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool HeaderFile::open(const QString& path, ReadAhead readAhead)
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    // State is reset before anything can fail, so a failed reopen leaves the object closed with
    // size 0.
    m_size = 0;
    m_failure = Failure::none;
    m_errno = 0;
    const QByteArray encoded = QFile::encodeName(path);
    const int fd = ::open(encoded.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        m_failure = Failure::system;
        m_errno = errno;
        return false;
    }
    struct stat status { };
    if (::fstat(fd, &status) != 0) {
        m_failure = Failure::system;
        m_errno = errno;
    } else if (S_ISDIR(status.st_mode)) {
        m_failure = Failure::folder;
    } else if (!S_ISREG(status.st_mode)) {
        m_failure = Failure::notRegularFile;
    }
    if (m_failure != Failure::none) {
        ::close(fd);
        return false;
    }
    if (readAhead == ReadAhead::off)
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);
    m_fd = fd;
    m_size = status.st_size;
    return true;
}

QByteArray HeaderFile::read(qint64 offset, qint64 length) const
{
    if (m_fd < 0 || offset < 0 || offset >= m_size || length <= 0)
        return {};
    // Clamped to the size taken at open: with size 100, offset 90 and length 50, 10 bytes are
    // read.
    length = std::min(length, m_size - offset);
    QByteArray bytes(static_cast<qsizetype>(length), Qt::Uninitialized);
    qint64 done = 0;
    while (done < length) {
        const ssize_t got = ::pread(m_fd, bytes.data() + done, static_cast<size_t>(length - done), offset + done);
        if (got < 0 && errno == EINTR)
            continue;
        // End of file, or an error other than EINTR, stops the loop; the array is then cut to what
        // arrived.
        if (got <= 0)
            break;
        done += got;
    }
    bytes.truncate(static_cast<qsizetype>(done));
    return bytes;
}

} // namespace quillmere
