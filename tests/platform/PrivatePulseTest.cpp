/*
 * Starts a PrivatePulse server, lists its sinks through listPulseSinks, then stops, restarts and
 * kills it. A query against its address should succeed only while the server runs.
 */
#include "PulseSinkList.h"
#include "support/PrivatePulse.h"

#include <gtest/gtest.h>

namespace quillmere::test {
namespace {

TEST(PrivatePulseTest, StartsStopsAndRestartsItsOwnServer)
{
    PrivatePulse pulse;
    QString error;
    ASSERT_TRUE(pulse.start(&error)) << error.toStdString();

    // The private server should offer exactly two sinks, with Speakers A as the default.
    auto sinks = listPulseSinks(pulse.serverString(), &error);
    ASSERT_TRUE(sinks.has_value()) << error.toStdString();
    EXPECT_EQ(sinks->descriptions.size(), 2);
    EXPECT_EQ(sinks->defaultDescription, QStringLiteral("Speakers A"));

    pulse.stop();
    EXPECT_FALSE(pulse.isRunning());
    // The address stays the same after stop, so this failed query shows the server itself is gone.
    EXPECT_FALSE(listPulseSinks(pulse.serverString()).has_value());

    ASSERT_TRUE(pulse.start(&error)) << error.toStdString();
    EXPECT_TRUE(listPulseSinks(pulse.serverString()).has_value());

    pulse.kill();
    EXPECT_FALSE(listPulseSinks(pulse.serverString()).has_value());
}

} // namespace
} // namespace quillmere::test
