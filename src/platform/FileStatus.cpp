#include "platform/FileStatus.h"

#include <QFile>

#include <cerrno>

#include <sys/stat.h>

namespace quillmere {

FileStatus fileStatus(const QString& path)
{
    FileStatus status;
    if (path.isEmpty())
        return status;
    struct stat info { };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        status.error = errno;
        return status;
    }
    status.exists = true;
    status.isDirectory = S_ISDIR(info.st_mode);
    status.isRegularFile = S_ISREG(info.st_mode);
    status.size = static_cast<qint64>(info.st_size);
    // Whole seconds first, then the nanoseconds: subtracting the epoch offset
    // before converting keeps as much of the fraction as a double can hold.
    status.modificationDate = static_cast<double>(static_cast<qint64>(info.st_mtim.tv_sec) - kReferenceDateUnixSeconds)
        + static_cast<double>(info.st_mtim.tv_nsec) / 1e9;
    return status;
}

} // namespace quillmere
