/*
 * Reads real audio fixtures through the loader end to end and checks the resulting queue items.
 * The checks cover tags, duration and quality texts, embedded and folder covers, modification
 * dates, fallbacks for unreadable files, and batch order. Most fixtures come from the shared test
 * folder through fixturePath. Others are built at run time in temporary folders, including an MP3
 * with hand-written ID3 frames and a named pipe. Covers are compared by the colour at their centre
 * after decoding, or byte for byte where the exact picture matters.
 */
#include "model/TrackMetadataLoader.h"
#include "platform/FileStatus.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

#include <sys/stat.h>

namespace quillmere {
namespace {

using test::fixturePath;

// Turns a path relative to the fixture folder into a file URL.
QUrl fixture(const QString& relative)
{
    return QUrl::fromLocalFile(fixturePath(relative));
}

// Decodes the cover and samples its centre pixel, allowing each channel to differ by up to 6 so
// lossy-encoded art still matches; absent or undecodable data counts as no match.
bool coverLooksLike(const std::optional<QByteArray>& bytes, const QColor& expected)
{
    if (!bytes)
        return false;
    const QImage image = QImage::fromData(*bytes);
    if (image.isNull())
        return false;
    // For a 64×64 image the sample is taken at (32, 32).
    const QColor actual = image.pixelColor(image.width() / 2, image.height() / 2);
    return std::abs(actual.red() - expected.red()) <= 6 && std::abs(actual.green() - expected.green()) <= 6
        && std::abs(actual.blue() - expected.blue()) <= 6;
}

TEST(TrackMetadataLoaderFilesTest, ReadsEveryAcceptedExtensionWithTagsFormatAndCover)
{
    struct Case {
        const char* file;
        const char* quality; // a regular expression
        bool cover;
    };
    // Quality texts are regular expressions, so "1[0-9][0-9] kbps" accepts any rate from 100 to
    // 199 kbps. M4A shows no bit rate here while M4B does. Cases with cover false are expected to
    // carry no embedded picture.
    const Case cases[] = {
        { "sine.mp3", "MP3 1[0-9][0-9] kbps \u00B7 44\\.1 kHz", true },
        { "sine.m4a", "M4A 44\\.1 kHz", true },
        { "sine_alac.m4a", "M4A 44\\.1 kHz / 16-bit", true },
        { "sine.m4b", "M4B [0-9]+ kbps \u00B7 44\\.1 kHz", true },
        { "sine.aac", "AAC 1[0-9][0-9] kbps \u00B7 44\\.1 kHz", false },
        { "sine.wav", "WAV 44\\.1 kHz / 16-bit", false },
        { "sine.aif", "AIF 44\\.1 kHz / 16-bit", true },
        { "sine.aiff", "AIFF 44\\.1 kHz / 24-bit", true },
        { "sine.aifc", "AIFC 44\\.1 kHz / 32-bit", true },
        { "sine.flac", "FLAC 44\\.1 kHz / 16-bit", true },
        { "sine.alac", "ALAC 44\\.1 kHz / 16-bit", true },
        { "sine.caf", "CAF 44\\.1 kHz / 16-bit", false },
    };
    // All tagged fixtures share one folder holding a single image, so each gets it as coverURL,
    // even those with an embedded cover.
    const QUrl folderCover = fixture(QStringLiteral("tagged/cover.png"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QUrl url = fixture(QStringLiteral("tagged/") + QLatin1String(c.file));
        const QueueItem item = TrackMetadataLoader::queueItem(url, ResolvedLanguage::english);
        EXPECT_EQ(item.title, QStringLiteral("Quillmere Sine"));
        EXPECT_EQ(item.artist, QStringLiteral("Test Artist"));
        EXPECT_EQ(item.album, QStringLiteral("Test Album"));
        EXPECT_EQ(item.genre, QStringLiteral("Test Genre"));
        EXPECT_EQ(item.year, 2021);
        EXPECT_EQ(item.duration, QStringLiteral("0:02"));
        ASSERT_TRUE(item.durationSeconds);
        // Allows 0.06 s either side of 2 s, while the text must still show 0:02.
        EXPECT_NEAR(*item.durationSeconds, 2.0, 0.06);
        EXPECT_EQ(item.sampleRate, QStringLiteral("44.1 kHz"));
        // The pattern is anchored with ^ and $, so extra text before or after the expected quality
        // fails.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^") + QString::fromUtf8(c.quality) + u'$')
                        .match(item.quality)
                        .hasMatch())
            << item.quality.toStdString();
        EXPECT_EQ(item.coverImageData.has_value(), c.cover);
        if (c.cover) {
            EXPECT_TRUE(coverLooksLike(item.coverImageData, QColor(0xC0, 0x30, 0x20)));
        }
        EXPECT_EQ(item.coverURL, folderCover); // the only image beside the files
        EXPECT_EQ(item.sourceURL(), url);
        // The date must equal what the platform's file status reports, and must not be 0, the
        // value a failed read gives.
        EXPECT_EQ(item.sourceModificationDate, fileStatus(url.toLocalFile()).modificationDate);
        EXPECT_NE(item.sourceModificationDate, 0);
    }
}

TEST(TrackMetadataLoaderFilesTest, ReadsStreamDetailsBlankTagsAndSeveralCovers)
{
    // Reads one fixture from the reading folder, in English.
    const auto read = [](const char* name) {
        return TrackMetadataLoader::queueItem(
            fixture(QStringLiteral("reading/") + QLatin1String(name)), ResolvedLanguage::english);
    };
    const QueueItem hires = read("hires.flac");
    EXPECT_EQ(hires.quality, QStringLiteral("FLAC 96 kHz / 24-bit"));
    EXPECT_EQ(hires.duration, QStringLiteral("0:01"));

    const QueueItem shortMp3 = read("short.mp3");
    EXPECT_EQ(shortMp3.duration, QStringLiteral("0:00"));
    EXPECT_EQ(shortMp3.quality, QStringLiteral("MP3 44.1 kHz")); // no bit rate at 1 s or less

    const QueueItem spaced = read("spaced.flac");
    // The title falls back to the file name, while artist and album keep their surrounding spaces:
    // text tags are not trimmed.
    EXPECT_EQ(spaced.title, QStringLiteral("spaced"));
    EXPECT_EQ(spaced.artist, QStringLiteral("  Spaced Artist  "));
    EXPECT_EQ(spaced.album, QStringLiteral("  Spaced Album "));

    const QueueItem untagged = read("untagged.flac");
    EXPECT_EQ(untagged.title, QStringLiteral("untagged"));
    EXPECT_EQ(untagged.album, QStringLiteral("reading")); // the folder's name
    // With no tags, genre falls back to "Local File" and year to 0.
    EXPECT_EQ(untagged.genre, QStringLiteral("Local File"));
    EXPECT_EQ(untagged.year, 0);

    // Of two embedded pictures, the later blue one is expected as the cover.
    EXPECT_TRUE(coverLooksLike(read("two_covers.mp3").coverImageData, Qt::blue));

    // A real FLAC under an .mp3 name is read by its content; the label follows the name.
    const QueueItem misnamed = read("flac_named.mp3");
    EXPECT_EQ(misnamed.title, QStringLiteral("Flac Inside"));
    EXPECT_EQ(misnamed.quality, QStringLiteral("MP3 44.1 kHz / 16-bit")); // 1.0 s: no bit rate
}

// An ID3v2.3 tag as a tagger writes it: a title, then each picture as a front cover.
QByteArray id3Tag(const QList<std::pair<QByteArray, QByteArray>>& pictures)
{
    // An ID3v2.3 frame is the four-letter id, the body size as four big-endian bytes, two zero
    // flag bytes, then the body; a 10-byte body gives size bytes 00 00 00 0A.
    const auto frame = [](const char* id, const QByteArray& body) {
        QByteArray bytes(id);
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.append(char((body.size() >> shift) & 0xFF));
        return bytes + QByteArray(2, '\0') + body;
    };
    // A text frame body starts with encoding byte 0, then the text.
    QByteArray frames = frame("TIT2", QByteArray(1, '\0') + "Two Covers");
    // Picture body: encoding 0, the MIME type and a zero, picture type 3 (front cover), an empty
    // description ended by a zero, then the image bytes.
    for (const auto& [mime, data] : pictures)
        frames
            += frame("APIC", QByteArray(1, '\0') + mime + QByteArray(1, '\0') + char(3) + QByteArray(1, '\0') + data);
    // "ID3", version 3.0 and no flags, followed by the size.
    QByteArray header("ID3\x03\x00\x00", 6);
    // Each size byte holds 7 bits, so 200 bytes of frames are written as 00 00 01 48.
    for (int shift = 21; shift >= 0; shift -= 7) // syncsafe size
        header.append(char((frames.size() >> shift) & 0x7F));
    return header + frames;
}

// A cover written half-way (a tagger stopped, a copy broken off) keeps the header that tells its size.
TEST(TrackMetadataLoaderFilesTest, APictureCutShortNeverReplacesTheOneThatDecodes)
{
    QTemporaryDir folder;
    const QString audioPath = folder.filePath(QStringLiteral("audio.mp3"));
    QString error;
    // The arguments ask the encoder for a 2 s sine with no ID3v2 tag, so the tag prepended below
    // is the only one in the file.
    ASSERT_TRUE(test::makeAudioFile(audioPath,
        { QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=duration=2"),
            QStringLiteral("-id3v2_version"), QStringLiteral("0") },
        &error))
        << error.toStdString();
    QFile audioFile(audioPath);
    ASSERT_TRUE(audioFile.open(QIODevice::ReadOnly));
    const QByteArray audio = audioFile.readAll();

    // Red varies between 200 and 239 across the image, so its bytes differ from the flat blue one
    // and the centre still reads near red.
    QImage noise(64, 64, QImage::Format_RGB32);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, qRgb(200 + (x * 7 + y * 13) % 40, 40, 30));
    const QByteArray red = test::encodedImage(noise, "PNG");
    QImage plainBlue(64, 64, QImage::Format_RGB32);
    plainBlue.fill(Qt::blue);
    const QByteArray blue = test::encodedImage(plainBlue, "PNG");
    const QByteArray blueJpeg = test::encodedImage(plainBlue, "JPG");
    // The 8-byte PNG signature plus the 25-byte IHDR chunk (length, type, 13 data bytes, CRC)
    // still states the image's size but holds no pixels.
    constexpr qsizetype kPngHeaderBytes = 8 + 25; // signature and IHDR: the size is told
    // A later picture replaces the red one only when it decodes whole; each cut copy must leave
    // red as the cover.
    struct Case {
        const char* name;
        QList<std::pair<QByteArray, QByteArray>> pictures;
        QByteArray cover;
    } const cases[] = {
        { "a whole second PNG wins", { { "image/png", red }, { "image/png", blue } }, blue },
        { "a PNG cut after its header", { { "image/png", red }, { "image/png", blue.left(kPngHeaderBytes) } }, red },
        { "a PNG without its end", { { "image/png", red }, { "image/png", blue.chopped(12) } }, red },
        { "a JPEG cut in its scan", { { "image/png", red }, { "image/jpeg", blueJpeg.chopped(blueJpeg.size() / 3) } },
            red },
        { "a whole JPEG wins", { { "image/png", red }, { "image/jpeg", blueJpeg } }, blueJpeg },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder.filePath(QStringLiteral("covers.mp3"));
        QFile file(path);
        // Truncate clears the previous case's longer content before the new tag and audio are
        // written.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(id3Tag(c.pictures) + audio);
        file.close();
        const QueueItem item = TrackMetadataLoader::queueItem(QUrl::fromLocalFile(path), ResolvedLanguage::english);
        EXPECT_EQ(item.title, QStringLiteral("Two Covers"));
        // The byte comparison shows which picture was taken; the decode check after it confirms
        // that picture is usable.
        EXPECT_EQ(item.coverImageData, std::optional(c.cover));
        ASSERT_TRUE(item.coverImageData);
        EXPECT_FALSE(QImage::fromData(*item.coverImageData).isNull()) << "the cover taken decodes";
    }
}

// The first bytes of these fit the extension's container (an ID3 tag, a sync
// word), but the content is another accepted format: read by the content.
TEST(TrackMetadataLoaderFilesTest, ReadsMisnamedFilesByTheirContent)
{
    // All three share one expected title and artist, which only a read of the real content could
    // give.
    const char* const files[] = { "mp3_named.flac", "flac_id3_named.mp3", "adts_named.mp3" };
    for (const char* file : files) {
        SCOPED_TRACE(file);
        const QueueItem item = TrackMetadataLoader::queueItem(
            fixture(QStringLiteral("bad/") + QLatin1String(file)), ResolvedLanguage::english);
        EXPECT_EQ(item.title, QStringLiteral("Misnamed"));
        EXPECT_EQ(item.artist, QStringLiteral("Quillmere Tests"));
        EXPECT_EQ(item.duration, QStringLiteral("0:01"));
        ASSERT_TRUE(item.durationSeconds);
        EXPECT_NEAR(*item.durationSeconds, 1.0, 0.06);
        EXPECT_EQ(item.sampleRate, QStringLiteral("44.1 kHz"));
    }
}

TEST(TrackMetadataLoaderFilesTest, ShowsTheAudiosBitRateAndThePlayedLength)
{
    // Reads from the headers folder. The cover_64k case expects 64 kbps, so the rate must come
    // from the audio alone rather than from the file's size over its length.
    const auto read = [](const char* name) {
        return TrackMetadataLoader::queueItem(
            fixture(QStringLiteral("headers/") + QLatin1String(name)), ResolvedLanguage::english);
    };
    // A 64 kbps stream beside a cover of about 140 KB, which the file's size would count.
    EXPECT_EQ(read("cover_64k.mp3").quality, QStringLiteral("MP3 64 kbps \u00B7 44.1 kHz"));
    for (const char* name : { "two_seconds.mp3", "two_seconds.caf" }) {
        const QueueItem item = read(name);
        ASSERT_TRUE(item.durationSeconds) << name;
        // A tolerance of 1e-9 means the played length must come out as exactly 2 s.
        EXPECT_NEAR(*item.durationSeconds, 2.0, 1e-9) << name;
        EXPECT_EQ(item.duration, QStringLiteral("0:02")) << name;
    }
}

TEST(TrackMetadataLoaderFilesTest, FilesWithoutReadableMetadataGiveFallbacksOnly)
{
    // Laid out as Music/Bad Album/<file>, with a cover beside them, so every
    // fall-back is visible: no artist from "Music", the album from the folder.
    QTemporaryDir root;
    const QString folder = root.filePath(QStringLiteral("Music/Bad Album"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // The file named cover.jpg holds PNG bytes, yet it is still expected as coverURL.
    ASSERT_TRUE(QFile::copy(fixturePath(QStringLiteral("reading/red.png")), folder + QStringLiteral("/cover.jpg")));
    struct Case {
        const char* file;
        const char* title;
        const char* format;
    };
    // Each title is the file name without its extension, and each format is the extension in upper
    // case.
    const Case cases[] = {
        { "zero.flac", "zero", "FLAC" }, { "noise.wav", "noise", "WAV" }, { "text.m4a", "text", "M4A" },
        { "cut_in_cover.mp3", "cut_in_cover", "MP3" }, { "no_moov.m4a", "no_moov", "M4A" },
        { "cut_header.wav", "cut_header", "WAV" }, { "picture.mp3", "picture", "MP3" },
        { "missing.aiff", "missing", "AIFF" },
        { "pipe.mp3", "pipe", "MP3" }, // a named pipe: opening it would wait for a writer forever
    };
    QList<QUrl> urls;
    for (const Case& c : cases) {
        if (QLatin1String(c.file) == QLatin1String("pipe.mp3")) {
            // Creates the pipe with mode 0644, using the file system's encoding for the path; a
            // failure stops the test here.
            ASSERT_EQ(::mkfifo(QFile::encodeName(folder + QStringLiteral("/pipe.mp3")).constData(), 0644), 0);
            urls.append(QUrl::fromLocalFile(folder + QStringLiteral("/pipe.mp3")));
            continue;
        }
        const QString source = fixturePath(QStringLiteral("reading/bad/") + QLatin1String(c.file));
        const QString target = folder + u'/' + QLatin1String(c.file);
        // A fixture with no source file is not copied, so its URL names a file that is absent, a
        // failure the loader must handle like the others.
        if (QFile::exists(source)) {
            ASSERT_TRUE(QFile::copy(source, target)) << c.file;
        }
        urls.append(QUrl::fromLocalFile(target));
    }
    // Reads everything as one batch; the expectations below show each failure keeps its place and
    // the batch still ends despite the pipe.
    const QList<QueueItem> items = TrackMetadataLoader::queueItems(urls, ResolvedLanguage::english);
    ASSERT_EQ(items.size(), std::size(cases));
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QueueItem& item = items[i];
        SCOPED_TRACE(cases[i].file);
        EXPECT_EQ(item.sourceURL(), urls[i]);
        EXPECT_EQ(item.title, QLatin1String(cases[i].title));
        // The artist falls back because the folder above is "Music"; the album comes from "Bad
        // Album".
        EXPECT_EQ(item.artist, QStringLiteral("Local File"));
        EXPECT_EQ(item.album, QStringLiteral("Bad Album"));
        EXPECT_EQ(item.genre, QStringLiteral("Local File"));
        EXPECT_EQ(item.year, 0);
        // No length gives "--:--", and no stream details leave the quality as the bare format.
        EXPECT_EQ(item.duration, QStringLiteral("--:--"));
        EXPECT_EQ(item.durationSeconds, std::nullopt);
        EXPECT_EQ(item.quality, QLatin1String(cases[i].format));
        EXPECT_TRUE(item.sampleRate.isEmpty());
        EXPECT_TRUE(item.bitDepth.isEmpty());
        EXPECT_EQ(item.coverImageData, std::nullopt);
        EXPECT_EQ(item.coverURL, QUrl::fromLocalFile(folder + QStringLiteral("/cover.jpg")));
    }
}

TEST(TrackMetadataLoaderFilesTest, ReadsBatchesInInputOrderWithFreshIds)
{
    // An empty list of URLs gives an empty result.
    EXPECT_TRUE(TrackMetadataLoader::queueItems({}, ResolvedLanguage::english).isEmpty());

    const QStringList names { "sine.wav", "sine.mp3", "sine.flac", "sine.caf", "sine.m4a", "sine.aiff", "sine.aac",
        "sine.alac", "sine.m4b", "sine.aif" };
    QList<QUrl> urls;
    for (int round = 0; round < 2; ++round) {
        for (const QString& name : names)
            urls.append(fixture(QStringLiteral("tagged/") + name));
    }
    // The missing file at index 3 shifts the first round by one, so sine.caf moves to index 4,
    // checked below.
    urls.insert(3, fixture(QStringLiteral("tagged/gone.mp3")));
    const QList<QueueItem> items = TrackMetadataLoader::queueItems(urls, ResolvedLanguage::english);
    ASSERT_EQ(items.size(), urls.size());
    QSet<QUuid> ids;
    for (qsizetype i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].sourceURL(), urls[i]);
        EXPECT_FALSE(items[i].isPlaying);
        ids.insert(items[i].id());
    }
    EXPECT_EQ(ids.size(), items.size()); // the same file twice gives two items
    EXPECT_EQ(items[3].title, QStringLiteral("gone"));
    EXPECT_EQ(items[3].duration, QStringLiteral("--:--"));
    // Index 4 is sine.caf after the insertion.
    EXPECT_EQ(items[4].quality.left(4), QStringLiteral("CAF "));

    // Blocks until the asynchronous variant finishes the first three URLs; the third, sine.flac,
    // must carry its real title.
    const QList<QueueItem> later
        = TrackMetadataLoader::queueItemsAsync(urls.mid(0, 3), ResolvedLanguage::english).result();
    ASSERT_EQ(later.size(), 3);
    EXPECT_EQ(later[2].title, QStringLiteral("Quillmere Sine"));
}

} // namespace
} // namespace quillmere
