// The MPRIS object on a private session bus, called as desktop panels and
// playerctl call it, with handlers that record what reaches the player.

#include "platform/NowPlayingPublisher.h"
#include "support/PrivateSessionBus.h"
#include "support/TestSupport.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QList>

#include <gtest/gtest.h>

#include <limits>

namespace quillmere {
namespace {

// Receives the player's PropertiesChanged signals.
class ChangeListener : public QObject {
    Q_OBJECT

public:
    QList<QVariantMap> changes;

public Q_SLOTS:
    void changed(const QString&, const QVariantMap& properties, const QStringList&) { changes.append(properties); }
};

class NowPlayingPublisherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(m_bus.start(&error)) << error.toStdString();
        m_publisher = std::make_unique<NowPlayingPublisher>(m_bus.connect(QStringLiteral("player")));
        ASSERT_TRUE(m_publisher->start());
        RemoteCommands commands;
        commands.changePlaybackPosition = [this](double seconds) {
            positions.append(seconds);
            return RemoteCommandStatus::success;
        };
        commands.elapsedSeconds = [] { return 5.0; };
        commands.stop = [this] {
            ++stops;
            return RemoteCommandStatus::success;
        };
        commands.raise = [this] {
            ++raises;
            return RemoteCommandStatus::success;
        };
        commands.changeVolume = [this](double volume) { volumes.append(volume); };
        commands.changeLoopStatus = [this](LoopStatus status) { loops.append(status); };
        commands.changeShuffle = [this](bool shuffle) { shuffles.append(shuffle); };
        m_publisher->setRemoteCommands(std::move(commands));
        m_info.entryID = QUuid::createUuid();
        m_info.title = QStringLiteral("Song");
        m_info.durationSeconds = 20;
        m_publisher->publish(m_info, NowPlayingState::playing);
        m_client = m_bus.connect(QStringLiteral("client"));
        ASSERT_TRUE(m_client.connect(QString::fromLatin1(NowPlayingPublisher::kServiceName),
            QString::fromLatin1(NowPlayingPublisher::kObjectPath), QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("PropertiesChanged"), &m_listener, SLOT(changed(QString, QVariantMap, QStringList))));
    }

