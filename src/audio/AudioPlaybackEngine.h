#pragma once

// The application's one audio object: a player for scheduled segments of the
// current file, the ten-band equalizer with its preamp, the track-gain stage
// (Sound Check), the volume, a tap on the final output and the output itself.
//
// Thread: every public member, and every callback, on the main thread. Inside,
// a render thread decodes and processes into a lock-free ring (RenderThread);
// the output consumes the ring on its own thread (PulseOutput). The main
// thread reaches the render thread through RenderControls (atomics, a triple
// buffer) and RenderThread::run(); segment ends and output faults come back as
// queued calls to this object, which Qt drops once it is gone; segment ends
// count only while their schedule generation is the current one.
//
// A gapless chain: the next file of the same format is queued on the player
// right behind the current segment, so the render thread runs from one into
// the other within a block; the player's clock runs on across the files, and
// chainPriorSeconds takes out what the earlier files of the chain played.
// A file queued after the current one's end was rendered (the render thread
// works ahead by the ring and the output's queue) is joined at that end over
// the audio queued after it, as long as the listener has not reached it; a
// pending file dropped at that point is taken out the same way.
//
// Nothing stops or starts at full level. A stop (unload) while playing takes
// the audio queued towards the listener out to silence from where it can
// still be replaced, and lets the output play that out before it stops; a
// file scheduled meanwhile (a change of track) goes in right after the fade,
// on the same stream. A pause does the same, keeping the file, its position
// at the end of the fade and the file queued behind it; resume() schedules
// the file again from there, rising from silence. A seek while playing takes
// the sound out the same way and brings the new position in rising from
// silence. A device switch fades the old output out the same way and leaves it
// to play that fade out by itself, while the new one comes in from the end of
// the fade as that is heard; nothing waits for it. Following the system
// default, the engine switches the same way when the default becomes another
// device.

#include "audio/AudioFormat.h"
#include "audio/BackgroundLoading.h"
#include "audio/BackgroundPrescheduling.h"
#include "audio/Equalizer.h"
#include "audio/PlaybackEngine.h"
#include "audio/RenderControls.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace quillmere {

class AudioDecoder;
class AudioSink;
class AudioTap;
class RenderThread;
class SpectrumModel;
class SpectrumTap;
class SpscRing;

