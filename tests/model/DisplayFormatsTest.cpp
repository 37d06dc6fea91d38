/*
 * Checks the display strings from TrackMetadataLoader: durations as m:ss or h:mm:ss, byte counts
 * in decimal units with English or Chinese words, and sizes read from local files.
 */
#include "model/TrackMetadataLoader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quillmere {
namespace {

using TrackMetadataLoader::byteCountString;
using TrackMetadataLoader::fileSizeString;
using TrackMetadataLoader::formatDuration;

TEST(DisplayFormatsTest, FormatsDurationsBelowAndAboveAnHour)
{
    struct Case {
        double seconds;
        const char* expected;
    };
    // Fractions are cut off, not rounded: 59.9 gives 0:59 and 3599.99 gives 59:59. Hours are not
    // capped at 24 (259200 gives 72:00:00), and negatives, negative zero and NaN all give 0:00.
    const Case cases[] = {
        {0.0, "0:00"},         {0.4, "0:00"},         {59.9, "0:59"},       {61, "1:01"},
        {3599, "59:59"},       {3599.99, "59:59"},    {3600, "1:00:00"},    {3725.5, "1:02:05"},
        {36000, "10:00:00"},   {90000, "25:00:00"},   {259200, "72:00:00"}, {-0.0, "0:00"},
        {-5, "0:00"},          {std::nan(""), "0:00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatDuration(c.seconds), QLatin1String(c.expected)) << c.seconds;

    // Infinity is held at the largest whole second rather than wrapping around.
    const QString infinite = formatDuration(std::numeric_limits<double>::infinity());
    EXPECT_TRUE(infinite.endsWith(QLatin1String(":07"))) << infinite.toStdString();
    EXPECT_FALSE(infinite.startsWith(u'-'));
}

TEST(DisplayFormatsTest, WritesByteCountsInDecimalUnits)
{
    struct Case {
        qint64 bytes;
        const char* expected;
    };
    // Units step by 1000 and round to nearest: 1499 gives 1 KB, 1500 gives 2 KB, and 999500 rounds
    // up into 1 MB. Counts below 1000 are in bytes, with the singular for 1, while zero and
    // negatives read Zero KB. MB keeps up to one decimal and GB two, for example 1234567890 gives
    // 1.23 GB, and 999960000 rounds into 1 GB.
    const Case cases[] = {
        {0, "Zero KB"},          {1, "1 byte"},           {999, "999 bytes"},     {1000, "1 KB"},
        {1499, "1 KB"},          {1500, "2 KB"},          {999499, "999 KB"},     {999500, "1 MB"},
        {1000000, "1 MB"},       {1550000, "1.6 MB"},     {4700000, "4.7 MB"},    {999960000, "1 GB"},
        {1234567890, "1.23 GB"}, {3000000000000, "3 TB"}, {-10, "Zero KB"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(byteCountString(c.bytes), QLatin1String(c.expected)) << c.bytes;

    // In Chinese the words are Chinese; the units stay.
    const std::pair<qint64, QString> chinese[] = {
        {0, QStringLiteral("零 KB")},     {1, QStringLiteral("1 字节")},   {999, QStringLiteral("999 字节")},
        {1500, QStringLiteral("2 KB")},   {4700000, QStringLiteral("4.7 MB")},
    };
    for (const auto& [bytes, expected] : chinese)
        EXPECT_EQ(byteCountString(bytes, ResolvedLanguage::simplifiedChinese), expected) << bytes;
}

TEST(DisplayFormatsTest, ReadsTheSizeOfAFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());

    const QString empty = dir.filePath(QStringLiteral("empty.flac"));
    QFile(empty).open(QIODevice::WriteOnly);
    EXPECT_EQ(fileSizeString(QUrl::fromLocalFile(empty)), QLatin1String("Zero KB"));

    const QString sized = dir.filePath(QStringLiteral("sized.mp3"));
    {
        QFile file(sized);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(2500, 'x'));
    }
    // 2500 bytes round up to 3 KB.
    EXPECT_EQ(fileSizeString(QUrl::fromLocalFile(sized)), QLatin1String("3 KB"));

    // A missing file, a folder and a non-local URL each give an empty string instead of a size.
    EXPECT_EQ(fileSizeString(QUrl::fromLocalFile(dir.filePath(QStringLiteral("missing.wav")))), QString());
    EXPECT_EQ(fileSizeString(QUrl::fromLocalFile(dir.path())), QString());
    EXPECT_EQ(fileSizeString(QUrl(QStringLiteral("https://example.com/a.mp3"))), QString());
}

} // namespace
} // namespace quillmere