    // Calls the method and waits for the answer, keeping this thread's event loop (the player's) going.
    QDBusMessage call(const QString& interface, const QString& method, const QVariantList& arguments)
    {
        QDBusMessage message = QDBusMessage::createMethodCall(QString::fromLatin1(NowPlayingPublisher::kServiceName),
            QString::fromLatin1(NowPlayingPublisher::kObjectPath), interface, method);
        message.setArguments(arguments);
        QDBusPendingCall pending = m_client.asyncCall(message);
        EXPECT_TRUE(test::waitUntil([&] { return pending.isFinished(); }));
        return pending.reply();
    }
    QDBusMessage callPlayer(const QString& method, const QVariantList& arguments = {})
    {
        return call(QString::fromLatin1(NowPlayingPublisher::kPlayerInterface), method, arguments);
    }
    QDBusMessage setProperty(const QString& name, const QVariant& value)
    {
        return call(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"),
            { QString::fromLatin1(NowPlayingPublisher::kPlayerInterface), name,
                QVariant::fromValue(QDBusVariant(value)) });
    }
    QVariant property(const QString& interface, const QString& name)
    {
        const QDBusMessage reply
            = call(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"), { interface, name });
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << name.toStdString();
        return reply.arguments().value(0).value<QDBusVariant>().variant();
    }
    QDBusObjectPath trackID() const
    {
        return m_publisher->metadata().value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>();
    }

    test::PrivateSessionBus m_bus;
    std::unique_ptr<NowPlayingPublisher> m_publisher;
    QDBusConnection m_client { QString() };
    ChangeListener m_listener;
    NowPlayingInfo m_info;
    QList<double> positions;
    int stops = 0;
    int raises = 0;
    QList<double> volumes;
    QList<LoopStatus> loops;
    QList<bool> shuffles;
};

// Offsets and positions at and past every end: Seek goes to that end, SetPosition outside the track is ignored.
TEST_F(NowPlayingPublisherTest, SeeksAndPositionsOutsideTheTrack)
{
    constexpr qlonglong kMax = std::numeric_limits<qlonglong>::max();
    constexpr qlonglong kMin = std::numeric_limits<qlonglong>::min();
    const struct {
        const char* name;
        bool seek; // Seek(offset) from 5 s, else SetPosition(the current track, position)
        qlonglong microseconds;
        std::optional<double> reached; // seconds handed to the player; none: ignored
    } cases[] = {
        { "seek forward", true, 3'000'000, 8.0 },
        { "seek back past the start", true, -9'000'000, -4.0 }, // the player stops at 0
        { "seek by the largest offset", true, kMax, 5.0 + double(kMax) / 1e6 },
        { "seek by the smallest offset", true, kMin, 5.0 + double(kMin) / 1e6 },
        { "position inside", false, 12'000'000, 12.0 },
        { "position at the end", false, 20'000'000, 20.0 },
        { "position at the start", false, 0, 0.0 },
        { "position before the start", false, -1, std::nullopt },
        { "position past the end", false, 20'000'001, std::nullopt },
        { "the largest position", false, kMax, std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        positions.clear();
        const QDBusMessage reply = c.seek
            ? callPlayer(QStringLiteral("Seek"), { c.microseconds })
            : callPlayer(QStringLiteral("SetPosition"), { QVariant::fromValue(trackID()), c.microseconds });
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        if (c.reached) {
            ASSERT_EQ(positions.size(), 1);
            EXPECT_DOUBLE_EQ(positions.first(), *c.reached);
        } else {
            EXPECT_TRUE(positions.isEmpty());
        }
    }
}

TEST_F(NowPlayingPublisherTest, VolumeLoopAndShuffleAreReadWrittenAndAnnounced)
{
    m_publisher->publishOptions({ .volume = 0.25, .loopStatus = LoopStatus::playlist, .shuffle = true });
    EXPECT_DOUBLE_EQ(
        property(QString::fromLatin1(NowPlayingPublisher::kPlayerInterface), QStringLiteral("Volume")).toDouble(),
        0.25);
    EXPECT_EQ(property(QString::fromLatin1(NowPlayingPublisher::kPlayerInterface), QStringLiteral("LoopStatus")),
        QStringLiteral("Playlist"));
    EXPECT_EQ(property(QString::fromLatin1(NowPlayingPublisher::kPlayerInterface), QStringLiteral("Shuffle")), true);
    ASSERT_TRUE(test::waitUntil([&] { return !m_listener.changes.isEmpty(); }));
    EXPECT_EQ(m_listener.changes.last(),
        (QVariantMap { { QStringLiteral("Volume"), 0.25 }, { QStringLiteral("LoopStatus"), QStringLiteral("Playlist") },
            { QStringLiteral("Shuffle"), true } }));
    m_listener.changes.clear();
    m_publisher->publishOptions({ .volume = 0.5, .loopStatus = LoopStatus::playlist, .shuffle = true });
    ASSERT_TRUE(test::waitUntil([&] { return !m_listener.changes.isEmpty(); }));
    EXPECT_EQ(m_listener.changes.last(), (QVariantMap { { QStringLiteral("Volume"), 0.5 } })) << "only what changed";

    // Written, each reaches the player; a volume beyond 0...1 is held to it, an unknown loop status dropped.
    for (const double volume : { 0.4, -0.5, 3.0 })
        EXPECT_EQ(setProperty(QStringLiteral("Volume"), volume).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(volumes, (QList<double> { 0.4, 0.0, 1.0 }));
    for (const char* status : { "None", "Track", "Playlist", "Sometimes" })
        setProperty(QStringLiteral("LoopStatus"), QString::fromLatin1(status));
    EXPECT_EQ(loops, (QList<LoopStatus> { LoopStatus::none, LoopStatus::track, LoopStatus::playlist }));
    setProperty(QStringLiteral("Shuffle"), false);
    EXPECT_EQ(shuffles, QList<bool> { false });
}

TEST_F(NowPlayingPublisherTest, StopAndRaiseReachThePlayer)
{
    EXPECT_EQ(property(QStringLiteral("org.mpris.MediaPlayer2"), QStringLiteral("CanRaise")), true);
    EXPECT_EQ(
        call(QStringLiteral("org.mpris.MediaPlayer2"), QStringLiteral("Raise"), {}).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(raises, 1);
    const QDBusMessage stopped = callPlayer(QStringLiteral("Stop"));
    EXPECT_EQ(stopped.type(), QDBusMessage::ReplyMessage) << stopped.errorMessage().toStdString();
    EXPECT_EQ(stops, 1);
}

} // namespace
} // namespace quillmere

#include "NowPlayingPublisherTest.moc"
