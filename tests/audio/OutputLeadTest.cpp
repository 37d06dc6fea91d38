#include "audio/OutputLead.h"

#include <gtest/gtest.h>

#include <vector>

namespace quillmere {
namespace {

// How far ahead of the listener a change goes in: the device's buffer, as the sink is configured or as it
// reported of late, whichever is larger, plus the way to the server, from the round trips measured. A device
// report counts while the ones after it bear it out; a round trip for the window's seconds.
TEST(OutputLeadTest, TheLeadIsTheDeviceBufferAndThreeLongestRecentRoundTrips)
{
    struct Case {
        const char* what;
        std::int64_t configured;
        std::vector<std::int64_t> deviceReports;
        std::vector<std::int64_t> roundTrips;
        std::int64_t device;
        std::int64_t transit;
    };
    const std::vector<std::int64_t> idle(OutputLead::kSettledCount, 300);
    std::vector<std::int64_t> busy(OutputLead::kSettledCount, 300);
    busy[3] = 16'000;
    const std::vector<std::int64_t> oldSpike = [] {
        std::vector<std::int64_t> trips { 60'000 };
        trips.insert(trips.end(), OutputLead::kWindow, 2'000);
        return trips;
    }();
    // Followed by so many later measurements, all below half of it.
    const auto followedBy = [](std::vector<std::int64_t> values, int count, std::int64_t later) {
        values.insert(values.end(), static_cast<std::size_t>(count), later);
        return values;
    };
    const std::vector<std::int64_t> longAgo = followedBy({ 300, 300, 80'000 }, OutputLead::kWindow - 1, 300);
    const std::vector<std::int64_t> oneOffReport
        = followedBy({ 300, 300, 80'000 }, OutputLead::kContradictingCount, 300);
    const std::vector<std::int64_t> freshReport
        = followedBy({ 300, 300, 80'000 }, OutputLead::kContradictingCount - 1, 300);
    // Long reports within a second of each other, each more than half as long as the one before.
    const std::vector<std::int64_t> recurring
        = followedBy(followedBy(followedBy({ 1'000, 80'000 }, OutputLead::kContradictingCount - 1, 1'000), 1, 45'000),
            OutputLead::kContradictingCount - 1, 1'000);
    // The last of them long ago.
    const std::vector<std::int64_t> recurredOnce = followedBy(recurring, 1, 1'000);
    // A sink that idled with a long buffer and plays it out before it reads the stream at the latency asked for.
    const std::vector<std::int64_t> idleBuffer
        = followedBy({ 797'000, 445'000, 80'000 }, OutputLead::kContradictingCount, 8'000);
    const Case cases[] = {
        { "nothing measured yet", 25'000, {}, {}, 25'000, OutputLead::kDefaultTransitUsec },
        { "too few round trips to go by", 10'000, {}, { 300, 300 }, 10'000, OutputLead::kDefaultTransitUsec },
        { "an idle machine: the least transit", 10'000, { 4'000, 9'500 }, idle, 10'000, OutputLead::kMinTransitUsec },
        { "a sink reading further than configured", 10'000, { 12'000, 30'000 }, idle, 30'000,
            OutputLead::kMinTransitUsec },
        { "a busy machine: three times the longest and a little", 10'000, {}, busy, 10'000,
            3 * 16'000 + OutputLead::kTransitSlackUsec },
        { "a spike out of the window is forgotten", 10'000, {}, oldSpike, 10'000, OutputLead::kMinTransitUsec },
        { "a machine held up for seconds: the most", 10'000, {}, std::vector<std::int64_t>(20, 2'000'000), 10'000,
            OutputLead::kMaxTransitUsec },
        { "a long round trip holds the transit up for the window's seconds, however short the next ones", 10'000, {},
            longAgo, 10'000, 3 * 80'000 + OutputLead::kTransitSlackUsec },
        { "a long device report holds the lead up while the next ones have not borne it out", 10'000, freshReport, idle,
            80'000, OutputLead::kMinTransitUsec },
        { "a one-off long device report the next second's all stayed far below no longer counts", 10'000, oneOffReport,
            idle, 10'000, OutputLead::kMinTransitUsec },
        { "a sink that keeps reading far ahead: its long reports hold each other up", 10'000, recurring, idle, 80'000,
            OutputLead::kMinTransitUsec },
        { "once they stop coming, a second later none counts", 10'000, recurredOnce, idle, 10'000,
            OutputLead::kMinTransitUsec },
        { "a buffer the sink played out once does not hold its buffer up", 10'000, idleBuffer, idle, 10'000,
            OutputLead::kMinTransitUsec },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OutputLead lead;
        lead.resetDevice(c.configured);
        for (const std::int64_t report : c.deviceReports)
            lead.noteDeviceLatency(report);
        for (const std::int64_t trip : c.roundTrips)
            lead.noteRoundTrip(trip);
        EXPECT_EQ(lead.deviceUsec(), c.device);
        EXPECT_EQ(lead.transitUsec(), c.transit);
        EXPECT_EQ(lead.leadUsec(), c.device + c.transit);
    }
}

// Another sink forgets what the last one reported of its buffer, but not the machine's round trips.
TEST(OutputLeadTest, AnotherDeviceForgetsTheBufferButNotTheRoundTrips)
{
    OutputLead lead;
    lead.resetDevice(10'000);
    lead.noteDeviceLatency(80'000);
    for (int trip = 0; trip < OutputLead::kSettledCount; ++trip)
        lead.noteRoundTrip(9'000);
    lead.resetDevice(25'000);
    EXPECT_EQ(lead.deviceUsec(), 25'000);
    EXPECT_EQ(lead.transitUsec(), 3 * 9'000 + OutputLead::kTransitSlackUsec);
}

} // namespace
} // namespace quillmere
