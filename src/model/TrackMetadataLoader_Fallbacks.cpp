// What stands in for missing tags, from the file's place on disk: the album
// from the folder holding the file, the artist from the folder above it
// (artist folder / album folder / audio files), and a cover image kept beside
// the audio files.

#include "model/TextCompare.h"
#include "model/TrackMetadataLoader.h"

#include <QCollator>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <memory>

#include <dirent.h>

namespace quillmere::TrackMetadataLoader {
namespace {

// Folder names that hold music but never name an artist, lower-cased.
constexpr std::array<const char16_t*, 15> kNotArtistFolders {
    u"audio",
    u"desktop",
    u"documents",
    u"downloads",
    u"fennock",
    u"quillmere",
    u"itunes",
    u"media",
    u"music",
    u"musics",
    u"音频",
    u"音乐",
    u"下载",
    u"桌面",
    u"文稿",
};

// Cover file names in priority order, compared without case and extension.
constexpr std::array<const char16_t*, 6> kArtworkBaseNames { u"cover", u"folder", u"front", u"album", u"artwork",
    u"封面" };

// Still-image extensions, lower-cased: the ones every platform knows plus the
// other common still-image types a file manager shows as images.
constexpr std::array<QLatin1StringView, 10> kImageExtensions {
    QLatin1StringView("jpg"),
    QLatin1StringView("jpeg"),
    QLatin1StringView("png"),
    QLatin1StringView("webp"),
    QLatin1StringView("tif"),
    QLatin1StringView("tiff"),
    QLatin1StringView("heic"),
    QLatin1StringView("heif"),
    QLatin1StringView("gif"),
    QLatin1StringView("bmp"),
};

// The file's path without trailing separators ("/" stays "/").
QString filePath(const QUrl& url)
{
    QString path = url.isLocalFile() ? url.toLocalFile() : url.path();
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

// The folder holding `path`; the root's parent is the root itself.
QString parentFolder(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0)
        return QStringLiteral(".");
    if (slash == 0)
        return QStringLiteral("/");
    return path.left(slash);
}

QString lastComponent(const QString& folder)
{
    if (folder == u'/')
        return folder;
    return folder.mid(folder.lastIndexOf(u'/') + 1);
}

// "01 - Intro Album" -> "Intro Album", "2003_Greatest_Hits" -> "Greatest Hits".
QString cleanedFolderName(QString name)
{
    // Shared patterns would be safe to match from several threads, but each
    // reader thread keeping its own copy avoids any contention on them.
    thread_local const QRegularExpression leadingNumber(
        QStringLiteral("^\\d+\\s*[-_. ]\\s*"), QRegularExpression::UseUnicodePropertiesOption);
    thread_local const QRegularExpression whiteSpaceRun(
        QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    name.replace(u'_', u' ');
    name.remove(leadingNumber);
    name.replace(whiteSpaceRun, QStringLiteral(" "));
    return name.trimmed();
}

bool isNotArtistFolder(const QString& lowerName)
{
    const QString composed = canonicalText(lowerName);
    return std::any_of(kNotArtistFolders.begin(), kNotArtistFolders.end(),
        [&](const char16_t* entry) { return composed == QStringView(entry); });
}

bool isImageName(QStringView name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0)
        return false;
    const QStringView extension = name.sliced(dot + 1);
    return std::any_of(kImageExtensions.begin(), kImageExtensions.end(),
        [&](QLatin1StringView known) { return extension.compare(known, Qt::CaseInsensitive) == 0; });
}

QStringView withoutExtension(QStringView name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? name : name.first(dot);
}

QCollator& caseInsensitiveCollator()
{
    // QCollator is not safe to share between threads; each reader thread keeps one.
    thread_local QCollator collator = [] {
        QCollator made;
        made.setCaseSensitivity(Qt::CaseInsensitive);
        return made;
    }();
    return collator;
}

} // namespace

QString folderAlbumName(const QUrl& fileURL, ResolvedLanguage language)
{
    const QString name = cleanedFolderName(lastComponent(parentFolder(filePath(fileURL))));
    return name.isEmpty() ? L10n::text(L10nKey::draggedFiles, language) : name;
}

std::optional<QString> folderArtistName(const QUrl& fileURL, const QString& album)
{
    const QString name = cleanedFolderName(lastComponent(parentFolder(parentFolder(filePath(fileURL)))));
    if (name.isEmpty() || name == u'/' || name == u'.')
        return std::nullopt;
    const QString lowerName = name.toLower();
    if (textEquals(lowerName, album.trimmed().toLower()) || isNotArtistFolder(lowerName))
        return std::nullopt;
    return name;
}

bool isArtworkImageURL(const QUrl& url)
{
    return isImageName(url.fileName());
}

QString folderOf(const QUrl& fileURL)
{
    return parentFolder(filePath(fileURL));
}

std::optional<QUrl> folderArtworkURL(const QUrl& fileURL)
{
    return artworkURLInFolder(folderOf(fileURL));
}

std::optional<QUrl> artworkURLInFolder(const QString& folder)
{
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(QFile::encodeName(folder).constData()), &::closedir);
    if (!dir)
        return std::nullopt;

    QStringList images;
    while (const dirent* entry = ::readdir(dir.get())) {
        const QByteArrayView raw(entry->d_name);
        if (raw.isEmpty() || raw.front() == '.' || !raw.isValidUtf8())
            continue;
        const QString name = QString::fromUtf8(raw);
        if (isImageName(name))
            images.append(name);
    }
    dir.reset();
    if (images.isEmpty())
        return std::nullopt;

    const QString prefix = folder.endsWith(u'/') ? folder : folder + u'/';
    if (images.size() > 1) {
        QCollator& collator = caseInsensitiveCollator();
        std::stable_sort(images.begin(), images.end(),
            [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
        for (const char16_t* baseName : kArtworkBaseNames) {
            for (const QString& image : images) {
                if (collator.compare(withoutExtension(image), QStringView(baseName)) == 0)
                    return QUrl::fromLocalFile(prefix + image);
            }
        }
        return std::nullopt;
    }
    // With one image in the folder, it is the cover whatever its name.
    return QUrl::fromLocalFile(prefix + images.front());
}

} // namespace quillmere::TrackMetadataLoader
