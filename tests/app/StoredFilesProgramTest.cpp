// The real program's stored files as a crash, a damaged cache or a user's
// meddling leave them: killed the moment a save's temporary file appears, with
// a cached cover cut in half or no file at all in its place, with a folder
// where the cache's index belongs. One start and quit later, each is as it
// should be again, and nothing of the user's beside them is touched. Runs
// offscreen under a private session bus, with folders of its own.

#include "support/PrivateSessionBus.h"
#include "support/TestSupport.h"

#include <QCryptographicHash>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <tuple>

#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillmere {
namespace {

constexpr int kStartTimeoutMs = 120000;

class StoredFilesProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(m_bus.start(&error)) << error.toStdString();
        ASSERT_TRUE(m_home.isValid() && m_music.isValid());
        ASSERT_TRUE(QDir().mkpath(configFolder()) && QDir().mkpath(dataFolder()));
    }

    void TearDown() override
    {
        if (m_program.state() != QProcess::NotRunning) {
            m_program.kill();
            m_program.waitForFinished(10000);
        }
    }

    QString configFolder() const { return m_home.filePath(QStringLiteral("config/Quillmere")); }
    QString dataFolder() const { return m_home.filePath(QStringLiteral("data/Quillmere")); }
    QString defaultsPath() const { return configFolder() + QStringLiteral("/defaults.json"); }
    QString indexPath() const { return dataFolder() + QStringLiteral("/library-cache.json"); }
    QString artworkPath(const QString& track) const
    {
        return dataFolder() + QStringLiteral("/Artwork/")
            + QString::fromLatin1(QCryptographicHash::hash(track.toUtf8(), QCryptographicHash::Sha256).toHex());
    }

    void storeDefaults(const QJsonObject& values) const
    {
        QFile file(defaultsPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QJsonDocument(values).toJson(QJsonDocument::Compact));
    }

    void start()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus.address());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), m_home.filePath(QStringLiteral("cache")));
        m_program.setProcessEnvironment(environment);
        // Into a file: a pipe nobody reads could fill and hold the program up.
        m_program.setStandardOutputFile(m_home.filePath(QStringLiteral("output.txt")), QIODevice::Append);
        m_program.setStandardErrorFile(m_home.filePath(QStringLiteral("output.txt")), QIODevice::Append);
        m_program.start(QStringLiteral(QUILLMERE_APP_PATH), {});
        ASSERT_TRUE(m_program.waitForStarted(10000)) << m_program.errorString().toStdString();
    }

    // Whether the program serves the media-player interface: it has made its stores and its library.
    bool isUp()
    {
        return m_bus.connect(QStringLiteral("observer"))
            .interface()
            ->isServiceRegistered(QStringLiteral("org.mpris.MediaPlayer2.quillmere"));
    }

    // Asks the program to quit as the desktop's logout does, and waits until it has.
    void quit()
    {
        m_program.terminate();
        ASSERT_TRUE(m_program.waitForFinished(60000)) << "still running a minute after SIGTERM\n" << output();
        EXPECT_EQ(m_program.exitStatus(), QProcess::NormalExit) << output();
        EXPECT_EQ(m_program.exitCode(), 0) << output();
    }

    // Starts the program, waits until the media controls show `title` (the library is restored), and quits.
    void startAndQuitOnceShowing(const QString& title)
    {
        start();
        EXPECT_TRUE(test::waitUntil(
            [&] {
                return m_bus.playerctl({ QStringLiteral("metadata"), QStringLiteral("title") }) == title;
            },
            kStartTimeoutMs))
            << output();
        quit();
    }

    std::string output() const
    {
        QFile file(m_home.filePath(QStringLiteral("output.txt")));
        return file.open(QIODevice::ReadOnly) ? file.readAll().right(8000).toStdString() : std::string();
    }

    static QStringList entries(const QString& folder)
    {
        QStringList names
            = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        names.sort();
        return names;
    }

    // Starts the program and kills it (SIGKILL, as a crash or a power cut
    // ends it) the moment a name other than `known` appears in `folder`; false
    // when none appeared in time.
    bool startAndKillWhenAFileAppears(const QString& folder, const QStringList& known)
    {
        const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        if (watch < 0 || ::inotify_add_watch(watch, QFile::encodeName(folder).constData(), IN_CREATE) < 0) {
            ADD_FAILURE() << "cannot watch " << folder.toStdString();
            return false;
        }
        start();
        bool caught = false;
        QDeadlineTimer deadline(kStartTimeoutMs);
        while (!caught && !deadline.hasExpired() && m_program.state() == QProcess::Running) {
            pollfd ready { watch, POLLIN, 0 };
            if (::poll(&ready, 1, 100) <= 0)
                continue;
            alignas(inotify_event) char buffer[4096];
            const ssize_t length = ::read(watch, buffer, sizeof buffer);
            for (ssize_t at = 0; at < length && !caught;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0 && !known.contains(QFile::decodeName(event->name))) {
                    ::kill(static_cast<pid_t>(m_program.processId()), SIGKILL);
                    caught = true;
                }
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        ::close(watch);
        if (!caught)
            m_program.kill();
        m_program.waitForFinished(30000);
        return caught;
    }

    test::PrivateSessionBus m_bus;
    QTemporaryDir m_home;
    QTemporaryDir m_music;
    QProcess m_program;
};

