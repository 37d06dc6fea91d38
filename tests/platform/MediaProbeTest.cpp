#include "platform/MediaProbe.h"
#include "support/TestSupport.h"

#include <QImage>

#include <cstdlib>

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

} // namespace
} // namespace quillmere
