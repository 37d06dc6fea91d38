#pragma once

// The engine's output through PulseAudio: one float32 stereo playback stream
// at its sink's own rate, fed from the output ring. It stays connected while
// the engine lives; pausing corks it, a stop flushes it.
//
// Routing: the stream is connected to a named sink: the chosen device (the
// pin), or else the server's default of the moment; selectDevice(0) and a pin
// that is gone leave it unpinned. Unpinned, it follows the default: when the
// default becomes another sink while the stream is still on the old one, it
// says so (onDefaultChanged), and the engine switches there, fading out on the
// old sink and in on the new one. The server itself may move the stream too,
// and the stream lets it (the desktop's sound settings move streams so); it
// says so (onMoved) once the server has told where its default is since, and
// adoptMove() tells three kinds of move apart: someone chose another device
// for the player there (the output then keeps to that device, as if chosen
// here); the server took the stream along from the old default to the new one
// as the default changed, as PulseAudio and PipeWire do at once with every
// stream on the default, pinned or not (unpinned, the output plays on there,
// following the default, with the server's cut the only one; pinned, it goes
// back to its chosen device); or the sink went away and the server rescued the
// stream onto the default (the output follows the default from then on). The
// news of each move and of each change of the default is timed as it arrives
// on the PulseAudio thread, so that a main thread that takes it up late judges
// it the same (StreamMoves.h). Where the server kills the stream instead, that
// is a fault, and the next open() follows the default again.
//
// Thread: main thread, except producerWrote() (render thread) and the stream
// callbacks (PulseAudio thread). Locking recipe: every access to the stream
// and to the members after m_stream holds the connection's mainloop lock;
// the callbacks already run with it held. The write callback only copies from
// the lock-free ring into memory PulseAudio hands out (pa_stream_begin_write):
// it decodes nothing, takes no lock of ours and never waits. When the ring
// runs short it raises an atomic flag; the render thread, having added frames,
// takes the lock and writes what the server still asks for. While the stream
// runs, a timer on the PulseAudio thread asks the server for its timing every
// kTimingIntervalMs; the heard position is carried on from the last answer
// (PulseOutput_Timing.cpp). The state, suspend and move callbacks only call
// onFault or onMoved, which post.
//
// Buffering: the server keeps a deep queue for the stream (kQueueMs) in front
// of a short device buffer (kDeviceMs), so that neither a late render thread
// nor a late server main thread runs the device dry. A
// control change, a seek, a fade or a next file joined late does not wait for
// the queue to play out: the render thread renders anew and replace() writes
// that over the queue and over what the ring still holds, with the consumer
// held off by the lock. It goes in where the server surely has not read yet
// (OutputLead): the listener's position, plus the sink's own buffer, plus the
// time a write takes to reach the server, measured from the round trips of the
// stream's timing requests. Nothing is written over audio the sink has read
// already: a sink that takes back what it read (a rewind) and one that cannot
// take it in alike.
//
// Starts: whenever the stream sets in afresh (its first audio, or the first
// after a flush) the server takes back what its sink read ahead of the
// listener to let it begin at once, and what it had passed on of that is lost
// to whoever records the sink. The first audio after a flush is therefore
// preceded by as much silence as the sink reads ahead (the pre-roll): the
// server may take back only silence.
//
// Switches: selectDevice() connects a new stream; the old one, where it plays,
// plays out what it has queued (the engine's fade) by itself and is closed
// once the server has played it all (a drain), so that nothing waits for it.
//
// The PulseAudio thread is lifted to the render thread's priority (see
// ThreadPriority) once the stream first connects: the write callback is its
// bounded, frequent work, and a busy machine must not hold it back.

#include "audio/AudioSink.h"
#include "audio/OutputLead.h"
#include "audio/StreamMoves.h"

#include <QString>

#include <pulse/introspect.h>
#include <pulse/stream.h>

#include <atomic>
#include <optional>
#include <vector>

