#pragma once

// The render thread: keeps the output ring filled from the render graph, a
// block at a time, while the output runs. It owns the graph; the main thread
// changes it only through run(), which carries a function over and waits
// until the thread has executed it between two blocks. It keeps the mixer's
// output of the last second (the history), so that the audio queued towards
// the listener can be played again through changed controls
// (replaceQueued()).
//
// The controls' state is kept at every kKeptControlsFrames-th ring frame of
// the history, so that audio played again goes on from exactly where the
// controls stood for the audio before it: a replay joins what was queued, and
// the audio after a seek's fade continues what the controls made of that fade.
//
// Thread: the public functions on the main thread (wake() from any thread,
// including the PulseAudio callback: it only posts a semaphore). The
// segment-end listener runs on the render thread. Main thread to render
// thread: an atomic mailbox and a semaphore; render thread to main thread:
// atomics for the player's start and the listener (which posts a queued call).

#include "audio/AudioFormat.h"
#include "audio/RenderGraph.h"

#include <semaphore.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace quillmere {

class AudioSink;
class RenderControls;
class SpscRing;

class RenderThread {
public:
    // A segment of the generation ended; ringPosition is the ring frame right after its last frame,
    // fileFrame the frame of its file where it stopped.
    using SegmentEndListener
        = std::function<void(std::uint64_t generation, std::int64_t ringPosition, std::int64_t fileFrame)>;
    // sink: told after each block was written to the ring, and asked to replace queued audio.
    RenderThread(RenderControls& controls, SegmentEndListener segmentEnded, AudioSink& sink);
    ~RenderThread();
    RenderThread(const RenderThread&) = delete;
    RenderThread& operator=(const RenderThread&) = delete;

    // Runs the function on the render thread between two blocks and returns
    // when it is done. It may use graph(), setRing() and the halt functions.
    void run(const std::function<void()>& function);

    // Render thread (inside run()).
    RenderGraph& graph() { return m_graph; }
    // The ring to fill; fillFrames is how far ahead of the output it is filled. Allocates the history
    // (for historyFrames of the graph's output format): only after the graph was configured.
    void setRing(SpscRing* ring, int fillFrames, int historyFrames);
    // Plays the audio queued towards the listener again, from as early as the sink can replace it,
    // through the controls as they are now, and hands it to the sink in place of what it queued.
    void replaceQueued();
    // The same, taking that audio out to silence over the given frames, and silence after them, from where a
    // change of course can go in (where the queue does not reach that far, the next block rendered fades
    // out); returns the ring frame where the fade ends, or none where nothing queued can be replaced. The
    // fade is made before the controls, as every fade: an equalizer rings on after it, as it would on the
    // faded audio itself, until quietFrom().
    std::optional<std::int64_t> fadeOutQueued(int frames);
    // The ring frame from which what the last fadeOutQueued() left is silent as heard (at most where the
    // queue ended then: the silence rendered after it goes on through the controls).
    std::int64_t quietFrom() const { return m_quietFrom; }
    // The first ring frame from which the audio queued towards the listener can still be rendered anew
    // (jump(), join()); none when nothing can be (the output cannot replace what it queued, or is paused).
    std::optional<std::int64_t> rewritableFrom();
    // Render the player as it now stands anew and hand that to the sink in place of what it queued; only
    // where rewritableFrom() gave a frame. A jump (a seek) goes in as early as the sink can replace, but
    // not before notBefore; with fadeInFrames, the player's start rises from silence over as many frames.
    void jump(std::int64_t notBefore = 0, int fadeInFrames = 0);
    // A seek while playing: the player holds the new schedule. Renders it, then takes the queued audio out
    // over fadeOutFrames from where the sink can replace it once that is done, and brings the new audio in
    // right after the fade, rising from silence over fadeInFrames: however long the rendering took, no
    // silence lies between the two. False (nothing changed) where nothing queued can be replaced.
    bool seek(int fadeOutFrames, int fadeInFrames);
    // A next file joined where the last one ended, at the seam (at or after rewritableFrom()): it goes on
    // from the audio before, or, with fadeInFrames, rises from silence over as many frames.
    void join(std::int64_t seam, int fadeInFrames = 0);

    // Where the latest segment ended in the ring, and its schedule's generation; none before any did.
    struct SegmentEndPoint {
        std::uint64_t generation = 0;
        std::int64_t ringPosition = 0;
    };
    std::optional<SegmentEndPoint> lastSegmentEnd() const { return m_lastEnd; }
    // Stops producing until resume(); the ring may then be reset by its consumer's side.
    void halt() { m_halted = true; }
    void resume() { m_halted = false; }
    bool isHalted() const { return m_halted; }
    // Starts a new schedule: the player's start is looked for again.
    void beginGeneration(std::uint64_t generation);

