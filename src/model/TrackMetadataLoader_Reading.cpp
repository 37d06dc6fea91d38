// Reading one audio file into a queue item: tags, embedded artwork, duration
// and stream format from the media probe, everything else from fall-backs.

#include "model/ArtworkPool.h"
#include "model/FolderArtworkLookup.h"
#include "model/TrackMetadataLoader.h"
#include "platform/ByteFields.h"
#include "platform/FileStatus.h"
#include "platform/MediaProbe.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <array>
#include <cmath>

namespace quillmere::TrackMetadataLoader {
namespace {

constexpr double kShortestDurationWithBitrate = 1.0;
constexpr int kFirstYear = 1900;
constexpr int kLastYear = 2100;
const QString kUnknownDuration = QStringLiteral("--:--");

bool isBlank(const QString& text)
{
    return text.trimmed().isEmpty();
}

// The text after the last full stop of the file name; empty without one.
QString extensionOf(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(u'.');
    return dot < 0 ? QString() : fileName.mid(dot + 1);
}

QString withoutExtension(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(u'.');
    return dot < 0 ? fileName : fileName.left(dot);
}

// Whether a PNG's chunks run whole from its signature to its end chunk, with image data among them. A
// picture cut short (a tag written half-way, a broken download) still has the header that tells its size.
bool isWholePng(QByteArrayView bytes)
{
    constexpr qsizetype kSignatureBytes = 8;
    constexpr qsizetype kChunkOverhead = 12; // length, type, checksum
    bool imageData = false;
    for (qsizetype at = kSignatureBytes; bytes.size() - at >= kChunkOverhead;) {
        const quint64 length = bigEndianAt(bytes, at, 4);
        const QByteArrayView type = bytes.sliced(at + 4, 4);
        if (length > static_cast<quint64>(bytes.size() - at - kChunkOverhead))
            return false;
        if (at == kSignatureBytes && type != "IHDR")
            return false;
        if (type == "IEND")
            return imageData;
        imageData = imageData || type == "IDAT";
        at += kChunkOverhead + static_cast<qsizetype>(length);
    }
    return false;
}

// Whether a JPEG's segments run whole to its first scan and an end-of-image marker follows that scan. The
// coded data of a scan never holds that marker, and a thumbnail's own end lies inside a segment skipped whole.
bool isWholeJpeg(QByteArrayView bytes)
{
    constexpr unsigned char kEndOfImage = 0xD9;
    constexpr unsigned char kStartOfScan = 0xDA;
    qsizetype at = 2;
    while (at + 2 <= bytes.size()) {
        if (static_cast<unsigned char>(bytes[at]) != 0xFF) { // stray bytes before a marker, skipped as decoders do
            ++at;
            continue;
        }
        const auto marker = static_cast<unsigned char>(bytes[at + 1]);
        if (marker == 0xFF) { // fill byte
            ++at;
            continue;
        }
        if (marker == kEndOfImage)
            return false; // no scan
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;
            continue;
        }
        if (at + 4 > bytes.size())
            return false;
        const auto length = static_cast<qsizetype>(bigEndianAt(bytes, at + 2, 2));
        if (length < 2 || length > bytes.size() - at - 2)
            return false;
        at += 2 + length;
        if (marker == kStartOfScan) // looked for from the end, where a whole image has it
            return bytes.lastIndexOf(QByteArrayView("\xFF\xD9")) >= at;
    }
    return false;
}

} // namespace

QString qualityLabel(
    const QString& format, const QString& sampleRate, const QString& bitDepth, std::optional<qint64> bitrateKbps)
{
    QString label = format;
    if (bitrateKbps) {
        label += u' ' + QString::number(*bitrateKbps) + QStringLiteral(" kbps");
        if (!sampleRate.isEmpty())
            label += QStringLiteral(" \u00B7 ") + sampleRate;
        return label;
    }
    if (!sampleRate.isEmpty())
        label += u' ' + sampleRate;
    if (!bitDepth.isEmpty())
        label += QStringLiteral(" / ") + bitDepth;
    return label;
}

std::optional<int> parseYear(const QString& text)
{
    // Runs are counted in characters (code points), so a run holding a digit
    // outside the Basic Multilingual Plane is as long as it looks.
    const QList<uint> characters = text.toUcs4();
    qsizetype start = 0;
    for (qsizetype i = 0; i <= characters.size(); ++i) {
        if (i < characters.size() && QChar::isNumber(static_cast<char32_t>(characters[i])))
            continue;
        if (i - start == 4) {
            int year = 0;
            bool ascii = true;
            for (qsizetype k = start; k < i && ascii; ++k) {
                ascii = characters[k] >= u'0' && characters[k] <= u'9';
                year = year * 10 + static_cast<int>(characters[k] - u'0');
            }
            if (ascii && year >= kFirstYear && year <= kLastYear)
                return year;
        }
        start = i + 1;
    }
    return std::nullopt;
}

QString sampleRateText(double hertz)
{
    if (!(hertz > 0))
        return {};
    const double kilohertz = hertz / 1000.0;
    if (kilohertz == std::floor(kilohertz))
        return QString::asprintf("%.0f kHz", kilohertz);
    return QString::asprintf("%.1f kHz", kilohertz);
}

QString bitDepthText(int bitsPerChannel)
{
    return bitsPerChannel != 0 ? QString::number(bitsPerChannel) + QStringLiteral("-bit") : QString();
}

