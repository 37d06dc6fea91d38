#pragma once

// The engine's output through PulseAudio: one float32 stereo playback stream
// at its sink's own rate, fed from the output ring. It stays connected while
// the engine lives; pausing corks it, a stop flushes it.
//
// Routing: the stream is always connected to a named sink with
// PA_STREAM_DONT_MOVE, so that the server never moves it under running audio
// (a move cuts the sound off on one sink and sets it in at full level on the
// other). A chosen device pins it to that sink. Without one it plays on the
// server's default, and when the default becomes another sink it says so
// (onDefaultChanged): the engine then switches as to a chosen device, fading
// out on the old sink and in on the new one. When the sink disappears the
// server kills the stream, which is reported as a fault, and the next open()
// follows the default again.
//
// Thread: main thread, except producerWrote() (render thread) and the stream
// callbacks (PulseAudio thread). Locking recipe: every access to the stream
// and to m_ring/m_written/m_lastPlayed holds the connection's mainloop lock;
// the callbacks already run with it held. The write callback only copies from
// the lock-free ring into memory PulseAudio hands out (pa_stream_begin_write)
// and notes the heard position from the timing PulseAudio already holds: it
// decodes nothing, allocates nothing, takes no lock of ours and never waits. When the
// ring runs short it raises an atomic flag; the render thread, having added
// frames, takes the lock and writes what the server still asks for. The
// state and suspend callbacks only call onFault, which posts.
//
// Buffering: the server keeps a deep queue for the stream (kQueueMs) in front
// of a short device buffer (early requests: kRequestMs), so that neither a
// late render thread nor a late server main thread runs the device dry. A
// control change does not wait for the queue to play out: the render thread
// replays the history through the new controls and replace() writes it over
// the queue from just beyond the device buffer (a seek back in the stream),
// and over what the ring still holds, with the consumer held off by the lock.
// A seek while playing, and a next file joined where the current one ended
// after that end was rendered, go in the same way: the render thread renders
// anew and replace() writes that over what was queued, so neither waits for
// the queue nor empties it (which would leave a silence until it refilled).
//
// The PulseAudio thread is lifted to the render thread's priority (see
// ThreadPriority) once the stream first connects: the write callback is its
// bounded, frequent work, and a busy machine must not hold it back.

#include "audio/AudioSink.h"

#include <QString>

#include <pulse/stream.h>

#include <atomic>
#include <optional>

namespace quillmere {

class PulseConnection;
struct PulseSinkInfo;

class PulseOutput final : public AudioSink {
public:
    // What the server queues for the stream: enough to ride out a busy
    // machine holding back the server's own main thread (which relays every
    // request and every write) for a third of a second. Controls do not wait
    // for it: a change replays what is queued (replace()).
    static constexpr int kQueueMs = 500;
    // How much the server asks for at a time, and (early requests) the
    // device buffer it keeps for the stream ahead of the queue.
    static constexpr int kRequestMs = 100;
    // Replaced audio starts this much beyond the device buffer, for the time the write takes to arrive.
    static constexpr int kReplaceMarginMs = 20;
    // A change of course (a fade, a seek, a file joined late) starts this much beyond it: on a busy machine,
    // without real-time rights, the server takes up a write up to several tens of milliseconds late, and a
    // fade it has overtaken is a click. Control changes keep the short margin, to be heard at once.
    static constexpr int kChangeMarginMs = 120;

    explicit PulseOutput(PulseConnection& connection);
    ~PulseOutput() override;

    EngineStatus open() override;
    bool isOpen() const override;
    AudioFormat format() override;
    void attach(SpscRing* ring, std::function<void()> consumed) override;
    void setRunning(bool running) override;
    void flush() override;
    std::optional<std::int64_t> playedFrames() override;
    std::optional<std::int64_t> confirmedPlayedFrames() override;
    bool hasClock() const override { return true; }
    int latencyFrames() const override;
    void producerWrote() override;
    bool replacesQueued() const override { return true; }
    std::optional<std::int64_t> replaceableFrom() override;
    std::optional<std::int64_t> changeableFrom() override;
    void replace(std::int64_t from, const float* frames, int count) override;
    EngineStatus selectDevice(quint32 deviceId) override;
    bool isAwayFromDefault() override;

    // Times the server ran out of audio while playing (a dropout the listener
    // heard), since this output was made. A stop or seek that empties the
    // stream on purpose does not count. Any thread.
    int underflowCount() const { return m_underflows.load(std::memory_order_relaxed); }

    // The sink the stream plays on ("" until open).
    QString sinkName() const;
    // The sink the stream is pinned to; none while it follows the default.
    std::optional<QString> pinnedSink() const { return m_pinnedSink; }

    // Runs on the main thread during a device switch, after the chosen sink
    // was looked up and before the stream connects to it. Tests use it to take
    // the sink away in between.
    std::function<void()> beforeDeviceConnect;

private:
    static void onWriteRequest(pa_stream* stream, size_t bytes, void* self);
    static void onStreamState(pa_stream* stream, void* self);
    static void onSuspended(pa_stream* stream, void* self);
    static void onMoved(pa_stream* stream, void* self);
    static void onUnderflow(pa_stream* stream, void* self);
    // PulseAudio thread: a server event (the default may have changed).
    void onServerEvent(pa_subscription_event_type_t type);
    std::optional<std::int64_t> replaceableFrom(int marginMs);
    // The sink open() connects to: the pinned one while it exists, else the default.
    std::optional<PulseSinkInfo> targetSink();
    EngineStatus connectLocked(const PulseSinkInfo& sink, bool pinned);
    void writeFromRing(size_t bytes); // mainloop lock held
    // Writes frames to the stream at offsetFrames from its write position (negative: over what was written).
    void writeLocked(const float* frames, std::int64_t count, std::int64_t offsetFrames);
    std::optional<std::int64_t> playedFramesLocked();
    void closeLocked();
    bool isReadyLocked() const;

    PulseConnection& m_connection;
    pa_stream* m_stream = nullptr;
    AudioFormat m_format;
    SpscRing* m_ring = nullptr;
    std::function<void()> m_consumed;
    std::int64_t m_written = 0; // frames written to the stream since the last flush
    // What had been heard at the last write: the heard position of a stream that died underneath.
    std::optional<std::int64_t> m_lastPlayed;
    bool m_running = false;
    bool m_reportFaults = false; // the stream got ready: from now on its failure is news
    std::optional<QString> m_pinnedSink; // main thread
    bool m_followsDefault = false; // mainloop lock: the open stream plays on the default, unpinned
    int m_eventListener = 0;
    std::atomic<bool> m_starved { false };
    std::atomic<int> m_underflows { 0 };
    bool m_pulseThreadRaised = false; // main thread
    std::int64_t m_underflowLoggedAtMs = -1; // mainloop lock
    int m_underflowsLogged = 0; // mainloop lock
};

} // namespace quillmere
