#include "audio/LoudnessAnalyzer.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace quillmere {
namespace {

using test::fixturePath;

std::optional<LoudnessAnalyzer::Measurement> measureFixture(const char* name)
{
    return LoudnessAnalyzer::measure(
        QUrl::fromLocalFile(fixturePath(QStringLiteral("loudness/") + QLatin1String(name))));
}

TEST(LoudnessAnalyzerTest, MeasuresRmsAndPeakOfTheWholeFile)
{
    struct Case {
        const char* file;
        double rmsDb;
        double peakDb;
        double tolerance;
    };
    const Case cases[] = {
        { "silence.wav", -180.0, -180.0, 1e-9 },
        { "square.wav", 0.0, 0.0, 1e-6 },
        { "sine.wav", -3.0103, 0.0, 1e-3 },
        // The silent right channel weighs as much as the left: 3.01 dB below the left alone.
        { "left_only.wav", -6.0206, 0.0, 1e-3 },
        // Only the last, short block is loud; it counts with its real 1,000 frames.
        { "tail.wav", 10.0 * std::log10(1000.0 / 263144.0), 0.0, 1e-3 },
        // The samples after the last whole group of lanes count too.
        { "last_sample.wav", 10.0 * std::log10(0.25 / 1003.0), -6.0206, 1e-3 },
        // 16-bit FLAC through the same decoder as playback.
        { "sine.flac", -9.0309, -6.0206, 2e-3 },
    };
    for (const Case& c : cases) {
        const std::optional<LoudnessAnalyzer::Measurement> measurement = measureFixture(c.file);
        ASSERT_TRUE(measurement) << c.file;
        EXPECT_NEAR(measurement->rmsDb, c.rmsDb, c.tolerance) << c.file;
        EXPECT_NEAR(measurement->peakDb, c.peakDb, c.tolerance) << c.file;
    }
}

TEST(LoudnessAnalyzerTest, GivesNothingForWhatCannotBeRead)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto write = [&](const char* name, const QByteArray& bytes) {
        const QString path = dir.filePath(QLatin1String(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return QUrl::fromLocalFile(path);
    };
    const QUrl urls[] = {
        QUrl::fromLocalFile(dir.filePath(QStringLiteral("missing.wav"))),
        write("text.wav", QByteArray("This is not audio.\n").repeated(100)),
        write("empty.flac", QByteArray()),
        QUrl::fromLocalFile(fixturePath(QStringLiteral("loudness/noframes.wav"))),
        QUrl::fromLocalFile(dir.path()),
        QUrl(QStringLiteral("https://example.org/song.flac")),
        QUrl(),
    };
    for (const QUrl& url : urls)
        EXPECT_FALSE(LoudnessAnalyzer::measure(url)) << url.toString().toStdString();
}

} // namespace
} // namespace quillmere
