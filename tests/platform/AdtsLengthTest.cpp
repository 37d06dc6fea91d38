#include "platform/AdtsLength.h"
#include "platform/HeaderFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <optional>

#include <gtest/gtest.h>

namespace quillmere {
namespace {

// An ADTS frame of `size` bytes (header included; the size field holds 13 bits) at the rate of table index
// `rateIndex` (4: 44.1 kHz), stereo, without a checksum. The payload is left as zeros.
QByteArray frame(int size, int rateIndex = 4)
{
    QByteArray bytes(std::max(size, 7), '\0');
    bytes[0] = '\xFF';
    bytes[1] = '\xF1';
    bytes[2] = static_cast<char>(0x40 | (rateIndex << 2));
    bytes[3] = static_cast<char>(0x80 | ((size >> 11) & 0x3));
    bytes[4] = static_cast<char>((size >> 3) & 0xFF);
    bytes[5] = static_cast<char>(((size & 0x7) << 5) | 0x1F);
    bytes[6] = '\xFC';
    return bytes;
}

// An ID3v2.4 tag whose body states `bodySize` bytes; only `present` of them are written.
QByteArray id3v2(int bodySize, int present)
{
    QByteArray tag("ID3\x04\x00\x00", 6);
    for (int shift : { 21, 14, 7, 0 })
        tag.append(static_cast<char>((bodySize >> shift) & 0x7F));
    return tag + QByteArray(present, '\0');
}

// Every way the frames of a file can end, be interrupted or lie: the walk counts only a stream that runs
// whole to the file's end (or to a tag there), reads nothing outside the file, and always comes to an end.
TEST(AdtsLengthTest, CountsOnlyFramesThatFollowEachOtherToTheEnd)
{
    const QByteArray three = frame(300) + frame(420) + frame(371);
    const struct {
        const char* what;
        QByteArray bytes;
        std::optional<qint64> frames;
    } cases[] = {
        { "three frames", three, 3 },
        { "ID3v2 tags in front and between", id3v2(40, 40) + frame(300) + id3v2(12, 12) + frame(420), 2 },
        { "an ID3v1 tag behind", three + "TAG" + QByteArray(125, 'x'), 3 },
        { "an APE tag behind", three + "APETAGEX" + QByteArray(40, 'x'), 3 },
        { "the last frame cut short", three + frame(500).first(200), 3 },
        { "a header cut short", three + frame(500).first(5), 3 },
        { "an ID3v2 tag stating more than the file holds", three + id3v2(100000, 20), 3 },
        { "junk between", frame(300) + "junk" + frame(420), std::nullopt },
        { "junk behind", three + QByteArray(200, 'x'), std::nullopt },
        { "something else named TAG behind", three + "TAG" + QByteArray(60, 'x'), std::nullopt },
        { "a frame stating less than its header", frame(300) + frame(3) + frame(300), std::nullopt },
        { "a frame stating nothing", frame(0), std::nullopt },
        { "another sample rate part-way", frame(300) + frame(300, 3), std::nullopt },
        { "a reserved sample rate", frame(300, 13), std::nullopt },
        { "no frame", QByteArray(1000, '\0'), std::nullopt },
        { "too short for a header", frame(300).first(6), std::nullopt },
        { "nothing", QByteArray(), std::nullopt },
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.filePath(QStringLiteral("stream.aac"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(c.bytes), c.bytes.size());
        file.close();
        const std::optional<AdtsLength> length = readAdtsLength(path);
        ASSERT_EQ(length.has_value(), c.frames.has_value());
        if (length) {
            EXPECT_EQ(length->frames, *c.frames);
            EXPECT_EQ(length->sampleRate, 44100);
        }
    }

    SCOPED_TRACE("a file too large to walk cheaply");
    const QString large = dir.filePath(QStringLiteral("large.aac"));
    QFile file(large);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    for (qint64 written = 0; written <= kLargestAdtsWalk; written += 4096)
        ASSERT_EQ(file.write(frame(4096)), 4096);
    file.close();
    EXPECT_FALSE(readAdtsLength(large));
    ASSERT_TRUE(QFile::resize(large, kLargestAdtsWalk));
    const std::optional<AdtsLength> atTheLimit = readAdtsLength(large);
    ASSERT_TRUE(atTheLimit);
    EXPECT_EQ(atTheLimit->frames, kLargestAdtsWalk / 4096);
    EXPECT_NEAR(atTheLimit->seconds(), atTheLimit->frames * 1024 / 44100.0, 1e-9);
}

} // namespace
} // namespace quillmere
