/*
 * Runs LoudnessScanner on real fixture files through two callbacks. A measuring callback runs on
 * the scanner's pool and records each thread's nice value, and a batch callback collects the
 * results into locals captured by reference. The tests check the delivered figures, that each path
 * arrives at most once, that measuring runs at the background nice value and that a newer scan
 * replaces an older one. Each test waits for isRunning() to turn false before it reads anything
 * that was delivered.
 */
#include "library/LoudnessScanner.h"

#include "platform/BackgroundPriority.h"
#include "support/TestSupport.h"

#include <QHash>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace quillmere {
namespace {

QUrl fixture(const QString& name)
{
    // QUILLMERE_FIXTURE_DIR is a string literal joined to the folder name at compile time.
    return QUrl::fromLocalFile(QStringLiteral(QUILLMERE_FIXTURE_DIR "/loudness/") + name);
}

int niceOfThisThread()
{
    // On Linux a nice value belongs to each thread, so PRIO_PROCESS with this thread's kernel id
    // reads this thread's own value rather than the process's.
    return getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
}

// Real files measured on three threads below the main thread's priority: each
// measurable file arrives once, with the analyzer's figures; a file without
// samples gives no result.
TEST(LoudnessScannerTest, MeasuresEveryFileOnThePoolAndDeliversOnTheMainThread)
{
    const int mainNice = niceOfThisThread();
    // Pool threads are expected at kBackgroundNice, or at the main thread's value when that is
    // already higher, because an unprivileged thread cannot lower its nice value.
    const int backgroundNice = std::max(kBackgroundNice, mainNice);
    std::atomic<int> ranAtOtherPriority { 0 };
    QHash<QString, LoudnessAnalyzer::Measurement> results;
    int deliveries = 0;
    LoudnessScanner scanner(
        [&](const QUrl& url) {
            // Counts measurements made at any other nice value. It is atomic because three pool
            // threads may add to it at once.
            ranAtOtherPriority += niceOfThisThread() != backgroundNice ? 1 : 0;
            return LoudnessAnalyzer::measure(url);
        },
        [&](const QList<LoudnessScanner::Result>& batch) {
            ++deliveries;
            for (const LoudnessScanner::Result& result : batch) {
                EXPECT_FALSE(results.contains(result.path)) << result.path.toStdString();
                results.insert(result.path, result.measurement);
            }
        },
        3);
    QList<LoudnessScanner::File> files;
    for (const char* name : { "sine.flac", "square.wav", "sine.wav", "left_only.wav", "noframes.wav" })
        files.append({ QString::fromLatin1(name), fixture(QString::fromLatin1(name)) });
    scanner.scan(files);
    ASSERT_TRUE(test::waitUntil([&] { return !scanner.isRunning(); }, 30000));

    // Five files go in and noframes.wav has no samples, so four results come back.
    EXPECT_EQ(results.size(), 4);
    EXPECT_FALSE(results.contains(QStringLiteral("noframes.wav")));
    // A sine's RMS lies 3.01 dB below its peak: −6.02 − 3.01 = −9.03.
    EXPECT_NEAR(results.value(QStringLiteral("sine.flac")).rmsDb, -9.03, 0.05);
    EXPECT_NEAR(results.value(QStringLiteral("sine.flac")).peakDb, -6.02, 0.05);
    // A square wave's RMS equals its peak, so a full-scale square reads 0 dB.
    EXPECT_NEAR(results.value(QStringLiteral("square.wav")).rmsDb, 0, 0.01);
    EXPECT_NEAR(results.value(QStringLiteral("left_only.wav")).rmsDb, -6.02, 0.05);
    EXPECT_GE(deliveries, 1);
    EXPECT_LE(deliveries, 4) << "results come in batches";
    EXPECT_EQ(ranAtOtherPriority.load(), 0);
    // Scanning must leave the calling thread's own nice value unchanged.
    EXPECT_EQ(niceOfThisThread(), mainNice);
}

// Scans started one after another: only the last one delivers.
TEST(LoudnessScannerTest, ANewScanCancelsTheOneBefore)
{
    QStringList delivered;
    LoudnessScanner scanner([](const QUrl& url) { return LoudnessAnalyzer::measure(url); },
        [&](const QList<LoudnessScanner::Result>& batch) {
            for (const LoudnessScanner::Result& result : batch)
                delivered << result.path;
        },
        2);
    // Five scans of four copies of one file each, started back to back with no wait in between.
    for (int round = 0; round < 5; ++round) {
        QList<LoudnessScanner::File> files;
        for (int copy = 0; copy < 4; ++copy)
            files.append({ QStringLiteral("round%1-%2").arg(round).arg(copy), fixture(QStringLiteral("sine.flac")) });
        scanner.scan(files);
    }
    ASSERT_TRUE(test::waitUntil([&] { return !scanner.isRunning(); }, 30000));
    // Sorted because the two threads finish in no fixed order.
    delivered.sort();
    EXPECT_EQ(delivered, (QStringList { "round4-0", "round4-1", "round4-2", "round4-3" }));
}

} // namespace
} // namespace quillmere