// Killed while a save writes the settings or the cache, the program leaves a
// whole copy beside the file; started again and quit, nothing but the file
// and what the user keeps beside it is left.
TEST_F(StoredFilesProgramTest, WhatAKilledSaveLeftIsGoneAfterAStartAndAQuit)
{
    // A library of files whose names fill the cache, and settings of some
    // megabytes (a value of an earlier version, kept as it is): each save
    // takes long enough to be caught in the middle.
    QJsonArray paths;
    for (int i = 0; i < 3000; ++i) {
        const QString path = m_music.filePath(QStringLiteral("%1 %2.flac").arg(i).arg(QString(150, u'x')));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        paths.append(path);
    }
    storeDefaults(
        { { QStringLiteral("Quillmere.ImportedAudioPaths"), paths }, { QStringLiteral("Quillmere.Volume"), 0.5 },
            { QStringLiteral("Test.KeptFromAnEarlierVersion"), QString(16 * 1024 * 1024, u'k') } });
    // The user's own files beside the program's.
    for (const QString& path : { configFolder() + QStringLiteral("/defaults.json.bak"),
             configFolder() + QStringLiteral("/notes.txt"), dataFolder() + QStringLiteral("/notes.txt") }) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("the user's") == 10);
    }
    // A first run writes the cache.
    start();
    ASSERT_TRUE(test::waitUntil([&] { return isUp() && QFileInfo(indexPath()).isFile(); }, kStartTimeoutMs))
        << output();
    quit();
    const QStringList config = entries(configFolder());
    const QStringList data = entries(dataFolder());
    ASSERT_EQ(config, (QStringList { "defaults.json", "defaults.json.bak", "notes.txt" }));
    ASSERT_EQ(data, (QStringList { "Artwork", "library-cache.json", "notes.txt" }));

    for (const auto& [name, folder, known] :
        { std::tuple { "settings", configFolder(), config }, std::tuple { "cache", dataFolder(), data } }) {
        SCOPED_TRACE(name);
        ASSERT_EQ(entries(folder), known) << "left by the run before";
        // A kill can come just too late, when the save's file is already in place: tried again then.
        bool leftBehind = false;
        for (int attempt = 0; attempt < 10 && !leftBehind; ++attempt) {
            if (startAndKillWhenAFileAppears(folder, known))
                leftBehind = entries(folder) != known;
        }
        ASSERT_TRUE(leftBehind) << "no kill came while a save was writing\n" << output();

        start();
        ASSERT_TRUE(test::waitUntil([&] { return isUp(); }, kStartTimeoutMs)) << output();
        quit();
        EXPECT_EQ(entries(folder), known);
    }
    QFile notes(configFolder() + QStringLiteral("/notes.txt"));
    ASSERT_TRUE(notes.open(QIODevice::ReadOnly));
    EXPECT_EQ(notes.readAll(), "the user's");
}

