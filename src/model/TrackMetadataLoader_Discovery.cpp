// Finding the audio files below the roots the user chose, and turning dropped
// items into file URLs.

#include "model/TextCompare.h"
#include "model/TrackMetadataLoader.h"
#include "platform/FileStatus.h"
#include "platform/Logging.h"

#include <QByteArrayView>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>

#include <dirent.h>
#include <sys/stat.h>

namespace quillmere::TrackMetadataLoader {
namespace {

constexpr std::array<QLatin1StringView, 11> kPlayableExtensions {
    QLatin1StringView("mp3"),
    QLatin1StringView("m4a"),
    QLatin1StringView("m4b"),
    QLatin1StringView("aac"),
    QLatin1StringView("wav"),
    QLatin1StringView("aif"),
    QLatin1StringView("aiff"),
    QLatin1StringView("aifc"),
    QLatin1StringView("flac"),
    QLatin1StringView("alac"),
    QLatin1StringView("caf"),
};

bool isPlayableExtension(QStringView extension)
{
    return std::any_of(kPlayableExtensions.begin(), kPlayableExtensions.end(),
        [&](QLatin1StringView known) { return extension.compare(known, Qt::CaseInsensitive) == 0; });
}

// The same test on a raw directory entry name, before it is decoded: every
// playable extension is ASCII, so a name whose tail is not ASCII never matches.
bool isPlayableName(QByteArrayView name)
{
    const qsizetype dot = name.lastIndexOf('.');
    if (dot < 0)
        return false;
    return isPlayableExtension(QString::fromLatin1(name.sliced(dot + 1)));
}

// A path with its composed form, the key of the walk's sort.
struct PathKey {
    QString path;
    QString composed;
};

// What a walk found: the playable files it can name, and the count of those it cannot.
struct Walk {
    QList<PathKey> found;
    qsizetype unnamed = 0;
};

// A folder to list: its path as the file system has it, and as text while
// every name on the way is valid UTF-8 (null below one that is not).
struct Folder {
    QByteArray bytes;
    QString path;
};

QString printableName(QByteArrayView raw)
{
    return QString::fromLatin1(QByteArray(raw.data(), raw.size()).toPercentEncoding("/ "));
}

QByteArray childPath(const QByteArray& folder, QByteArrayView name)
{
    return (folder.endsWith('/') ? folder : folder + '/') + QByteArray(name.data(), name.size());
}

// Collects the playable entries below `root` in walk order. A name that is not
// valid UTF-8 cannot be kept in the library's JSON or settings: the playable
// files it names, and those below it, are counted instead.
void walkFolder(Folder root, Walk& walk)
{
    QList<Folder> pending { std::move(root) };
    while (!pending.isEmpty()) {
        const Folder folder = pending.takeLast();
        std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.bytes.constData()), &::closedir);
        const bool named = !folder.path.isNull();
        if (!dir) {
            qCDebug(lcModel, "discovery: cannot list %s",
                qUtf8Printable(named ? folder.path : printableName(folder.bytes)));
            continue;
        }
        const QString prefix = !named || folder.path.endsWith(u'/') ? folder.path : folder.path + u'/';
        while (const dirent* entry = ::readdir(dir.get())) {
            const QByteArrayView name(entry->d_name);
            if (name.isEmpty() || name.front() == '.') // hidden, and the "." and ".." entries
                continue;
            bool isFolder = entry->d_type == DT_DIR;
            if (entry->d_type == DT_UNKNOWN) {
                struct stat info { };
                isFolder = ::lstat(childPath(folder.bytes, name).constData(), &info) == 0 && S_ISDIR(info.st_mode);
            }
            const bool playable = isPlayableName(name);
            if (named && !name.isValidUtf8() && (playable || isFolder))
                qCWarning(lcModel, "discovery: skipping %s%s%s, its name is not valid UTF-8",
                    isFolder ? "the audio files in " : "", qUtf8Printable(prefix), qUtf8Printable(printableName(name)));
            const QString path = named && name.isValidUtf8() ? prefix + QString::fromUtf8(name) : QString();
            if (playable) {
                if (path.isNull())
                    ++walk.unnamed;
                else
                    walk.found.append({ path, canonicalText(path) });
            }
            if (isFolder)
                pending.append({ childPath(folder.bytes, name), path });
        }
    }
}