namespace quillmere {

class PulseConnection;
struct PulseSinkInfo;

class PulseOutput final : public AudioSink {
public:
    // The device buffer the stream asks of its sink: the sink reads no further
    // ahead of the listener than this, so that a change is heard soon.
    static constexpr int kDeviceMs = 25;
    // How much the server asks for at a time: seldom, since each request
    // wakes the PulseAudio thread.
    static constexpr int kRequestMs = 200;
    // What the server queues for the stream in front of the device buffer
    // (adjusted latency: the latency asked for, less the device buffer): at
    // least two requests' worth, enough to ride out a busy machine holding
    // back the server's own main thread (which relays every request and every
    // write) for a fifth of a second. Controls do not wait for it: a change
    // replays what is queued (replace()).
    static constexpr int kQueueMs = kDeviceMs + 2 * kRequestMs;
    // How often the stream asks the server for its timing while it plays.
    static constexpr int kTimingIntervalMs = 100;
    // Silence beyond the sink's buffer in the pre-roll, for a sink that read a little more than it said.
    static constexpr int kPrerollSlackMs = 2;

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
    void replace(std::int64_t from, const float* frames, int count) override;
    // Checked and written in one step under the connection's lock: nothing holds the render thread back between
    // the two. Where it comes a little later than asked (the transit's slack), it still goes in.
    bool replaceInTime(std::int64_t from, const float* frames, int count) override;
    void delayNextStart(int frames) override;
    EngineStatus checkDevice(quint32 deviceId) override;
    EngineStatus selectDevice(quint32 deviceId) override;
    bool selectInPlace(quint32 deviceId) override;
    bool isAwayFromDefault() override;
    std::optional<Move> adoptMove() override;

    // How far ahead of the listener a replacement goes in now, in microseconds (for tests and measurements).
    std::int64_t leadUsec() const;
    // Streams of earlier devices still playing out what they had queued (for tests).
    int retiringStreamCount() const;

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
    // The stream, its writes and its state (PulseOutput.cpp).
    static void onWriteRequest(pa_stream* stream, size_t bytes, void* self);
    static void onStreamState(pa_stream* stream, void* self);
    static void onSuspended(pa_stream* stream, void* self);
    static void onUnderflow(pa_stream* stream, void* self);
    EngineStatus connectLocked(const PulseSinkInfo& sink, bool pinned);
    void writeFromRing(size_t bytes); // mainloop lock held
    // Writes frames to the stream at offsetFrames from its write position (negative: over what was written),
    // or silence where frames is null (mainloop lock held). The frames written: fewer where the server took
    // no more.
    std::int64_t writeLocked(const float* frames, std::int64_t count, std::int64_t offsetFrames);
    // Writes the pre-roll's silence where a start is due (mainloop lock held).
    std::optional<std::int64_t> replaceableFromLocked() const;
    void replaceLocked(std::int64_t from, const float* frames, int count);
    void writePrerollLocked();
    // Nothing written since (a new stream, a flush or a close): the next write starts with a pre-roll.
    void startAfreshLocked();
    void closeLocked();
    // Takes the stream's callbacks off it: none of them calls into this output any more.
    static void detachCallbacks(pa_stream* stream);
    static void closeStream(pa_stream* stream);
    bool isReadyLocked() const;

    // Timing requests, the heard position and the lead (PulseOutput_Timing.cpp).
    // Where the stream stood by the last report of the server's (or, until one came, by its start).
    struct Report {
        std::int64_t read; // the ring frame the server reads next
        std::int64_t played; // the listener's ring frame
        std::uint64_t at; // when (usec): from then on the listener goes on with the clock, while the stream runs
        bool playing; // whether the sink was reading the stream
    };
    static void onTimingInfo(pa_stream* stream, int success, void* self);
    static void onTimingTimer(pa_mainloop_api* api, pa_time_event* event, const struct timeval* time, void* self);
    // Asks the server for the stream's timing, unless a request is under way (one unanswered for long is
    // taken for lost; afresh, after a change of the stream, one under way is not waited for either).
    void askTimingLocked(bool afresh = false);
    // Asks every kTimingIntervalMs while the stream runs, and not at all while it stands.
    void scheduleTimingLocked();
    // Frees the timer that asks (mainloop lock held).
    void dropTimingTimerLocked();
    // The listener's ring frame now (negative while the silence written ahead of the ring's first frame plays;
    // never past what was written; none before the stream had anything to play). As heard: carried on by the
    // clock while the server said the stream played. Or at the most: carried on regardless, as a change of
    // course must be placed, beyond a listener who may have set in meanwhile.
    enum class Listener { heard, atTheMost };
    std::optional<std::int64_t> listenerLocked(Listener estimate) const;
    std::optional<std::int64_t> playedFramesLocked();
    void noteReportLocked(const Report& report);
    // The stream sets in from the first frame of the pre-roll it was just given.
    void noteStartLocked();
    // The clock carries the listener on while the stream runs: from now on, or no further.
    void noteRunningLocked(bool running);

