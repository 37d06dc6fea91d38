// One running instance per session: a later launch hands its files over the
// session bus and exits 0, and the running one brings its main window forward
// and imports each file. Each test runs its own bus.

#include "AppFixture.h"

#include "app/SingleInstance.h"
#include "support/PrivateSessionBus.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace quillmere {
namespace {

using test::AppFixture;
using test::PrivateSessionBus;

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
        { "https://example.org/a.mp3", "" },
        { "", "" },
    };
    for (const Case& c : cases) {
        const QStringList paths = SingleInstance::pathsFromArguments({ c.argument }, QStringLiteral("/home/me/music"));
        EXPECT_EQ(paths, c.path.isEmpty() ? QStringList() : QStringList { c.path }) << c.argument.toStdString();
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

class HandOverTest : public AppFixture { };

TEST_F(HandOverTest, ASecondLaunchHandsItsFileToTheRunningOneAndExitsZero)
{
    PrivateSessionBus bus;
    QString error;
    ASSERT_TRUE(bus.start(&error)) << error.toStdString();
    SingleInstance running(bus.connect(QStringLiteral("running")));
    ASSERT_EQ(running.claim(), SingleInstance::Role::primary);
    QObject::connect(&running, &SingleInstance::openRequested, &app(),
        [this](const QList<QUrl>& urls) { app().openFiles(urls, WindowTable::Origin::outside); });
    ASSERT_FALSE(windows().isOpen(Scene::main));
    QTemporaryDir music;
    const QString song = music.filePath(QStringLiteral("handed over.flac"));
    ASSERT_TRUE(test::makeAudioFile(song,
        { QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=duration=1"),
            QStringLiteral("-metadata"), QStringLiteral("title=Handed Over") },
        &error))
        << error.toStdString();

    QProcess second;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
    second.setProcessEnvironment(environment);
    second.setWorkingDirectory(music.path());
    second.setProcessChannelMode(QProcess::MergedChannels);
    second.start(QStringLiteral(QUILLMERE_APP_PATH), { QStringLiteral("handed over.flac") });
    ASSERT_TRUE(second.waitForStarted(10000));
    // The running instance answers from this event loop.
    EXPECT_TRUE(test::waitUntil([&second] { return second.state() == QProcess::NotRunning; }, 30000))
        << second.readAll().toStdString();
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << second.readAll().toStdString();

    EXPECT_TRUE(windows().isOpen(Scene::main));
    // The running instance imports the file.
    ASSERT_TRUE(test::waitUntil([this] { return viewModel().tracks().size() == 1; }, 20000));
    EXPECT_EQ(viewModel().tracks().constFirst().sourceURL(), QUrl::fromLocalFile(song));
    EXPECT_EQ(viewModel().tracks().constFirst().title, QStringLiteral("Handed Over"));
}

} // namespace
} // namespace quillmere
