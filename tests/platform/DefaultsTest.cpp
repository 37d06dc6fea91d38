/*
 * Exercises the Defaults store against real files in a temporary folder. A value is visible at
 * once through value() and announced through valueWritten, while a writer thread puts it on disk
 * after the save delay, at flush() or when the store is destroyed. To see what reached disk, the
 * tests open a second store on the same path and watch fileWriteCount() and the saveFinished
 * signal. Damaged, blocking and full-disk cases check that what was there is moved aside or left
 * as it was, and that the store still opens with no keys.
 */
#include "platform/Defaults.h"

#include "support/SmallFileSystem.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillmere {
namespace {

constexpr DefaultsKey kFlag { "Test.Flag" };
constexpr DefaultsKey kNumber { "Test.Number" };
constexpr DefaultsKey kText { "Test.Text" };
constexpr DefaultsKey kBlob { "Test.Blob" };
constexpr DefaultsKey kTable { "Test.Table" };

// Returns an empty array when the file cannot be opened, so a missing file and an empty one look
// alike to the checks.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates the parent folder first, so a file can also be planted where the store expects to create
// its own folder. A failed ASSERT leaves only this helper, not the calling test.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

class DefaultsTest : public ::testing::Test {
protected:
    // The store's file sits in a subfolder that does not exist at the start, so a first save must
    // create it.
    QString path() const { return m_dir.filePath(QStringLiteral("Quillmere/defaults.json")); }
    // Lists the copies a store kept of a file it could not read; they lie beside the file, with a
    // suffix after its name.
    QStringList unreadableCopies() const
    {
        return QDir(m_dir.filePath(QStringLiteral("Quillmere")))
            .entryList({ QStringLiteral("defaults.json.unreadable-*") }, QDir::Files);
    }

