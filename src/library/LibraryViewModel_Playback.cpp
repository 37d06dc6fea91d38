// Playing: play and pause, next and previous, starting one queue entry, the
// two ways playback stops, what follows a failure, and the engine's reports.
//
// Every start names a queue entry and goes through playItemAt(). A start the
// user asked for that fails stays where it is and says so; an automatic one
// passes over a file that cannot play to the next entry, through the
// controller's advance loop. Only a fault of the file itself marks it missing:
// when the sound output fails, playback stops with the failure shown and
// nothing is skipped or marked.

#include "library/LibraryViewModel.h"

#include "model/TextCompare.h"
#include "model/TrackMetadataLoader.h"
#include "platform/Logging.h"

namespace quillmere {

void LibraryViewModel::togglePlayback()
{
    if (m_playback->isOpening()) {
        // The file of a start is still opening (on slow storage, for seconds): it opens in the state asked for last.
        const bool play = !m_isPlaying;
        m_playback->playWhenOpen = play;
        if (!play)
            m_playback->stopProgressTimer();
        setPlaying(play);
        return;
    }
    if (m_isPlaying) {
        m_audio->pause();
        setPlaying(false);
        m_playback->stopProgressTimer();
        updateNowPlayingInfo();
        return;
    }
    if (m_audio->hasLoadedFile()) {
        if (const std::optional<PlaybackFailure> failure = m_playback->resume()) {
            handlePlaybackFailure(*failure);
            return;
        }
        if (m_audio->isPlaying()) {
            setPlaying(true);
            m_playback->startProgressTimer();
            updateNowPlayingInfo();
            attemptGaplessPreschedule();
            return;
        }
        // The file had played out, with nothing after it: a start afresh, as after the end of the queue.
        m_playback->unload();
    }

    // An entry whose removal is being made counts as gone already, as for Next.
    std::optional<qsizetype> start = m_queue.currentIndex();
    if (start && !isSteppable(*start))
        start.reset();
    for (qsizetype index = 0; !start && index < m_queue.size(); ++index) {
        if (isSteppable(index))
            start = index;
    }
    if (!start) {
        showStatus(L10n::text(L10nKey::nothingToPlay, resolvedLanguage()), true);
        return;
    }
    playItemAt(*start, true);
}

void LibraryViewModel::playNext(bool manual)
{
    m_playback->advance(manual, [this](bool manualStep) { advanceOnce(manualStep); });
}

void LibraryViewModel::advanceOnce(bool manual)
{
    const std::optional<qsizetype> current = m_queue.currentIndex();
    const NavigationStep step = QueueNavigator::next(navigationQueue(), { m_isShuffleEnabled, m_repeatMode }, manual,
        *QRandomGenerator::global(), m_playback->knownUnplayable(current), m_playback->shuffleDeck(current));
    switch (step.action) {
    case NavigationStep::Action::none:
        return;
    case NavigationStep::Action::finish:
        finishPlaybackAtQueueEnd();
        return;
    case NavigationStep::Action::play:
        break;
    }
    if (step.newShuffleCycle) {
        m_queue.clearPlayed();
        m_playback->forgetShuffleDeck();
    }
    if (!manual && m_playback->wouldRepeatEmptyRun(m_queue.at(step.index).id())) {
        finishPlaybackAtQueueEnd(); // each empty file counted once; going round again would never end
        return;
    }
    m_playback->rememberSearch(current, step.searched);
    playItemAt(step.index, manual);
}

void LibraryViewModel::playPrevious()
{
    const NavigationStep step = QueueNavigator::previous(
        navigationQueue(), { m_isShuffleEnabled, m_repeatMode }, *QRandomGenerator::global());
    if (step.action != NavigationStep::Action::play)
        return;
    if (step.newShuffleCycle)
        m_queue.clearPlayed();
    playItemAt(step.index, true);
}

NavigationQueue LibraryViewModel::navigationQueue() const
{
    return {
        .size = m_queue.size(),
        .current = m_queue.currentIndex(),
        .isPlayable = [this](qsizetype index) { return isSteppable(index); },
        .wasPlayed = [this](qsizetype index) { return m_queue.wasPlayed(m_queue.at(index).id()); },
    };
}

bool LibraryViewModel::isSteppable(qsizetype index) const
{
    if (!m_queue.at(index).sourceURL())
        return false;
    // An entry whose removal is still being made counts as gone already: started now, it would stop again as
    // soon as the removal shows.
    const QString& path = m_queue.pathAt(index);
    return !m_cloudPendingPaths.contains(path) && !m_unavailablePaths.contains(path)
        && !m_pendingRemoval.contains(pathKey(path));
}

void LibraryViewModel::playItem(const QUuid& id, bool userInitiated)
{
    if (const std::optional<qsizetype> index = m_queue.indexOf(id))
        playItemAt(*index, userInitiated);
}

void LibraryViewModel::playItemAt(qsizetype index, bool userInitiated)
{
    const QueueItem entry = m_queue.at(index);
    if (userInitiated && entry.isPlaying && m_audio->hasLoadedFile()) {
        togglePlayback();
        return;
    }
    const ResolvedLanguage language = resolvedLanguage();
    if (!entry.sourceURL()) {
        showStatus(L10n::text(L10nKey::nothingToPlay, language), true);
        return;
    }
    const QString path = m_queue.pathAt(index);

    if (isCloudEvicted(path)) {
        invalidateAvailabilityScan();
        m_cloudPendingPaths.insert(path);
        Q_EMIT cloudPendingPathsChanged();
        if (userInitiated) {
            if (startCloudDownloads({ path }) > 0)
                showStatus(L10n::downloadingTrack(entry.title, language), false);
            else
                showStatus(L10n::cloudDownloadRefused(entry.title, language), true);
        } else {
            playNext(false);
        }
        return;
    }
    if (!m_availability->probes().isReadable(path)) {
        markUnavailable(path);
        showStatus(L10n::playbackFailure(entry.title, language), true);
        if (!userInitiated)
            playNext(false);
        return;
    }

    // Compared first: a start must not announce availability sets it leaves as they are.
    invalidateAvailabilityScan();
    if (m_unavailablePaths.remove(path)) {
        m_playback->forgetShuffleDeck(); // other entries of this file are playable again
        Q_EMIT unavailablePathsChanged();
    }
    if (m_cloudPendingPaths.remove(path)) {
        m_playback->forgetShuffleDeck();
        Q_EMIT cloudPendingPathsChanged();
    }
    m_queue.setCurrent(index);
    Q_EMIT playlistChanged();
    selectAlbum(entry);
    m_queue.markPlayed(entry.id());
    m_playback->currentPlaybackIsUserInitiated = userInitiated;
    followEntryArtwork(entry);
    startPlayer(*entry.sourceURL(), entry.id());
}

// The file is opened off the main thread; the start goes on when it is open,
// unless another start or a stop came first. Meanwhile the start shows in the
// state it is to take, and Play/Pause only changes what it is to do once the
// file is open: play, or wait paused at the beginning. A start the user asked
// for plays; one of the automatic advance takes the state asked for last, so
// that a pause sent while a file that then fails was opening holds for the
// file the advance opens after it. Returns false when it failed at once (an
// engine that opens files at once); the track-change notice follows a start
// that plays.
bool LibraryViewModel::startPlayer(const QUrl& url, const QUuid& entryID)
{
    m_playback->isScrubbing = false;
    if (m_playback->currentPlaybackIsUserInitiated)
        m_playback->playWhenOpen = true;
    auto started = std::make_shared<bool>(true);
    m_playback->load(url, [this, url, entryID, started](std::optional<PlaybackFailure> failure) {
        const bool play = m_playback->playWhenOpen;
        if (!failure) {
            m_playback->playWhenOpen = true; // taken by this file; the next one opened plays unless told otherwise
            applySoundCheck(trackPath(url));
            failure = play ? m_playback->playFromStart() : m_playback->pauseAtStart();
        }
        if (failure) {
            qCCritical(lcLibrary, "engine load/play failed: %s", qUtf8Printable(failure->message));
            *started = false;
            handlePlaybackFailure(*failure);
            return;
        }
        const QString path = trackPath(url);
        PathTable<qint64> counts = m_playCounts;
        counts.insert(path, counts.value(path, 0) + 1);
        setPlayCounts(std::move(counts));
        setPlaying(play);
        setProgress(0);
        setElapsedTime(QStringLiteral("0:00"));
        m_playback->elapsedSeconds = 0;
        if (play)
            m_playback->startProgressTimer();
        else
            m_playback->stopProgressTimer();
        m_playback->noteStarted(entryID, m_playback->currentPlaybackIsUserInitiated);
        updateNowPlayingInfo();
        attemptGaplessPreschedule();
        if (!play) {
            qCInfo(lcLibrary, "startPlayer: engine paused at the start, duration=%f", m_audio->duration());
            return;
        }
        qCInfo(lcLibrary, "startPlayer: engine playing, duration=%f", m_audio->duration());
        if (const std::optional<qsizetype> index = m_queue.indexOf(entryID))
            notifyTrackChange(m_queue.at(*index));
    });
    if (m_playback->isOpening())
        setPlaying(m_playback->playWhenOpen);
    return *started;
}

void LibraryViewModel::handlePlaybackFailure(const PlaybackFailure& failure)
{
    qCCritical(lcLibrary, "playback failed: %s",
        failure.message.isEmpty() ? "unknown error" : qUtf8Printable(failure.message));
    const QueueItem* current = m_queue.current();
    const QString title = current ? current->title : QString();
    if (failure.cause == PlaybackFailure::Cause::output) {
        // Not the file's fault: nothing is marked, nothing skipped.
        showStatus(L10n::playbackFailure(title, resolvedLanguage()), true);
        stopPlayer(true);
        return;
    }
    if (current && current->sourceURL())
        markUnavailable(m_queue.pathAt(*m_queue.currentIndex()));
    showStatus(L10n::playbackFailure(title, resolvedLanguage()), true);
    if (m_playback->currentPlaybackIsUserInitiated)
        stopPlayer(true);
    else
        playNext(false);
}

void LibraryViewModel::stopPlayer(bool keepSelection)
{
    m_playback->unload();
    m_playback->stopProgressTimer();
    setPlaying(false);
    setProgress(0);
    setElapsedTime(QStringLiteral("0:00"));
    m_playback->elapsedSeconds = 0;
    if (!keepSelection && m_queue.currentIndex()) {
        m_queue.setCurrent(std::nullopt);
        Q_EMIT playlistChanged();
    }
    updateNowPlayingInfo();
}

void LibraryViewModel::finishPlaybackAtQueueEnd()
{
    m_playback->unload();
    m_playback->stopProgressTimer();
    setPlaying(false);
    setProgress(1);
    if (const QueueItem* current = m_queue.current())
        setElapsedTime(current->duration);
    updateNowPlayingInfo();
}

void LibraryViewModel::handleTrackEnd()
{
    setPlaying(false);
    playNext(false);
}

void LibraryViewModel::handlePlaybackInterrupted(const QString& message)
{
    qCCritical(lcLibrary, "playback interrupted: %s", qUtf8Printable(message));
    setPlaying(false);
    m_playback->stopProgressTimer();
    const QueueItem* current = m_queue.current();
    showStatus(L10n::playbackFailure(current ? current->title : QString(), resolvedLanguage()), true);
    updateNowPlayingInfo();
}

} // namespace quillmere
