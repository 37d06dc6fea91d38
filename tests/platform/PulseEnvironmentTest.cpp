/*
 * Checks that the PulseAudio server named by the environment, reached with an empty address,
 * offers both Speakers A and Headphones B and has Speakers A as its default.
 */
#include "PulseSinkList.h"

#include <gtest/gtest.h>

namespace quillmere::test {
namespace {

TEST(PulseEnvironmentTest, SeesBothNullSinksWithSpeakersAAsDefault)
{
    QString error;
    const auto sinks = listPulseSinks(QString(), &error);
    ASSERT_TRUE(sinks.has_value()) << "no PulseAudio server reachable through PULSE_SERVER: " << error.toStdString();
    EXPECT_TRUE(sinks->descriptions.contains(QStringLiteral("Speakers A")));
    EXPECT_TRUE(sinks->descriptions.contains(QStringLiteral("Headphones B")));
    EXPECT_EQ(sinks->defaultDescription, QStringLiteral("Speakers A"));
}

} // namespace
} // namespace quillmere::test