    // Whether the output consumes the ring; the thread produces only then.
    void setOutputRunning(bool running);
    // Wakes the thread (the ring has room, or something changed).
    void wake();
    // The output took frames and readableFrames are left in the ring (the output's thread): wakes the thread
    // once the ring has fallen a refill step below its fill. Each wake-up costs about as much as the audio it
    // refills, so the step is long unless something needs the audio rendered in short steps: while `fine`
    // reads true, fineFrames; otherwise coarseFrames. Steps of 0 wake it each time.
    void outputConsumed(int readableFrames);
    // Main thread, before the output is attached to the ring; the steps may change later (inside run()).
    void setRefillSteps(int fineFrames, int coarseFrames);
    void setFineRefill(std::shared_ptr<const std::atomic<bool>> fine) { m_fineRefill = std::move(fine); }

    // Processor time the render thread has used so far, in seconds (for measurements).
    double cpuSeconds() const;
    // Frames of the queued audio played again through the controls so far (for tests and measurements).
    std::int64_t replayedFrames() const { return m_replayedFrames.load(std::memory_order_relaxed); }

    // Ring frame of the player's first frame in this generation, once it was rendered.
    std::optional<std::int64_t> playerStartFrame(std::uint64_t generation) const;

    // The controls' state is kept at each ring frame that is a multiple of this.
    static constexpr int kKeptControlsFrames = 256;

private:
    void loop();
    void renderBlock();
    void segmentEnded(std::uint64_t generation, std::int64_t ringPosition, std::int64_t fileFrame);
    void playerStartedAt(std::int64_t ringPosition);
    void remember(std::int64_t position, const float* mixed, int frames);
    // The first ring frame of the queued audio that can be replaced, where there is any.
    std::optional<std::int64_t> replaceableQueued();
    // Where nothing queued lies far enough ahead of the listener to be replaced (a busy machine let the queue run
    // low): renders the next block taken out to silence over the frames and adds it to the ring; the ring frame
    // where the silence starts, or none.
    std::optional<std::int64_t> fadeOutAtWriteHead(int frames);
    // Plays the history of ring frames [from, to) through the controls as they are now, into m_replayed.
    void replayThroughControls(std::int64_t from, std::int64_t to);
    // Runs mixed frames for the ring frames from position on through the controls into out (which may be
    // mixed), taking the controls as they are now and keeping the chain's state at each frame that is a
    // multiple of kKeptControlsFrames.
    void controlsOver(std::int64_t position, const float* mixed, float* out, int frames);
    // Sets the controls to where they stood at the ring frame when the audio queued was rendered (from the
    // latest state kept before it, on through the history): false where that is not known. Otherwise the
    // equalizer settles on the history before the frame, roughly.
    bool continueControlsAt(std::int64_t position);
    void settleControlsBefore(std::int64_t position);
    // The states kept for ring frames after position no longer describe the audio queued there.
    void forgetKeptControlsAfter(std::int64_t position);
    // Keeps the chain's state as it stands for the ring frame (m_startControls).
    void keepStartControls(std::int64_t position);
    // From the ring frame on, the audio is that of the file with the cell's track gain.
    void addGainSwitch(std::int64_t position, TrackGainCell cell);
    void addGainSwitches(std::int64_t blockStart, const RenderGraph::Block& block);
    // The audio from the ring frame on is rendered anew: the files' places found before no longer hold there.
    void dropGainSwitchesFrom(std::int64_t position);
    // Switches the chain to the file whose audio starts at the ring frame, if one does; the first ring frame
    // after it where another does (or max).
    std::int64_t takeGainSwitchAt(std::int64_t position);
    // Plays up to the given number of frames of the queued audio, from the first that can be replaced, through
    // the controls into m_replayed, once: the frames [from, to) replayed, and the first of them that can still be
    // replaced once that is done (start); none where nothing can be replaced.
    struct Replayed {
        std::int64_t from;
        std::int64_t start;
        std::int64_t to;
    };
    std::optional<Replayed> replayReplaceable(std::int64_t frames);
    // Renders the player from the ring frame on over what was queued (see jump(), seek() and join()), the
    // controls going on from where they stood for the audio before that frame. How it goes in: where it was
    // asked to; as early as the sink can replace once it is rendered (a jump); or there, after the queued
    // audio taken out over fadeOutFrames (a seek).
    enum class Over { atFrom, asEarlyAsNow, afterAFadeOut };
    // cellAtFrom: the track gain of the file whose audio goes in at from (a join), if any.
    void renderOver(std::int64_t from, Over over, int fadeOutFrames = 0, const TrackGainCell& cellAtFrom = nullptr);
    // fadeOutQueued() where the controls have no memory: only the fade is played again, from where the listener
    // is once that is done.
    std::optional<std::int64_t> fadeOutWithoutMemory(int frames);
    // Writes mixed frames back into the history from the ring frame to its end.
    void restoreHistory(std::int64_t from, const float* mixed);
    // The history of ring frames [first, last), as the mixer gave it, into out.
    void copyHistory(std::int64_t first, std::int64_t last, float* out) const;
    // Calls piece(history, frames, offset in out's samples) for each of the one or two pieces of the circle
    // that hold ring frames [first, last).
    template <typename Piece> void forEachHistoryPiece(std::int64_t first, std::int64_t last, Piece piece) const;
    // Runs the history of ring frames [first, last) through the controls into out (warmUp: only settles
    // the equalizer on it).
    void replayHistory(std::int64_t first, std::int64_t last, float* out, bool warmUp);
    void runPendingFunction();

