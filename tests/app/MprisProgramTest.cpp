// The real program's media-player interface as a desktop meets it: started
// with a library stored from an earlier run, on a private X display and
// session bus, and driven with playerctl as panels and media keys drive it.
// What it plays is recorded from the sound server's monitor. Skips where
// Xvfb, openbox, xdotool or ImageMagick are missing.

#include "../audio/EngineTestSupport.h"
#include "ProgramOnX.h"

#include "platform/NowPlayingPublisher.h"
#include "support/AccessibleNames.h"
#include "support/PrivateSessionBus.h"
#include "support/SmallFileSystem.h"
#include "support/TestSupport.h"
#include "support/XSession.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include <sys/stat.h>

namespace quillmere {
namespace {

using test::PrivateSessionBus;
using test::XSession;

const QString kMain = QStringLiteral("^Quillmere$");
const QString kMini = QStringLiteral("^Mini Player$");
constexpr int kFrameBytes = 2 * int(sizeof(float));

class MprisProgramTest : public test::ProgramOnX {
protected:
    // The program on the test's display and bus, with folders of its own; its
    // sound goes to the test server's default sink. Accessible, it serves what
    // it shows to assistive tools on the accessibility bus the session names.
    void launch(bool accessible = false)
    {
        QProcessEnvironment environment = m_x.programEnvironment(m_bus.address(), m_home.path());
        if (accessible)
            environment = test::accessibilityEnvironment(environment);
        ProgramOnX::launch(environment);
    }

    bool answersWith(const QStringList& arguments, const QString& expected)
    {
        return test::waitUntil([&] { return playerctl(arguments) == expected; }, 30000);
    }

    // A method or property of the root interface, called as a desktop widget calls it.
    QDBusMessage callRoot(const QString& interface, const QString& method, const QVariantList& arguments)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(NowPlayingPublisher::kServiceName),
            QString::fromLatin1(NowPlayingPublisher::kObjectPath), interface, method);
        call.setArguments(arguments);
        return m_bus.connect(QStringLiteral("widget")).call(call, QDBus::Block, 30000);
    }

    // Five short tracks titled "Track 1" ... "Track 5", and their paths.
    QStringList makeFiveTracks(const QTemporaryDir& music)
    {
        QStringList paths;
        for (int i = 1; i <= 5; ++i) {
            const QString path = music.filePath(QStringLiteral("track %1.flac").arg(i));
            QString error;
            EXPECT_TRUE(test::makeAudioFile(path,
                { QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                    QStringLiteral("sine=frequency=%1:duration=20").arg(220 * i), QStringLiteral("-metadata"),
                    QStringLiteral("title=Track %1").arg(i) },
                &error))
                << error.toStdString();
            paths.append(path);
        }
        return paths;
    }

    QStringList storedPaths() const
    {
        QStringList paths;
        for (const QJsonValue& path : storedDefaults().value(QStringLiteral("Quillmere.ImportedAudioPaths")).toArray())
            paths.append(path.toString());
        return paths;
    }
};

