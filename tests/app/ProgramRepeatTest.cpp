// The real program, started from the command line with a FLAC file cut after
// its metadata (the header states five seconds, no audio follows) and repeat
// one stored: the file is played once, not over and over. Runs offscreen,
// under a private session bus and sound server; the play counts are read from
// the defaults the program writes when it is asked to stop.

#include "support/PrivatePulse.h"
#include "support/PrivateSessionBus.h"
#include "support/TestSupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace quillmere {
namespace {

TEST(ProgramRepeatTest, AFileWithoutAudioUnderRepeatOneIsPlayedOnce)
{
    test::PrivateSessionBus bus;
    test::PrivatePulse pulse;
    QString error;
    ASSERT_TRUE(bus.start(&error)) << error.toStdString();
    ASSERT_TRUE(pulse.start(&error)) << error.toStdString();
    QTemporaryDir home;
    QTemporaryDir music;
    ASSERT_TRUE(home.isValid() && music.isValid());
    const QString cut = music.filePath(QStringLiteral("cut.flac"));
    ASSERT_TRUE(test::makeHeaderOnlyFlac(cut, &error)) << error.toStdString();

    const QString defaultsPath = home.filePath(QStringLiteral("config/Quillmere/defaults.json"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(defaultsPath).absolutePath()));
    {
        QFile defaults(defaultsPath);
        ASSERT_TRUE(defaults.open(QIODevice::WriteOnly));
        defaults.write(R"({"Quillmere.RepeatMode":"one"})");
    }
    const auto playsOfCut = [&] {
        QFile defaults(defaultsPath);
        if (!defaults.open(QIODevice::ReadOnly))
            return 0;
        const QJsonObject counts = QJsonDocument::fromJson(defaults.readAll())
                                       .object()
                                       .value(QStringLiteral("Quillmere.PlayCounts"))
                                       .toObject();
        return counts.value(cut).toInt();
    };

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
    environment.insert(QStringLiteral("PULSE_SERVER"), pulse.serverString());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::MergedChannels);
    // Into a file: a pipe nobody reads could fill and hold the program up.
    const QString logPath = home.filePath(QStringLiteral("output.txt"));
    program.setStandardOutputFile(logPath);
    const auto output = [&] {
        QFile log(logPath);
        return log.open(QIODevice::ReadOnly) ? log.readAll().toStdString() : std::string();
    };
    program.start(QStringLiteral(QUILLMERE_APP_PATH), { cut });
    ASSERT_TRUE(program.waitForStarted(10000)) << program.errorString().toStdString();

    // The first play, as soon as the file was imported and started.
    const bool played = test::waitUntil([&] { return playsOfCut() >= 1 || program.state() != QProcess::Running; }, 60000);
    ASSERT_TRUE(played && program.state() == QProcess::Running) << output();

    // Eight seconds of the program running on its own (each restart would count a play).
    QDeadlineTimer watched(8000);
    while (!watched.hasExpired() && program.state() == QProcess::Running)
        QThread::msleep(100);
    ASSERT_EQ(program.state(), QProcess::Running) << output();
    program.terminate(); // stops in order: the defaults are written
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << output();
    EXPECT_EQ(playsOfCut(), 1);
}

} // namespace
} // namespace quillmere
