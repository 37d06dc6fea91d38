// Gapless playback, the view model's side: which queue entry the engine may
// queue behind the current file, and the bookkeeping of a track change when
// that file takes over, without touching the audio.
//
// The entry queued is remembered by its id, not by its file: a queue that
// holds one file twice ([A, B, A, C]) moves on to C after the second A instead
// of going back to the first.

#include "library/LibraryViewModel.h"

#include "model/TextCompare.h"
#include "model/TrackMetadataLoader.h"

#include <cmath>

namespace quillmere {

namespace {

// Neighbouring tracks further apart than this start the ordinary way, each with its own gain.
constexpr double kMaxGaplessGainStepDb = 2.0;

} // namespace

std::optional<qsizetype> LibraryViewModel::gaplessCandidate() const
{
    if (m_isShuffleEnabled || m_repeatMode == PlaybackRepeatMode::one || !m_audio->hasLoadedFile())
        return std::nullopt;
    const std::optional<qsizetype> current = m_queue.currentIndex();
    if (!current)
        return std::nullopt;
    std::optional<qsizetype> next;
    for (qsizetype index = *current + 1; !next && index < m_queue.size(); ++index) {
        if (isSteppable(index))
            next = index;
    }
    if (!next && m_repeatMode == PlaybackRepeatMode::all) {
        for (qsizetype index = 0; !next && index < m_queue.size(); ++index) {
            if (index != *current && isSteppable(index))
                next = index;
        }
    }
    return next;
}

std::optional<qsizetype> LibraryViewModel::gaplessTarget() const
{
    const std::optional<qsizetype> next = gaplessCandidate();
    if (!next)
        return std::nullopt;
    if (m_soundCheckEnabled) {
        // Compared as heard: two tracks the engine lifts to its ceiling join without a step, however far apart
        // their measured gains are.
        if (std::abs(trackGainAt(*m_queue.currentIndex()) - trackGainAt(*next)) > kMaxGaplessGainStepDb)
            return std::nullopt;
    }
    return next;
}

void LibraryViewModel::attemptGaplessPreschedule(bool replacing)
{
    const std::optional<qsizetype> next = gaplessTarget();
    if (!next) {
        if (replacing)
            refreshGaplessPreschedule();
        return;
    }
    // The file is opened off the main thread; once it is, it is queued only while its entry is still the one
    // to follow the same current entry. A refusal may mean another entry is queued already: that one stays
    // remembered.
    const QueueItem& entry = m_queue.at(*next);
    const QUrl url = *entry.sourceURL();
    const QUuid entryID = entry.id();
    const QUuid currentID = m_queue.current()->id();
    // Heard from the file's first frame, however late the track change reaches this side.
    m_audio->setNextTrackGain(trackGainAt(*next));
    auto stillWanted = [this, url, entryID, currentID] {
        const QueueItem* current = m_queue.current();
        const std::optional<qsizetype> target = gaplessTarget();
        return current && current->id() == currentID && target && m_queue.at(*target).id() == entryID
            && m_queue.at(*target).sourceURL() == url;
    };
    auto queued = [this, entryID] {
        m_prescheduledEntryID = entryID;
        m_replacingEntryID.reset();
    };
    if (replacing) {
        m_replacingEntryID = entryID;
        m_playback->replaceNext(url, std::move(stillWanted), std::move(queued));
    } else {
        m_replacingEntryID.reset(); // a request drops the one before
        m_playback->prescheduleNext(url, std::move(stillWanted), std::move(queued));
    }
}

void LibraryViewModel::replaceGaplessPreschedule()
{
    // With nothing queued yet, a file still opening to be queued is dropped and the queueing starts again.
    if (!m_prescheduledEntryID) {
        refreshGaplessPreschedule();
        return;
    }
    // The entry queued stays remembered while it is still queued: its file may take over before the new one
    // is open.
    attemptGaplessPreschedule(true);
}

void LibraryViewModel::refreshGaplessPreschedule()
{
    m_audio->invalidatePreschedule();
    m_prescheduledEntryID.reset();
    m_replacingEntryID.reset();
    attemptGaplessPreschedule();
}

void LibraryViewModel::followGaplessPreschedule()
{
    // The entry queued behind the current one stays queued while it is still the one that follows; so does
    // one whose file is being opened to take the place of the entry queued (a removal asked for the latter).
    const std::optional<qsizetype> next = gaplessCandidate();
    const std::optional<QUuid> nextID = next ? std::optional(m_queue.at(*next).id()) : std::nullopt;
    if (nextID && (nextID == m_prescheduledEntryID || nextID == m_replacingEntryID))
        return;
    replaceGaplessPreschedule();
}

void LibraryViewModel::advanceUIForGaplessTrack(const QUrl& url)
{
    const QString path = trackPath(url);
    std::optional<qsizetype> index;
    if (const std::optional<QUuid> id = std::exchange(m_prescheduledEntryID, std::nullopt))
        index = m_queue.indexOf(*id);
    if (index && (!pathEquals(m_queue.pathAt(*index), path) || m_pendingRemoval.contains(pathKey(path))))
        index.reset();
    if (!index) {
        playNext(false); // the entry left the queue, or is leaving it, while its file was waiting
        return;
    }
    const QueueItem entry = m_queue.at(*index);
    m_queue.setCurrent(*index);
    Q_EMIT playlistChanged();
    selectAlbum(entry);
    m_queue.markPlayed(entry.id());
    m_playback->currentPlaybackIsUserInitiated = false;
    followEntryArtwork(entry);
    m_playback->noteAdopted(entry.id());
    PathTable<qint64> counts = m_playCounts;
    counts.insert(path, counts.value(path, 0) + 1);
    setPlayCounts(std::move(counts));
    applySoundCheck(path);
    m_playback->elapsedSeconds = m_audio->elapsedSeconds();
    setElapsedTime(TrackMetadataLoader::formatDuration(m_playback->elapsedSeconds));
    setProgress(0);
    updateNowPlayingInfo();
    notifyTrackChange(entry);
    attemptGaplessPreschedule();
}

} // namespace quillmere
