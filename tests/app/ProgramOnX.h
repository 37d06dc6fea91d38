#pragma once

// The real program as a desktop runs it, for a test: on a private X display
// with a window manager, a session bus of its own and folders of its own;
// its sound goes to the sound server the test process uses. Skips where Xvfb
// or openbox is missing. Main thread.

#include "support/PrivateSessionBus.h"
#include "support/TestSupport.h"
#include "support/XSession.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

namespace quillmere::test {

class ProgramOnX : public ::testing::Test {
protected:
    virtual QSize screenSize() const { return QSize(1600, 1000); }

    void SetUp() override
    {
        QString missing;
        if (!XSession::available(&missing))
            GTEST_SKIP() << missing.toStdString() << " is not installed";
        QString error;
        ASSERT_TRUE(m_x.start(screenSize(), &error)) << error.toStdString();
        ASSERT_TRUE(m_bus.start(&error)) << error.toStdString();
        ASSERT_TRUE(m_home.isValid());
    }

    void TearDown() override
    {
        if (m_program.state() != QProcess::NotRunning) {
            m_program.kill();
            m_program.waitForFinished(5000);
        }
    }

    // The program in the environment given, or in the display's, the bus's and the folders' of its own.
    void launch(QProcessEnvironment environment = {})
    {
        if (environment.isEmpty())
            environment = m_x.programEnvironment(m_bus.address(), m_home.path());
        m_program.setProcessEnvironment(environment);
        m_program.setProcessChannelMode(QProcess::MergedChannels);
        m_program.start(QStringLiteral(QUILLMERE_APP_PATH), {});
        ASSERT_TRUE(m_program.waitForStarted(10000)) << m_program.errorString().toStdString();
    }

    // The user defaults file the program keeps.
    QString defaultsPath() const { return m_home.filePath(QStringLiteral("XDG_CONFIG_HOME/Quillmere/defaults.json")); }

    QJsonObject storedDefaults() const
    {
        QFile file(defaultsPath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    // As an earlier run left them.
    void storeDefaults(const QJsonObject& values) const
    {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(defaultsPath()).absolutePath()));
        QFile file(defaultsPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QJsonDocument(values).toJson(QJsonDocument::Compact));
    }

    QString playerctl(const QStringList& arguments, int* exitCode = nullptr)
    {
        return m_bus.playerctl(arguments, exitCode);
    }

    // What the program printed so far.
    std::string output()
    {
        m_program.waitForReadyRead(200);
        return m_program.readAll().toStdString();
    }

    XSession m_x;
    PrivateSessionBus m_bus;
    QTemporaryDir m_home;
    QProcess m_program;
};

} // namespace quillmere::test
