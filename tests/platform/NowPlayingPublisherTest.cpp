// The MPRIS object on a private session bus, called as desktop panels and
// playerctl call it, with handlers that record what reaches the player.

#include "platform/NowPlayingPublisher.h"
#include "support/BusMonitor.h"
#include "support/MprisClient.h"
#include "support/PrivateSessionBus.h"
#include "support/TestSupport.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QList>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <limits>

namespace quillmere {
namespace {

// Fixture that runs the publisher and a separate MPRIS client on their own connections to one
// private session bus, so every call in the tests crosses a real bus. Each remote command the
// publisher can forward is replaced by a lambda that only records its argument or counts its call,
// so a test checks what reached the player by reading the recording fields below.
class NowPlayingPublisherTest : public ::testing::Test {
protected:
    // Order matters: the bus must run before either connection is made, and the publisher must be
    // started and given its commands before anything calls it. An ASSERT failure here ends SetUp,
    // so the test body is skipped rather than run against a missing bus.
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(m_bus.start(&error)) << error.toStdString();
        // The connection name "player" keeps the publisher's connection apart from the client's
        // "client" one; EachPropertyCallIsAnsweredOnce reopens "client" by that name to learn its
        // unique bus name.
        m_publisher = std::make_unique<NowPlayingPublisher>(m_bus.connect(QStringLiteral("player")));
        ASSERT_TRUE(m_publisher->start());
        RemoteCommands commands;
        // Records the seconds the player is asked to go to and reports success;
        // SeeksAndPositionsOutsideTheTrack reads the list to see which target reached the player,
        // or that none did.
        commands.changePlaybackPosition = [this](double seconds) {
            positions.append(seconds);
            return RemoteCommandStatus::success;
        };
        // A fixed elapsed time of 5 s is the base that Seek offsets are added to: an offset of
        // 3,000,000 µs lands at 8.0 s.
        commands.elapsedSeconds = [] { return 5.0; };
        commands.stop = [this] {
            ++stops;
            return RemoteCommandStatus::success;
        };
        commands.raise = [this] {
            ++raises;
            return RemoteCommandStatus::success;
        };
        // The volume, loop status and shuffle handlers return nothing, so they only record; tests
        // compare whole lists, which also shows the order of writes and that refused writes added
        // nothing.
        commands.changeVolume = [this](double volume) { volumes.append(volume); };
        commands.changeLoopStatus = [this](LoopStatus status) { loops.append(status); };
        commands.changeShuffle = [this](bool shuffle) { shuffles.append(shuffle); };
        m_publisher->setRemoteCommands(std::move(commands));
        // Each test gets a fresh random entry ID. The track is 20 s long and playing, which sets
        // the end SetPosition is checked against: 20,000,000 µs is inside, 20,000,001 µs is not.
        m_info.entryID = QUuid::createUuid();
        m_info.title = QStringLiteral("Song");
        m_info.durationSeconds = 20;
        m_publisher->publish(m_info, NowPlayingState::playing);
        // The client is created after the track is published and the commands are set, so its
        // first call already finds a playing track.
        m_client = std::make_unique<test::MprisClient>(m_bus.connect(QStringLiteral("client")));
    }

    // Thin wrappers over the client so tests read as the MPRIS calls they make; call takes any
    // interface, while callPlayer and setProperty target the player interface.
    QDBusMessage call(const QString& interface, const QString& method, const QVariantList& arguments)
    {
        return m_client->call(interface, method, arguments);
    }
    QDBusMessage callPlayer(const QString& method, const QVariantList& arguments = {})
    {
        return m_client->callPlayer(method, arguments);
    }
    QDBusMessage setProperty(const QString& name, const QVariant& value)
    {
        return m_client->setPlayerProperty(name, value);
    }
    QVariant property(const QString& interface, const QString& name) { return m_client->property(interface, name); }
    // Returned by reference so tests can clear it and then wait for the next announcement only;
    // each entry is one set of changed properties.
    QList<QVariantMap>& changes() { return m_client->changes; }
    // Read from the publisher's own metadata rather than over the bus; SetPosition names the track
    // it applies to, so the cases pass the current one.
    QDBusObjectPath trackID() const
    {
        return m_publisher->metadata().value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>();
    }

