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

QString printableName(QByteArrayView raw)
{
    return QString::fromLatin1(QByteArray(raw.data(), raw.size()).toPercentEncoding("/ "));
}

// Collects the playable entries below `root` (a folder) in walk order.
void walkFolder(const QString& root, QList<PathKey>& found)
{
    QList<QString> pending { root };
    while (!pending.isEmpty()) {
        const QString folder = pending.takeLast();
        const QByteArray encodedFolder = QFile::encodeName(folder);
        std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(encodedFolder.constData()), &::closedir);
        if (!dir) {
            qCDebug(lcModel, "discovery: cannot list %s", qUtf8Printable(folder));
            continue;
        }
        const QString prefix = folder.endsWith(u'/') ? folder : folder + u'/';
        while (const dirent* entry = ::readdir(dir.get())) {
            const QByteArrayView name(entry->d_name);
            if (name.isEmpty() || name.front() == '.') // hidden, and the "." and ".." entries
                continue;
            if (!name.isValidUtf8()) {
                // Such a name cannot be kept in the library's JSON or settings.
                qCWarning(lcModel, "discovery: skipping %s%s, its name is not valid UTF-8", qUtf8Printable(prefix),
                    qUtf8Printable(printableName(name)));
                continue;
            }
            bool isFolder = entry->d_type == DT_DIR;
            if (entry->d_type == DT_UNKNOWN) {
                struct stat info { };
                const QByteArray entryPath = encodedFolder + '/' + QByteArray(name.data(), name.size());
                isFolder = ::lstat(entryPath.constData(), &info) == 0 && S_ISDIR(info.st_mode);
            }
            const QString path = prefix + QString::fromUtf8(name);
            if (isPlayableName(name))
                found.append({ path, canonicalText(path) });
            if (isFolder)
                pending.append(path);
        }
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

QList<QUrl> audioFileURLs(const QList<QUrl>& roots)
{
    QList<QUrl> files;
    for (const QUrl& root : roots) {
        if (!root.isLocalFile())
            continue;
        QString path = root.toLocalFile();
        const FileStatus status = fileStatus(path);
        if (!status.exists)
            continue;
        if (!status.isDirectory) {
            if (isPlayable(root))
                files.append(root);
            continue;
        }
        while (path.size() > 1 && path.endsWith(u'/'))
            path.chop(1);
        QList<PathKey> found;
        walkFolder(path, found);
        // Names that differ only by normalisation (two files) sort alike: their bytes decide between them.
        std::sort(found.begin(), found.end(), [](const PathKey& a, const PathKey& b) {
            if (codePointLess(a.composed, b.composed))
                return true;
            return a.composed == b.composed && codePointLess(a.path, b.path);
        });
        for (const PathKey& key : found)
            files.append(QUrl::fromLocalFile(key.path));
    }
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
