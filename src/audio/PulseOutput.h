#pragma once

// The engine's output through PulseAudio: one float32 stereo playback stream
// at the sink's own rate, fed from the output ring. It stays connected while
// the engine lives; pausing corks it, a stop flushes it.
//
// Thread: main thread, except producerWrote() (render thread) and the write
// callback (PulseAudio thread). Locking recipe: every access to the stream
// and to m_ring/m_written holds the connection's mainloop lock; the write
// callback already runs with it held. The write callback only copies from the
// lock-free ring into memory PulseAudio hands out (pa_stream_begin_write): it
// decodes nothing, allocates nothing, takes no lock of ours and never waits.
// When the ring runs short it raises an atomic flag; the render thread, having
// added frames, takes the lock and writes what the server still asks for.

#include "audio/AudioSink.h"

#include <pulse/stream.h>

#include <atomic>

namespace quillmere {

class PulseConnection;

class PulseOutput final : public AudioSink {
public:
    // What PulseAudio buffers, sink included: enough to ride out a busy
    // machine delaying our threads; the tap is delayed to match.
    static constexpr int kTargetLatencyMs = 100;
    static constexpr int kRequestMs = 20;

    explicit PulseOutput(PulseConnection& connection);
    ~PulseOutput() override;

    EngineStatus open() override;
    bool isOpen() const override;
    AudioFormat format() override;
    void attach(SpscRing* ring, std::function<void()> consumed) override;
    void setRunning(bool running) override;
    void flush() override;
    std::optional<std::int64_t> playedFrames() override;
    bool hasClock() const override { return true; }
    int latencyFrames() const override;
    void producerWrote() override;

    // The sink the stream plays on ("" until open).
    QString sinkName() const;

private:
    static void onWriteRequest(pa_stream* stream, size_t bytes, void* self);
    static void onStreamState(pa_stream* stream, void* self);
    void writeFromRing(size_t bytes); // mainloop lock held
    void closeLocked();
    bool isReadyLocked() const;

    PulseConnection& m_connection;
    pa_stream* m_stream = nullptr;
    AudioFormat m_format;
    SpscRing* m_ring = nullptr;
    std::function<void()> m_consumed;
    std::int64_t m_written = 0; // frames written to the stream since the last flush
    bool m_running = false;
    std::atomic<bool> m_starved { false };
};

} // namespace quillmere
