/*
 * Builds and reads the path blobs described in Bookmark.h. Access needs no grant on this desktop,
 * so resolve never marks a blob stale and startAccess only checks that the path exists.
 */
#include "platform/Bookmark.h"

#include "platform/FileStatus.h"

#include <QDir>
#include <QFile>

namespace quillmere::Bookmark {
namespace {

constexpr char kMagic[] = "QMBK";
constexpr qsizetype kMagicSize = sizeof(kMagic) - 1;
constexpr char kVersion = 1;

} // namespace

std::optional<QByteArray> create(const QString& absolutePath)
{
    if (absolutePath.isEmpty() || !QDir::isAbsolutePath(absolutePath))
        return std::nullopt;
    QByteArray blob(kMagic, kMagicSize);
    blob.append(kVersion);
    blob.append(QFile::encodeName(absolutePath));
    return blob;
}

std::optional<Resolved> resolve(const QByteArray& blob)
{
    // A blob of only the magic and the version byte (5 bytes) is refused, so the slice below holds
    // at least one byte and front() is valid.
    if (blob.size() <= kMagicSize + 1 || !blob.startsWith(QByteArrayView(kMagic, kMagicSize))
        || blob.at(kMagicSize) != kVersion)
        return std::nullopt;
    const QByteArray bytes = blob.sliced(kMagicSize + 1);
    // A path that does not start at the root, or that holds a NUL byte, is treated as damage.
    if (bytes.front() != '/' || bytes.contains('\0'))
        return std::nullopt;
    return Resolved { QFile::decodeName(bytes), false };
}

bool startAccess(const QString& path)
{
    return fileStatus(path).exists;
}

} // namespace quillmere::Bookmark
