#pragma once

// What the view model needs of the audio engine. AudioPlaybackEngine is the
// real one; view-model tests may drive a fake through this interface.
//
// Thread: main thread only, every member and every callback.

#include "audio/EngineStatus.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace quillmere {

class SpectrumModel;

class PlaybackEngine {
public:
    virtual ~PlaybackEngine() = default;

    // Called on the main thread when the audio of the current schedule has
    // played out, or when a scheduling with play found nothing left to play.
    std::function<void()> onTrackEnd;
    // Called with an error text when playback could not be resumed after the
    // audio configuration changed.
    std::function<void(const QString&)> onPlaybackInterrupted;
    // Called after the current file was re-scheduled following a configuration
    // change or a device switch.
    std::function<void()> onGraphRebuilt;
    // Called once per opened file whose audio ended before the length its
    // header states (a file cut short): the file and the seconds it holds.
    std::function<void(const QUrl&, double)> onLengthFound;
    // Called when someone moved the player's sound to another output device
    // outside the player (the desktop's sound settings): that device's id
    // (an AudioOutput::OutputDevice id). Playback goes on there, pinned to it
    // as if chosen with setOutputDevice().
    std::function<void(quint32)> onOutputMoved;

    // Unloads, then opens the file. Fails only on opening the file; the engine is then unloaded.
    virtual EngineStatus load(const QUrl& url) = 0;
    virtual void unload() = 0;

    // Ten band gains and the preamp in dB, each clamped to -12...+12; bands
    // beyond the list keep their gain. Disabled bypasses the whole equalizer.
    virtual void setEQ(bool enabled, const QList<double>& gains, double preamp) = 0;
    // The stored volume is what was assigned; the output uses it clamped to 0...1. Initially 0.72.
    virtual double volume() const = 0;
    virtual void setVolume(double volume) = 0;
    // The Sound Check gain in dB, clamped to kTrackGainMinDb...kTrackGainMaxDb.
    virtual void setTrackGain(double decibels) = 0;
    static constexpr double kTrackGainMinDb = -18.0;
    static constexpr double kTrackGainMaxDb = 12.0;
    // The Sound Check gain in dB, clamped the same way, of the next file queued behind the current one
    // (prescheduleNextIfCompatible() and the like): that file is heard at it from its first frame.
    virtual void setNextTrackGain(double decibels) = 0;

    // Fail only on errors of the sound output.
    virtual EngineStatus startEngineIfNeeded() = 0;
    virtual void pause() = 0;
    // Plays on what is scheduled. With nothing scheduled (nothing loaded, or its audio played out)
    // nothing plays and isPlaying() stays false; that is no failure.
    virtual EngineStatus resume() = 0;
    // The run is ending: what plays is taken out over a pause's fade, and this returns once the listener
    // has heard that fade (about a second at most; at once where nothing plays, the output failed or its
    // server is gone), with the output stopped. Nothing else but the engine's end follows it.
    virtual void fadeOutBeforeQuit() = 0;

    // Seconds into the current file, 0...duration(); the last valid position
    // while no playback time is available.
    virtual double elapsedSeconds() = 0;
    virtual bool hasLoadedFile() const = 0;
    virtual double duration() const = 0;
    virtual double fileSampleRate() const = 0;
    virtual double outputSampleRate() const = 0;
    virtual bool isPlaying() const = 0;
    virtual SpectrumModel* spectrum() = 0;
    // Once the audio scheduled from the current file's beginning has played out: whether not one
    // frame of it came out of the decoder (a file that states a length but holds no audio). False
    // before that end, and for a schedule from a later position.
    virtual bool endedWithoutAudio() const = 0;

    // Schedules the rest of the current file from the position; with andPlay
    // also starts the output and plays. Fails only on errors of the sound output.
    virtual EngineStatus scheduleSegment(double fromSeconds, bool andPlay) = 0;
    // Queues the file right behind the current audio if its format matches and
    // the current segment still has audio to come; returns whether it did.
    virtual bool prescheduleNextIfCompatible(const QUrl& url) = 0;
    // Makes the pending file the current one and returns its URL; none when nothing was pending.
    virtual std::optional<QUrl> adoptPrescheduledTrack() = 0;
    // Drops a pending file and re-schedules the current one from where it is, keeping the play state.
    virtual void invalidatePreschedule() = 0;
    // Routes the output to a device and resumes where playback was heard, with
    // the play state it had; onGraphRebuilt follows on success (where the output
    // plays on that device already, nothing is switched and nothing rebuilt,
    // and the sound goes on without a break). deviceId is an
    // AudioOutput::OutputDevice id: that device is pinned (playback stays on
    // it, whatever the system default does, until it disappears; then it moves
    // to the system default). 0 pins nothing: playback follows the system
    // default as it changes. A failure says why and leaves playback going on
    // the device it was on, from the same position.
    virtual EngineStatus setOutputDevice(quint32 deviceId) = 0;
};

} // namespace quillmere