TEST_F(MprisProgramTest, PlayerctlReadsAndChangesWhatTheWindowShowsAndStopSilencesTheSound)
{
    QTemporaryDir music;
    const QString song = music.filePath(QStringLiteral("tone.flac"));
    QString error;
    ASSERT_TRUE(test::makeAudioFile(song,
        { QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("sine=frequency=440:duration=120"), QStringLiteral("-metadata"),
            QStringLiteral("title=Long Tone") },
        &error))
        << error.toStdString();
    // As an earlier run left them: the library, the volume, repeat all.
    storeDefaults({
        { QStringLiteral("Quillmere.ImportedAudioPaths"), QJsonArray { song } },
        { QStringLiteral("Quillmere.Volume"), 0.5 },
        { QStringLiteral("Quillmere.RepeatMode"), QStringLiteral("all") },
        { QStringLiteral("Quillmere.ShuffleEnabled"), false },
    });
    launch();
    const std::optional<QString> main = m_x.waitForWindow(kMain, 60000);
    ASSERT_TRUE(main) << output();

    // From the start, the restored track the player bar shows, not playing.
    EXPECT_TRUE(answersWith({ QStringLiteral("metadata"), QStringLiteral("title") }, QStringLiteral("Long Tone")))
        << output();
    EXPECT_EQ(playerctl({ QStringLiteral("status") }), QStringLiteral("Stopped"));

    // The volume, repeat and shuffle are the player's own, read and written.
    EXPECT_DOUBLE_EQ(playerctl({ QStringLiteral("volume") }).toDouble(), 0.5);
    EXPECT_EQ(playerctl({ QStringLiteral("volume"), QStringLiteral("0.4") }), QString());
    EXPECT_DOUBLE_EQ(playerctl({ QStringLiteral("volume") }).toDouble(), 0.4);
    EXPECT_EQ(playerctl({ QStringLiteral("loop") }), QStringLiteral("Playlist"));
    EXPECT_EQ(playerctl({ QStringLiteral("loop"), QStringLiteral("Track") }), QString());
    EXPECT_EQ(playerctl({ QStringLiteral("loop") }), QStringLiteral("Track"));
    EXPECT_EQ(playerctl({ QStringLiteral("shuffle") }), QStringLiteral("Off"));
    EXPECT_EQ(playerctl({ QStringLiteral("shuffle"), QStringLiteral("On") }), QString());
    EXPECT_EQ(playerctl({ QStringLiteral("shuffle") }), QStringLiteral("On"));
    EXPECT_TRUE(test::waitUntil(
        [&] {
            const QJsonObject stored = storedDefaults();
            return stored.value(QStringLiteral("Quillmere.Volume")).toDouble() == 0.4
                && stored.value(QStringLiteral("Quillmere.RepeatMode")).toString() == QStringLiteral("one")
                && stored.value(QStringLiteral("Quillmere.ShuffleEnabled")).toBool();
        },
        30000))
        << "the settings were not the player's: " << QJsonDocument(storedDefaults()).toJson().toStdString();

    // Play, then stop: stopped at 0 and nothing more is heard.
    test::MonitorRecorder recorder;
    ASSERT_TRUE(recorder.start(&error)) << error.toStdString();
    int exitCode = -1;
    playerctl({ QStringLiteral("play") }, &exitCode);
    EXPECT_EQ(exitCode, 0);
    ASSERT_TRUE(answersWith({ QStringLiteral("status") }, QStringLiteral("Playing"))) << output();
    ASSERT_TRUE(test::waitUntil([&] { return playerctl({ QStringLiteral("position") }).toDouble() > 0.5; }, 30000));
    playerctl({ QStringLiteral("stop") }, &exitCode);
    EXPECT_EQ(exitCode, 0) << "stop answered with an error";
    EXPECT_EQ(playerctl({ QStringLiteral("status") }), QStringLiteral("Stopped"));
    EXPECT_EQ(playerctl({ QStringLiteral("position") }).toDouble(), 0.0);
    EXPECT_EQ(playerctl({ QStringLiteral("metadata"), QStringLiteral("title") }), QStringLiteral("Long Tone"))
        << "the window still shows the track";
    constexpr int kQuietMs = 1500;
    const std::vector<float> heard = recorder.stopOnceQuiet(kQuietMs, 20000);
    const std::size_t quietSamples = std::size_t(kQuietMs) * 48 * 2;
    ASSERT_GT(heard.size(), quietSamples);
    EXPECT_TRUE(std::any_of(heard.begin(), heard.end(), [](float s) { return s != 0.0f; })) << "nothing was heard";
    EXPECT_TRUE(std::all_of(heard.end() - std::ptrdiff_t(quietSamples), heard.end(), [](float s) { return s == 0.0f; }))
        << "the sound went on after stop (" << heard.size() * sizeof(float) / kFrameBytes << " frames recorded)";

    // A desktop widget brings the main window back from the mini player.
    const QDBusMessage canRaise = callRoot(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
        { QStringLiteral("org.mpris.MediaPlayer2"), QStringLiteral("CanRaise") });
    ASSERT_EQ(canRaise.type(), QDBusMessage::ReplyMessage) << canRaise.errorMessage().toStdString();
    EXPECT_TRUE(canRaise.arguments().value(0).value<QDBusVariant>().variant().toBool());
    ASSERT_TRUE(m_x.sendKeys(*main, { QStringLiteral("ctrl+alt+m") }));
    const std::optional<QString> mini = m_x.waitForWindow(kMini);
    ASSERT_TRUE(mini);
    ASSERT_TRUE(test::waitUntil([this] { return !m_x.hasWindow(kMain); }, 10000));
    const QDBusMessage raised = callRoot(QStringLiteral("org.mpris.MediaPlayer2"), QStringLiteral("Raise"), {});
    EXPECT_EQ(raised.type(), QDBusMessage::ReplyMessage) << raised.errorMessage().toStdString();
    EXPECT_TRUE(m_x.waitForWindow(kMain)) << "Raise did not show the main window\n" << output();

    ASSERT_TRUE(m_x.sendKeys(*mini, { QStringLiteral("ctrl+q") }));
    ASSERT_TRUE(m_program.waitForFinished(30000));
    EXPECT_EQ(m_program.exitCode(), 0) << output();
}