    RenderGraph m_graph;
    SegmentEndListener m_segmentEnded;
    AudioSink& m_sink;

    // Render-thread state.
    SpscRing* m_ring = nullptr;
    int m_fillFrames = 0;
    // The history: the mixer's output for ring frames [m_historyStart, m_historyEnd), kept at
    // m_history[(position % capacity) * channels].
    std::vector<float> m_history;
    std::vector<float> m_replayed;
    // Audio rendered anew by rewrite(), as output and as the mixer gave it: room for the history and a block.
    std::vector<float> m_rewritten;
    std::vector<float> m_rewrittenMixed;
    // The chain's state at ring frame m_keptAt[i], for the frames that are multiples of kKeptControlsFrames,
    // in a circle as long as the history (-1: none kept in that place).
    std::vector<ControlChain::State> m_keptControls;
    std::vector<std::int64_t> m_keptAt;
    // The chain's state at the ring frame where audio last went in over what was queued, or where the history
    // began again: replays from before the first frame kept after it go on from there (-1: none).
    ControlChain::State m_startControls;
    std::int64_t m_startControlsAt = -1;
    std::vector<float> m_settling; // history between a kept state and a frame, run through the controls
    // While the queue is played again for a control change: the ring frame from which the controls as they
    // are now are taken; before it, the audio goes through them as they stood when it was queued.
    std::int64_t m_newControlsFrom = std::numeric_limits<std::int64_t>::min();
    // How long playing the queue again took, per frame, the last time (to tell how far the listener goes on
    // meanwhile).
    double m_replayNsPerFrame = 400;
    // Where each file's audio starts in the ring, oldest first: as far back as the history reaches.
    struct GainSwitch {
        std::int64_t position = 0;
        TrackGainCell cell;
    };
    std::array<GainSwitch, 16> m_gainSwitches {};
    int m_gainSwitchCount = 0;
    std::int64_t m_quietFrom = 0;
    // How far the listener may go on while audio is made to go in over what was queued (from the last time).
    std::int64_t m_handOverLeadFrames = 0;
    std::optional<SegmentEndPoint> m_lastEnd;
    std::optional<std::int64_t> m_heldAt; // the ring frame where the mixer last set its resampler aside
    int m_historyCapacity = 0;
    std::int64_t m_historyStart = 0;
    std::int64_t m_historyEnd = 0;
    bool m_halted = false;
    std::uint64_t m_generation = 0;

    std::atomic<bool> m_outputRunning { false };
    std::atomic<std::int64_t> m_replayedFrames { 0 };
    // Read by the output's thread.
    std::atomic<int> m_wakeFill { 0 };
    std::atomic<int> m_fineStep { 0 };
    std::atomic<int> m_coarseStep { 0 };
    std::shared_ptr<const std::atomic<bool>> m_fineRefill;
    std::atomic<bool> m_quit { false };
    const std::function<void()>* m_function = nullptr; // valid while m_posted != m_done
    std::atomic<std::uint32_t> m_posted { 0 };
    std::atomic<std::uint32_t> m_done { 0 };
    std::atomic<std::uint64_t> m_startGeneration { 0 }; // 0 while m_startFrame is being written
    std::atomic<std::int64_t> m_startFrame { 0 };
    sem_t m_wake;
    std::thread m_thread;
};

} // namespace quillmere