    test::PrivateSessionBus m_bus;
    std::unique_ptr<NowPlayingPublisher> m_publisher;
    std::unique_ptr<test::MprisClient> m_client;
    NowPlayingInfo m_info;
    // Recording fields written by the remote-command lambdas; they start empty or zero in each
    // test because gtest builds a new fixture per test.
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
    // The expected values for the extreme offsets are 5.0 + double(offset) / 1e6, far past either
    // end of the track, so these cases show the sum is handed on in seconds instead of wrapping as
    // a 64-bit integer.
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
    // Every case runs on the same published track, so SetPosition always names the current track
    // ID and Seek always starts from the fixed 5 s.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared per case so a case that must be ignored is checked only against its own calls.
        positions.clear();
        const QDBusMessage reply = c.seek
            ? callPlayer(QStringLiteral("Seek"), { c.microseconds })
            : callPlayer(QStringLiteral("SetPosition"), { QVariant::fromValue(trackID()), c.microseconds });
        // Ignored positions still get an ordinary reply, not an error: SetPosition outside the
        // track is dropped without failing the call.
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        if (c.reached) {
            // ASSERT ends the test before first() would read an empty list.
            ASSERT_EQ(positions.size(), 1);
            EXPECT_DOUBLE_EQ(positions.first(), *c.reached);
        } else {
            EXPECT_TRUE(positions.isEmpty());
        }
    }
}

