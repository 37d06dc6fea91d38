/*
 * Answers the FileProbes questions from the local file system with POSIX calls, and builds the
 * placeholder-name and evicted-file checks on top of any FileProbes.
 */
#include "platform/FileProbes.h"

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace quillmere {

QString cloudPlaceholderPath(const QString& path)
{
    // With no slash, slash is -1, so left(0) is empty and mid(0) is the whole name: "a.mp3" gives
    // ".a.mp3.icloud".
    const qsizetype slash = path.lastIndexOf(u'/');
    return path.left(slash + 1) + QLatin1Char('.') + path.mid(slash + 1) + QStringLiteral(".icloud");
}

bool isCloudEvicted(const FileProbes& probes, const QString& path)
{
    // A missing status, or any other status, falls through to the placeholder check.
    if (probes.cloudStatus(path) == FileProbes::CloudStatus::notCurrent)
        return true;
    return probes.exists(cloudPlaceholderPath(path));
}

bool SystemFileProbes::exists(const QString& path) const
{
    return ::access(QFile::encodeName(path).constData(), F_OK) == 0;
}

bool SystemFileProbes::isReadable(const QString& path) const
{
    // A folder can be read too, but it is no file to play.
    const QByteArray name = QFile::encodeName(path);
    struct stat status { };
    return ::stat(name.constData(), &status) == 0 && !S_ISDIR(status.st_mode) && ::access(name.constData(), R_OK) == 0;
}

std::optional<FileProbes::CloudStatus> SystemFileProbes::cloudStatus(const QString&) const
{
    return CloudStatus::notUbiquitous;
}

bool SystemFileProbes::requestDownload(const QString&) const
{
    return false;
}

} // namespace quillmere
