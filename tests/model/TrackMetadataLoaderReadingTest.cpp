/*
 * Exercises the loader's composition step by feeding it hand-made probe results and file statuses
 * in place of real files. It also checks the text helpers behind quality labels, years, sample
 * rates and bit depths. The opened and existing helpers build those two inputs with defaults, so
 * each test sets only what it checks. Paths point into folders that do not exist, so the results
 * rest on the given tags and stream details.
 */
#include "model/TrackMetadataLoader.h"

#include "support/TestSupport.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quillmere {
namespace {

using namespace TrackMetadataLoader;

// A flat 4×4 PNG; different colours give different bytes, so the chosen cover can be compared
// exactly.
QByteArray png(const QColor& color)
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(color);
    return test::encodedImage(image);
}

// A text tag with no picture bytes.
MediaTag text(MediaTagKey key, const char* value)
{
    return { key, QString::fromUtf8(value), {} };
}

// A picture tag with no text.
MediaTag picture(const QByteArray& bytes)
{
    return { MediaTagKey::artwork, {}, bytes };
}

// A probe that opened the file; by default a 200 s, 44.1 kHz stream with bit depth and bit rate 0,
// meaning unknown.
MediaProbeResult opened(
    QList<MediaTag> tags, double seconds = 200, double rate = 44100, int bits = 0, double audioBitRate = 0)
{
    MediaProbeResult probe;
    probe.audioBitRate = audioBitRate;
    probe.opened = true;
    probe.tags = std::move(tags);
    probe.durationSeconds = seconds;
    probe.sampleRate = rate;
    probe.bitsPerChannel = bits;
    return probe;
}

// A status for a present file; the default date has a fraction, so passing it through must keep
// the 0.25.
FileStatus existing(qint64 size, double modificationDate = 700000000.25)
{
    FileStatus status;
    status.exists = true;
    status.size = size;
    status.modificationDate = modificationDate;
    return status;
}

// Folders that give no artist and no artwork, so the tags alone decide.
const QUrl kSong = QUrl::fromLocalFile(QStringLiteral("/nonexistent/Music/Some Album/01 Intro.flac"));

TEST(TrackMetadataLoaderReadingTest, TheLastNonBlankTagOfEachKeyWins)
{
    // Blank values, whitespace only, never replace earlier ones; a later non-blank value of the
    // same key does, so artist ends as "B" and the blank album keeps "  Spaced  ".
    const QueueItem item = queueItem(kSong, ResolvedLanguage::english,
        opened({ text(MediaTagKey::title, " \n "), text(MediaTagKey::artist, "A"), text(MediaTagKey::artist, "B"),
            text(MediaTagKey::albumName, "  Spaced  "), text(MediaTagKey::albumName, "   "),
            text(MediaTagKey::type, "Jazz"), text(MediaTagKey::creationDate, "2019-05-01"),
            text(MediaTagKey::creationDate, "20190501") }),
        existing(1000));
    EXPECT_EQ(item.title, QStringLiteral("01 Intro")); // a blank title keeps the file name
    EXPECT_EQ(item.artist, QStringLiteral("B"));
    EXPECT_EQ(item.album, QStringLiteral("  Spaced  ")); // kept as it came, spaces and all
    EXPECT_EQ(item.genre, QStringLiteral("Jazz"));
    EXPECT_EQ(item.year, 2019); // a later date without a year leaves it
    EXPECT_EQ(item.sourceURL(), kSong);
    EXPECT_FALSE(item.isPlaying);
    EXPECT_EQ(item.sourceModificationDate, 700000000.25);

    const QueueItem blankAfter = queueItem(kSong, ResolvedLanguage::english,
        opened({ text(MediaTagKey::artist, "A"), text(MediaTagKey::artist, "\t"),
            text(MediaTagKey::creationDate, "20190501") }),
        existing(1000));
    // A tab-only artist leaves "A"; the eight-digit date alone gives no year.
    EXPECT_EQ(blankAfter.artist, QStringLiteral("A"));
    EXPECT_EQ(blankAfter.year, 0);
}

TEST(TrackMetadataLoaderReadingTest, TheLastPictureThatDecodesIsTheCover)
{
    const QByteArray red = png(Qt::red);
    const QByteArray blue = png(Qt::blue);
    const QByteArray junk("definitely not an image");
    auto cover = [&](QList<MediaTag> tags) {
        return queueItem(kSong, ResolvedLanguage::english, opened(std::move(tags)), existing(1000)).coverImageData;
    };
    // A later picture that decodes replaces an earlier one, junk after a good picture is skipped,
    // and with only junk or no picture there is no cover.
    EXPECT_EQ(cover({ picture(red), picture(blue) }), blue);
    EXPECT_EQ(cover({ picture(red), picture(junk) }), red);
    EXPECT_EQ(cover({ picture(junk) }), std::nullopt);
    EXPECT_EQ(cover({}), std::nullopt);
    EXPECT_TRUE(isImageData(red));
    EXPECT_FALSE(isImageData(junk));
    EXPECT_FALSE(isImageData(red.left(8))); // a signature alone is no image
}