TEST_F(NowPlayingPublisherTest, VolumeLoopAndShuffleAreReadWrittenAndAnnounced)
{
    // Designated initialisers set all three options at once; the reads that follow go over the
    // bus, so they check what a panel sees.
    m_publisher->publishOptions({ .volume = 0.25, .loopStatus = LoopStatus::playlist, .shuffle = true });
    EXPECT_DOUBLE_EQ(
        property(QString::fromLatin1(NowPlayingPublisher::kPlayerInterface), QStringLiteral("Volume")).toDouble(),
        0.25);
    EXPECT_EQ(property(QString::fromLatin1(NowPlayingPublisher::kPlayerInterface), QStringLiteral("LoopStatus")),
        QStringLiteral("Playlist"));
    EXPECT_EQ(property(QString::fromLatin1(NowPlayingPublisher::kPlayerInterface), QStringLiteral("Shuffle")), true);
    // PropertiesChanged arrives asynchronously, so the test polls until the client has recorded
    // one; last() is the most recent announcement.
    ASSERT_TRUE(test::waitUntil([&] { return !changes().isEmpty(); }));
    EXPECT_EQ(changes().last(),
        (QVariantMap { { QStringLiteral("Volume"), 0.25 }, { QStringLiteral("LoopStatus"), QStringLiteral("Playlist") },
            { QStringLiteral("Shuffle"), true } }));
    // Cleared so the next wait cannot be satisfied by the earlier announcement.
    changes().clear();
    // Same loop status and shuffle, new volume: the announcement must carry Volume alone.
    m_publisher->publishOptions({ .volume = 0.5, .loopStatus = LoopStatus::playlist, .shuffle = true });
    ASSERT_TRUE(test::waitUntil([&] { return !changes().isEmpty(); }));
    EXPECT_EQ(changes().last(), (QVariantMap { { QStringLiteral("Volume"), 0.5 } })) << "only what changed";

    // Written, each reaches the player; a volume beyond 0...1 is held to it.
    for (const double volume : { 0.4, -0.5, 3.0 })
        EXPECT_EQ(setProperty(QStringLiteral("Volume"), volume).type(), QDBusMessage::ReplyMessage);
    // -0.5 arrives as 0.0 and 3.0 as 1.0, while each write still got an ordinary reply above.
    EXPECT_EQ(volumes, (QList<double> { 0.4, 0.0, 1.0 }));
    // LoopStatus is written as its MPRIS string name and arrives as the matching enum value, in
    // the order written.
    for (const char* status : { "None", "Track", "Playlist" })
        EXPECT_EQ(
            setProperty(QStringLiteral("LoopStatus"), QString::fromLatin1(status)).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(loops, (QList<LoopStatus> { LoopStatus::none, LoopStatus::track, LoopStatus::playlist }));
    setProperty(QStringLiteral("Shuffle"), false);
    EXPECT_EQ(shuffles, QList<bool> { false });
}

TEST_F(NowPlayingPublisherTest, WhatTheControlsCanDoIsReadAndEachChangeAnnounced)
{
    // Read as a list in this order, so each expected list below lines up position by position with
    // these names.
    const QStringList names = { QStringLiteral("CanPlay"), QStringLiteral("CanPause"), QStringLiteral("CanGoNext"),
        QStringLiteral("CanGoPrevious"), QStringLiteral("CanSeek") };
    const auto read = [&] {
        QList<bool> values;
        for (const QString& name : names)
            values.append(m_client->playerProperty(name).toBool());
        return values;
    };
    // Nothing published yet: nothing can be done.
    EXPECT_EQ(read(), (QList<bool> { false, false, false, false, false }));
    // CanControl is true even before anything is published, unlike the five abilities above.
    EXPECT_EQ(m_client->playerProperty(QStringLiteral("CanControl")), true);

    // Three abilities on and two off, so the announcement shows that only values changed from
    // all-false are sent: CanGoPrevious and CanSeek stay out.
    const PlayerAbilities playable {
        .canPlay = true, .canPause = true, .canGoNext = true, .canGoPrevious = false, .canSeek = false
    };
    m_publisher->publishAbilities(playable);
    EXPECT_EQ(read(), (QList<bool> { true, true, true, false, false }));
    ASSERT_TRUE(test::waitUntil([&] { return !changes().isEmpty(); }));
    EXPECT_EQ(changes().last(),
        (QVariantMap { { QStringLiteral("CanPlay"), true }, { QStringLiteral("CanPause"), true },
            { QStringLiteral("CanGoNext"), true } }));
    changes().clear();
    // Publishing the same abilities again must announce nothing; the check below expects a single
    // change list, from the next publish.
    m_publisher->publishAbilities(playable); // no change
    PlayerAbilities seekable = playable;
    seekable.canSeek = true;
    m_publisher->publishAbilities(seekable);
    ASSERT_TRUE(test::waitUntil([&] { return !changes().isEmpty(); }));
    // Comparing the whole list rather than last() shows the repeated publish added no entry of its
    // own.
    EXPECT_EQ(changes(), (QList<QVariantMap> { { { QStringLiteral("CanSeek"), true } } })) << "only what changed";

    // All at once, as panels read them, each of its own type.
    const QDBusMessage all = call(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("GetAll"),
        { QString::fromLatin1(NowPlayingPublisher::kPlayerInterface) });
    ASSERT_EQ(all.type(), QDBusMessage::ReplyMessage) << all.errorMessage().toStdString();
    // GetAll returns one a{sv} argument; qdbus_cast unpacks it from the QDBusArgument it arrives
    // as.
    const QVariantMap values = qdbus_cast<QVariantMap>(all.arguments().value(0));
    EXPECT_EQ(values.value(QStringLiteral("CanSeek")), true);
    EXPECT_EQ(values.value(QStringLiteral("CanGoPrevious")), false);
    // Types are checked as well as values: Shuffle must arrive as a boolean and Position as a
    // 64-bit integer.
    EXPECT_EQ(values.value(QStringLiteral("Shuffle")).metaType(), QMetaType::fromType<bool>());
    EXPECT_EQ(values.value(QStringLiteral("Position")).metaType(), QMetaType::fromType<qlonglong>());
    // The player interface has 15 properties, the same count
    // GetAllOfAnInterfaceTheObjectDoesNotCarryIsAnError expects.
    EXPECT_EQ(values.size(), 15);
}

// Set with a value of another type than the property's, or a loop status MPRIS does not name: an error,
// and nothing reaches the player. Where QtDBus would convert the value itself, 'yes' would turn shuffle on
// (and so would 'no').
TEST_F(NowPlayingPublisherTest, AValueOfTheWrongTypeOrAnUnknownLoopStatusIsRefused)
{
    // Each case names a property, the value sent to Set and the D-Bus error name expected back.
    const struct {
        const char* name;
        QVariant value;
        const char* error;
    } cases[] = {
        { "Shuffle", QStringLiteral("yes"), "org.freedesktop.DBus.Error.InvalidArgs" },
        { "Shuffle", QStringLiteral("no"), "org.freedesktop.DBus.Error.InvalidArgs" },
        { "Shuffle", 1, "org.freedesktop.DBus.Error.InvalidArgs" },
        { "Shuffle", QVariant::fromValue(QDBusVariant(true)), "org.freedesktop.DBus.Error.InvalidArgs" },
        { "Volume", QStringLiteral("0.3"), "org.freedesktop.DBus.Error.InvalidArgs" },
        { "LoopStatus", 2, "org.freedesktop.DBus.Error.InvalidArgs" },
        { "LoopStatus", QStringLiteral("Bogus"), "org.freedesktop.DBus.Error.InvalidArgs" },
        { "LoopStatus", QStringLiteral("track"), "org.freedesktop.DBus.Error.InvalidArgs" },
        { "LoopStatus", QStringLiteral(""), "org.freedesktop.DBus.Error.InvalidArgs" },
        { "CanPlay", true, "org.freedesktop.DBus.Error.PropertyReadOnly" },
        { "Shufle", true, "org.freedesktop.DBus.Error.UnknownProperty" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " = " + c.value.toString().toStdString());
        const QDBusMessage reply = setProperty(QLatin1String(c.name), c.value);
        EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage);
        EXPECT_EQ(reply.errorName(), QLatin1String(c.error));
    }
    // Checked after all cases: no refused write may have reached a handler.
    EXPECT_TRUE(shuffles.isEmpty());
    EXPECT_TRUE(volumes.isEmpty());
    EXPECT_TRUE(loops.isEmpty());
    // A correct boolean still goes through, so the refusals above do not come from a setter that
    // fails for every value.
    EXPECT_EQ(setProperty(QStringLiteral("Shuffle"), true).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(shuffles, QList<bool> { true });
    // Introspection still declares Shuffle as a writable boolean, the type clients must send.
    const QDBusMessage introspection
        = call(QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect"), {});
    EXPECT_TRUE(introspection.arguments().value(0).toString().contains(
        QStringLiteral("<property name=\"Shuffle\" type=\"b\" access=\"readwrite\"/>")));
}

// GetAll answers for the interfaces the object carries, and an error for any other.
TEST_F(NowPlayingPublisherTest, GetAllOfAnInterfaceTheObjectDoesNotCarryIsAnError)
{
    // Expected property count per interface, or -1 where GetAll must fail.
    const struct {
        const char* interface;
        qsizetype properties; // -1: UnknownInterface
    } cases[] = {
        { "org.mpris.MediaPlayer2", 7 },
        { "org.mpris.MediaPlayer2.Player", 15 },
        { "", 22 },
        { "org.freedesktop.DBus.Properties", 0 },
        { "org.freedesktop.DBus.Introspectable", 0 },
        { "org.example.Nothing", -1 },
        { "org.mpris.MediaPlayer2.TrackList", -1 },
        { "org.mpris.MediaPlayer2.player", -1 },
    };
    // The empty interface name gets every property, 7 + 15 = 22; the standard interfaces carry
    // none and answer an empty map; matching is case-sensitive, so the lower-case "player" name is
    // unknown.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.interface);
        const QDBusMessage reply = call(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("GetAll"),
            { QString::fromLatin1(c.interface) });
        if (c.properties < 0) {
            EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage);
            EXPECT_EQ(reply.errorName().toStdString(), "org.freedesktop.DBus.Error.UnknownInterface");
        } else {
            ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
            EXPECT_EQ(qdbus_cast<QVariantMap>(reply.arguments().value(0)).size(), c.properties);
        }
    }
}