// The settings folder on a really full disk: a volume change over the media
// keys cannot be saved, the window says so in the language set (read as a
// screen reader reads it), and neither it nor the quit costs the library the
// settings file holds.
TEST_F(MprisProgramTest, ASettingsFolderOnAFullDiskKeepsTheLibraryThroughAVolumeChangeAndAQuit)
{
    QString why;
    if (!test::SmallFileSystem::available(&why))
        GTEST_SKIP() << why.toStdString();
    QTemporaryDir music;
    const QStringList tracks = makeFiveTracks(music);
    for (const QString& language : { QStringLiteral("english"), QStringLiteral("simplifiedChinese") }) {
        SCOPED_TRACE(language.toStdString());
        test::SmallFileSystem disk;
        ASSERT_TRUE(disk.mount(m_home.filePath(QStringLiteral("XDG_CONFIG_HOME")), 2 * 1024 * 1024, &why))
            << why.toStdString();
        const QJsonObject stored {
            { QStringLiteral("Quillmere.ImportedAudioPaths"), QJsonArray::fromStringList(tracks) },
            { QStringLiteral("Quillmere.Volume"), 0.5 },
            { QStringLiteral("Quillmere.Language"), language },
        };
        storeDefaults(stored);
        ASSERT_TRUE(disk.fill(&why)) << why.toStdString();
        PrivateSessionBus accessibility;
        ASSERT_TRUE(accessibility.start(&why)) << why.toStdString();
        test::AccessibilityBusService accessibilityLauncher(m_bus.address(), accessibility.address());
        ASSERT_TRUE(accessibilityLauncher.start(&why)) << why.toStdString();
        launch(true);
        const std::optional<QString> main = m_x.waitForWindow(kMain, 60000);
        ASSERT_TRUE(main) << output();
        ASSERT_TRUE(answersWith({ QStringLiteral("metadata"), QStringLiteral("title") }, QStringLiteral("Track 1")))
            << output();

        // The restored library is saved first, then the volume: neither save can be written.
        QString log;
        const auto failedSaves = [&] {
            log += QString::fromStdString(output());
            return log.count(QStringLiteral("defaults: cannot write"));
        };
        EXPECT_TRUE(test::waitUntil([&] { return failedSaves() >= 1; }, 30000))
            << "no save was tried: " << log.toStdString();
        EXPECT_EQ(storedPaths(), tracks) << "the settings file lost the library";
        const qsizetype before = failedSaves();
        EXPECT_EQ(playerctl({ QStringLiteral("volume"), QStringLiteral("0.3") }), QString());
        EXPECT_TRUE(test::waitUntil([&] { return failedSaves() > before; }, 30000))
            << "the volume was not saved: " << log.toStdString();
        // The status line says so, in the language set.
        QString shownPath = defaultsPath();
        if (shownPath.startsWith(QDir::homePath() + u'/'))
            shownPath = u'~' + shownPath.mid(QDir::homePath().size());
        const QString notSaved
            = (language == QStringLiteral("english") ? QStringLiteral("Settings could not be saved to ")
                                                     : QStringLiteral("无法保存设置到 "))
            + shownPath;
        const QDBusConnection reader = accessibility.connect(QStringLiteral("reader-") + language);
        QStringList shown;
        EXPECT_TRUE(test::waitUntil(
            [&] {
                shown = test::accessibleNames(reader);
                return shown.contains(notSaved);
            },
            30000))
            << "the window does not say \"" << notSaved.toStdString() << "\"; it shows: \""
            << shown.join(QStringLiteral("\", \"")).toStdString() << '"';
        // And for the eye.
        EXPECT_TRUE(m_x.screenshot(test::artifactPath(
            QStringLiteral("program/settings-not-saved-%1.png")
                .arg(language == QStringLiteral("english") ? QStringLiteral("en") : QStringLiteral("zh")))));
        ASSERT_TRUE(m_x.sendKeys(*main, { QStringLiteral("ctrl+q") }));
        ASSERT_TRUE(m_program.waitForFinished(30000));
        EXPECT_EQ(m_program.exitCode(), 0) << output();
        EXPECT_EQ(storedDefaults(), stored) << "the settings file changed on a full disk";
    }
}

