#include "platform/MediaProbe.h"
#include "audio/AudioDecoder.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

namespace quillmere {
namespace {

using test::fixturePath;

QString lastText(const MediaProbeResult& probe, MediaTagKey key)
{
    QString text;
    for (const MediaTag& tag : probe.tags) {
        if (tag.key == key)
            text = tag.text;
    }
    return text;
}

// Covers pass through ffmpeg's colour conversion, so channels may be a few steps off.
bool looksLike(const QByteArray& picture, const QColor& expected)
{
    const QImage image = QImage::fromData(picture);
    if (image.isNull())
        return false;
    const QColor actual = image.pixelColor(image.width() / 2, image.height() / 2);
    return std::abs(actual.red() - expected.red()) <= 6 && std::abs(actual.green() - expected.green()) <= 6
        && std::abs(actual.blue() - expected.blue()) <= 6;
}

QList<QByteArray> pictures(const MediaProbeResult& probe)
{
    QList<QByteArray> found;
    for (const MediaTag& tag : probe.tags) {
        if (tag.key == MediaTagKey::artwork)
            found.append(tag.data);
    }
    return found;
}

TEST(MediaProbeTest, ReadsTagsFormatAndCoverOfEveryAcceptedContainer)
{
    struct Case {
        const char* file;
        int bits;
        bool cover;
    };
    const Case cases[] = {
        { "sine.mp3", 0, true },
        { "sine.m4a", 0, true },
        { "sine_alac.m4a", 16, true },
        { "sine.m4b", 0, true },
        { "sine.aac", 0, false },
        { "sine.wav", 16, false },
        { "sine.aif", 16, true },
        { "sine.aiff", 24, true },
        { "sine.aifc", 32, true },
        { "sine.flac", 16, true },
        { "sine.alac", 16, true },
        { "sine.caf", 16, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const MediaProbeResult probe = probeMediaFile(fixturePath(QStringLiteral("tagged/") + QLatin1String(c.file)));
        ASSERT_TRUE(probe.opened) << probe.error.toStdString();
        EXPECT_EQ(lastText(probe, MediaTagKey::title), QStringLiteral("Quillmere Sine"));
        EXPECT_EQ(lastText(probe, MediaTagKey::artist), QStringLiteral("Test Artist"));
        EXPECT_EQ(lastText(probe, MediaTagKey::albumName), QStringLiteral("Test Album"));
        EXPECT_EQ(lastText(probe, MediaTagKey::type), QStringLiteral("Test Genre"));
        EXPECT_EQ(lastText(probe, MediaTagKey::creationDate), QStringLiteral("2021"));
        EXPECT_NEAR(probe.durationSeconds, 2.0, 0.06);
        EXPECT_EQ(probe.sampleRate, 44100);
        EXPECT_EQ(probe.bitsPerChannel, c.bits);
        const QList<QByteArray> covers = pictures(probe);
        ASSERT_EQ(covers.size(), c.cover ? 1 : 0);
        if (c.cover) {
            EXPECT_TRUE(looksLike(covers.front(), QColor(0xC0, 0x30, 0x20)));
        }
    }
}

TEST(MediaProbeTest, ListsEveryEmbeddedPictureInStreamOrder)
{
    const MediaProbeResult probe = probeMediaFile(fixturePath(QStringLiteral("reading/two_covers.mp3")));
    ASSERT_TRUE(probe.opened);
    const QList<QByteArray> covers = pictures(probe);
    ASSERT_EQ(covers.size(), 2);
    EXPECT_TRUE(looksLike(covers[0], QColor(Qt::red)));
    EXPECT_TRUE(looksLike(covers[1], QColor(Qt::blue)));
}

TEST(MediaProbeTest, ReportsHighResolutionStreams)
{
    const MediaProbeResult probe = probeMediaFile(fixturePath(QStringLiteral("reading/hires.flac")));
    ASSERT_TRUE(probe.opened);
    EXPECT_EQ(probe.sampleRate, 96000);
    EXPECT_EQ(probe.bitsPerChannel, 24);
    EXPECT_NEAR(probe.durationSeconds, 1.5, 0.01);
}

TEST(MediaProbeTest, RefusesFilesWithoutReadableAudio)
{
    for (const char* name : { "zero.flac", "noise.wav", "text.m4a", "cut_in_cover.mp3", "no_moov.m4a", "cut_header.wav",
             "picture.mp3", "does_not_exist.mp3" }) {
        SCOPED_TRACE(name);
        const MediaProbeResult probe
            = probeMediaFile(fixturePath(QStringLiteral("reading/bad/") + QLatin1String(name)));
        EXPECT_FALSE(probe.opened);
        EXPECT_FALSE(probe.error.isEmpty());
        EXPECT_TRUE(probe.tags.isEmpty());
    }
}

// Every fixture the probe reads from its headers, and the others, which go
// through FFmpeg either way.
const char* const kEveryFixture[] = { "tagged/sine.mp3", "tagged/sine.m4a", "tagged/sine_alac.m4a", "tagged/sine.m4b",
    "tagged/sine.aac", "tagged/sine.wav", "tagged/sine.aif", "tagged/sine.aiff", "tagged/sine.aifc", "tagged/sine.flac",
    "tagged/sine.alac", "tagged/sine.caf", "reading/hires.flac", "reading/short.mp3", "reading/untagged.flac",
    "reading/spaced.flac", "reading/two_covers.mp3", "reading/big_cover.mp3", "reading/flac_named.mp3",
    "reading/bad/cut_in_cover.mp3", "reading/bad/zero.flac", "reading/bad/picture.mp3", "headers/latin1_v23.mp3",
    "headers/utf16_v23.mp3", "headers/utf8_v24.mp3", "headers/dated_v23.mp3", "headers/vbr.mp3",
    "headers/cover_64k.mp3", "headers/cover_64k.m4b", "headers/cover.flac", "headers/two_seconds.mp3",
    "headers/two_seconds.caf", "headers/no_xing.mp3", "headers/faststart.m4a", "headers/alac_96k.m4a",
    "headers/untagged.m4a" };

TEST(MediaProbeTest, HeaderReadersGiveWhatStreamAnalysisGives)
{
    for (const char* name : kEveryFixture) {
        SCOPED_TRACE(name);
        const QString path = fixturePath(QLatin1String(name));
        const MediaProbeResult fast = probeMediaFile(path);
        const MediaProbeResult analysed = probeMediaFileThroughFfmpeg(path);
        EXPECT_EQ(fast.opened, analysed.opened);
        ASSERT_EQ(fast.tags.size(), analysed.tags.size());
        for (qsizetype i = 0; i < fast.tags.size(); ++i) {
            EXPECT_EQ(fast.tags[i].key, analysed.tags[i].key) << i;
            EXPECT_EQ(fast.tags[i].text, analysed.tags[i].text) << i;
            EXPECT_EQ(fast.tags[i].data, analysed.tags[i].data) << i;
        }
        EXPECT_NEAR(fast.durationSeconds, analysed.durationSeconds, 1e-9);
        EXPECT_EQ(fast.sampleRate, analysed.sampleRate);
        EXPECT_EQ(fast.bitsPerChannel, analysed.bitsPerChannel);
        EXPECT_NEAR(fast.audioBitRate, analysed.audioBitRate, 1.0);
    }
}

TEST(MediaProbeTest, ReadsTextEncodingsGenreNumbersAndSplitDates)
{
    struct Case {
        const char* file;
        MediaTagKey key;
        const char* text;
    };
    const Case cases[] = {
        { "headers/latin1_v23.mp3", MediaTagKey::title, "Café Crème" },
        { "headers/latin1_v23.mp3", MediaTagKey::artist, "Zoë" },
        { "headers/utf16_v23.mp3", MediaTagKey::title, "封面 Café" },
        { "headers/utf16_v23.mp3", MediaTagKey::albumName, "专辑" },
        { "headers/utf16_v23.mp3", MediaTagKey::type, "Rock" }, // genre 17 by its name
        { "headers/utf8_v24.mp3", MediaTagKey::title, "封面 Café" },
        { "headers/utf8_v24.mp3", MediaTagKey::creationDate, "2020-02-29" },
        { "headers/dated_v23.mp3", MediaTagKey::creationDate, "2019-05-01" },
        { "headers/cover.flac", MediaTagKey::artist, "A" },
        { "headers/faststart.m4a", MediaTagKey::type, "Jazz" },
        { "headers/alac_96k.m4a", MediaTagKey::albumName, "Hi" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(lastText(probeMediaFile(fixturePath(QLatin1String(c.file))), c.key), QString::fromUtf8(c.text));
    }
    const MediaProbeResult flac = probeMediaFile(fixturePath(QStringLiteral("headers/cover.flac")));
    EXPECT_EQ(flac.sampleRate, 48000);
    EXPECT_EQ(flac.bitsPerChannel, 24);
    EXPECT_EQ(pictures(flac).size(), 1);
    const MediaProbeResult alac = probeMediaFile(fixturePath(QStringLiteral("headers/alac_96k.m4a")));
    EXPECT_EQ(alac.sampleRate, 96000);
    EXPECT_EQ(alac.bitsPerChannel, 24);
    EXPECT_EQ(pictures(probeMediaFile(fixturePath(QStringLiteral("headers/faststart.m4a")))).size(), 1);
}

TEST(MediaProbeTest, LengthIsWhatThePlayerPlaysAndTheDecoderAgrees)
{
    // 2.000 s encoded: the MP3's encoder delay and padding and the unused end of
    // the CAF's last ALAC packet are not part of what is played.
    for (const char* name : { "headers/two_seconds.mp3", "headers/two_seconds.caf" }) {
        SCOPED_TRACE(name);
        const MediaProbeResult probe = probeMediaFile(fixturePath(QLatin1String(name)));
        EXPECT_NEAR(probe.durationSeconds, 2.0, 1e-9);
    }
    for (const char* name : kEveryFixture) {
        SCOPED_TRACE(name);
        const QString path = fixturePath(QLatin1String(name));
        const MediaProbeResult probe = probeMediaFile(path);
        AudioDecoder decoder;
        if (!decoder.open(path).ok()) {
            EXPECT_FALSE(probe.opened);
            continue;
        }
        EXPECT_NEAR(probe.durationSeconds, decoder.durationSeconds(), 0.5 / decoder.format().sampleRate);
    }
}

// 4 GiB of zeros named like FLAC (sparse: no disk is used) hold no frame for
// FFmpeg's parser to find. Reading its metadata and opening it to play each
// give up after what a real file needs before its first frame, instead of
// reading the whole file in search of one.
TEST(MediaProbeTest, AHugeFileWithoutAudioIsGivenUpAfterWhatARealFileNeeds)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("zeros.flac"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(qint64(4) << 30));
    }
    constexpr qint64 kRealFileNeeds = 16 * 1024 * 1024;
    const struct {
        const char* reader;
        std::function<bool()> opens;
    } readers[] = {
        { "metadata", [&] { return probeMediaFile(path).opened; } },
        { "metadata through FFmpeg", [&] { return probeMediaFileThroughFfmpeg(path).opened; } },
        { "decoder", [&] { return AudioDecoder().open(path).ok(); } },
    };
    for (const auto& r : readers) {
        SCOPED_TRACE(r.reader);
        const qint64 before = test::bytesReadByThisThread();
        ASSERT_GE(before, 0) << "no read count for this thread";
        EXPECT_FALSE(r.opens());
        EXPECT_LT(test::bytesReadByThisThread() - before, kRealFileNeeds);
    }
}

// The audio the decoder gives from the file, to its end, in seconds.
double decodedSeconds(const QString& path)
{
    AudioDecoder decoder;
    if (!decoder.open(path).ok())
        return -1;
    std::vector<float> block(4096 * static_cast<std::size_t>(decoder.format().channelCount));
    std::int64_t frames = 0;
    while (const int read = decoder.read(block.data(), 4096))
        frames += read;
    return static_cast<double>(frames) / decoder.format().sampleRate;
}

// A file cut short (a broken copy or download) keeps the header that states
// the whole stream's length: an MP3 its Xing/Info frame, a FLAC its STREAMINFO,
// an MP4 its sample table. The length shown is what the file holds, as
// decoding it finds: an MP3's scaled by the bytes there, a FLAC's and an MP4's
// to within the frame the cut ends in and never below what plays, in the
// player from the start as well. A whole file keeps its exact length.
TEST(MediaProbeTest, AFileCutShortHasTheLengthItHolds)
{
    const QStringList mp3 = { QStringLiteral("-c:a"), QStringLiteral("libmp3lame") };
    const QStringList faststart = { QStringLiteral("-movflags"), QStringLiteral("+faststart") };
    const struct {
        const char* name;
        QStringList encoding;
        int seconds;
        int keptPart; // the file is cut to this part of its size
        bool estimated; // the length held is worked out from the bytes there
    } cases[] = {
        // An ID3v2 tag: read from the headers.
        { "tagged_vbr.mp3",
            mp3
                + QStringList { QStringLiteral("-q:a"), QStringLiteral("4"), QStringLiteral("-metadata"),
                    QStringLiteral("title=Cut") },
            10, 2, true },
        // No ID3v2 tag: read through FFmpeg.
        { "untagged_cbr.mp3",
            mp3
                + QStringList { QStringLiteral("-b:a"), QStringLiteral("128k"), QStringLiteral("-id3v2_version"),
                    QStringLiteral("0") },
            10, 2, true },
        { "tone.flac", { QStringLiteral("-metadata"), QStringLiteral("title=Cut") }, 30, 2, false },
        { "tone.m4a", QStringList { QStringLiteral("-c:a"), QStringLiteral("aac") } + faststart, 37, 3, false },
        { "tone_alac.m4a", QStringList { QStringLiteral("-c:a"), QStringLiteral("alac") } + faststart, 20, 2, false },
    };
    // The longest frame of these: FLAC's 4,608 samples at 44.1 kHz.
    constexpr double kFrameSeconds = 4608.0 / 44100.0;
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QLatin1String(c.name));
        QString error;
        ASSERT_TRUE(test::makeAudioFile(path,
            QStringList { QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                QStringLiteral("sine=frequency=440:duration=%1").arg(c.seconds), QStringLiteral("-ac"),
                QStringLiteral("2") }
                + c.encoding,
            &error))
            << error.toStdString();
        const double whole = probeMediaFile(path).durationSeconds;
        EXPECT_NEAR(whole, c.seconds, 0.05) << "the whole file";
        EXPECT_NEAR(probeMediaFileThroughFfmpeg(path).durationSeconds, whole, 1e-4);
        AudioDecoder wholeFile;
        ASSERT_TRUE(wholeFile.open(path).ok());
        EXPECT_NEAR(wholeFile.durationSeconds(), whole, 1e-4) << "a whole file is not shortened";

