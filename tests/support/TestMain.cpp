// The main of every test executable. It gives the process private XDG folders
// (tests run in parallel, one process per test, and must not share settings or
// caches), creates the Qt application object and runs the tests. Listing the
// tests, which CTest does at build time outside the test environment, touches
// no Qt at all. With QUILLMERE_TEST_SINKS=rewinding the tests play on a sound
// server of their own whose sinks rewind, as the sinks of sound cards do,
// instead of on the shared test server.

#include "PrivatePulse.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {

void useFolder(const char* variable, const QString& path)
{
    QDir().mkpath(path);
    qputenv(variable, path.toLocal8Bit());
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleMock(&argc, argv);
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();

    QTemporaryDir privateRoot;
    if (!privateRoot.isValid())
        return EXIT_FAILURE;
    useFolder("XDG_CONFIG_HOME", privateRoot.filePath(QStringLiteral("config")));
    useFolder("XDG_DATA_HOME", privateRoot.filePath(QStringLiteral("data")));
    useFolder("XDG_CACHE_HOME", privateRoot.filePath(QStringLiteral("cache")));
    // The offscreen screen is a desktop monitor's 1920 x 1080 rather than the
    // platform's 800 x 600, so the windows open at their first sizes; the
    // tests of smaller screens set up their own.
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty() || platform == "offscreen") {
        const QString screens = privateRoot.filePath(QStringLiteral("screens.json"));
        QFile file(screens);
        if (!file.open(QIODevice::WriteOnly)
            || file.write(R"({"screens": [{"name": "desktop", "x": 0, "y": 0, "width": 1920, "height": 1080}]})") < 0)
            return EXIT_FAILURE;
        file.close();
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(screens));
    }

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillmere"));
    QApplication::setOrganizationDomain(QStringLiteral("quillmere.org"));
    std::optional<quillmere::test::PrivatePulse> rewinding;
    if (qgetenv("QUILLMERE_TEST_SINKS") == "rewinding") {
        rewinding.emplace(true, quillmere::test::PrivatePulse::Sinks::rewinding);
        QString error;
        if (!rewinding->start(&error)) {
            std::fprintf(stderr, "%s\n", qUtf8Printable(error));
            return EXIT_FAILURE;
        }
        qputenv("PULSE_SERVER", rewinding->serverString().toLocal8Bit());
    }
    return RUN_ALL_TESTS();
}
