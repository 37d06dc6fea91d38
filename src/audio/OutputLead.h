#pragma once

// How far ahead of the listener the audio queued at the sound server can still be written over: the server
// has handed the sink what the listener will hear during the sink's own buffer (the device latency), and a
// write takes a while to reach the server (the transit). A change written from the listener's position plus
// both goes in before the server reads there, on a sink that can take back what it read and on one that
// cannot alike.
//
// The device latency is the larger of the sink's configured latency and what the server reported of late,
// counting only reports of a sink that was reading the stream (a sink still playing out what it read before
// the stream set in reports a latency that says nothing of how far it reads ahead of the stream's listener).
// The transit is measured from the round trips of timing requests: three times the longest of the last five
// seconds' of them, and a little more, within bounds. A busy machine holds back the client's threads and the
// server's alike, and now and then much longer than usual: the longest of some seconds of round trips, with
// room to spare, keeps ahead of that (on an idle machine a round trip takes well under a millisecond, and the
// transit stays a few milliseconds). A long round trip holds it up for those seconds however short the ones
// after it are: on a busy machine the next long one is never far off, and a fade that goes in late clicks.
//
// The device latency follows what the sink does now: a report holds it up only while the ones after it bear
// it out. One that a second's worth of later ones all stayed below half of (of those that still count) was a
// sink playing out the long buffer it idled with, and no longer counts; a sink that keeps reading far ahead
// keeps reporting so, and its reports hold each other up.
//
// Thread: none of its own; its owner guards it.

#include <array>
#include <cstdint>

namespace quillmere {

class OutputLead {
public:
    // Measurements kept for each maximum: about five seconds of them at the output's rate of timing requests.
    static constexpr int kWindow = 50;
    // A device report that this many later ones (a second's worth) all stayed below half of no longer counts.
    static constexpr int kContradictingCount = 10;
    // Transit while fewer round trips than this were measured (a second's worth), what it adds to the round
    // trips, and its bounds. Even an idle machine now and then holds a thread back for longer than its round
    // trips show: the transit is never shorter than the least.
    static constexpr int kSettledCount = 10;
    static constexpr std::int64_t kDefaultTransitUsec = 30'000;
    static constexpr std::int64_t kTransitSlackUsec = 3'000;
    static constexpr std::int64_t kMinTransitUsec = 15'000;
    static constexpr std::int64_t kMaxTransitUsec = 250'000;

    // A new stream or another sink: forgets the device's reports and takes its configured latency (0 when
    // unknown). The round trips stay: they are the machine's, not the sink's.
    void resetDevice(std::int64_t configuredUsec);
    // A report of the sink's latency while it read the stream.
    void noteDeviceLatency(std::int64_t usec);
    void noteRoundTrip(std::int64_t usec);

    std::int64_t deviceUsec() const;
    std::int64_t transitUsec() const;
    std::int64_t leadUsec() const { return deviceUsec() + transitUsec(); }

private:
    struct Window {
        std::array<std::int64_t, kWindow> samples {};
        int count = 0;
        int next = 0;
        void add(std::int64_t value);
        std::int64_t max() const;
        // The largest of the samples that still count: those the later ones bear out.
        std::int64_t borneOutMax() const;
    };
    std::int64_t m_configuredUsec = 0;
    Window m_device;
    Window m_roundTrips;
};

} // namespace quillmere
