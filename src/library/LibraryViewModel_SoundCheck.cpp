// Sound Check: a gain per track from its measured loudness, heard through the
// engine's track gain, and the background scan that measures the library's
// files (LoudnessScanner). The files to measure are listed off the main thread.
// Results arrive in batches; each batch is stored in the table once and
// reaches the playing track at once.

#include "library/LibraryViewModel.h"

#include "library/BackgroundTask.h"
#include "library/LoudnessScanner.h"
#include "model/TextCompare.h"

#include <algorithm>

namespace quillmere {

namespace {

constexpr double kTargetRmsDb = -16;
constexpr double kPeakCeilingDb = -1;

} // namespace

std::optional<double> LibraryViewModel::soundCheckGain(const QString& path) const
{
    if (!m_soundCheckEnabled)
        return std::nullopt;
    const std::optional<QList<double>> entry = m_trackLoudness.value(path);
    if (!entry || entry->size() != 2)
        return std::nullopt;
    const double rms = entry->at(0);
    const double peak = entry->at(1);
    // A cut is always allowed; a boost never lifts the peak above the ceiling.
    return std::min(kTargetRmsDb - rms, std::max(0.0, kPeakCeilingDb - peak));
}

double LibraryViewModel::trackGainAt(qsizetype index) const
{
    if (!m_queue.at(index).sourceURL())
        return 0.0;
    const double gain = soundCheckGain(m_queue.pathAt(index)).value_or(0.0);
    return std::clamp(gain, PlaybackEngine::kTrackGainMinDb, PlaybackEngine::kTrackGainMaxDb);
}

void LibraryViewModel::applySoundCheck(const QString& path)
{
    m_audio->setTrackGain(path.isEmpty() ? 0.0 : soundCheckGain(path).value_or(0.0));
}

void LibraryViewModel::applySoundCheckForCurrentTrack()
{
    const std::optional<qsizetype> current = m_queue.currentIndex();
    applySoundCheck(current ? m_queue.pathAt(*current) : QString());
}

void LibraryViewModel::scanLoudnessIfNeeded()
{
    if (!m_soundCheckEnabled)
        return;
    // The list is made off the main thread (a track path for every row costs tens of milliseconds in a large
    // library), from copies of what it reads; the copies share their data with the originals.
    const quint64 request = ++m_loudnessRequest;
    runInBackground(
        this,
        [tracks = m_tracks, loudness = m_trackLoudness, cloudPending = m_cloudPendingPaths,
            unavailable = m_unavailablePaths] {
            QList<LoudnessScanner::File> files;
            for (const Track& track : tracks) {
                if (!track.sourceURL())
                    continue;
                QString path = trackPath(*track.sourceURL());
                if (loudness.contains(path) || cloudPending.contains(path) || unavailable.contains(path))
                    continue;
                files.append({ std::move(path), *track.sourceURL() });
            }
            return files;
        },
        [this, request, revision = m_tracksRevision, cloudPending = m_cloudPendingPaths,
            unavailable = m_unavailablePaths](QList<LoudnessScanner::File> files) {
            startLoudnessScan(request, revision, cloudPending, unavailable, std::move(files));
        });
}

void LibraryViewModel::startLoudnessScan(quint64 request, quint64 tracksRevision, const QSet<QString>& cloudPending,
    const QSet<QString>& unavailable, QList<LoudnessScanner::File> files)
{
    if (request != m_loudnessRequest || !m_soundCheckEnabled)
        return;
    // Made from lists that have changed since: made again from these.
    if (tracksRevision != m_tracksRevision || cloudPending != m_cloudPendingPaths
        || unavailable != m_unavailablePaths) {
        scanLoudnessIfNeeded();
        return;
    }
    // Files a removal being made lets go are not measured.
    if (!m_pendingRemoval.isEmpty())
        files.removeIf(
            [&](const LoudnessScanner::File& file) { return m_pendingRemoval.contains(pathKey(file.path)); });
    if (files.isEmpty())
        return; // a scan that runs is left alone
    m_loudnessScanner->scan(std::move(files));
}

void LibraryViewModel::storeLoudness(const QList<LoudnessScanner::Result>& results)
{
    PathTable<QList<double>> table = m_trackLoudness;
    for (const LoudnessScanner::Result& result : results)
        table.insert(result.path, { result.measurement.rmsDb, result.measurement.peakDb });
    setTrackLoudness(std::move(table));
    applySoundCheckForCurrentTrack();
}

} // namespace quillmere
