#include "platform/StoredFile.h"

#include "support/SmallFileSystem.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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

QStringList entries(const QString& folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

// What writes killed half-way left beside the file is removed, and nothing
// else: not a user's file named like it, not what is no regular file, not the
// temporary file of another file, not one that a write still holds.
TEST(StoredFileTest, TheCleanUpRemovesWhatKilledWritesLeftAndNothingElse)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("defaults.json"));
    put(path, "{}");
    for (const char* left : { "defaults.json.quillmere-tmp-0CL7aR", "defaults.json.quillmere-tmp-zz9900" })
        put(dir.filePath(QString::fromLatin1(left)), "{\"a whole copy\":true}");
    QStringList kept = { QStringLiteral("defaults.json"), QStringLiteral("defaults.json.bak"),
        QStringLiteral("notes.txt"), QStringLiteral("defaults.json.quillmere-tmp-0CL7a"),
        QStringLiteral("defaults.json.quillmere-tmp-0CL7aRx"), QStringLiteral("defaults.json.quillmere-tmp-0CL-aR"),
        QStringLiteral("defaults.json.quillmere-temp-0CL7aR"), QStringLiteral("defaults.jsonx.quillmere-tmp-0CL7aR"),
        QStringLiteral("library-cache.json.quillmere-tmp-0CL7aR"), QStringLiteral(".quillmere-tmp-0CL7aR") };
    for (const QString& name : kept.mid(1))
        put(dir.filePath(name), "the user's");
    // Named as a temporary file, but no regular file: a pipe, a link, a folder.
    const QString pipe = QStringLiteral("defaults.json.quillmere-tmp-Pipe00");
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath(pipe)).constData(), 0600), 0);
    const QString link = QStringLiteral("defaults.json.quillmere-tmp-Link00");
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("notes.txt")), dir.filePath(link)));
    const QString folder = QStringLiteral("defaults.json.quillmere-tmp-Fold00");
    ASSERT_TRUE(QDir(dir.path()).mkdir(folder));
    // One that a write (of this process or another) holds right now.
    const QString held = QStringLiteral("defaults.json.quillmere-tmp-Held00");
    put(dir.filePath(held), "being written");
    const int holder = ::open(QFile::encodeName(dir.filePath(held)).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    kept << pipe << link << folder << held;
    kept.sort();

    EXPECT_EQ(StoredFile::removeStaleTemporaries(path), 2);
    EXPECT_EQ(entries(dir.path()), kept);
    EXPECT_EQ(contents(dir.filePath(QStringLiteral("notes.txt"))), "the user's");

    ::close(holder); // the write is gone without finishing: now it is left behind
    EXPECT_EQ(StoredFile::removeStaleTemporaries(path), 1);
    EXPECT_FALSE(QFile::exists(dir.filePath(held)));
}

// Through a link the temporary files lie beside the file the link names, and
// are looked for there.
TEST(StoredFileTest, TheCleanUpLooksBesideTheLinkedFile)
{
    QTemporaryDir dir;
    const QString kept = dir.filePath(QStringLiteral("dotfiles/quillmere.json"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(kept).path()));
    put(kept, "{}");
    put(kept + QStringLiteral(".quillmere-tmp-Ab3dE9"), "{}");
    const QString linked = dir.filePath(QStringLiteral("defaults.json"));
    ASSERT_TRUE(QFile::link(kept, linked));
    EXPECT_EQ(StoredFile::removeStaleTemporaries(linked), 1);
    EXPECT_EQ(entries(QFileInfo(kept).path()), QStringList { QStringLiteral("quillmere.json") });
}

// A clean-up running while writes go on (another instance starting beside a
// running one) never takes a temporary file from under its write.
TEST(StoredFileTest, AWriteGoingOnIsNeverCleanedUp)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("library-cache.json"));
    std::atomic<bool> writing { true };
    std::thread cleaner([&] {
        while (writing)
            StoredFile::removeStaleTemporaries(path);
    });
    const QByteArray payload(4 * 1024 * 1024, 'x');
    int failed = 0;
    for (int i = 0; i < 60; ++i) {
        QString error;
        if (!StoredFile::write(path, payload, &error, StoredFile::Sync::byCaller))
            ++failed;
    }
    writing = false;
    cleaner.join();
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(entries(dir.path()), QStringList { QStringLiteral("library-cache.json") });
}

// A folder where a file belongs is moved aside whole, never into a name in use.
TEST(StoredFileTest, MoveAsideKeepsWhatStoodThereUnderAFreeName)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("library-cache.json"));
    QStringList aside;
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(QDir().mkpath(path));
        put(path + QStringLiteral("/inside.txt"), QByteArray::number(i));
        aside << StoredFile::moveAside(path);
        ASSERT_FALSE(aside.last().isEmpty());
        EXPECT_FALSE(QFileInfo::exists(path));
        EXPECT_EQ(contents(aside.last() + QStringLiteral("/inside.txt")), QByteArray::number(i));
    }
    EXPECT_NE(aside[0], aside[1]);
    EXPECT_TRUE(aside[0].startsWith(path + QStringLiteral(".unreadable-")));
    EXPECT_TRUE(StoredFile::moveAside(path).isEmpty()) << "nothing there to move";
}

} // namespace
} // namespace quillmere
