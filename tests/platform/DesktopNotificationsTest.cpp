/*
 * Checks DesktopNotifications against a notification server the test exports itself on a private
 * session bus. The fixture starts the bus, connects as "server" and registers a RecordingServer at
 * the standard path and service name, and each test opens its own client connection. The tests
 * check how each notice carries the id of the one before it, how notices posted while a call is in
 * flight collapse into the latest, how the body is escaped according to the server's capabilities,
 * and that a bus with no server gives a single warning.
 */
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

// A notification server of the test's own: answers its capabilities, records
// each Notify call and hands out ids from 7 on.
class RecordingServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    // One recorded Notify call: the id it asked to replace and its two texts; the other arguments
    // are dropped.
    struct Call {
        uint replacesID;
        QString summary;
        QString body;
    };
    QList<Call> calls;
    // Includes "body-markup" by default, so a client reading these capabilities escapes the body;
    // the second test replaces the list for each case.
    QStringList capabilities { QStringLiteral("body"), QStringLiteral("body-markup") };
    // Lets a test check that a client asks for the capabilities once and keeps the answer.
    int capabilityRequests = 0;

public Q_SLOTS:
    QStringList GetCapabilities()
    {
        ++capabilityRequests;
        return capabilities;
    }

    // Returns the current m_nextID and then advances it, so the first call gets 7 and the second
    // 8.
    uint Notify(const QString&, uint replacesID, const QString&, const QString& summary, const QString& body,
        const QStringList&, const QVariantMap&, int)
    {
        calls.append({ replacesID, summary, body });
        return m_nextID++;
    }

private:
    // Starting above 0 keeps a real id apart from 0, which is the first notice's replacesID and
    // what lastID() reports before any reply.
    uint m_nextID = 7;
};

// Global because a Qt message handler is a plain function pointer and cannot capture a counter.
int g_warnings = 0;
// Counts only warnings; other message types pass without being counted.
void countWarnings(QtMsgType type, const QMessageLogContext&, const QString&)
{
    if (type == QtWarningMsg)
        ++g_warnings;
}

