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

QUrl fixture(const QString& relative)
{
    return QUrl::fromLocalFile(fixturePath(relative));
}

bool coverLooksLike(const std::optional<QByteArray>& bytes, const QColor& expected)
{
    if (!bytes)
        return false;
    const QImage image = QImage::fromData(*bytes);
    if (image.isNull())
        return false;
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
        EXPECT_NEAR(*item.durationSeconds, 2.0, 0.06);
        EXPECT_EQ(item.sampleRate, QStringLiteral("44.1 kHz"));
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
        EXPECT_EQ(item.sourceModificationDate, fileStatus(url.toLocalFile()).modificationDate);
        EXPECT_NE(item.sourceModificationDate, 0);
    }
}

TEST(TrackMetadataLoaderFilesTest, ReadsStreamDetailsBlankTagsAndSeveralCovers)
{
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
    EXPECT_EQ(spaced.title, QStringLiteral("spaced"));
    EXPECT_EQ(spaced.artist, QStringLiteral("  Spaced Artist  "));
    EXPECT_EQ(spaced.album, QStringLiteral("  Spaced Album "));

    const QueueItem untagged = read("untagged.flac");
    EXPECT_EQ(untagged.title, QStringLiteral("untagged"));
    EXPECT_EQ(untagged.album, QStringLiteral("reading")); // the folder's name
    EXPECT_EQ(untagged.genre, QStringLiteral("Local File"));
    EXPECT_EQ(untagged.year, 0);

    EXPECT_TRUE(coverLooksLike(read("two_covers.mp3").coverImageData, Qt::blue));

    // A real FLAC under an .mp3 name is read by its content; the label follows the name.
    const QueueItem misnamed = read("flac_named.mp3");
    EXPECT_EQ(misnamed.title, QStringLiteral("Flac Inside"));
    EXPECT_EQ(misnamed.quality, QStringLiteral("MP3 44.1 kHz / 16-bit")); // 1.0 s: no bit rate
}

// The first bytes of these fit the extension's container (an ID3 tag, a sync
// word), but the content is another accepted format: read by the content.
TEST(TrackMetadataLoaderFilesTest, ReadsMisnamedFilesByTheirContent)
{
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
    const auto read = [](const char* name) {
        return TrackMetadataLoader::queueItem(
            fixture(QStringLiteral("headers/") + QLatin1String(name)), ResolvedLanguage::english);
    };
    // A 64 kbps stream beside a cover of about 140 KB, which the file's size would count.
    EXPECT_EQ(read("cover_64k.mp3").quality, QStringLiteral("MP3 64 kbps \u00B7 44.1 kHz"));
    for (const char* name : { "two_seconds.mp3", "two_seconds.caf" }) {
        const QueueItem item = read(name);
        ASSERT_TRUE(item.durationSeconds) << name;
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
    ASSERT_TRUE(QFile::copy(fixturePath(QStringLiteral("reading/red.png")), folder + QStringLiteral("/cover.jpg")));
    struct Case {
        const char* file;
        const char* title;
        const char* format;
    };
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
            ASSERT_EQ(::mkfifo(QFile::encodeName(folder + QStringLiteral("/pipe.mp3")).constData(), 0644), 0);
            urls.append(QUrl::fromLocalFile(folder + QStringLiteral("/pipe.mp3")));
            continue;
        }
        const QString source = fixturePath(QStringLiteral("reading/bad/") + QLatin1String(c.file));
        const QString target = folder + u'/' + QLatin1String(c.file);
        if (QFile::exists(source)) {
            ASSERT_TRUE(QFile::copy(source, target)) << c.file;
        }
        urls.append(QUrl::fromLocalFile(target));
    }
    const QList<QueueItem> items = TrackMetadataLoader::queueItems(urls, ResolvedLanguage::english);
    ASSERT_EQ(items.size(), std::size(cases));
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QueueItem& item = items[i];
        SCOPED_TRACE(cases[i].file);
        EXPECT_EQ(item.sourceURL(), urls[i]);
        EXPECT_EQ(item.title, QLatin1String(cases[i].title));
        EXPECT_EQ(item.artist, QStringLiteral("Local File"));
        EXPECT_EQ(item.album, QStringLiteral("Bad Album"));
        EXPECT_EQ(item.genre, QStringLiteral("Local File"));
        EXPECT_EQ(item.year, 0);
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
    EXPECT_TRUE(TrackMetadataLoader::queueItems({}, ResolvedLanguage::english).isEmpty());

    const QStringList names { "sine.wav", "sine.mp3", "sine.flac", "sine.caf", "sine.m4a", "sine.aiff", "sine.aac",
        "sine.alac", "sine.m4b", "sine.aif" };
    QList<QUrl> urls;
    for (int round = 0; round < 2; ++round) {
        for (const QString& name : names)
            urls.append(fixture(QStringLiteral("tagged/") + name));
    }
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
    EXPECT_EQ(items[4].quality.left(4), QStringLiteral("CAF "));

    const QList<QueueItem> later
        = TrackMetadataLoader::queueItemsAsync(urls.mid(0, 3), ResolvedLanguage::english).result();
    ASSERT_EQ(later.size(), 3);
    EXPECT_EQ(later[2].title, QStringLiteral("Quillmere Sine"));
}

} // namespace
} // namespace quillmere
