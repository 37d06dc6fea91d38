// One running instance per session: a later launch hands its files over the
// session bus and exits 0, and the running one brings its main window forward
// and imports each file. Each test runs its own bus.

#include "AppFixture.h"

#include "app/SingleInstance.h"
#include "model/TrackMetadataLoader.h"
#include "support/PrivateSessionBus.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace quillmere {
namespace {

using test::AppFixture;
using test::PrivateSessionBus;

// A file URL names a file of this computer only with an empty host or
// "localhost"; the hand-over takes file URLs as a drop takes them.
TEST(SingleInstanceTest, ArgumentsBecomeAbsolutePathsAndOnlyLocalOnes)
{
    struct Case {
        QString argument;
        QString path; // empty: left out
    };
    const Case cases[] = {
        { "song.flac", "/home/me/music/song.flac" },
        { "../other/a b.mp3", "/home/me/other/a b.mp3" },
        { "/srv/x/./y.m4a", "/srv/x/y.m4a" },
        { "file:///srv/z%20z.wav", "/srv/z z.wav" },
        { "file://localhost/tmp/a%20b.flac", "/tmp/a b.flac" },
        { "file://LOCALHOST/tmp/x.flac", "/tmp/x.flac" },
        { "file://tmp/x.flac", "" }, // the file /x.flac on the machine "tmp"
        { "file://server/share/x.flac", "" },
        { "file:x.flac", "" },
        { "https://example.org/a.mp3", "" },
        { "", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument.toStdString());
        const QStringList paths = SingleInstance::pathsFromArguments({ c.argument }, QStringLiteral("/home/me/music"));
        EXPECT_EQ(paths, c.path.isEmpty() ? QStringList() : QStringList { c.path });
        if (c.argument.startsWith(QLatin1String("file:"))) {
            const std::optional<QUrl> dropped = TrackMetadataLoader::url(QVariant(QUrl(c.argument)));
            EXPECT_EQ(dropped, c.path.isEmpty() ? std::nullopt : std::optional(QUrl::fromLocalFile(c.path)));
        }
    }
}

TEST(SingleInstanceTest, TheFirstClaimsTheNameAndALaterOneFindsItTaken)
{
    PrivateSessionBus bus;
    QString error;
    ASSERT_TRUE(bus.start(&error)) << error.toStdString();
    SingleInstance first(bus.connect(QStringLiteral("first")));
    EXPECT_EQ(first.claim(), SingleInstance::Role::primary);
    {
        SingleInstance second(bus.connect(QStringLiteral("second")));
        EXPECT_EQ(second.claim(), SingleInstance::Role::secondary);
    }
    // The first still serves: a third launch is still second.
    SingleInstance third(bus.connect(QStringLiteral("third")));
    EXPECT_EQ(third.claim(), SingleInstance::Role::secondary);
}

TEST(SingleInstanceTest, WithoutAnyoneServingTheHandOverFailsWithAReason)
{
    PrivateSessionBus bus;
    ASSERT_TRUE(bus.start());
    SingleInstance lone(bus.connect(QStringLiteral("lone")));
    QString error;
    EXPECT_FALSE(lone.handOver({ QStringLiteral("/a.flac") }, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(SingleInstanceTest, PathsHandedOverMustBeAbsolute)
{
    SingleInstance instance(QDBusConnection(QStringLiteral("none")));
    QSignalSpy opened(&instance, &SingleInstance::openRequested);
    instance.Open({ QStringLiteral("relative/x.mp3"), QStringLiteral("/music/../music/y.mp3"), QString() });
    ASSERT_EQ(opened.count(), 1);
    EXPECT_EQ(
        opened.at(0).at(0).value<QList<QUrl>>(), (QList<QUrl> { QUrl::fromLocalFile(QStringLiteral("/music/y.mp3")) }));
}

// The application serving the name on a bus of its own, and later launches of the real program.
class HandOverTest : public AppFixture {
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(m_bus.start(&error)) << error.toStdString();
        m_running = std::make_unique<SingleInstance>(m_bus.connect(QStringLiteral("running")));
        ASSERT_EQ(m_running->claim(), SingleInstance::Role::primary);
        QObject::connect(m_running.get(), &SingleInstance::openRequested, &app(),
            [this](const QList<QUrl>& urls) { app().openFiles(urls, WindowTable::Origin::outside); });
    }

    // Starts the program in `folder` with the arguments and waits for it to end; its exit code.
    int launchSecond(const QString& folder, const QStringList& arguments)
    {
        QProcess second;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus.address());
        second.setProcessEnvironment(environment);
        second.setWorkingDirectory(folder);
        second.setProcessChannelMode(QProcess::MergedChannels);
        second.start(QStringLiteral(QUILLMERE_APP_PATH), arguments);
        EXPECT_TRUE(second.waitForStarted(10000));
        // The running instance answers from this event loop.
        EXPECT_TRUE(test::waitUntil([&second] { return second.state() == QProcess::NotRunning; }, 30000))
            << second.readAll().toStdString();
        EXPECT_EQ(second.exitStatus(), QProcess::NormalExit) << second.readAll().toStdString();
        return second.exitCode();
    }

    // A one-second tone at `path`.
    static void makeSong(const QString& path, const QStringList& extra = {})
    {
        QString error;
        ASSERT_TRUE(test::makeAudioFile(path,
            QStringList {
                QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=duration=1") }
                + extra,
            &error))
            << error.toStdString();
    }

    PrivateSessionBus m_bus;
    std::unique_ptr<SingleInstance> m_running;
};

TEST_F(HandOverTest, ASecondLaunchHandsItsFileToTheRunningOneAndExitsZero)
{
    ASSERT_FALSE(windows().isOpen(Scene::main));
    QTemporaryDir music;
    const QString song = music.filePath(QStringLiteral("handed over.flac"));
    makeSong(song, { QStringLiteral("-metadata"), QStringLiteral("title=Handed Over") });

    EXPECT_EQ(launchSecond(music.path(), { QStringLiteral("handed over.flac") }), 0);

    EXPECT_TRUE(windows().isOpen(Scene::main));
    // The running instance imports the file.
    ASSERT_TRUE(test::waitUntil([this] { return viewModel().tracks().size() == 1; }, 20000));
    EXPECT_EQ(viewModel().tracks().constFirst().sourceURL(), QUrl::fromLocalFile(song));
    EXPECT_EQ(viewModel().tracks().constFirst().title, QStringLiteral("Handed Over"));
}

// A file manager opening many files at once: one import, one start.
TEST_F(HandOverTest, ManyFilesOfOneLaunchAreOneImportStartingPlaybackOnce)
{
    QTemporaryDir music;
    const QStringList names { QStringLiteral("c.flac"), QStringLiteral("a.flac"), QStringLiteral("b.flac") };
    for (const QString& name : names)
        makeSong(music.filePath(name));

    EXPECT_EQ(launchSecond(music.path(), names), 0);

    ASSERT_TRUE(test::waitUntil([this] { return viewModel().tracks().size() == 3; }, 20000));
    ASSERT_TRUE(test::waitUntil([this] { return !viewModel().importProgress(); }, 20000));
    QStringList queued;
    for (const QueueItem& item : viewModel().playlist())
        queued << item.sourceURL()->fileName();
    EXPECT_EQ(queued, names) << "in the order handed over";
    EXPECT_EQ(engine().calls.filter(QRegularExpression(QStringLiteral("^load "))),
        QStringList { QStringLiteral("load ") + music.filePath(QStringLiteral("c.flac")) })
        << "playback starts once, with the first file";
    EXPECT_EQ(viewModel().lastImportMessage(), L10n::importResult(3, 0, ResolvedLanguage::english));
}

} // namespace
} // namespace quillmere
