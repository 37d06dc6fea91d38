#pragma once

// The view model's hand on the engine while it plays: the calls that start,
// resume and move playback, each failure sorted by its cause; the progress
// timer; the engine's reports; and the automatic advance, run as a
// loop. It assigns nothing that a view reads: the view model does, from what
// this object tells it.
//
// Failures: a load fails only for the file (it cannot be opened or decoded),
// every start, resume and playing schedule only for the sound output. Only a
// file failure may mark the file missing.
//
// The automatic advance: a start that fails asks for the next entry, which may
// fail in turn. A request made while an advance runs is queued behind it and
// run by the same loop, so a run of thousands of unplayable entries uses no
// more stack than one. The same loop remembers how far its in-order search got
// from the current entry, and the fresh entries its shuffle picks draw from,
// so such a run is one pass over the queue.
//
// Empty files: an entry whose file gives no audio ends as soon as it starts,
// whatever length its header states (a download cut after its metadata).
// What is judged is what was played: at the end, whether any frame came out of
// the decoder. Such entries played one after another form a run; the automatic
// advance must not start an entry of the run again (repeat one, repeat all
// through empty files), or it would count plays for ever without a sound. The
// run ends with the next end that had audio, or with a start the user asked for.
//
// The schedule generation lives in the engine: it drops the ends of schedules
// that a newer schedule or an unload replaced before they reach onTrackEnd.
//
// Thread: main thread, every member and every hook.

#include "library/QueueNavigator.h"

#include <QSet>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace quillmere {

class PlaybackEngine;
class Scheduler;
class Timer;

struct PlaybackFailure {
    enum class Cause {
        file, // the file cannot be opened or decoded
        output, // the sound output failed
    };
    Cause cause;
    QString message;
};

class PlaybackController {
public:
    // What the controller hands back to the view model.
    struct Hooks {
        std::function<void()> tick; // the progress timer fired
        std::function<void(const QUrl&)> adopted; // the pre-scheduled file took over without a gap
        std::function<void()> ended; // the scheduled audio played out with nothing pending
        std::function<void()> graphRebuilt;
        std::function<void(const QString&)> interrupted;
        // A file's audio ended before its stated length: the file and the seconds it really holds.
        std::function<void(const QUrl&, double)> lengthFound;
    };

    static constexpr std::chrono::milliseconds kProgressInterval { 250 };

    // Installs the engine's reports; they are removed again when this goes.
    PlaybackController(PlaybackEngine& engine, Scheduler& scheduler, Hooks hooks);
    ~PlaybackController();
    PlaybackController(const PlaybackController&) = delete;
    PlaybackController& operator=(const PlaybackController&) = delete;

    // --- Engine calls ---------------------------------------------------------
    // Opens the file off the main thread; `loaded` follows on the main thread with
    // the failure, if any, unless a later load or an unload() came first.
    void load(const QUrl& url, std::function<void(std::optional<PlaybackFailure>)> loaded);
    // Unloads the engine, dropping a load still opening.
    void unload();
    // Whether the file of a load is still being opened (neither loaded, failed nor dropped).
    bool isOpening() const { return m_opening; }
    // Queues the file to follow the current one gaplessly, opened off the main thread: `queued` runs once it
    // is, provided the request was not dropped meanwhile and `stillWanted` still says yes when it is open
    // (see BackgroundPrescheduling).
    void prescheduleNext(const QUrl& url, std::function<bool()> stillWanted, std::function<void()> queued);
    // The same where another file may be queued already: it stays queued until this one is open and then makes
    // way for it in one step (see BackgroundPrescheduling::replaceNextInBackground()).
    void replaceNext(const QUrl& url, std::function<bool()> stillWanted, std::function<void()> queued);
    // Plays the loaded file from its beginning.
    std::optional<PlaybackFailure> playFromStart();
    // Holds the loaded file paused at its beginning, ready for resume().
    std::optional<PlaybackFailure> pauseAtStart();
    std::optional<PlaybackFailure> resume();
    // Moves to the position, keeping the engine's play or pause state.
    std::optional<PlaybackFailure> seek(double seconds);

    // --- Progress timer ---------------------------------------------------------
    void startProgressTimer(); // restarts a running one
    void stopProgressTimer();
    bool isProgressTimerRunning() const;

    // --- State no view reads --------------------------------------------------------
    double elapsedSeconds = 0; // seconds into the current file at the last tick, seek or start
    bool isScrubbing = false; // a progress slider is dragged
    bool currentPlaybackIsUserInitiated = true; // how the current entry was started
    // Whether the file being opened plays once it is open, else waits paused at its start: the state asked for
    // last while it opened. It is true again once a file opened with it or after an unload; a file that failed
    // to open leaves it to the file the automatic advance opens next.
    bool playWhenOpen = true;

    // --- The automatic advance -------------------------------------------------------
    // Runs step(manual) now, or, inside a running advance, after its step.
    void advance(bool manual, const std::function<void(bool manual)>& step);
    // Places of the in-order search known unplayable for this current entry (see QueueNavigator::next).
    qsizetype knownUnplayable(std::optional<qsizetype> current) const;
    void rememberSearch(std::optional<qsizetype> current, qsizetype searched);
    // The shuffle picks' deck for this current entry while an advance runs; none otherwise.
    ShuffleDeck* shuffleDeck(std::optional<qsizetype> current);
    // Something other than a pick made entries fresh again (the history emptied, a file found again).
    void forgetShuffleDeck() { m_deck.valid = false; }

    // --- Empty files ------------------------------------------------------------------
    // An entry has started (after playFromStart() succeeded) or a pre-scheduled one took over.
    void noteStarted(const QUuid& entryID, bool userInitiated);
    void noteAdopted(const QUuid& entryID) { m_soundingEntry = entryID; }
    // Whether an automatic start of the entry would go round the run of empty files again.
    bool wouldRepeatEmptyRun(const QUuid& entryID) const { return m_emptyRun.contains(entryID); }

private:
    PlaybackEngine& m_engine;
    Hooks m_hooks;
    std::unique_ptr<Timer> m_progressTimer;
    bool m_opening = false;
    quint64 m_loadRequest = 0; // grows with every load and unload; the report of an older load ends no open

    bool m_advancing = false;
    std::optional<bool> m_nextRequest; // manual flag of a request made while advancing
    struct SearchHint {
        std::optional<qsizetype> current;
        qsizetype searched = 0;
    };
    std::optional<SearchHint> m_searchHint;
    ShuffleDeck m_deck;
    std::optional<qsizetype> m_deckCurrent;

    void judgeEnd(); // the sounding entry's audio played out
    std::optional<QUuid> m_soundingEntry; // the entry whose file the engine plays
    QSet<QUuid> m_emptyRun;
};

} // namespace quillmere