TEST(TrackMetadataLoaderReadingTest, ComposesDurationAndQualityTexts)
{
    struct Case {
        const char* file;
        double seconds;
        double audioBitRate; // bits per second of the audio alone
        double rate;
        int bits;
        const char* duration;
        const char* quality;
    };
    // 100 s shows "1:40" and 3725.5 s shows "1:02:05". 131147 bps rounds to 131 kbps. A rate of 0
    // drops the kHz part, and a length of 1 s or less drops the bit rate. M4A shows no bit rate
    // even when given. "SONG.MP3" still labels MP3, and no extension gives "Audio".
    const Case cases[] = {
        { "a.mp3", 100, 320'000, 44100, 0, "1:40", "MP3 320 kbps \u00B7 44.1 kHz" },
        { "a.mp3", 10, 128'500, 0, 0, "0:10", "MP3 129 kbps" }, // 128.5 rounds away from zero
        { "SONG.MP3", 61, 131'147, 48000, 0, "1:01", "MP3 131 kbps \u00B7 48 kHz" },
        { "a.mp3", 0.5, 128'000, 44100, 0, "0:00", "MP3 44.1 kHz" },
        { "a.mp3", 1.0, 128'000, 44100, 0, "0:01", "MP3 44.1 kHz" },
        { "a.aac", 3725.5, 21'474, 44100, 0, "1:02:05", "AAC 21 kbps \u00B7 44.1 kHz" },
        { "a.m4b", 100, 80'000, 22050, 0, "1:40", "M4B 80 kbps \u00B7 22.1 kHz" },
        { "a.m4a", 100, 320'000, 44100, 0, "1:40", "M4A 44.1 kHz" },
        { "a.flac", 100, 320'000, 96000, 24, "1:40", "FLAC 96 kHz / 24-bit" },
        { "a.wav", 100, 320'000, 0, 16, "1:40", "WAV / 16-bit" },
        { "a.aiff", 100, 320'000, 11025, 8, "1:40", "AIFF 11.0 kHz / 8-bit" },
        { "noextension", 100, 320'000, 0, 0, "1:40", "Audio" },
        { "a.mp3", 0, 320'000, 44100, 0, "--:--", "MP3 44.1 kHz" },
        { "a.mp3", 100, 0, 44100, 0, "1:40", "MP3 44.1 kHz" }, // no audio bit rate known: none shown
        { "a.mp3", std::numeric_limits<double>::quiet_NaN(), 320'000, 44100, 0, "--:--", "MP3 44.1 kHz" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.seconds));
        const QUrl url = QUrl::fromLocalFile(QStringLiteral("/nonexistent/Music/x/") + QLatin1String(c.file));
        const QueueItem item
            = queueItem(url, ResolvedLanguage::english, opened({}, c.seconds, c.rate, c.bits, c.audioBitRate),
                existing(4'000'000)); // the file's size (tags and covers included) plays no part
        EXPECT_EQ(item.duration, QString::fromUtf8(c.duration));
        EXPECT_EQ(item.quality, QString::fromUtf8(c.quality));
        // Only a finite length above 0 is kept; 0 and NaN give no seconds and "--:--".
        const bool valid = std::isfinite(c.seconds) && c.seconds > 0;
        EXPECT_EQ(item.durationSeconds, valid ? std::optional<double>(c.seconds) : std::nullopt);
    }
}

TEST(TrackMetadataLoaderReadingTest, AFileThatCannotBeReadGivesFallbacksInTheLanguageAsked)
{
    const QUrl url = QUrl::fromLocalFile(QStringLiteral("/nonexistent/The Examples/1999 - First Light/07 Song.MP3"));
    MediaProbeResult failed;
    failed.error = QStringLiteral("The file does not exist.");
    // A failed probe with an empty status still gives a full item: title from the file name,
    // artist and album from the folders, genre in the language asked, and date 0.
    const QueueItem item = queueItem(url, ResolvedLanguage::simplifiedChinese, failed, FileStatus {});
    EXPECT_EQ(item.title, QStringLiteral("07 Song"));
    EXPECT_EQ(item.artist, QStringLiteral("The Examples"));
    EXPECT_EQ(item.album, QStringLiteral("First Light"));
    EXPECT_EQ(item.genre, L10n::text(L10nKey::localFile, ResolvedLanguage::simplifiedChinese));
    EXPECT_EQ(item.year, 0);
    EXPECT_EQ(item.duration, QStringLiteral("--:--"));
    EXPECT_EQ(item.durationSeconds, std::nullopt);
    EXPECT_EQ(item.quality, QStringLiteral("MP3"));
    EXPECT_TRUE(item.sampleRate.isEmpty());
    EXPECT_TRUE(item.bitDepth.isEmpty());
    EXPECT_EQ(item.coverImageData, std::nullopt);
    EXPECT_EQ(item.sourceModificationDate, 0);

    // The folder above is "Music", so the artist falls back to the localized "Local File".
    const QueueItem inMusic = queueItem(kSong, ResolvedLanguage::english, failed, FileStatus {});
    EXPECT_EQ(inMusic.artist, QStringLiteral("Local File"));
    EXPECT_EQ(inMusic.album, QStringLiteral("Some Album"));
    // Two reads of the same URL get different ids.
    EXPECT_NE(inMusic.id(), queueItem(kSong, ResolvedLanguage::english, failed, FileStatus {}).id());
}

TEST(TrackMetadataLoaderReadingTest, FormatsLabelsYearsRatesAndDepths)
{
    // A bit rate, when given, is joined to the rate by a middle dot and replaces the bit depth;
    // without one, a bit depth follows " / ".
    EXPECT_EQ(qualityLabel(QStringLiteral("MP3"), QStringLiteral("44.1 kHz"), {}, 320),
        QStringLiteral("MP3 320 kbps \u00B7 44.1 kHz"));
    EXPECT_EQ(qualityLabel(QStringLiteral("MP3"), {}, {}, 128), QStringLiteral("MP3 128 kbps"));
    EXPECT_EQ(qualityLabel(QStringLiteral("MP3"), {}, QStringLiteral("16-bit"), 128), QStringLiteral("MP3 128 kbps"));
    EXPECT_EQ(qualityLabel(QStringLiteral("FLAC"), QStringLiteral("96 kHz"), QStringLiteral("24-bit"), std::nullopt),
        QStringLiteral("FLAC 96 kHz / 24-bit"));
    EXPECT_EQ(qualityLabel(QStringLiteral("M4A"), QStringLiteral("44.1 kHz"), {}, std::nullopt),
        QStringLiteral("M4A 44.1 kHz"));
    EXPECT_EQ(qualityLabel(QStringLiteral("WAV"), {}, QStringLiteral("16-bit"), std::nullopt),
        QStringLiteral("WAV / 16-bit"));
    EXPECT_EQ(qualityLabel(QStringLiteral("Audio"), {}, {}, std::nullopt), QStringLiteral("Audio"));

    // A year is a standalone four-digit run from 1900 to 2100: 2101 is out of range, so 2004 is
    // taken, while "19991231" is one eight-digit run and "1899" is too early.
    const std::pair<const char*, std::optional<int>> years[] = {
        { "2019-03-04", 2019 },
        { "c. 1998", 1998 },
        { "Released 2101, remastered 2004", 2004 },
        { "19991231", std::nullopt },
        { "1899", std::nullopt },
        { "2100", 2100 },
        { "1900", 1900 },
        { "\xd9\xa2\xd9\xa0\xd9\xa1\xd9\xa9 2005", 2005 }, // Arabic-Indic digits are a run, not a year
        { "\xc2\xbd"
          "1999",
            std::nullopt }, // "½1999": the fraction joins the run
        { "", std::nullopt },
    };
    for (const auto& [input, year] : years)
        EXPECT_EQ(parseYear(QString::fromUtf8(input)), year) << input;

    // 48000 is whole kHz and shows "48"; other rates get one decimal, so 22050 (22.05) shows
    // "22.1" and 11025 (11.025) keeps "11.0".
    EXPECT_EQ(sampleRateText(48000), QStringLiteral("48 kHz"));
    EXPECT_EQ(sampleRateText(44100), QStringLiteral("44.1 kHz"));
    EXPECT_EQ(sampleRateText(22050), QStringLiteral("22.1 kHz"));
    EXPECT_EQ(sampleRateText(11025), QStringLiteral("11.0 kHz"));
    // A rate of 0 or NaN gives empty text.
    EXPECT_EQ(sampleRateText(0), QString());
    EXPECT_EQ(sampleRateText(std::numeric_limits<double>::quiet_NaN()), QString());
    // A depth of 0 gives empty text, so unknown depths add nothing to the label.
    EXPECT_EQ(bitDepthText(16), QStringLiteral("16-bit"));
    EXPECT_EQ(bitDepthText(0), QString());
}

} // namespace
} // namespace quillmere