// Get, Set and GetAll of an interface the object does not carry, or of a property it lacks, are refused
// with one error each, and a property it has is read with one answer: counted on the bus itself, since
// QtDBus drops a second answer to a call without a word.
TEST_F(NowPlayingPublisherTest, EachPropertyCallIsAnsweredOnce)
{
    // The monitor watches the bus itself, so it sees every answer the player sends, including any
    // extra one the client's QtDBus would drop.
    test::BusMonitor monitor(m_bus);
    QString error;
    ASSERT_TRUE(monitor.start(&error)) << error.toStdString();
    // The client's unique bus name, which the monitor uses to pick out that connection's calls.
    const QString client = QDBusConnection(QStringLiteral("client")).baseService();
    const QString nothing = QStringLiteral("org.example.Nothing");
    const QString player = QString::fromLatin1(NowPlayingPublisher::kPlayerInterface);
    // Set takes its value as a variant, so the boolean is wrapped in QDBusVariant to be sent as
    // D-Bus type v.
    const QVariant on = QVariant::fromValue(QDBusVariant(true));
    const struct {
        const char* method;
        QVariantList arguments;
        const char* error; // none: answered with a value
    } cases[] = {
        { "Get", { nothing, QStringLiteral("Identity") }, "org.freedesktop.DBus.Error.UnknownInterface" },
        { "Set", { nothing, QStringLiteral("Shuffle"), on }, "org.freedesktop.DBus.Error.UnknownInterface" },
        { "GetAll", { nothing }, "org.freedesktop.DBus.Error.UnknownInterface" },
        { "Get", { player, QStringLiteral("Shufle") }, "org.freedesktop.DBus.Error.UnknownProperty" },
        { "Set", { player, QStringLiteral("Shufle"), on }, "org.freedesktop.DBus.Error.UnknownProperty" },
        { "Get", { QStringLiteral("org.mpris.MediaPlayer2"), QStringLiteral("Identity") }, nullptr },
    };
    // Counts the Pings sent so far, so the wait below knows when the monitor has seen this case's
    // Ping.
    int pings = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.arguments.value(0).toString().toStdString() + " "
            + c.arguments.value(1).toString().toStdString());
        const QDBusMessage reply
            = call(QStringLiteral("org.freedesktop.DBus.Properties"), QLatin1String(c.method), c.arguments);
        if (c.error) {
            EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage);
            EXPECT_EQ(reply.errorName(), QLatin1String(c.error));
        } else {
            ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
            EXPECT_EQ(reply.arguments().value(0).value<QDBusVariant>().variant(), QStringLiteral("Quillmere"));
        }
        // The player answers calls in order: once a later call's answer is on the bus, so is every
        // answer it sent to this one.
        EXPECT_EQ(call(QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"), {}).type(),
            QDBusMessage::ReplyMessage);
        ++pings;
        // Waits until this case's Ping and exactly one answer to it are on the bus; only then is
        // the count of answers to the call before it complete.
        ASSERT_TRUE(test::waitUntil([&] {
            return monitor.calls(client, QStringLiteral("Ping")) == pings
                && monitor.answersToLastCall(client, QStringLiteral("Ping")) == 1;
        }));
        // Exactly one: an error followed by a reply, or two errors, would fail here.
        EXPECT_EQ(monitor.answersToLastCall(client, QLatin1String(c.method)), 1);
    }
    // The Set calls refused above must not have reached the shuffle handler.
    EXPECT_TRUE(shuffles.isEmpty());
}

