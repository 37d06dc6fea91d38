// The application object quitting right after a library of 50,000 tracks came
// back and one was removed, in a process of its own that ends as the program
// does (AppQuitHelper), under a private session bus: it ends normally, without
// a lock torn down while still held, and what the quit left (the library
// without that track) is in the stored paths and in the metadata cache.

#include "support/PrivateSessionBus.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quillmere {
namespace {

constexpr int kTracks = 50000;

QJsonDocument readJson(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()) : QJsonDocument();
}

TEST(AppQuitTest, QuittingRightAfterALargeRestoreAndARemovalEndsCleanlyWithAllWritten)
{
    test::PrivateSessionBus bus;
    QString error;
    ASSERT_TRUE(bus.start(&error)) << error.toStdString();
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
    for (const char* folder : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME" })
        environment.insert(QString::fromLatin1(folder), home.filePath(QString::fromLatin1(folder)));
    const auto runHelper = [&](const QStringList& arguments, QByteArray* output) {
        QProcess helper;
        helper.setProcessEnvironment(environment);
        helper.setProcessChannelMode(QProcess::MergedChannels);
        helper.start(QStringLiteral(QUILLMERE_APP_QUIT_HELPER), arguments);
        const bool finished = helper.waitForFinished(600000);
        *output = helper.readAll();
        return finished && helper.exitStatus() == QProcess::NormalExit && helper.exitCode() == 0;
    };

    QByteArray output;
    ASSERT_TRUE(runHelper(
        { QStringLiteral("prepare"), home.filePath(QStringLiteral("music")), QString::number(kTracks) }, &output))
        << output.toStdString();
    ASSERT_TRUE(runHelper({ QStringLiteral("run") }, &output)) << output.toStdString();
    EXPECT_TRUE(output.contains("restored " + QByteArray::number(kTracks))) << output.toStdString();
    EXPECT_FALSE(output.contains("QMutex: destroying locked mutex")) << output.toStdString();

    const QJsonDocument defaults = readJson(home.filePath(QStringLiteral("XDG_CONFIG_HOME/Quillmere/defaults.json")));
    EXPECT_EQ(defaults.object().value(QStringLiteral("Quillmere.ImportedAudioPaths")).toArray().size(), kTracks - 1);
    const QJsonDocument cache = readJson(home.filePath(QStringLiteral("XDG_DATA_HOME/Quillmere/library-cache.json")));
    EXPECT_EQ(cache.array().size(), kTracks - 1);
}

} // namespace
} // namespace quillmere
