/*
 * Checks that the test run has a session bus of its own. The address variable must be set and the
 * connection must open. A name unique to this process can then be claimed, seen as registered and
 * released.
 */
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QCoreApplication>

#include <gtest/gtest.h>

namespace quillmere {
namespace {

TEST(DbusEnvironmentTest, OwnsANameOnThePrivateSessionBus)
{
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        << "scripts/test exports the private bus; without it Qt would start a stray one";
    QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.isConnected()) << bus.lastError().message().toStdString();

    // The process id in the name keeps test processes running at the same time from claiming one
    // name.
    const QString name = QStringLiteral("org.quillmere.EnvironmentTest.p%1").arg(QCoreApplication::applicationPid());
    ASSERT_TRUE(bus.registerService(name)) << bus.lastError().message().toStdString();
    EXPECT_TRUE(bus.interface()->isServiceRegistered(name).value());
    EXPECT_TRUE(bus.unregisterService(name));
}

} // namespace
} // namespace quillmere