        QFile file(path);
        ASSERT_TRUE(file.resize(file.size() / c.keptPart));
        const double held = decodedSeconds(path);
        EXPECT_NEAR(held, double(c.seconds) / c.keptPart, 1.0);
        for (const auto& [reader, seconds] : { std::pair { "headers", probeMediaFile(path).durationSeconds },
                 std::pair { "FFmpeg", probeMediaFileThroughFfmpeg(path).durationSeconds } }) {
            SCOPED_TRACE(reader);
            if (c.estimated) {
                EXPECT_NEAR(seconds, held, 0.3);
                continue;
            }
            EXPECT_GE(seconds, held - 0.01);
            EXPECT_LE(seconds, held + kFrameSeconds + 0.01);
        }
        // Both readers give the cut file the same bit rate, as the library shows it (in kbps).
        EXPECT_EQ(std::llround(probeMediaFile(path).audioBitRate / 1000.0),
            std::llround(probeMediaFileThroughFfmpeg(path).audioBitRate / 1000.0));
        if (!c.estimated) {
            AudioDecoder cut;
            ASSERT_TRUE(cut.open(path).ok());
            EXPECT_LE(cut.durationSeconds(), held + kFrameSeconds + 0.01) << "the player's length before it reads";
        }
    }
}

// An ADTS stream states no length: FFmpeg estimates one from the bit rate of its first frames, here far too
// long, as the tone starts quiet and the louder part after it takes far more bits. The frame headers tell
// what the decoder plays: 1,024 samples a frame, the encoder's priming and the last frame's padding
// included. Tags in front and behind are stepped over, and a file cut short counts its whole frames. Junk
// between the frames, which FFmpeg skips, leaves the estimate, and the length is found by playing the file
// to its end.
TEST(MediaProbeTest, AnAdtsFileHasTheLengthItsFramesHold)
{
    constexpr double kStated = 20.04;
    constexpr double kFrameSeconds = 1024.0 / 44100.0;
    QTemporaryDir dir;
    const QString plain = dir.filePath(QStringLiteral("plain.aac"));
    const QString tagged = dir.filePath(QStringLiteral("tagged.aac"));
    const QStringList source { QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
        QStringLiteral("aevalsrc=exprs='if(lt(t,3),0.002,0.4)*sin(2*PI*440*t)+if(lt(t,3),0,0.1*random(0))'"
                       ":s=44100:d=%1")
            .arg(kStated),
        QStringLiteral("-ac"), QStringLiteral("2") };
    QString error;
    ASSERT_TRUE(test::makeAudioFile(plain, source, &error)) << error.toStdString();
    ASSERT_TRUE(test::makeAudioFile(tagged,
        source
            + QStringList { QStringLiteral("-metadata"), QStringLiteral("title=Frames"), QStringLiteral("-write_id3v2"),
                QStringLiteral("1"), QStringLiteral("-write_apetag"), QStringLiteral("1") },
        &error))
        << error.toStdString();
    QFile plainFile(plain);
    ASSERT_TRUE(plainFile.open(QIODevice::ReadOnly));
    const QByteArray bytes = plainFile.readAll();
    const QString cut = dir.filePath(QStringLiteral("cut.aac"));
    const QString junk = dir.filePath(QStringLiteral("junk.aac"));
    for (const auto& [name, content] : { std::pair { cut, bytes.first(bytes.size() * 3 / 5) },
             std::pair { junk, bytes + QByteArray(900, 'j') + bytes } }) {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(content) == content.size());
    }

    const struct {
        QString path;
        double atLeast; // seconds
        double atMost;
    } counted[] = {
        { plain, kStated, kStated + 2 * kFrameSeconds },
        { tagged, kStated, kStated + 2 * kFrameSeconds },
        // The louder part takes most of the bytes.
        { cut, 11.0, 15.0 },
    };
    for (const auto& c : counted) {
        SCOPED_TRACE(c.path.toStdString());
        const double seconds = probeMediaFile(c.path).durationSeconds;
        EXPECT_GE(seconds, c.atLeast);
        EXPECT_LE(seconds, c.atMost);
        EXPECT_DOUBLE_EQ(probeMediaFileThroughFfmpeg(c.path).durationSeconds, seconds);
        EXPECT_NEAR(seconds / kFrameSeconds, std::round(seconds / kFrameSeconds), 1e-6) << "whole frames";
        AudioDecoder decoder;
        ASSERT_TRUE(decoder.open(c.path).ok());
        EXPECT_TRUE(decoder.isLengthExact());
        EXPECT_DOUBLE_EQ(decoder.durationSeconds(), seconds);
        EXPECT_DOUBLE_EQ(decodedSeconds(c.path), seconds) << "what plays";
    }

    SCOPED_TRACE("junk between the frames");
    const double playedWhole = decodedSeconds(plain);
    AudioDecoder decoder;
    ASSERT_TRUE(decoder.open(junk).ok());
    EXPECT_FALSE(decoder.isLengthExact());
    std::vector<float> block(4096 * 2);
    std::int64_t frames = 0;
    while (const int read = decoder.read(block.data(), 4096))
        frames += read;
    EXPECT_NEAR(static_cast<double>(frames) / 44100, 2 * playedWhole, 2 * kFrameSeconds);
    EXPECT_EQ(decoder.frameLength(), frames) << "the end found, once played from the start";
}

TEST(MediaProbeTest, BitRateCountsTheAudioAlone)
{
    // 3 s at 64 kbps beside a cover of about 140 KB, which alone would add
    // some 370 kbps to a rate taken from the file's size.
    EXPECT_EQ(probeMediaFile(fixturePath(QStringLiteral("headers/cover_64k.mp3"))).audioBitRate, 64000);
    for (const char* name : { "headers/cover_64k.m4b", "headers/vbr.mp3" }) {
        const double rate = probeMediaFile(fixturePath(QLatin1String(name))).audioBitRate;
        EXPECT_GT(rate, 16000) << name;
        EXPECT_LT(rate, 100000) << name; // counting the cover would give over 400 kbps
    }
}

} // namespace
} // namespace quillmere