class DesktopNotificationsServerTest : public ::testing::Test {
protected:
    // An ASSERT here ends the test before its body runs. The object is registered before the name
    // is taken, so a client that finds the name also finds the object at the path.
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(m_bus.start(&error)) << error.toStdString();
        m_serverConnection = m_bus.connect(QStringLiteral("server"));
        ASSERT_TRUE(m_serverConnection.registerObject(
            QStringLiteral("/org/freedesktop/Notifications"), &server, QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(m_serverConnection.registerService(QStringLiteral("org.freedesktop.Notifications")));
    }

    test::PrivateSessionBus m_bus;
    // Built from an empty name as an unconnected placeholder until SetUp assigns the real
    // connection.
    QDBusConnection m_serverConnection { QString() };
    RecordingServer server;
};

// Trace: One goes out with replacesID 0 and gets 7. Two and Three are posted before that reply, so
// only Three is sent, replacing 7, and gets 8. Four then replaces 8.
TEST_F(DesktopNotificationsServerTest, EachNoticeReplacesTheLastAndShowsTagsAsText)
{
    test::PrivateSessionBus& bus = m_bus;
    DesktopNotifications notifications(bus.connect(QStringLiteral("client")));
    notifications.post(QStringLiteral("One <i>"), QStringLiteral("<b>Artist</b> & Co - Album"));
    // Posted while the first is on its way: only the latest waits for the first's id.
    notifications.post(QStringLiteral("Two"), QStringLiteral("B - B"));
    notifications.post(QStringLiteral("Three"), QStringLiteral("C - C"));
    // Waiting for lastID() to reach 8 makes sure the reply to Three has arrived, so Four must
    // carry 8 instead of queueing behind a call in flight.
    ASSERT_TRUE(test::waitUntil([&] { return server.calls.size() == 2 && notifications.lastID() == 8; }));
    notifications.post(QStringLiteral("Four"), QStringLiteral("D - D"));
    ASSERT_TRUE(test::waitUntil([&] { return server.calls.size() == 3; }));

    EXPECT_EQ(server.calls[0].replacesID, 0u);
    // The summary arrives unchanged, tags included; only the body is escaped.
    EXPECT_EQ(server.calls[0].summary, QStringLiteral("One <i>"));
    EXPECT_EQ(server.calls[0].body, QStringLiteral("&lt;b&gt;Artist&lt;/b&gt; &amp; Co - Album"));
    EXPECT_EQ(server.calls[1].replacesID, 7u);
    EXPECT_EQ(server.calls[1].summary, QStringLiteral("Three"));
    EXPECT_EQ(server.calls[2].replacesID, 8u);
    EXPECT_EQ(server.calls[2].summary, QStringLiteral("Four"));
}

// Escaped only for a server that reads the body as markup; it is asked once.
TEST_F(DesktopNotificationsServerTest, TheBodyIsEscapedOnlyWhereTheServerReadsMarkup)
{
    const QString body = QStringLiteral("<b>Artist</b> & Co - Album");
    // Each case pairs a capability list with the body the server should receive; only the list
    // that contains "body-markup" gets escaped text.
    const struct {
        QStringList capabilities;
        QString sent;
    } cases[] = {
        { { QStringLiteral("body"), QStringLiteral("body-markup") },
            QStringLiteral("&lt;b&gt;Artist&lt;/b&gt; &amp; Co - Album") },
        { { QStringLiteral("body"), QStringLiteral("actions") }, body },
        { {}, body },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.capabilities.join(u',').toStdString());
        server.calls.clear();
        server.capabilityRequests = 0;
        server.capabilities = c.capabilities;
        // A fresh instance on a new client connection for each case, so no capability answer
        // carries over between cases.
        DesktopNotifications notifications(m_bus.connect(QStringLiteral("client")));
        notifications.post(QStringLiteral("One"), body);
        // Waiting for a non-zero lastID() keeps the second post from collapsing into the first, so
        // both calls are recorded.
        ASSERT_TRUE(test::waitUntil([&] { return server.calls.size() == 1 && notifications.lastID() != 0; }));
        notifications.post(QStringLiteral("Two"), body);
        ASSERT_TRUE(test::waitUntil([&] { return server.calls.size() == 2; }));
        EXPECT_EQ(server.calls[0].body, c.sent);
        EXPECT_EQ(server.calls[1].body, c.sent);
        // Two posts but one request: the answer to the first is kept for the second.
        EXPECT_EQ(server.capabilityRequests, 1);
    }
}

// No service is registered on this bus, so each Notify fails. The third post comes after the first
// warning, to show that later failures stay quiet.
TEST(DesktopNotificationsTest, WithoutAServerNoticesAreDroppedAndThatIsLoggedOnce)
{
    test::PrivateSessionBus bus;
    QString error;
    ASSERT_TRUE(bus.start(&error)) << error.toStdString();
    DesktopNotifications notifications(bus.connect(QStringLiteral("client")));

    g_warnings = 0;
    // Installed after the client is built, so only warnings from posting are counted; the previous
    // handler is put back before the checks.
    const QtMessageHandler previous = qInstallMessageHandler(countWarnings);
    notifications.post(QStringLiteral("One"), QStringLiteral("A - A"));
    notifications.post(QStringLiteral("Two"), QStringLiteral("B - B"));
    const bool settled = test::waitUntil([&] { return g_warnings > 0; });
    notifications.post(QStringLiteral("Three"), QStringLiteral("C - C"));
    // The predicate never holds, so this runs for its whole timeout of 300 and gives a second
    // warning time to appear.
    test::waitUntil([] { return false; }, 300);
    qInstallMessageHandler(previous);

    EXPECT_TRUE(settled);
    EXPECT_EQ(g_warnings, 1);
    EXPECT_EQ(notifications.lastID(), 0u);
}

} // namespace
} // namespace quillmere

#include "DesktopNotificationsTest.moc"
