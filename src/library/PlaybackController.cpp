/*
 * Connects the view model to the engine: the constructor routes the engine's reports to the hooks
 * and the destructor unhooks them. Loads and pre-schedules use the engine's background interface
 * when a dynamic_cast finds it, else call the engine directly. A request counter decides which
 * load may clear the opening flag. advance() flattens nested advance requests into one loop, and
 * the search hint and shuffle deck live only for that loop. judgeEnd() grows or empties the run of
 * empty files at each end.
 */
#include "library/PlaybackController.h"

#include "audio/BackgroundLoading.h"
#include "audio/BackgroundPrescheduling.h"
#include "audio/PlaybackEngine.h"
#include "platform/Scheduler.h"

#include <utility>

namespace quillmere {
namespace {

// Success gives none; otherwise the caller's cause goes with the engine's message, so a load
// reports a file failure and any schedule or resume an output failure.
std::optional<PlaybackFailure> failureOf(const EngineStatus& status, PlaybackFailure::Cause cause)
{
    if (status.ok())
        return std::nullopt;
    return PlaybackFailure { cause, status.errorMessage() };
}

} // namespace

PlaybackController::PlaybackController(PlaybackEngine& engine, Scheduler& scheduler, Hooks hooks)
    : m_engine(engine)
    , m_hooks(std::move(hooks))
{
    // Each firing only forwards to hooks.tick; the timer runs only between startProgressTimer()
    // and stopProgressTimer().
    m_progressTimer = scheduler.makeTimer(TimerKind::repeating, [this] { m_hooks.tick(); });

    // The engine belongs to the view model, which owns this object too: the
    // reports reach this object while it exists and are taken away with it.
    m_engine.onTrackEnd = [this] {
        judgeEnd();
        // A pre-scheduled file took over and the hook gets its URL; with nothing pending, playback
        // has ended.
        if (const std::optional<QUrl> next = m_engine.adoptPrescheduledTrack())
            m_hooks.adopted(*next);
        else
            m_hooks.ended();
    };
    m_engine.onGraphRebuilt = [this] { m_hooks.graphRebuilt(); };
    m_engine.onPlaybackInterrupted = [this](const QString& message) { m_hooks.interrupted(message); };
    m_engine.onLengthFound = [this](const QUrl& url, double seconds) {
        // lengthFound alone is checked for being set; the other hooks are called unchecked, and
        // calling an empty std::function throws std::bad_function_call.
        if (m_hooks.lengthFound)
            m_hooks.lengthFound(url, seconds);
    };
}

PlaybackController::~PlaybackController()
{
    // The lambdas capture `this`, so they are cleared before this object goes and a later report
    // reaches no freed controller.
    m_engine.onTrackEnd = nullptr;
    m_engine.onGraphRebuilt = nullptr;
    m_engine.onPlaybackInterrupted = nullptr;
    m_engine.onLengthFound = nullptr;
}

void PlaybackController::load(const QUrl& url, std::function<void(std::optional<PlaybackFailure>)> loaded)
{
    // Each load takes a new number. Load A gets 1 and load B gets 2, so A's report sees 1 != 2 and
    // leaves the opening flag set for B.
    const quint64 request = ++m_loadRequest;
    // An engine that cannot open files elsewhere loads at once.
    auto* background = dynamic_cast<BackgroundLoading*>(&m_engine);
    // The direct path clears the opening flag before `loaded` runs, so the callback already sees
    // isOpening() false.
    if (!background) {
        m_opening = false;
        loaded(failureOf(m_engine.load(url), PlaybackFailure::Cause::file));
        return;
    }
    m_opening = true;
    background->loadInBackground(url, [this, request, loaded = std::move(loaded)](const EngineStatus& status) {
        // Only the newest load's report clears the flag; a stale report leaves it as the newer
        // load set it.
        if (request == m_loadRequest)
            m_opening = false;
        loaded(failureOf(status, PlaybackFailure::Cause::file));
    });
}

void PlaybackController::unload()
{
    // The new number makes the report of any load still opening leave the opening flag alone.
    ++m_loadRequest;
    m_opening = false;
    playWhenOpen = true;
    m_engine.unload();
}

void PlaybackController::prescheduleNext(
    const QUrl& url, std::function<bool()> stillWanted, std::function<void()> queued)
{
    // An engine that cannot open files elsewhere (a test's fake) queues at once.
    auto* background = dynamic_cast<BackgroundPrescheduling*>(&m_engine);
    if (!background) {
        // Without a background opener `stillWanted` is never asked, and `queued` runs only when
        // the engine accepts the file as compatible.
        if (m_engine.prescheduleNextIfCompatible(url))
            queued();
        return;
    }
    background->prescheduleNextInBackground(url, std::move(stillWanted), std::move(queued));
}

void PlaybackController::replaceNext(const QUrl& url, std::function<bool()> stillWanted, std::function<void()> queued)
{
    auto* background = dynamic_cast<BackgroundPrescheduling*>(&m_engine);
    if (!background) {
        // The old pre-schedule goes first, so when the new file is not compatible nothing stays
        // queued.
        m_engine.invalidatePreschedule();
        if (m_engine.prescheduleNextIfCompatible(url))
            queued();
        return;
    }
    background->replaceNextInBackground(url, std::move(stillWanted), std::move(queued));
}

std::optional<PlaybackFailure> PlaybackController::playFromStart()
{
    // The first argument is the start position in seconds; the second is whether to play (true
    // here, false in pauseAtStart()).
    return failureOf(m_engine.scheduleSegment(0, true), PlaybackFailure::Cause::output);
}

std::optional<PlaybackFailure> PlaybackController::pauseAtStart()
{
    return failureOf(m_engine.scheduleSegment(0, false), PlaybackFailure::Cause::output);
}

std::optional<PlaybackFailure> PlaybackController::resume()
{
    return failureOf(m_engine.resume(), PlaybackFailure::Cause::output);
}

std::optional<PlaybackFailure> PlaybackController::seek(double seconds)
{
    // Passing the engine's own isPlaying() keeps a paused engine paused at the new position.
    return failureOf(m_engine.scheduleSegment(seconds, m_engine.isPlaying()), PlaybackFailure::Cause::output);
}

void PlaybackController::startProgressTimer()
{
    m_progressTimer->start(kProgressInterval);
}

void PlaybackController::stopProgressTimer()
{
    m_progressTimer->stop();
}

bool PlaybackController::isProgressTimerRunning() const
{
    return m_progressTimer->isActive();
}

void PlaybackController::advance(bool manual, const std::function<void(bool manual)>& step)
{
    // Several requests made during one step merge into one pending request. Manual is ORed in, so
    // an automatic request followed by a manual one leaves a manual request (true).
    if (m_advancing) {
        m_nextRequest = m_nextRequest.value_or(false) || manual;
        return;
    }
    m_advancing = true;
    std::optional<bool> request = manual;
    while (request) {
        // Cleared before the step, so only requests made by this step are picked up afterwards.
        m_nextRequest.reset();
        step(*request);
        // Takes the pending request and clears it; the loop stops when a step asked for none, so
        // the stack depth stays that of one step.
        request = std::exchange(m_nextRequest, std::nullopt);
    }
    m_advancing = false;
    // Valid only while nothing but the advance itself changed the queue.
    m_searchHint.reset();
    // The deck and its current entry are dropped with the hint, so the next advance lists its
    // candidates anew.
    m_deck = {};
    m_deckCurrent.reset();
}

ShuffleDeck* PlaybackController::shuffleDeck(std::optional<qsizetype> current)
{
    // Outside an advance no deck is handed out, so each pick then draws without one.
    if (!m_advancing)
        return nullptr;
    // An entry that stops being current may be fresh again; the deck may hold more than the fresh ones.
    if (m_deck.valid && m_deckCurrent && m_deckCurrent != current)
        m_deck.entries.push_back(*m_deckCurrent);
    // Remembered so the next call can tell whether the current entry changed.
    m_deckCurrent = current;
    return &m_deck;
}

qsizetype PlaybackController::knownUnplayable(std::optional<qsizetype> current) const
{
    // The hint counts only for the same current entry; otherwise 0 means search from the first
    // place. With current 5 and 3 searched, a later call for 5 skips 3 places.
    return m_searchHint && m_searchHint->current == current ? m_searchHint->searched : 0;
}

void PlaybackController::rememberSearch(std::optional<qsizetype> current, qsizetype searched)
{
    // Kept only inside an advance, whose end discards it; outside it, the queue could change
    // before the hint is read.
    if (m_advancing)
        m_searchHint = SearchHint { current, searched };
}

void PlaybackController::noteStarted(const QUuid& entryID, bool userInitiated)
{
    if (userInitiated)
        m_emptyRun.clear();
    // Remembered so judgeEnd() knows which entry's file ended.
    m_soundingEntry = entryID;
}

void PlaybackController::judgeEnd()
{
    // Before a pending file is adopted: the engine's current file is the one that ended.
    if (!m_soundingEntry)
        return;
    // Each end without audio adds the entry to the run, and any end with audio empties it. After
    // empty entries A then B, the run holds both, and wouldRepeatEmptyRun(A) is true.
    if (m_engine.endedWithoutAudio())
        m_emptyRun.insert(*m_soundingEntry);
    else
        m_emptyRun.clear();
}

} // namespace quillmere