// A pipe where the cache index belongs: the library is restored from the
// files themselves, and the program still ends at SIGTERM as it should.
TEST_F(MprisProgramTest, APipeInPlaceOfTheCacheIndexHoldsUpNeitherTheLibraryNorTheQuit)
{
    QTemporaryDir music;
    const QStringList tracks = makeFiveTracks(music);
    storeDefaults({ { QStringLiteral("Quillmere.ImportedAudioPaths"), QJsonArray::fromStringList(tracks) } });
    const QString index = m_home.filePath(QStringLiteral("XDG_DATA_HOME/Quillmere/library-cache.json"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(index).path()));
    ASSERT_EQ(::mkfifo(QFile::encodeName(index).constData(), 0600), 0);
    launch();
    ASSERT_TRUE(m_x.waitForWindow(kMain, 60000)) << output();
    EXPECT_TRUE(answersWith({ QStringLiteral("metadata"), QStringLiteral("title") }, QStringLiteral("Track 1")))
        << "the library was not restored: " << output();
    EXPECT_TRUE(test::waitUntil([&] { return QFileInfo(index).isFile(); }, 30000)) << "the cache was not rebuilt";

    m_program.terminate();
    const bool ended = m_program.waitForFinished(10000);
    if (!ended)
        test::releasePipeReader(index); // what holds it up, so that the test's own end is not held up too
    ASSERT_TRUE(ended) << "still running 10 s after SIGTERM";
    EXPECT_EQ(m_program.exitStatus(), QProcess::NormalExit) << output();
}

// A broken download whose missing half was left as zeros: the header states
// 30 s, the file holds 15 s, and only playing it to its end tells. Once it has
// played out, the media controls show the length it holds, and so does the
// next run of the program, from the library it stored.
TEST_F(MprisProgramTest, AFileHoldingHalfItsStatedLengthShowsWhatItHoldsOncePlayedAndAfterARestart)
{
    QTemporaryDir music;
    const QString song = music.filePath(QStringLiteral("half.flac"));
    QString error;
    ASSERT_TRUE(test::makeHalfZeroedTone(
        song, 30, { QStringLiteral("-metadata"), QStringLiteral("title=Half Download") }, &error))
        << error.toStdString();
    storeDefaults({
        { QStringLiteral("Quillmere.ImportedAudioPaths"), QJsonArray { song } },
        { QStringLiteral("Quillmere.Volume"), 0.3 },
        { QStringLiteral("Quillmere.RepeatMode"), QStringLiteral("off") },
    });
    const QStringList length = { QStringLiteral("metadata"), QStringLiteral("mpris:length") };

    launch();
    std::optional<QString> main = m_x.waitForWindow(kMain, 60000);
    ASSERT_TRUE(main) << output();
    ASSERT_TRUE(answersWith({ QStringLiteral("metadata"), QStringLiteral("title") }, QStringLiteral("Half Download")))
        << output();
    EXPECT_EQ(playerctl(length), QStringLiteral("30000000")) << "the reading cannot tell";
    playerctl({ QStringLiteral("play") });
    ASSERT_TRUE(answersWith({ QStringLiteral("status") }, QStringLiteral("Playing"))) << output();
    ASSERT_TRUE(
        test::waitUntil([&] { return playerctl({ QStringLiteral("status") }) == QStringLiteral("Stopped"); }, 90000))
        << output();
    const qlonglong played = playerctl(length).toLongLong();
    EXPECT_LT(played, 17'000'000);
    EXPECT_GT(played, 13'000'000);
    ASSERT_TRUE(m_x.sendKeys(*main, { QStringLiteral("ctrl+q") }));
    ASSERT_TRUE(m_program.waitForFinished(30000));
    EXPECT_EQ(m_program.exitCode(), 0) << output();

    launch();
    main = m_x.waitForWindow(kMain, 60000);
    ASSERT_TRUE(main) << output();
    EXPECT_TRUE(answersWith(length, QString::number(played))) << "the next run shows it too\n" << output();
    ASSERT_TRUE(m_x.sendKeys(*main, { QStringLiteral("ctrl+q") }));
    ASSERT_TRUE(m_program.waitForFinished(30000));
}

} // namespace
} // namespace quillmere
