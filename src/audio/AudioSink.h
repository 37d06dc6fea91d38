#pragma once

// Where the engine's output goes: it consumes the output ring and knows how
// much of it has been heard. PulseOutput plays it through the sound server;
// OfflineSink hands it to a test without a clock.
//
// Thread: main thread, except producerWrote() (render thread), onFault (the
// sink's own thread) and the consumer side of the ring, which each sink runs
// on its own thread and keeps free of locks and allocation.

#include "audio/AudioFormat.h"
#include "audio/EngineStatus.h"

#include <QtGlobal>

#include <cstdint>
#include <functional>
#include <optional>

namespace quillmere {

class SpscRing;

class AudioSink {
public:
    virtual ~AudioSink() = default;

    // Connects the output if it is not connected, paused. Errors are the output's.
    virtual EngineStatus open() = 0;
    virtual bool isOpen() const = 0;

    // The format the output takes: once open, the real one; before, the
    // format it would most likely take (or an invalid one when unknown).
    virtual AudioFormat format() = 0;

    // The ring to consume and the function to call after consuming (it wakes
    // the producer and must not block). Only while the producer is halted.
    virtual void attach(SpscRing* ring, std::function<void()> consumed) = 0;

    // Starts or pauses consuming.
    virtual void setRunning(bool running) = 0;

    // Drops everything queued downstream of the ring and empties the ring; the
    // heard position starts again at 0. Only while the producer is halted.
    virtual void flush() = 0;

    // Ring frames heard since the last flush; none while the output cannot tell.
    virtual std::optional<std::int64_t> playedFrames() = 0;
    // The same as the output confirms it now, where playedFrames() only estimates it (and may run ahead of a
    // device that is held back). May wait for the output.
    virtual std::optional<std::int64_t> confirmedPlayedFrames() { return playedFrames(); }

    // Whether the heard position advances by itself over time (a real output);
    // otherwise the sink calls onPlayed after every consumption.
    virtual bool hasClock() const = 0;
    std::function<void()> onPlayed;

    // Frames between leaving the ring and being heard, about.
    virtual int latencyFrames() const { return 0; }

    // Render thread: frames were added to the ring.
    virtual void producerWrote() { }

    // Whether audio queued towards the listener can be replaced (replaceableFrom(), replace()).
    virtual bool replacesQueued() const { return false; }
    // Render thread: the first ring frame of the audio queued towards the listener that can still be
    // replaced: one the listener has surely not reached, nor the device read ahead of the listener, by the
    // time the replacement arrives; none when nothing can be.
    virtual std::optional<std::int64_t> replaceableFrom() { return std::nullopt; }
    // Render thread: replaces the queued audio from the ring frame from on (at or after what
    // replaceableFrom() gave) up to the ring's write position with frames (count interleaved frames).
    virtual void replace(std::int64_t from, const float* frames, int count)
    {
        (void)from;
        (void)frames;
        (void)count;
    }
    // Render thread: replace() only where from can still be replaced now; false, replacing nothing, otherwise.
    // A caller that asked replaceableFrom() and then worked on may have been held back meanwhile (a busy
    // machine does that to a thread without real-time rights) while the listener went on: what it wrote would
    // reach the server after the sink had read past where it goes in.
    virtual bool replaceInTime(std::int64_t from, const float* frames, int count)
    {
        const std::optional<std::int64_t> replaceable = replaceableFrom();
        if (!replaceable || from < *replaceable)
            return false;
        replace(from, frames, count);
        return true;
    }

    // The next start after a flush sets in no earlier than this many frames after the audio queued then
    // begins to play (an output that just took over from another lets that one play out its fade first).
    virtual void delayNextStart(int frames) { (void)frames; }

    // Whether the device can be selected now (it exists); selectDevice() may still fail.
    virtual EngineStatus checkDevice(quint32 deviceId)
    {
        (void)deviceId;
        return EngineStatus::success();
    }
    // Routes the output to a device: 0 follows the system default as it
    // changes; any other id (see AudioOutput) pins that device. An open output
    // is reconnected there and stays paused; a closed one goes there when it
    // opens. What the old connection still had queued (a fade) plays out there
    // by itself. Fails when the device cannot be used; an open output then plays
    // where it was before.
    virtual EngineStatus selectDevice(quint32 deviceId) = 0;
    // Routes an open output to the device without a new connection, where it plays there already: with 0,
    // where it plays on the system default (it follows the default from then on). True where it did so; the
    // sound goes on without a break. Otherwise nothing changed, and selectDevice() is the way there.
    virtual bool selectInPlace(quint32 deviceId)
    {
        (void)deviceId;
        return false;
    }

    // Called when the sound server moved the output to another device by itself: someone chose that device
    // for the player in the desktop's sound settings, the system default changed and the server took the
    // output along, or the device it was on went away. Any thread; it must only post.
    std::function<void()> onMoved;
    // What the engine makes of a move (adoptMove()): someone chose the device the output is on now, which it
    // keeps to from now on; or the server took the output along to a new system default, away from the
    // device chosen for it, to which the engine takes it back.
    struct Move {
        enum class Kind { chosen, awayFromChosen };
        Kind kind;
        quint32 device;
    };
    // Main thread, after onMoved: what the engine has to do about the move; none where the output follows
    // the system default from now on (the server took it along to a new default while nothing was chosen,
    // or rescued it from a device that went away).
    virtual std::optional<Move> adoptMove() { return std::nullopt; }

    // Called when the output follows the system default and the default became another device: the engine
    // switches to it as to a device chosen (followDefault()). Any thread; it must only post.
    std::function<void()> onDefaultChanged;
    // Main thread: whether the output follows the default and plays on another device than the default now.
    virtual bool isAwayFromDefault() { return false; }

    // Called when the output stopped working by itself or lost its device
    // underneath (the connection failed, the server went away, the device was
    // removed or suspended while playing). Any thread; it must only post.
    std::function<void()> onFault;
};

} // namespace quillmere