// The entry a missing root stands for when its path is not valid UTF-8, which
// the root's text cannot hold: a dropped URL still carries the bytes
// percent-encoded; a path from the command line or a file chooser has each
// byte that did not decode replaced by U+FFFD, and is matched name by name
// against the folders' entries that do not decode.
std::optional<QByteArray> unnamedEntry(const QUrl& root)
{
    struct stat info { };
    const QByteArray encoded = QByteArray::fromPercentEncoding(root.path(QUrl::FullyEncoded).toLatin1());
    if (!QByteArrayView(encoded).isValidUtf8())
        return ::stat(encoded.constData(), &info) == 0 ? std::optional(encoded) : std::nullopt;
    const QString path = root.toLocalFile();
    if (!path.contains(QChar::ReplacementCharacter))
        return std::nullopt;
    QByteArray resolved;
    for (const QStringView part : QStringView(path).split(u'/', Qt::SkipEmptyParts)) {
        if (!part.contains(QChar::ReplacementCharacter)) {
            resolved += '/' + part.toUtf8();
            continue;
        }
        std::unique_ptr<DIR, int (*)(DIR*)> dir(
            ::opendir(resolved.isEmpty() ? "/" : resolved.constData()), &::closedir);
        const dirent* entry = nullptr;
        while (dir && (entry = ::readdir(dir.get()))) {
            const QByteArrayView name(entry->d_name);
            if (!name.isValidUtf8() && QString::fromUtf8(name) == part)
                break;
        }
        if (!entry)
            return std::nullopt;
        resolved += '/' + QByteArray(entry->d_name);
    }
    return ::stat(resolved.constData(), &info) == 0 ? std::optional(resolved) : std::nullopt;
}

// Counts what a missing root that names such an entry leaves out: the file, or the playable files below the folder.
void countUnnamedRoot(const QUrl& root, Walk& walk)
{
    const std::optional<QByteArray> entry = unnamedEntry(root);
    if (!entry)
        return;
    struct stat info { };
    if (::stat(entry->constData(), &info) == 0 && S_ISDIR(info.st_mode)) {
        qCWarning(lcModel, "discovery: skipping the audio files in %s, its name is not valid UTF-8",
            qUtf8Printable(printableName(*entry)));
        walkFolder({ *entry, QString() }, walk);
    } else if (isPlayableName(QByteArrayView(*entry).sliced(entry->lastIndexOf('/') + 1))) {
        qCWarning(
            lcModel, "discovery: skipping %s, its name is not valid UTF-8", qUtf8Printable(printableName(*entry)));
        ++walk.unnamed;
    }
}

} // namespace

QStringList playableExtensions()
{
    QStringList extensions;
    for (const QLatin1StringView extension : kPlayableExtensions)
        extensions << QString(extension);
    return extensions;
}

bool isPlayable(const QUrl& url)
{
    const QString name = url.fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot >= 0 && isPlayableExtension(QStringView(name).sliced(dot + 1));
}

QList<QUrl> audioFileURLs(const QList<QUrl>& roots, qsizetype* unnamed)
{
    QList<QUrl> files;
    Walk walk;
    for (const QUrl& root : roots) {
        if (!root.isLocalFile())
            continue;
        QString path = root.toLocalFile();
        const FileStatus status = fileStatus(path);
        if (!status.exists) {
            if (unnamed)
                countUnnamedRoot(root, walk);
            continue;
        }
        if (!status.isDirectory) {
            if (isPlayable(root))
                files.append(root);
            continue;
        }
        while (path.size() > 1 && path.endsWith(u'/'))
            path.chop(1);
        walk.found.clear();
        walkFolder({ QFile::encodeName(path), path }, walk);
        // Names that differ only by normalisation (two files) sort alike: their bytes decide between them.
        std::sort(walk.found.begin(), walk.found.end(), [](const PathKey& a, const PathKey& b) {
            if (codePointLess(a.composed, b.composed))
                return true;
            return a.composed == b.composed && codePointLess(a.path, b.path);
        });
        for (const PathKey& key : std::as_const(walk.found))
            files.append(QUrl::fromLocalFile(key.path));
    }
    if (unnamed)
        *unnamed = walk.unnamed;
    return files;
}

std::optional<QUrl> url(const QVariant& fromDroppedItem)
{
    QUrl candidate;
    switch (fromDroppedItem.typeId()) {
    case QMetaType::QUrl:
        candidate = fromDroppedItem.toUrl();
        break;
    case QMetaType::QByteArray:
        candidate = QUrl::fromEncoded(fromDroppedItem.toByteArray(), QUrl::StrictMode);
        break;
    case QMetaType::QString:
        candidate = QUrl(fromDroppedItem.toString().trimmed(), QUrl::StrictMode);
        break;
    default:
        return std::nullopt;
    }
    return localFileURL(candidate);
}

std::optional<QUrl> localFileURL(const QUrl& candidate)
{
    // Anything can come as a URL; only a file of this computer named by its
    // full path may be taken for one. A host other than "localhost" names
    // another machine ("file://tmp/x" is the file /x on the machine "tmp"),
    // which toLocalFile() would turn into "//tmp/x", a path here.
    if (!candidate.isValid() || !candidate.isLocalFile())
        return std::nullopt;
    const QString host = candidate.host();
    if (host.isEmpty())
        return QDir::isAbsolutePath(candidate.toLocalFile()) ? std::optional(candidate) : std::nullopt;
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    const QString path = candidate.path(QUrl::FullyDecoded);
    if (!QDir::isAbsolutePath(path))
        return std::nullopt;
    return QUrl::fromLocalFile(path);
}

} // namespace quillmere::TrackMetadataLoader