std::optional<qint64> bitrateKbps(const QString& extension, double seconds, double audioBitsPerSecond)
{
    static const std::array<QLatin1StringView, 3> withBitrate { QLatin1StringView("mp3"), QLatin1StringView("aac"),
        QLatin1StringView("m4b") };
    if (!std::isfinite(seconds) || !(seconds > kShortestDurationWithBitrate) || !std::isfinite(audioBitsPerSecond)
        || !(audioBitsPerSecond > 0))
        return std::nullopt;
    const QString lower = extension.toLower();
    if (std::none_of(withBitrate.begin(), withBitrate.end(), [&](QLatin1StringView e) { return lower == e; }))
        return std::nullopt;
    return static_cast<qint64>(std::llround(audioBitsPerSecond / 1000.0));
}

bool isImageData(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return false;
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return false;
    QImageReader reader(&buffer);
    if (!reader.canRead())
        return false;
    // The covers nearly every file carries are judged from their header and their layout, without decoding
    // them: at import that would cost more than reading the file. Any other kind is decoded.
    const QByteArray format = reader.format();
    if (format == "png" || format == "jpeg") {
        const QSize size = reader.size();
        return size.isValid() && !size.isEmpty() && (format == "png" ? isWholePng(bytes) : isWholeJpeg(bytes));
    }
    QImage image;
    return reader.read(&image) && !image.isNull();
}

QueueItem queueItem(const QUrl& url, ResolvedLanguage language)
{
    FolderArtworkLookup folders;
    return queueItem(url, language, folders);
}

QueueItem queueItem(const QUrl& url, ResolvedLanguage language, FolderArtworkLookup& folders)
{
    // The status is taken before the file is opened: if the file changes while
    // it is read, the cache sees a newer date next time and reads it again.
    const QString path = url.isLocalFile() ? url.toLocalFile() : QString();
    const FileStatus status = fileStatus(path);
    // Only regular files are opened: a pipe or a device named like audio would
    // block the reader (or never end) instead of giving its fall-backs.
    const MediaProbeResult probe = status.isRegularFile ? probeMediaFile(path) : MediaProbeResult {};
    return queueItem(url, language, probe, status, folders.artworkURL(url));
}

QueueItem queueItem(const QUrl& url, ResolvedLanguage language, const MediaProbeResult& probe, const FileStatus& status)
{
    return queueItem(url, language, probe, status, folderArtworkURL(url));
}

QueueItem queueItem(const QUrl& url, ResolvedLanguage language, const MediaProbeResult& probe, const FileStatus& status,
    const std::optional<QUrl>& coverURL)
{
    const QString fileName = url.fileName();
    const QString extension = extensionOf(fileName);
    const QString format = extension.isEmpty() ? QStringLiteral("Audio") : extension.toUpper();

    QString title = withoutExtension(fileName);
    QString artist;
    QString album; // the folder's name where no tag gives one
    QString genre = L10n::text(L10nKey::localFile, language);
    qint64 year = 0;
    std::optional<QByteArray> coverImageData;

    if (probe.opened) {
        // For each field the last non-blank item wins; no key or source outranks another.
        for (const MediaTag& tag : probe.tags) {
            if (tag.key == MediaTagKey::artwork || isBlank(tag.text))
                continue;
            switch (tag.key) {
            case MediaTagKey::title:
                title = tag.text;
                break;
            case MediaTagKey::artist:
                artist = tag.text;
                break;
            case MediaTagKey::albumName:
                album = tag.text;
                break;
            case MediaTagKey::type:
                genre = tag.text;
                break;
            case MediaTagKey::creationDate:
                if (const auto parsed = parseYear(tag.text))
                    year = *parsed;
                break;
            case MediaTagKey::artwork:
                break;
            }
        }
        // The last picture that decodes wins; looking from the end decodes fewest.
        // Each distinct cover is checked once, however many tracks carry it.
        for (auto tag = probe.tags.crbegin(); tag != probe.tags.crend() && !coverImageData; ++tag) {
            if (tag->key == MediaTagKey::artwork)
                coverImageData = ArtworkPool::internImage(tag->data, &isImageData);
        }
    }
    if (album.isEmpty())
        album = folderAlbumName(url, language);

    if (isBlank(artist))
        artist = folderArtistName(url, album).value_or(L10n::text(L10nKey::localFile, language));

    const double seconds = probe.opened ? probe.durationSeconds : 0;
    const bool durationValid = std::isfinite(seconds) && seconds > 0;
    const QString sampleRate = probe.opened ? sampleRateText(probe.sampleRate) : QString();
    const QString bitDepth = probe.opened ? bitDepthText(probe.bitsPerChannel) : QString();
    const std::optional<qint64> bitrate
        = durationValid && probe.opened ? bitrateKbps(extension, seconds, probe.audioBitRate) : std::nullopt;

    QueueItem item(QUuid::createUuid(), title, artist, album,
        durationValid ? formatDuration(seconds) : kUnknownDuration, qualityLabel(format, sampleRate, bitDepth, bitrate),
        genre, year, sampleRate, bitDepth, coverImageData, coverURL,
        durationValid ? std::optional<double>(seconds) : std::nullopt, url, false);
    item.sourceModificationDate = status.modificationDate;
    return item;
}

} // namespace quillmere::TrackMetadataLoader