class AudioPlaybackEngine final : public QObject,
                                  public PlaybackEngine,
                                  public BackgroundLoading,
                                  public BackgroundPrescheduling {
    Q_OBJECT

public:
    // Plays through PulseAudio, on the environment's server.
    explicit AudioPlaybackEngine(QObject* parent = nullptr);
    // Plays into the given output (an OfflineSink in tests, a PulseOutput on another server).
    explicit AudioPlaybackEngine(std::unique_ptr<AudioSink> output, QObject* parent = nullptr);
    ~AudioPlaybackEngine() override;

    EngineStatus load(const QUrl& url) override;
    // Opens on a thread of its own pool, so a huge file or slow storage never holds up the main thread.
    void loadInBackground(const QUrl& url, std::function<void(EngineStatus)> loaded) override;
    void unload() override;

    void setEQ(bool enabled, const QList<double>& gains, double preamp) override;
    double volume() const override { return m_volume; }
    void setVolume(double volume) override;
    void setTrackGain(double decibels) override;
    void setNextTrackGain(double decibels) override;

    EngineStatus startEngineIfNeeded() override;
    void pause() override;
    EngineStatus resume() override;
    void fadeOutBeforeQuit() override;

    double elapsedSeconds() override;
    bool hasLoadedFile() const override { return m_file != nullptr; }
    double duration() const override;
    double fileSampleRate() const override;
    double outputSampleRate() const override;
    bool isPlaying() const override { return m_isPlaying; }
    SpectrumModel* spectrum() override { return m_spectrum; }
    bool endedWithoutAudio() const override { return m_segmentStartFrame == 0 && m_endedAtFrame == 0; }

    EngineStatus scheduleSegment(double fromSeconds, bool andPlay) override;
    bool prescheduleNextIfCompatible(const QUrl& url) override;
    // Opens on the same pool as loadInBackground(): a decoder's stream analysis never holds up the main thread.
    void prescheduleNextInBackground(
        const QUrl& url, std::function<bool()> stillWanted, std::function<void()> queued) override;
    void replaceNextInBackground(
        const QUrl& url, std::function<bool()> stillWanted, std::function<void()> queued) override;
    std::optional<QUrl> adoptPrescheduledTrack() override;
    void invalidatePreschedule() override;
    EngineStatus setOutputDevice(quint32 deviceId) override;

    // Installs the listener on the final output (null removes it). Once this
    // returns, the render thread no longer uses the previous tap.
    void setOutputTap(AudioTap* tap);

    // What the graph runs with, for the signal path and for tests.
    bool isEngineRunning() const { return m_engineRunning; }
    std::optional<AudioFormat> graphFormat() const { return m_graphFormat; }
    const EqualizerSettings& equalizerSettings() const { return m_equalizer; }
    double trackGainDecibels() const { return m_trackGainDb; }
    double nextTrackGainDecibels() const { return m_nextTrackGainDb; }
    // Files loadInBackground() is still opening, dropped ones included (for tests).
    int filesOpening() const { return m_filesOpening; }
    // Files prescheduleNextInBackground() is still opening, dropped ones included (for tests).
    int nextFilesOpening() const { return m_nextFilesOpening; }
    // How often load() had to rebuild the graph for a new format.
    int graphRebuildCount() const { return m_graphRebuilds; }
    // Processor time the render thread has used, in seconds (for measurements).
    double renderThreadCpuSeconds() const;
    // Frames of queued audio played again through changed controls or a fade so far (for tests and measurements).
    std::int64_t replayedFrames() const;

    // The output keeps running this long after the audio ran out with nothing
    // else to play, so the spectrum can fall away; then it is paused until the
    // next play (the engine still counts as running).
    static constexpr int kIdleSuspendMs = 3000;
    void setIdleSuspendDelay(int milliseconds) { m_idleTimer.setInterval(milliseconds); }
    // How far ahead of the output the render thread works, and by how much the ring falls before the render
    // thread refills it: in short steps while the spectrum is drawn (each refill gives it one new result, so
    // this is how often it moves), in long ones while nothing draws it (half the wake-ups for the same audio).
    static constexpr int kRingFillMs = 300;
    static constexpr int kRefillStepMs = 100;
    static constexpr int kUnwatchedRefillStepMs = 200;
    // A change of the volume, the track gain or the equalizer is heard without waiting for the audio the
    // output has queued: that is played again through the new settings, once per burst of changes
    // this long (the first at once), from a history that reaches this much further back than the queue.
    static constexpr int kReplaceCoalesceMs = 20;
    static constexpr int kHistorySlackMs = 250;

    // After the output failed, playing on is tried again this many times,
    // first after kRecoveryFirstDelayMs and then twice as long each time
    // (the sound server may be restarting), before playback counts as
    // interrupted.
    static constexpr int kRecoveryRetries = 3;
    static constexpr int kRecoveryFirstDelayMs = 200;

    // A stop, a pause, a seek, a change of file or a switch of the output while playing takes the sound out over
    // this long, and playing taken up again in the middle of a file brings it in over as long.
    static constexpr int kFadeMs = 5;
    // After a stop while playing, the output goes on this long (playing the fade, then silence) before it
    // stops, so that a file started meanwhile follows the fade on the same stream.
    static constexpr int kWindDownMs = 500;

    // The output plays out a fade (of a stop or a pause) before it stops (for tests).
    bool isWindingDown() const { return m_windDownEnd.has_value(); }

    // The file queued behind the current one (none when nothing is pending).
    std::optional<QUrl> pendingNextUrl() const;
    // How many next files were joined over audio already rendered after the current one (for tests and
    // measurements).
    int lateJoinCount() const { return m_lateJoins; }
    // Playing time of the earlier files of the current gapless chain, in seconds.
    double chainPriorSeconds() const { return m_chainPriorSeconds; }

private:
    struct EndMark {
        std::uint64_t generation;
        std::int64_t ringPosition;
        std::int64_t fileFrame; // where the segment stopped in its file
    };

    // Makes the opened file the current one (AudioPlaybackEngine.cpp).
    EngineStatus adoptOpenedFile(std::shared_ptr<AudioDecoder> decoder, EngineStatus opened);
    // Has the decoder's end, where it comes before the length its file states, reach onLengthFound.
    void reportFoundEnd(AudioDecoder& decoder);

    // Engine and output (AudioPlaybackEngine.cpp).
    EngineStatus openOutput();
    void configureGraph();
    void startOutput();
    // Ends the wind-down, then stops the engine and the output.
    void stopOutput();
    // The engine counts as stopped and the render thread stops feeding the output; the output itself is left
    // as it is (running, with what it queued).
    void stopEngine();
    void suspendIdleOutput();
    void replaceQueuedSoon();
    // Output frames a fade takes.
    int fadeFrames() const;
    // Fades what the output queued out from where it can still be replaced; `then` runs on the render thread
    // right after, with the ring frame from which silence is queued, only when the fade was made. That frame,
    // or none.
    std::optional<std::int64_t> fadeOutQueued(const std::function<void(std::int64_t silenceFrom)>& then);
    // Blocks until the listener has heard up to the ring frame (an output with a clock), or for about as
    // long as that should take.
    void waitUntilHeard(std::int64_t ringFrame);
    // While playing on an output that replaces what it queued: takes the audio out to silence from where
    // it can still be replaced, stops the player and keeps the output running under the generation
    // (windDown()); false where it cannot. Already winding down, only the generation moves on. fadedAt, where
    // given, gets the position at the end of the fade (chainSecondsAt(); none where it is not known).
    bool windDown(std::uint64_t generation, std::optional<double>* fadedAt = nullptr);
    // The system default became another device while the output follows it: switched to as from the menu.
    void followDefaultDevice();
    // Stops the output that winds down, once the fade was heard, and empties it.
    void finishWindDown();

    // Scheduling and the clock (AudioPlaybackEngine_Schedule.cpp).
    // scheduleSegment(); fadeIn: the start rises from silence (playing taken up again on a new output, or
    // after a pause); keepPending: the file queued behind the current one stays queued behind it.
    EngineStatus schedule(double fromSeconds, bool andPlay, bool fadeIn, bool keepPending = false);
    // The current file's position heard at the ring frame; none while the player's start is not known.
    std::optional<double> secondsAt(std::int64_t ringFrame) const;
    // The same, not held within the current file: past its end where the chain runs on into the file queued
    // behind it.
    std::optional<double> chainSecondsAt(std::int64_t ringFrame) const;
    // The file frame at the position in seconds: a position worked out from whole frames in floating point lands
    // on its frame, not on the one before.
    static std::int64_t frameAt(double seconds, double sampleRate);
    // Ends the old schedule (the wind-down's fade heard first) and empties the output.
    void stopPlayer(std::uint64_t generation);
    // Ends the old schedule and halts rendering until resumeRendering(), leaving what the output queued.
    void haltPlayer(std::uint64_t generation);
    // Whether what the output has queued can be rendered anew (playing on an output with a clock).
    bool canRewriteQueue() const;
    // Starts the file at the frame over the audio queued towards the listener, under the new
    // generation, with the segment `next` behind it where given; false (nothing changed) where that cannot be
    // done.
    bool jumpInQueue(
        std::uint64_t generation, std::int64_t startFrame, bool fadeIn, const std::shared_ptr<AudioDecoder>& next);
    // Render thread (inside run()): the ring frame where the current file ended, while the listener
    // has not reached it and it can still be written over; none otherwise.
    std::optional<std::int64_t> currentEndInQueue(std::uint64_t generation);
    void resumeRendering();
    // Queues the opened file behind the current one as prescheduleNextIfCompatible() does.
    bool queueNextFile(std::shared_ptr<AudioDecoder> next, const QUrl& url);
    // A track gain cell for a file queued next, at the gain setNextTrackGain() gave.
    std::shared_ptr<std::atomic<float>> makeNextTrackGainCell() const;
    // What a next file opened in the background is for: to be queued behind the current one, or to take the
    // pending one's place.
    enum class NextFile { queue, replace };
    // prescheduleNextInBackground(), or replaceNextInBackground() with a file pending (AudioPlaybackEngine.cpp).
    void openNextInBackground(
        const QUrl& url, std::function<bool()> stillWanted, std::function<void()> queued, NextFile next);
    // Puts the opened file in the pending one's place, in one step; false (nothing changed) where it cannot.
    bool replaceNextFile(const std::shared_ptr<AudioDecoder>& next, const QUrl& url);
    // Takes the pending file out of the player, with `next` (where given) in its place, leaving m_pending*
    // as they are. The output frames the listener still hears between the current file's end and the start of
    // `next` (0 where it follows at once); none (nothing changed) where it cannot be done.
    std::optional<std::int64_t> swapPending(
        const std::shared_ptr<AudioDecoder>& next, const std::shared_ptr<std::atomic<float>>& nextTrackGain = nullptr);
    // Drops the pending file and any preschedule still opening.
    void clearPending();
    void onSegmentEnded(std::uint64_t generation, std::int64_t ringPosition, std::int64_t fileFrame); // render thread
    void addEndMark(const EndMark& mark);
    void checkEndMarks();
    void completeSegment(std::uint64_t generation, std::int64_t fileFrame);

    // Device switches and output faults (AudioPlaybackEngine_Recovery.cpp).
    // Where a device switch leaves the old output: the current file's position to play on from, and the
    // seconds until the listener has heard the old output's fade (0 without one).
    struct HandOver {
        double resumeAt;
        double untilHeard;
    };
    // Ends a wind-down and lets go of the old output: where it can, it takes the sound out over a fade and is
    // left to play that out by itself; otherwise it is stopped where it is.
    HandOver letGoOfOutput();
    // Seconds until the listener has heard up to the ring frame (0 for an output without a clock).
    double secondsUntilHeard(std::int64_t ringFrame);
    // The server moved the output to another device by itself.
    void adoptMovedOutput();
    void onOutputFault(); // the output's thread
    void handleConfigurationChange();
    void recoverPlayback();
    void adoptOutputFormat();

    SpectrumModel* m_spectrum;
    std::unique_ptr<SpectrumTap> m_spectrumTap; // fed by the render thread, which goes first
    std::unique_ptr<AudioSink> m_output;
    RenderControls m_controls;
    std::unique_ptr<SpscRing> m_ring;
    std::unique_ptr<RenderThread> m_render;

    std::shared_ptr<AudioDecoder> m_file;
    // Grows with every load and unload; a file opened for an older one is let go of.
    std::uint64_t m_loadGeneration = 0;
    int m_filesOpening = 0;
    std::shared_ptr<AudioDecoder> m_pendingNextFile;
    QUrl m_pendingNextUrl;
    // Output seconds the output still played of a pending file that another replaced after the current file's
    // end (replaceNextFile()): they lie between the two files, so the chain's clock leaves them out.
    double m_pendingOffsetSeconds = 0;
    // Grows with every preschedule asked for and every drop of the pending file; a file opened
    // for an older request is let go of.
    std::uint64_t m_prescheduleRequest = 0;
    int m_nextFilesOpening = 0;
    // Where the current file's audio really stopped, once its end was heard.
    std::optional<std::int64_t> m_endedAtFrame;
    std::int64_t m_segmentStartFrame = 0;
    std::uint64_t m_scheduleGeneration = 0;
    double m_lastValidElapsed = 0;
    std::optional<AudioFormat> m_graphFormat;
    double m_chainPriorSeconds = 0;
    bool m_isPlaying = false;
    bool m_scheduled = false; // the player holds audio of the current schedule still to come
    // Paused over a fade: the player was emptied; resume() schedules the file again from here.
    std::optional<double> m_pausedAt;
    // Paused where the fade ran on into the file queued behind the current one: the position there, taken
    // up once that file is adopted as the current one (the end of the current file is reported meanwhile).
    std::optional<double> m_pausedInNextAt;
    double m_volume = 0.72;
    double m_trackGainDb = 0;
    double m_nextTrackGainDb = 0;
    // The track gain of the current file and of the pending one, each heard with its file's audio.
    std::shared_ptr<std::atomic<float>> m_trackGainCell;
    std::shared_ptr<std::atomic<float>> m_pendingTrackGainCell;
    EqualizerSettings m_equalizer;

    AudioFormat m_outputFormat; // of the open output; invalid before it was opened
    mutable int m_probedOutputRate = 0;
    bool m_engineRunning = false;
    bool m_outputSuspended = false; // running, but paused after idling
    int m_graphRebuilds = 0;
    std::vector<EndMark> m_endMarks;
    QTimer m_endMarkTimer;
    QTimer m_idleTimer;
    QTimer m_replaceTimer;
    QElapsedTimer m_lastReplace;
    bool m_replacePending = false;

    // While the output plays out a stop's fade: the ring frame where the silence after it starts.
    std::optional<std::int64_t> m_windDownEnd;
    std::int64_t m_windDownQuiet = 0; // where what the controls ring on after the stop's fade has died away
    QTimer m_windDownTimer;
    int m_lateJoins = 0;

    std::atomic<bool> m_faultPosted { false };
    std::atomic<bool> m_defaultChangePosted { false };
    std::atomic<bool> m_movePosted { false };
    QTimer m_recoveryTimer;
    int m_recoveryAttempt = 0;
    std::uint64_t m_recoveryGeneration = 0; // the schedule a pending retry belongs to
};

} // namespace quillmere