// A cached cover cut in half, a pipe in its place and a folder where the
// index belongs: each start reads the track again, shows its cover, and
// leaves the cache whole once it quits.
TEST_F(StoredFilesProgramTest, ADamagedCacheIsWholeAgainAfterAStartAndAQuit)
{
    QImage picture(64, 64, QImage::Format_RGB32);
    picture.fill(QColor(0x30, 0x80, 0xC0));
    const QString png = m_music.filePath(QStringLiteral("cover.png"));
    QFile pictureFile(png);
    ASSERT_TRUE(pictureFile.open(QIODevice::WriteOnly));
    pictureFile.write(test::encodedImage(picture));
    pictureFile.close();
    const QString track = m_music.filePath(QStringLiteral("covered.flac"));
    QString error;
    ASSERT_TRUE(test::makeAudioFile(track,
        { QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=duration=2"),
            QStringLiteral("-i"), png, QStringLiteral("-map"), QStringLiteral("0:a"), QStringLiteral("-map"),
            QStringLiteral("1:v"), QStringLiteral("-c:v"), QStringLiteral("png"), QStringLiteral("-disposition:v"),
            QStringLiteral("attached_pic"), QStringLiteral("-metadata"), QStringLiteral("title=Covered") },
        &error))
        << error.toStdString();
    storeDefaults({ { QStringLiteral("Quillmere.ImportedAudioPaths"), QJsonArray { track } } });
    const QString art = artworkPath(track);
    const QString title = QStringLiteral("Covered");
    startAndQuitOnceShowing(title);
    ASSERT_FALSE(QImage(art).isNull()) << "the first run cached no cover\n" << output();

    {
        SCOPED_TRACE("a cover cut in half");
        QFile cut(art);
        ASSERT_TRUE(cut.resize(cut.size() / 2));
        ASSERT_TRUE(QImage(art).isNull());
        startAndQuitOnceShowing(title);
        EXPECT_FALSE(QImage(art).isNull()) << output();
    }
    {
        SCOPED_TRACE("a pipe in the cover's place");
        ASSERT_TRUE(QFile::remove(art));
        ASSERT_EQ(::mkfifo(QFile::encodeName(art).constData(), 0600), 0);
        start();
        // The media controls get the cover too.
        EXPECT_TRUE(test::waitUntil(
            [&] {
                return !m_bus.playerctl({ QStringLiteral("metadata"), QStringLiteral("mpris:artUrl") }).isEmpty();
            },
            kStartTimeoutMs))
            << output();
        quit();
        ASSERT_TRUE(QFileInfo(art).isFile()); // a pipe would hold the decode up
        EXPECT_FALSE(QImage(art).isNull()) << output();
    }
    {
        SCOPED_TRACE("a folder in place of the index");
        ASSERT_TRUE(QFile::remove(indexPath()));
        ASSERT_TRUE(QDir().mkpath(indexPath()));
        QFile mine(indexPath() + QStringLiteral("/mine.txt"));
        ASSERT_TRUE(mine.open(QIODevice::WriteOnly) && mine.write("kept") == 4);
        mine.close();
        startAndQuitOnceShowing(title);
        EXPECT_TRUE(QFileInfo(indexPath()).isFile()) << output();
        const QStringList aside = QDir(dataFolder()).entryList({ QStringLiteral("library-cache.json.unreadable-*") });
        ASSERT_EQ(aside.size(), 1) << entries(dataFolder()).join(u' ').toStdString();
        QFile kept(dataFolder() + u'/' + aside[0] + QStringLiteral("/mine.txt"));
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), "kept");
    }
}

} // namespace
} // namespace quillmere
