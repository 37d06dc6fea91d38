#include "platform/Defaults.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>

namespace quillmere {
namespace {

constexpr DefaultsKey kGeneration { "Test.Generation" };
constexpr DefaultsKey kPayload { "Test.Payload" };

// What a poller can see of a file without opening it.
struct FileStamp {
    std::uintmax_t size = 0;
    std::filesystem::file_time_type modified;
    bool operator==(const FileStamp&) const = default;
};

FileStamp stampOf(const QString& path)
{
    std::error_code error;
    const std::filesystem::path file(path.toStdString());
    return { std::filesystem::file_size(file, error), std::filesystem::last_write_time(file, error) };
}

// Kills the child the moment the file starts to change (so a writer that
// truncates and rewrites in place is caught in the middle), or after ten seconds.
void killAtNextChange(QProcess& child, const QString& path)
{
    const FileStamp before = stampOf(path);
    const QDeadlineTimer deadline(10000);
    while (stampOf(path) == before && !deadline.hasExpired()) { }
    child.kill();
}

// A writer killed at any moment leaves a whole file: some generation's counter
// with that same generation's payload, never a mix and never a torn file; and
// nothing else once the store is opened again.
TEST(DefaultsKillTest, FileSurvivesAKillAtAnyMoment)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("defaults.json"));

    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        QProcess child;
        child.start(QStringLiteral(QUILLMERE_DEFAULTS_KILL_HELPER), { path });
        ASSERT_TRUE(child.waitForStarted());
        ASSERT_TRUE(child.waitForReadyRead(20000)) << "the helper never finished its first write";
        if (round % 2 == 0) {
            QTest::qWait(static_cast<int>(QRandomGenerator::global()->bounded(0, 200)));
            child.kill();
        } else {
            killAtNextChange(child, path);
        }
        ASSERT_TRUE(child.waitForFinished());

        Defaults reopened(path);
        EXPECT_TRUE(QDir(dir.path()).entryList({ QStringLiteral("*.unreadable-*") }).isEmpty()) << "torn file";
        // A copy the killed write left beside the file went once the store was opened again.
        EXPECT_EQ(
            QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { QStringLiteral("defaults.json") });
        const std::optional<qint64> generation = reopened.value(kGeneration).toInteger();
        ASSERT_TRUE(generation);
        EXPECT_GE(*generation, 1);
        const QString line = QStringLiteral("generation %1;").arg(*generation);
        EXPECT_EQ(reopened.value(kPayload).toText(), line.repeated(2 * 1024 * 1024 / line.size()));
    }
}

} // namespace
} // namespace quillmere
