/*
 * Tests PulseConnection first against an address where no server listens, then against a
 * PrivatePulse server that goes away and comes back. The first test checks the error text and that
 * ensureReady gives up before kDefaultTimeoutMs. The second queries all sinks, the default sink
 * name, and single sinks by index and by name. It then stops the server, waits for a failure
 * listener call, restarts the server and expects the same connection object to reach it again.
 */
#include "platform/PulseConnection.h"
#include "platform/PulseSinks.h"
#include "support/PrivatePulse.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <atomic>

namespace quillmere {
namespace {

TEST(PulseConnectionTest, SaysWhenNoServerIsThere)
{
    PulseConnection connection(QStringLiteral("unix:/nonexistent/quillmere/native"));
    QString error;
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(connection.ensureReady(&error));
    EXPECT_EQ(error, QStringLiteral("The sound server is not running."));
    // A socket that does not exist must fail at once, well before the whole timeout runs out.
    EXPECT_LT(clock.elapsed(), PulseConnection::kDefaultTimeoutMs);
    EXPECT_FALSE(queryPulseSinks(connection).has_value());
    EXPECT_FALSE(queryDefaultSinkName(connection).has_value());
}

TEST(PulseConnectionTest, AsksTheServerAndConnectsAgainAfterItCameBack)
{
    test::PrivatePulse pulse;
    QString error;
    ASSERT_TRUE(pulse.start(&error)) << error.toStdString();
    PulseConnection connection(pulse.serverString());
    // The counter is atomic and awaited with waitUntil because the listener may run on a thread
    // other than the test's.
    std::atomic<int> failures { 0 };
    connection.addFailureListener([&failures] { ++failures; });

    ASSERT_TRUE(connection.ensureReady(&error)) << error.toStdString();
    auto sinks = queryPulseSinks(connection, &error);
    ASSERT_TRUE(sinks.has_value()) << error.toStdString();
    ASSERT_EQ(sinks->size(), 2u);
    EXPECT_EQ(sinks->at(0).description, QStringLiteral("Speakers A"));
    EXPECT_EQ(sinks->at(0).sampleRate, 48000);
    EXPECT_EQ(sinks->at(1).description, QStringLiteral("Headphones B"));
    EXPECT_EQ(queryDefaultSinkName(connection), QStringLiteral("speakers_a"));
    EXPECT_EQ(queryPulseSink(connection, sinks->at(1).index)->name, QStringLiteral("headphones_b"));
    EXPECT_FALSE(queryPulseSink(connection, 4000u).has_value()); // unknown indices are no error
    EXPECT_FALSE(queryPulseSink(connection, QStringLiteral("no_such_sink")).has_value());

    pulse.stop();
    // This query fails at once; only after it does the test wait for the listener to report the
    // failure.
    EXPECT_FALSE(queryPulseSinks(connection).has_value());
    // The PulseAudio thread may notice the end a moment after the failed query.
    EXPECT_TRUE(test::waitUntil([&failures] { return failures.load() >= 1; }, 2000));

    ASSERT_TRUE(pulse.start(&error)) << error.toStdString();
    // After the restart, the same PulseConnection must connect again rather than stay broken.
    ASSERT_TRUE(connection.ensureReady(&error)) << error.toStdString();
    EXPECT_EQ(queryPulseSinks(connection)->size(), 2u);
}

} // namespace
} // namespace quillmere