    QTemporaryDir m_dir;
};

TEST_F(DefaultsTest, ValueIsReadableAtOnceAndEveryAssignmentIsAnnounced)
{
    Defaults defaults(path());
    QSignalSpy written(&defaults, &Defaults::valueWritten);

    // The written value is readable at once, before any file write has happened.
    defaults.set(kNumber, DefaultsValue::number(0.72));
    EXPECT_EQ(defaults.value(kNumber).toNumber(), 0.72);
    defaults.set(kNumber, DefaultsValue::number(0.72)); // unchanged, still a write
    defaults.remove(kText); // absent, still a write
    defaults.set(kFlag, DefaultsValue()); // a null value removes
    EXPECT_FALSE(defaults.contains(kFlag));

    // Four announcements: the number twice, the removal of the absent text and the null
    // assignment; index 2 is that removal, which still names its key.
    ASSERT_EQ(written.count(), 4);
    EXPECT_EQ(written.at(0).at(0).toString(), QStringLiteral("Test.Number"));
    EXPECT_EQ(written.at(2).at(0).toString(), QStringLiteral("Test.Text"));
    EXPECT_EQ(defaults.fileWriteCount(), 0) << "nothing is written on the calling thread";
}

TEST_F(DefaultsTest, ValuesKeepTheirTypesAcrossLaunches)
{
    DefaultsValue::Dictionary table;
    table.insert(QStringLiteral("/music/é.flac"), DefaultsValue::number(7));
    {
        Defaults defaults(path());
        defaults.set(kFlag, DefaultsValue::boolean(false));
        defaults.set(kNumber, DefaultsValue::number(0.1 + 0.2));
        defaults.set(kText, DefaultsValue::text(QStringLiteral("one")));
        defaults.set(kBlob, DefaultsValue::bytes(QByteArrayLiteral("[{\"id\":1}]")));
        defaults.set(kTable, DefaultsValue::dictionary(table));
    } // destroyed: flushed

    // A second store on the same path sees only what the first one wrote on its way out.
    Defaults reopened(path());
    EXPECT_EQ(reopened.value(kFlag).toBool(), false);
    // 0.1 + 0.2 is not 0.3 in binary, so equality here requires the file form to carry the exact
    // double.
    EXPECT_EQ(reopened.value(kNumber).toNumber(), 0.1 + 0.2);
    EXPECT_EQ(reopened.value(kText).toText(), QStringLiteral("one"));
    EXPECT_EQ(reopened.value(kBlob).toBytes(), QByteArrayLiteral("[{\"id\":1}]"));
    EXPECT_FALSE(reopened.value(kBlob).toText()) << "a blob does not come back as text";
    EXPECT_TRUE(reopened.value(kTable) == DefaultsValue::dictionary(table));
    EXPECT_TRUE(unreadableCopies().isEmpty());
}

TEST_F(DefaultsTest, BurstOfChangesIsWrittenOnceAfterTheDelay)
{
    Defaults defaults(path());
    // With a 100 ms delay, 500 quick assignments fall within one window and should give a single
    // write that holds the last value, 499.
    defaults.setSaveDelay(std::chrono::milliseconds(100));
    for (int i = 0; i < 500; ++i)
        defaults.set(kNumber, DefaultsValue::number(i));

    ASSERT_TRUE(test::waitUntil([&] { return defaults.fileWriteCount() == 1; }));
    // Three more delays pass without a second write, so the burst really was written once.
    QTest::qWait(300);
    EXPECT_EQ(defaults.fileWriteCount(), 1);
    EXPECT_TRUE(readFile(path()).contains("\"Test.Number\":499"));

    // A change after the write opens a new window and leads to a second write.
    defaults.set(kNumber, DefaultsValue::number(500));
    ASSERT_TRUE(test::waitUntil([&] { return defaults.fileWriteCount() == 2; }));
    EXPECT_TRUE(readFile(path()).contains("\"Test.Number\":500"));
}

TEST_F(DefaultsTest, FlushWritesPendingChangesAtOnce)
{
    Defaults defaults(path());
    // With an hour's delay the timer cannot write, so only flush() can have made the file.
    defaults.setSaveDelay(std::chrono::hours(1));
    defaults.set(kText, DefaultsValue::text(QStringLiteral("now")));
    EXPECT_FALSE(QFile::exists(path()));
    defaults.flush();
    EXPECT_TRUE(readFile(path()).contains("\"Test.Text\":\"now\""));
    defaults.flush(); // nothing pending: no second write
    EXPECT_EQ(defaults.fileWriteCount(), 1);
}

// Records the thread that ran the conversion. The field is atomic because the writer thread stores
// it while the test thread reads it.
class ThreadRecordingSource : public DefaultsValue::Source {
public:
    DefaultsValue materialize() const override
    {
        materializedOn = QThread::currentThread();
        DefaultsValue::Dictionary table;
        table.insert(QStringLiteral("/a.mp3"), DefaultsValue::number(2));
        return DefaultsValue::dictionary(table);
    }
    mutable std::atomic<QThread*> materializedOn { nullptr };
};

TEST_F(DefaultsTest, DeferredValueIsConvertedByTheWriterThread)
{
    Defaults defaults(path());
    auto source = std::make_shared<ThreadRecordingSource>();
    defaults.set(kTable, DefaultsValue::deferred(source));
    EXPECT_EQ(source->materializedOn.load(), nullptr) << "setting converts nothing";

    // The thread is checked right after this call, so flush() must return only once the write is
    // done.
    defaults.flush();
    ASSERT_NE(source->materializedOn.load(), nullptr);
    EXPECT_NE(source->materializedOn.load(), QThread::currentThread());
    EXPECT_TRUE(readFile(path()).contains("\"Test.Table\":{\"/a.mp3\":2}"));
    // After the write, the store still answers with the converted dictionary.
    EXPECT_EQ(defaults.value(kTable).toDictionary().value(QStringLiteral("/a.mp3")).toInteger(), 2);
}

TEST_F(DefaultsTest, UnreadableFileIsKeptBesideAndTheStoreStartsEmpty)
{
    const struct {
        const char* name;
        QByteArray contents;
    } cases[] = {
        { "truncated", QByteArrayLiteral("{\"Quillmere.Volume\": 0.5, \"Quillmere.Lang") },
        { "not an object", QByteArrayLiteral("[1, 2, 3]") },
        { "binary", QByteArray("\x00\x01\x02\xff", 4) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("defaults.json"));
        writeFile(file, c.contents);

        // Opening sets the unreadable bytes aside under a defaults.json.unreadable-* name and
        // starts with no keys rather than failing.
        Defaults defaults(file);
        EXPECT_TRUE(defaults.keys().isEmpty());
        const QStringList kept = QDir(dir.path()).entryList({ QStringLiteral("defaults.json.unreadable-*") });
        ASSERT_EQ(kept.size(), 1);
        EXPECT_EQ(readFile(dir.filePath(kept.first())), c.contents);

        // A save after that writes a fresh file at the original path while the kept copy stays as
        // it was.
        defaults.set(kFlag, DefaultsValue::boolean(true));
        defaults.flush();
        EXPECT_EQ(Defaults(file).value(kFlag).toBool(), true);
        EXPECT_EQ(readFile(dir.filePath(kept.first())), c.contents) << "the kept copy is never overwritten";
    }
}

// A pipe or a folder where the file belongs is moved aside like a damaged file,
// without waiting for a writer that never comes.
TEST_F(DefaultsTest, WhatIsNoRegularFileInTheFilesPlaceIsMovedAsideWithoutBlocking)
{
    // Each case makes something in the file's place and says how to recognise it once it has been
    // moved.
    const struct {
        const char* name;
        std::function<bool(const QString&)> make;
        std::function<bool(const QFileInfo&)> is;
    } cases[] = {
        { "pipe", [](const QString& at) { return ::mkfifo(QFile::encodeName(at).constData(), 0600) == 0; },
            [](const QFileInfo& kept) { return kept.exists() && !kept.isFile() && !kept.isDir(); } },
        { "folder", [](const QString& at) { return QDir().mkpath(at); },
            [](const QFileInfo& kept) { return kept.isDir(); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("defaults.json"));
        ASSERT_TRUE(c.make(file));

        struct Loaded {
            QStringList keys;
            std::optional<Defaults::UnreadableFile> unreadable;
        };
        // The load runs on another thread, so a load that blocks on opening the pipe for reading
        // cannot hang the test itself.
        std::future<Loaded> loading = std::async(std::launch::async, [&] {
            Defaults defaults(file);
            return Loaded { defaults.keys(), defaults.unreadableFile() };
        });
        // Not a measure of speed: a load blocked on the pipe never ends by itself.
        if (loading.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
            // Opened without blocking, the write end opens only while a reader is waiting on the
            // pipe.
            const int writer = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0)
                ::close(writer); // lets the blocked load see the end of the pipe
            // Waiting for the thread before the failure keeps its lambda from outliving the loop's
            // locals it holds by reference.
            loading.wait();
            FAIL() << "the load waited on what stands in the file's place";
        }
        const Loaded loaded = loading.get();
        EXPECT_TRUE(loaded.keys.isEmpty());
        ASSERT_TRUE(loaded.unreadable);
        ASSERT_FALSE(loaded.unreadable->keptAs.isEmpty());
        EXPECT_TRUE(c.is(QFileInfo(loaded.unreadable->keptAs))) << "what stood there was moved, not copied";
        EXPECT_FALSE(QFileInfo::exists(file));

        // A second open has nothing to report, since the odd entry is already gone, and it saves
        // normally.
        Defaults defaults(file);
        EXPECT_FALSE(defaults.unreadableFile());
        defaults.set(kFlag, DefaultsValue::boolean(true));
        defaults.flush();
        EXPECT_EQ(Defaults(file).value(kFlag).toBool(), true);
    }
}

// A save that fails (here a file where the folder should be, as a full disk
// fails it) is announced, and nothing is lost: the flush at the end writes
// everything once the folder can be written again.
TEST_F(DefaultsTest, AFailedSaveIsAnnouncedAndWrittenAgainLater)
{
    // A plain file at the folder's path makes creating the folder fail, and with it the save.
    const QString folder = QFileInfo(path()).path();
    writeFile(folder, "in the way");
    {
        Defaults defaults(path());
        QSignalSpy saves(&defaults, &Defaults::saveFinished);
        defaults.set(kNumber, DefaultsValue::number(0.5));
        defaults.flush();
        ASSERT_TRUE(test::waitUntil([&] { return !saves.isEmpty(); }));
        // saveFinished carries false for a save that did not reach disk.
        EXPECT_EQ(saves.takeFirst().at(0).toBool(), false);

        // Freeing the path before the store is destroyed lets its final flush succeed.
        ASSERT_TRUE(QFile::remove(folder));
        // No change since: the store still writes at its end what the failed save held.
    }
    EXPECT_EQ(Defaults(path()).value(kNumber).toNumber(), 0.5);
}

// A small settings file on a really full disk: the save says it failed and
// the file keeps the library it had. A first start there writes no empty file.
TEST_F(DefaultsTest, ASaveOntoAFullDiskFailsAndLeavesTheFileAsItWas)
{
    // Needs a small file system it can mount; where none can be had, the test is skipped with the
    // reason.
    QString why;
    if (!test::SmallFileSystem::available(&why))
        GTEST_SKIP() << why.toStdString();
    test::SmallFileSystem disk;
    const QString folder = QFileInfo(path()).path();
    // A file system of 1 MiB is mounted over the store's folder, so filling it is quick.
    ASSERT_TRUE(disk.mount(folder, 1024 * 1024, &why)) << why.toStdString();
    DefaultsValue::List paths;
    for (int i = 0; i < 20; ++i)
        paths.append(DefaultsValue::text(QStringLiteral("/music/track %1.flac").arg(i)));
    {
        Defaults defaults(path());
        // Twenty paths give a file of some hundreds of bytes, written when the store is destroyed;
        // these are the contents that must survive.
        defaults.set(kTable, DefaultsValue::list(paths));
    }
    const QByteArray stored = readFile(path());
    ASSERT_GT(stored.size(), 200);
    // After fill() there is no room left to write on that file system.
    ASSERT_TRUE(disk.fill(&why)) << why.toStdString();

    const QString fresh = folder + QStringLiteral("/fresh.json");
    // An existing file and one not yet created both get a save that must be reported as failed.
    for (const QString& file : { path(), fresh }) {
        SCOPED_TRACE(file.toStdString());
        Defaults defaults(file);
        QSignalSpy saves(&defaults, &Defaults::saveFinished);
        defaults.set(kNumber, DefaultsValue::number(0.3));
        defaults.flush();
        ASSERT_TRUE(test::waitUntil([&] { return !saves.isEmpty(); }));
        EXPECT_EQ(saves.takeFirst().at(0).toBool(), false) << "a failed save was reported as done";
    }
    // The existing file is byte for byte what it was, the new one never appears, and only these
    // two entries are in the folder, so no temporary file was left behind.
    EXPECT_EQ(readFile(path()), stored);
    EXPECT_FALSE(QFileInfo::exists(fresh));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden),
        (QStringList { QStringLiteral(".filler"), QStringLiteral("defaults.json") }))
        << "a failed save left a file behind";
    // The file left in place still reads back as the whole list.
    EXPECT_TRUE(Defaults(path()).value(kTable) == DefaultsValue::list(paths));
}

TEST_F(DefaultsTest, StandardStoreLivesUnderTheConfigFolder)
{
    // The standard file lies in a Quillmere folder under XDG_CONFIG_HOME, and standard() hands out
    // one shared store, so two calls give the same address.
    EXPECT_EQ(Defaults::standardFilePath(),
        QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).filePath(QStringLiteral("Quillmere/defaults.json")));
    EXPECT_EQ(&Defaults::standard(), &Defaults::standard());
}

} // namespace
} // namespace quillmere