// busctl, as tools and desktop widgets that read the object's introspection do: it describes each
// interface once, reads every property, and passes on the player's refusals.
TEST_F(NowPlayingPublisherTest, BusctlReadsTheObjectAndIsRefusedWhatThePlayerRefuses)
{
    const QString service = QString::fromLatin1(NowPlayingPublisher::kServiceName);
    const QString path = QString::fromLatin1(NowPlayingPublisher::kObjectPath);
    const QString player = QString::fromLatin1(NowPlayingPublisher::kPlayerInterface);
    // Runs busctl --user through m_bus.run, which returns the standard output and fills in the
    // exit code and error output.
    const auto busctl = [&](const QStringList& arguments, int* exitCode, QString* errors) {
        return m_bus.run(
            QStringLiteral("busctl"), QStringList { QStringLiteral("--user") } + arguments, exitCode, errors);
    };
    int exitCode = -1;
    QString errors;
    // introspect prints one line per interface and member, so each is found by matching its own
    // line.
    const QString introspection = busctl({ QStringLiteral("introspect"), service, path }, &exitCode, &errors);
    ASSERT_EQ(exitCode, 0) << errors.toStdString();
    const QStringList lines = introspection.split(u'\n');
    // Each interface name must head exactly one line: an interface described twice would fail
    // here.
    for (const char* interface : { "org.freedesktop.DBus.Properties", "org.freedesktop.DBus.Introspectable",
             "org.mpris.MediaPlayer2", "org.mpris.MediaPlayer2.Player" }) {
        SCOPED_TRACE(interface);
        EXPECT_EQ(
            lines
                .filter(QRegularExpression(
                    QStringLiteral("^%1\\s+interface\\b").arg(QRegularExpression::escape(QLatin1String(interface)))))
                .size(),
            1)
            << introspection.toStdString();
    }
    // Member lines start with a dot; the patterns check a method, Get's signature of ss in and v
    // out, both signals, that LoopStatus reads "None" and is writable, and that Identity reads its
    // fixed name.
    for (const char* member :
        { "^\\.PlayPause\\s+method\\s", "^\\.Get\\s+method\\s+ss\\s+v\\s", "^\\.PropertiesChanged\\s+signal\\s",
            "^\\.Seeked\\s+signal\\s", "^\\.LoopStatus\\s+property\\s+s\\s+\"None\"\\s.*writable",
            "^\\.Identity\\s+property\\s+s\\s+\"Quillmere\"" }) {
        EXPECT_EQ(lines.filter(QRegularExpression(QLatin1String(member))).size(), 1) << member << "\n"
                                                                                     << introspection.toStdString();
    }

    // busctl must exit non-zero and pass on the player's own error text for an unknown name, a
    // lower-case name and an empty one.
    for (const char* status : { "Bogus", "track", "" }) {
        SCOPED_TRACE(status);
        busctl({ QStringLiteral("set-property"), service, path, player, QStringLiteral("LoopStatus"),
                   QStringLiteral("s"), QString::fromLatin1(status) },
            &exitCode, &errors);
        EXPECT_NE(exitCode, 0);
        EXPECT_TRUE(errors.contains(QStringLiteral("LoopStatus is one of None, Track and Playlist")))
            << errors.toStdString();
    }
    // The correctly written value succeeds, and loops shows only it reached the player.
    busctl({ QStringLiteral("set-property"), service, path, player, QStringLiteral("LoopStatus"), QStringLiteral("s"),
               QStringLiteral("Track") },
        &exitCode, &errors);
    EXPECT_EQ(exitCode, 0) << errors.toStdString();
    EXPECT_EQ(loops, QList<LoopStatus> { LoopStatus::track });

    // GetAll of an unknown interface fails through busctl too, and its error output must mention
    // no such interface.
    busctl({ QStringLiteral("call"), service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
               QStringLiteral("GetAll"), QStringLiteral("s"), QStringLiteral("org.example.Nothing") },
        &exitCode, &errors);
    EXPECT_NE(exitCode, 0);
    EXPECT_TRUE(errors.contains(QStringLiteral("no such interface"))) << errors.toStdString();
}

TEST_F(NowPlayingPublisherTest, StopAndRaiseReachThePlayer)
{
    // CanRaise is read from the root interface, where Raise is also called; Stop is on the player
    // interface.
    EXPECT_EQ(property(QStringLiteral("org.mpris.MediaPlayer2"), QStringLiteral("CanRaise")), true);
    EXPECT_EQ(
        call(QStringLiteral("org.mpris.MediaPlayer2"), QStringLiteral("Raise"), {}).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(raises, 1);
    // Both handlers count calls, so 1 shows each call reached the player exactly once.
    const QDBusMessage stopped = callPlayer(QStringLiteral("Stop"));
    EXPECT_EQ(stopped.type(), QDBusMessage::ReplyMessage) << stopped.errorMessage().toStdString();
    EXPECT_EQ(stops, 1);
}

} // namespace
} // namespace quillmere
