#include "platform/StoredFile.h"

#include "support/SmallFileSystem.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

namespace quillmere {
namespace {

using Failure = StoredFile::Reader::Failure;

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

void put(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// The file is replaced where its bytes live and as private as the user made it.
TEST(StoredFileTest, ReplacesTheFileWholeThroughALinkAndKeepsItsPermissions)
{
    QTemporaryDir dir;
    const QString kept = dir.filePath(QStringLiteral("dotfiles/defaults.json"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(kept).path()));
    put(kept, "a longer old text than the new one");
    ASSERT_EQ(::chmod(QFile::encodeName(kept).constData(), 0600), 0);
    const QString linked = dir.filePath(QStringLiteral("defaults.json"));
    ASSERT_TRUE(QFile::link(QStringLiteral("dotfiles/defaults.json"), linked));

    QString error;
    ASSERT_TRUE(StoredFile::write(linked, "new", &error)) << error.toStdString();
    EXPECT_EQ(contents(kept), "new");
    EXPECT_TRUE(QFileInfo(linked).isSymLink()) << "the link was replaced by a file";
    struct stat status { };
    ASSERT_EQ(::stat(QFile::encodeName(kept).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_EQ(QDir(QFileInfo(kept).path()).entryList(QDir::Files | QDir::Hidden), QStringList { "defaults.json" });
}

// A link to what is no regular file is damage like any other: the file takes
// its place, and whatever it named is never written to.
TEST(StoredFileTest, ALinkToADeviceOrToNothingIsReplacedNotWrittenThrough)
{
    QTemporaryDir dir;
    const QString device = test::endlessDevice(dir.path());
    for (const QString& target : { device, dir.filePath(QStringLiteral("nothing")) }) {
        SCOPED_TRACE(target.toStdString());
        const QString path = dir.filePath(QStringLiteral("library-cache.json"));
        QFile::remove(path);
        ASSERT_TRUE(QFile::link(target, path));
        QString error;
        ASSERT_TRUE(StoredFile::write(path, "[]", &error)) << error.toStdString();
        EXPECT_FALSE(QFileInfo(path).isSymLink());
        EXPECT_EQ(contents(path), "[]");
        EXPECT_FALSE(QFileInfo(target).isFile()) << "written through the link";
    }
    struct stat status { };
    ASSERT_EQ(::stat(QFile::encodeName(device).constData(), &status), 0);
    EXPECT_TRUE(S_ISCHR(status.st_mode));
}

// A payload smaller than any write buffer fails as surely as a large one, and
// neither leaves a byte of itself behind.
TEST(StoredFileTest, AWriteOntoAFullFileSystemFailsAndKeepsTheOldFile)
{
    QString why;
    if (!test::SmallFileSystem::available(&why))
        GTEST_SKIP() << why.toStdString();
    QTemporaryDir dir;
    test::SmallFileSystem disk;
    ASSERT_TRUE(disk.mount(dir.path(), 1024 * 1024, &why)) << why.toStdString();
    const QString path = dir.filePath(QStringLiteral("stored.json"));
    put(path, "{\"old\":true}");
    ASSERT_TRUE(disk.fill(&why)) << why.toStdString();

    for (const qsizetype size : { 1, 3000, 200 * 1024 }) {
        SCOPED_TRACE(size);
        QString error;
        EXPECT_FALSE(StoredFile::write(path, QByteArray(size, 'n'), &error));
        EXPECT_EQ(error, QStringLiteral("No space left on device"));
        EXPECT_EQ(contents(path), "{\"old\":true}");
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
            (QStringList { QStringLiteral(".filler"), QStringLiteral("stored.json") }));
    }

    disk.makeRoom();
    EXPECT_TRUE(StoredFile::write(path, "{\"new\":true}"));
    EXPECT_EQ(contents(path), "{\"new\":true}");
}

// What stands where a stored file belongs is judged by what was opened, and
// nothing but a regular file within the bound is read; none of it waits.
TEST(StoredFileTest, OnlyARegularFileWithinTheBoundIsRead)
{
    QTemporaryDir dir;
    const struct {
        const char* name;
        std::function<bool(const QString&)> make;
        Failure failure;
    } cases[] = {
        { "missing", [](const QString&) { return true; }, Failure::missing },
        { "pipe", [](const QString& at) { return ::mkfifo(QFile::encodeName(at).constData(), 0600) == 0; },
            Failure::notRegularFile },
        { "link to an endless device",
            [&](const QString& at) { return QFile::link(test::endlessDevice(dir.path()), at); },
            Failure::notRegularFile },
        { "folder", [](const QString& at) { return QDir().mkpath(at); }, Failure::folder },
        { "larger than the bound",
            [](const QString& at) {
                QFile file(at);
                return file.open(QIODevice::WriteOnly) && file.resize(1024 * 1024 + 1);
            },
            Failure::tooLarge },
        { "at the bound",
            [](const QString& at) {
                QFile file(at);
                return file.open(QIODevice::WriteOnly) && file.resize(1024 * 1024);
            },
            Failure::none },
    };
    int made = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QStringLiteral("stored-%1.json").arg(++made));
        ASSERT_TRUE(c.make(path));
        std::optional<QByteArray> bytes;
        Failure failure = Failure::none;
        ASSERT_TRUE(test::endsByItself(
            [&] { bytes = StoredFile::read(path, 1024 * 1024, &failure); }, [&] { test::releasePipeReader(path); }))
            << "the read waited on what stands in the file's place";
        EXPECT_EQ(failure, c.failure);
        EXPECT_EQ(bytes.has_value(), c.failure == Failure::none);
        if (bytes) {
            EXPECT_EQ(bytes->size(), 1024 * 1024);
        }
    }
}

} // namespace
} // namespace quillmere