    // Retiring streams (PulseOutput_Retiring.cpp).
    // A stream of an earlier device playing out what it had queued, and the request to say when it has.
    struct Retiring {
        pa_stream* stream;
        pa_operation* drain;
    };
    // Lets the stream play out what it has queued by itself, then closes it; closes it at once where it
    // has nothing to play.
    void retireLocked();
    static void closeRetired(const Retiring& retiring, bool cancel);
    void forgetRetired(pa_stream* stream, bool drained);
    static void onRetiredDrained(pa_stream* stream, int success, void* self);
    static void onRetiredState(pa_stream* stream, void* self);

    // The default followed, moves by the server and the sink chosen (PulseOutput_Routing.cpp).
    static void onStreamMoved(pa_stream* stream, void* self);
    // PulseAudio thread: a server event (the default may have changed, or the stream been moved).
    void onServerEvent(pa_subscription_event_type_t type, std::uint32_t index);
    static void onServerInfo(pa_context* context, const pa_server_info* info, void* self);
    static void onInputInfo(pa_context* context, const pa_sink_input_info* info, int last, void* self);
    static void onMovedToSinkInfo(pa_context* context, const pa_sink_info* info, int last, void* self);
    // Asks the server for its default sink, and for the sink the stream is on.
    void askDefaultLocked();
    void askWhereLocked();
    // The stream is on another sink now: noted, and told (onMoved) once the server has said where its
    // default is since.
    void noteMoveLocked(std::uint32_t sinkIndex, const QString& sinkName);
    void tellMoveLocked();
    // The sink open() connects to: the pinned one while it exists, else the default.
    std::optional<PulseSinkInfo> targetSink();

    PulseConnection& m_connection;
    pa_stream* m_stream = nullptr;
    AudioFormat m_format;
    SpscRing* m_ring = nullptr;
    std::function<void()> m_consumed;
    std::int64_t m_written = 0; // ring frames written to the stream since the last flush
    // Frames of silence written ahead of the ring's frames since the last flush (the pre-roll), and whether
    // the next write starts with one.
    std::int64_t m_preroll = 0;
    bool m_prerollDue = true;
    int m_startDelayFrames = 0; // the next pre-roll lasts at least this long
    bool m_running = false;
    bool m_reportFaults = false; // the stream got ready: from now on its failure is news
    std::atomic<bool> m_starved { false };
    std::atomic<int> m_underflows { 0 };
    bool m_pulseThreadRaised = false; // main thread
    std::int64_t m_underflowLoggedAtMs = -1; // mainloop lock
    int m_underflowsLogged = 0; // mainloop lock

    OutputLead m_lead;
    std::uint64_t m_timingPendingSince = 0; // a request of ours under way since then (usec; 0: none)
    pa_operation* m_timingRequest = nullptr; // held so that closing can cancel it
    pa_time_event* m_timingTimer = nullptr;
    std::optional<Report> m_report; // where the stream stood by the last report
    // While the stream stood since the report: since when it is corked, and for how long it was before (usec).
    std::uint64_t m_corkedAt = 0;
    std::uint64_t m_corkedFor = 0;
    // Grows at every fresh start: a report asked for before one says nothing of the stream since.
    std::uint64_t m_start = 0;
    std::uint64_t m_timingAskedInStart = 0;
    // The ring frame the server read next by the report before, in this start while it runs: only a sink
    // that read on since tells by its latency how far it reads ahead.
    std::optional<std::int64_t> m_lastRead;
    // What had been heard at the last write: the heard position of a stream that died underneath.
    std::optional<std::int64_t> m_lastPlayed;

    std::vector<Retiring> m_retiring;

    // The sink the stream was connected or moved to.
    std::uint32_t m_sinkIndex = PA_INVALID_INDEX;
    QString m_sinkName;
    // The server's default sink as last told, and its latest changes (the oldest first).
    QString m_defaultSink;
    std::vector<DefaultChange> m_defaultChanges;
    // The moves of the stream by the server since adoptMove() took the last ones up; and whether the server
    // has yet to say where its default is since the last of them (onMoved waits for that).
    std::vector<StreamMove> m_moves;
    bool m_moveUntold = false;
    pa_operation* m_defaultRequest = nullptr;
    pa_operation* m_whereRequest = nullptr;
    pa_operation* m_movedToRequest = nullptr; // the name of the sink the stream was found on
    std::optional<QString> m_pinnedSink; // main thread
    bool m_followsDefault = false; // mainloop lock: the open stream plays on the default, unpinned
    int m_eventListener = 0;
};

} // namespace quillmere
