#include "platform/DesktopNotifications.h"
#include "support/PrivateSessionBus.h"
#include "support/TestSupport.h"

#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <gtest/gtest.h>

namespace quillmere {
namespace {

// A notification server of the test's own: records each Notify call and hands out ids from 7 on.
class RecordingServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Call {
        uint replacesID;
        QString summary;
        QString body;
    };
    QList<Call> calls;

public Q_SLOTS:
    uint Notify(const QString&, uint replacesID, const QString&, const QString& summary, const QString& body,
        const QStringList&, const QVariantMap&, int)
    {
        calls.append({ replacesID, summary, body });
        return m_nextID++;
    }

private:
    uint m_nextID = 7;
};

int g_warnings = 0;
void countWarnings(QtMsgType type, const QMessageLogContext&, const QString&)
{
    if (type == QtWarningMsg)
        ++g_warnings;
}

TEST(DesktopNotificationsTest, EachNoticeReplacesTheLastAndShowsTagsAsText)
{
    test::PrivateSessionBus bus;
    QString error;
    ASSERT_TRUE(bus.start(&error)) << error.toStdString();
    QDBusConnection serverConnection = bus.connect(QStringLiteral("server"));
    RecordingServer server;
    ASSERT_TRUE(serverConnection.registerObject(
        QStringLiteral("/org/freedesktop/Notifications"), &server, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(serverConnection.registerService(QStringLiteral("org.freedesktop.Notifications")));

    DesktopNotifications notifications(bus.connect(QStringLiteral("client")));
    notifications.post(QStringLiteral("One <i>"), QStringLiteral("<b>Artist</b> & Co - Album"));
    // Posted while the first is on its way: only the latest waits for the first's id.
    notifications.post(QStringLiteral("Two"), QStringLiteral("B - B"));
    notifications.post(QStringLiteral("Three"), QStringLiteral("C - C"));
    ASSERT_TRUE(test::waitUntil([&] { return server.calls.size() == 2 && notifications.lastID() == 8; }));
    notifications.post(QStringLiteral("Four"), QStringLiteral("D - D"));
    ASSERT_TRUE(test::waitUntil([&] { return server.calls.size() == 3; }));

    EXPECT_EQ(server.calls[0].replacesID, 0u);
    EXPECT_EQ(server.calls[0].summary, QStringLiteral("One <i>"));
    EXPECT_EQ(server.calls[0].body, QStringLiteral("&lt;b&gt;Artist&lt;/b&gt; &amp; Co - Album"));
    EXPECT_EQ(server.calls[1].replacesID, 7u);
    EXPECT_EQ(server.calls[1].summary, QStringLiteral("Three"));
    EXPECT_EQ(server.calls[2].replacesID, 8u);
    EXPECT_EQ(server.calls[2].summary, QStringLiteral("Four"));
}

TEST(DesktopNotificationsTest, WithoutAServerNoticesAreDroppedAndThatIsLoggedOnce)
{
    test::PrivateSessionBus bus;
    QString error;
    ASSERT_TRUE(bus.start(&error)) << error.toStdString();
    DesktopNotifications notifications(bus.connect(QStringLiteral("client")));

    g_warnings = 0;
    const QtMessageHandler previous = qInstallMessageHandler(countWarnings);
    notifications.post(QStringLiteral("One"), QStringLiteral("A - A"));
    notifications.post(QStringLiteral("Two"), QStringLiteral("B - B"));
    const bool settled = test::waitUntil([&] { return g_warnings > 0; });
    notifications.post(QStringLiteral("Three"), QStringLiteral("C - C"));
    test::waitUntil([] { return false; }, 300);
    qInstallMessageHandler(previous);

    EXPECT_TRUE(settled);
    EXPECT_EQ(g_warnings, 1);
    EXPECT_EQ(notifications.lastID(), 0u);
}

} // namespace
} // namespace quillmere

#include "DesktopNotificationsTest.moc"
