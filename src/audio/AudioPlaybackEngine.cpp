#include "audio/AudioPlaybackEngine.h"

#include "audio/AudioDecoder.h"
#include "audio/AudioSink.h"
#include "audio/PulseOutput.h"
#include "audio/RenderThread.h"
#include "audio/SpectrumModel.h"
#include "audio/SpectrumTap.h"
#include "audio/SpscRing.h"
#include "platform/PulseConnection.h"

#include <QDeadlineTimer>
#include <QFutureWatcher>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>

namespace quillmere {
namespace {

constexpr double kBandLimitDb = 12.0;

// Clamps, treating a value that is not a number as the lower bound.
double clampFinite(double value, double low, double high)
{
    return std::isnan(value) ? low : std::clamp(value, low, high);
}

double clampDecibels(double value, double low, double high)
{
    return std::isnan(value) ? 0.0 : std::clamp(value, low, high);
}

} // namespace

AudioPlaybackEngine::AudioPlaybackEngine(QObject* parent)
    : AudioPlaybackEngine(std::make_unique<PulseOutput>(PulseConnection::shared()), parent)
{
}

AudioPlaybackEngine::AudioPlaybackEngine(std::unique_ptr<AudioSink> output, QObject* parent)
    : QObject(parent)
    , m_spectrum(new SpectrumModel(this))
    , m_output(std::move(output))
{
    m_controls.setVolume(static_cast<float>(clampFinite(m_volume, 0.0, 1.0)));
    m_controls.setTrackGain(1.0f);
    m_trackGainCell = std::make_shared<std::atomic<float>>(1.0f);
    m_controls.setEqualizer(m_equalizer);
    m_render = std::make_unique<RenderThread>(
        m_controls,
        [this](std::uint64_t generation, std::int64_t position, std::int64_t fileFrame) {
            onSegmentEnded(generation, position, fileFrame);
        },
        *m_output);
    m_output->onPlayed = [this] { checkEndMarks(); };
    m_output->onFault = [this] { onOutputFault(); };
    m_output->onMoved = [this] {
        if (m_movePosted.exchange(true))
            return;
        QMetaObject::invokeMethod(
            this, [this] { adoptMovedOutput(); }, Qt::QueuedConnection);
    };
    m_output->onDefaultChanged = [this] {
        // Several server events in a row make one look at the default.
        if (m_defaultChangePosted.exchange(true))
            return;
        QMetaObject::invokeMethod(
            this, [this] { followDefaultDevice(); }, Qt::QueuedConnection);
    };

    m_endMarkTimer.setSingleShot(true);
    connect(&m_endMarkTimer, &QTimer::timeout, this, &AudioPlaybackEngine::checkEndMarks);
    m_idleTimer.setSingleShot(true);
    m_idleTimer.setInterval(kIdleSuspendMs);
    connect(&m_idleTimer, &QTimer::timeout, this, &AudioPlaybackEngine::suspendIdleOutput);
    m_replaceTimer.setSingleShot(true);
    connect(&m_replaceTimer, &QTimer::timeout, this, [this] {
        if (std::exchange(m_replacePending, false))
            replaceQueuedSoon();
    });
    m_windDownTimer.setSingleShot(true);
    m_windDownTimer.setInterval(kWindDownMs);
    connect(&m_windDownTimer, &QTimer::timeout, this, &AudioPlaybackEngine::finishWindDown);
    m_recoveryTimer.setSingleShot(true);
    connect(&m_recoveryTimer, &QTimer::timeout, this, [this] {
        // Only while nothing newer was scheduled since the failed attempt.
        if (m_file && m_scheduleGeneration == m_recoveryGeneration)
            recoverPlayback();
    });

    m_spectrumTap = std::make_unique<SpectrumTap>(m_spectrum);
    setOutputTap(m_spectrumTap.get());
    m_render->setFineRefill(m_spectrum->watchedFlag());
}

AudioPlaybackEngine::~AudioPlaybackEngine()
{
    // The output's thread lets go of the ring first: it wakes the render thread through it. Then the render
    // thread, which calls into the output and posts to this object.
    m_render->run([this] { m_render->halt(); });
    m_output->attach(nullptr, {});
    m_render.reset();
    m_output.reset();
}

namespace {

// Files are opened here, off the main thread: opening reads the container's
// header and FFmpeg's stream analysis, which a slow disk can stretch to seconds.
// Never waited for: a file still opening when the program ends is simply left.
QThreadPool& openPool()
{
    static QThreadPool* pool = [] {
        auto* made = new QThreadPool;
        made->setMaxThreadCount(2);
        made->setObjectName(QStringLiteral("AudioFileOpen"));
        return made;
    }();
    return *pool;
}

struct OpenedFile {
    std::shared_ptr<AudioDecoder> decoder;
    EngineStatus status = EngineStatus::success();
};

OpenedFile openFile(const QUrl& url)
{
    if (!url.isLocalFile())
        return { nullptr, EngineStatus::failure(QStringLiteral("Only audio files on this computer can be played.")) };
    auto decoder = std::make_shared<AudioDecoder>();
    EngineStatus status = decoder->open(url.toLocalFile());
    return { std::move(decoder), std::move(status) };
}

} // namespace

EngineStatus AudioPlaybackEngine::load(const QUrl& url)
{
    unload();
    OpenedFile opened = openFile(url);
    return adoptOpenedFile(std::move(opened.decoder), std::move(opened.status));
}

void AudioPlaybackEngine::loadInBackground(const QUrl& url, std::function<void(EngineStatus)> loaded)
{
    unload();
    const std::uint64_t generation = m_loadGeneration;
    // The watcher is this object's: once the engine is gone, nothing is delivered.
    auto* watcher = new QFutureWatcher<OpenedFile>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation, loaded = std::move(loaded)] {
        watcher->deleteLater();
        --m_filesOpening;
        OpenedFile opened = watcher->future().takeResult();
        if (generation != m_loadGeneration)
            return; // a newer load or an unload came first; the decoder goes with `opened`
        loaded(adoptOpenedFile(std::move(opened.decoder), std::move(opened.status)));
    });
    ++m_filesOpening;
    watcher->setFuture(QtConcurrent::run(&openPool(), [url] { return openFile(url); }));
}

void AudioPlaybackEngine::prescheduleNextInBackground(
    const QUrl& url, std::function<bool()> stillWanted, std::function<void()> queued)
{
    openNextInBackground(url, std::move(stillWanted), std::move(queued), NextFile::queue);
}

void AudioPlaybackEngine::replaceNextInBackground(
    const QUrl& url, std::function<bool()> stillWanted, std::function<void()> queued)
{
    openNextInBackground(
        url, std::move(stillWanted), std::move(queued), m_pendingNextFile ? NextFile::replace : NextFile::queue);
}

void AudioPlaybackEngine::openNextInBackground(
    const QUrl& url, std::function<bool()> stillWanted, std::function<void()> queued, NextFile next)
{
    const std::uint64_t request = ++m_prescheduleRequest;
    if (!m_file || !url.isLocalFile() || (m_pendingNextFile && next == NextFile::queue)) {
        if (next == NextFile::replace)
            invalidatePreschedule();
        return;
    }
    const std::uint64_t generation = m_loadGeneration;
    auto* watcher = new QFutureWatcher<OpenedFile>(this);
    connect(watcher, &QFutureWatcherBase::finished, this,
        [this, watcher, url, request, generation, next, stillWanted = std::move(stillWanted),
            queued = std::move(queued)] {
            watcher->deleteLater();
            --m_nextFilesOpening;
            OpenedFile opened = watcher->future().takeResult();
            // Dropped by a newer request, a drop or an adoption of the pending file, a load or an unload: the
            // decoder goes with `opened`.
            if (request != m_prescheduleRequest || generation != m_loadGeneration)
                return;
            const bool wanted = opened.status && stillWanted();
            if (next == NextFile::replace) {
                // The file to replace is still pending, as nothing dropped this request.
                if (wanted && replaceNextFile(opened.decoder, url)) {
                    queued();
                    return;
                }
                invalidatePreschedule();
            }
            if (wanted && queueNextFile(std::move(opened.decoder), url))
                queued();
        });
    ++m_nextFilesOpening;
    watcher->setFuture(QtConcurrent::run(&openPool(), [url] { return openFile(url); }));
}

EngineStatus AudioPlaybackEngine::adoptOpenedFile(std::shared_ptr<AudioDecoder> decoder, EngineStatus opened)
{
    if (!opened)
        return opened;
    m_file = std::move(decoder);
    // A file of its own gain: the audio of the file before keeps the gain it had.
    m_trackGainCell = std::make_shared<std::atomic<float>>(m_trackGainCell->load(std::memory_order_relaxed));
    reportFoundEnd(*m_file);
    m_segmentStartFrame = 0;
    m_lastValidElapsed = 0;
    if (!m_graphFormat || *m_graphFormat != m_file->format()) {
        // An output still playing out a stop's fade runs on into the new graph, for the file to follow it.
        if (!m_windDownEnd)
            stopOutput();
        m_graphFormat = m_file->format();
        configureGraph();
        ++m_graphRebuilds;
    }
    m_controls.setVolume(static_cast<float>(clampFinite(m_volume, 0.0, 1.0)));
    return EngineStatus::success();
}

void AudioPlaybackEngine::reportFoundEnd(AudioDecoder& decoder)
{
    // Called on the render thread, once per file; the length reaches the main thread as a copy.
    decoder.setEndFoundHandler([this, path = decoder.path(), rate = decoder.format().sampleRate](std::int64_t frames) {
        const double seconds = static_cast<double>(frames) / rate;
        QMetaObject::invokeMethod(
            this,
            [this, path, seconds] {
                if (onLengthFound)
                    onLengthFound(QUrl::fromLocalFile(path), seconds);
            },
            Qt::QueuedConnection);
    });
}

void AudioPlaybackEngine::unload()
{
    ++m_loadGeneration;
    const std::uint64_t generation = ++m_scheduleGeneration;
    if (!windDown(generation)) {
        stopPlayer(generation);
        stopOutput();
        resumeRendering();
    }
    m_file.reset();
    clearPending();
    m_endedAtFrame.reset();
    m_chainPriorSeconds = 0;
    m_segmentStartFrame = 0;
    m_lastValidElapsed = 0;
    m_isPlaying = false;
    m_pausedAt.reset();
}

void AudioPlaybackEngine::setEQ(bool enabled, const QList<double>& gains, double preamp)
{
    m_equalizer.enabled = enabled;
    m_equalizer.preampDb = clampDecibels(preamp, -kBandLimitDb, kBandLimitDb);
    const qsizetype count = std::min<qsizetype>(kEqualizerBandCount, gains.size());
    for (qsizetype band = 0; band < count; ++band)
        m_equalizer.gainsDb[band] = clampDecibels(gains[band], -kBandLimitDb, kBandLimitDb);
    m_controls.setEqualizer(m_equalizer);
    replaceQueuedSoon();
}

void AudioPlaybackEngine::setVolume(double volume)
{
    m_volume = volume;
    m_controls.setVolume(static_cast<float>(clampFinite(volume, 0.0, 1.0)));
    replaceQueuedSoon();
}

void AudioPlaybackEngine::setTrackGain(double decibels)
{
    m_trackGainDb = clampDecibels(decibels, kTrackGainMinDb, kTrackGainMaxDb);
    m_trackGainCell->store(static_cast<float>(std::pow(10.0, m_trackGainDb / 20.0)), std::memory_order_relaxed);
    replaceQueuedSoon();
}

void AudioPlaybackEngine::setNextTrackGain(double decibels)
{
    m_nextTrackGainDb = clampDecibels(decibels, kTrackGainMinDb, kTrackGainMaxDb);
}

std::shared_ptr<std::atomic<float>> AudioPlaybackEngine::makeNextTrackGainCell() const
{
    return std::make_shared<std::atomic<float>>(static_cast<float>(std::pow(10.0, m_nextTrackGainDb / 20.0)));
}

void AudioPlaybackEngine::replaceQueuedSoon()
{
    // Only an output that queues audio ahead of the listener needs it; a paused one is replayed when it
    // starts again, since its queue is kept.
    if (!m_output->replacesQueued())
        return;
    if (!m_engineRunning || m_outputSuspended) {
        m_replacePending = true;
        return;
    }
    // The first change of a burst is replayed at once, the rest once the burst is over.
    if (m_lastReplace.isValid() && m_lastReplace.elapsed() < kReplaceCoalesceMs) {
        m_replacePending = true;
        if (!m_replaceTimer.isActive())
            m_replaceTimer.start(kReplaceCoalesceMs - static_cast<int>(m_lastReplace.elapsed()));
        return;
    }
    m_render->run([this] { m_render->replaceQueued(); });
    m_lastReplace.start();
}

void AudioPlaybackEngine::setOutputTap(AudioTap* tap)
{
    m_controls.setTap(tap);
}

double AudioPlaybackEngine::renderThreadCpuSeconds() const
{
    return m_render->cpuSeconds();
}

std::int64_t AudioPlaybackEngine::replayedFrames() const
{
    return m_render->replayedFrames();
}

double AudioPlaybackEngine::duration() const
{
    return m_file ? m_file->durationSeconds() : 0.0;
}

double AudioPlaybackEngine::fileSampleRate() const
{
    return m_file ? m_file->format().sampleRate : 0.0;
}

double AudioPlaybackEngine::outputSampleRate() const
{
    if (m_outputFormat.isValid())
        return m_outputFormat.sampleRate;
    // Before the first play: the rate the output will take, asked once.
    if (m_probedOutputRate == 0)
        m_probedOutputRate = std::max(0, m_output->format().sampleRate);
    return m_probedOutputRate;
}

EngineStatus AudioPlaybackEngine::openOutput()
{
    if (m_output->isOpen())
        return EngineStatus::success();
    if (EngineStatus status = m_output->open(); !status)
        return status;
    // A new connection starts empty: the ring and the clock start over with it.
    m_outputFormat = m_output->format();
    configureGraph();
    return EngineStatus::success();
}

void AudioPlaybackEngine::configureGraph()
{
    const AudioFormat output = m_outputFormat.isValid() ? m_outputFormat : m_graphFormat.value_or(AudioFormat {});
    const AudioFormat graph = m_graphFormat.value_or(output);
    if (!graph.isValid() || !output.isValid())
        return;

    // A caller that halted the renderer (to schedule anew) resumes it itself, once the player holds
    // the new schedule; until then nothing, not even silence, may go into the new ring.
    bool wasHalted = false;
    m_render->run([this, &wasHalted] {
        wasHalted = m_render->isHalted();
        m_render->halt();
    });
    std::unique_ptr<SpscRing> previousRing;
    const int fillFrames = output.sampleRate * kRingFillMs / 1000;
    if (!m_ring || m_ring->channelCount() != output.channelCount || m_ring->capacityFrames() < 2 * fillFrames) {
        finishWindDown();
        previousRing = std::move(m_ring);
        m_ring = std::make_unique<SpscRing>(2 * fillFrames, output.channelCount);
        RenderThread* render = m_render.get();
        SpscRing* newRing = m_ring.get();
        m_output->attach(newRing, [render, newRing] { render->outputConsumed(newRing->readableFrames()); });
    }
    // A stop's fade still playing out stays queued: the next file goes in after it.
    if (!m_windDownEnd)
        m_output->flush();
    SpscRing* ring = m_ring.get();
    // The tap follows what is heard: the ring's and the output's worth behind the renderer. The history
    // reaches back over the same, and over the equalizer's settling time before it.
    const int queuedFrames = fillFrames + m_output->latencyFrames();
    const int tapDelay = m_output->hasClock() ? queuedFrames : 0;
    const int historyFrames
        = m_output->replacesQueued() ? queuedFrames + output.sampleRate * kHistorySlackMs / 1000 : 0;
    // An output that takes its audio on its own clock takes it in pieces: the ring is refilled in steps.
    // One that pulls as fast as it can is refilled at each take.
    const int step = m_output->hasClock() ? output.sampleRate * kRefillStepMs / 1000 : 0;
    const int unwatchedStep = m_output->hasClock() ? output.sampleRate * kUnwatchedRefillStepMs / 1000 : 0;
    m_render->run([&] {
        m_render->setRefillSteps(step, unwatchedStep);
        m_render->graph().configure(graph, output);
        m_render->graph().setTapDelay(tapDelay);
        m_render->setRing(ring, fillFrames, historyFrames);
        if (!wasHalted)
            m_render->resume();
    });
}

void AudioPlaybackEngine::startOutput()
{
    // What a stop queued (its fade, then silence) plays on before whatever comes now.
    m_windDownEnd.reset();
    m_windDownTimer.stop();
    m_engineRunning = true;
    m_outputSuspended = false;
    m_idleTimer.stop();
    m_render->setOutputRunning(true);
    m_output->setRunning(true);
    if (std::exchange(m_replacePending, false))
        replaceQueuedSoon();
    checkEndMarks();
}

void AudioPlaybackEngine::stopOutput()
{
    finishWindDown();
    stopEngine();
    m_output->setRunning(false);
}

void AudioPlaybackEngine::stopEngine()
{
    m_engineRunning = false;
    m_outputSuspended = false;
    m_idleTimer.stop();
    m_endMarkTimer.stop();
    m_render->setOutputRunning(false);
}

int AudioPlaybackEngine::fadeFrames() const
{
    return std::max(1, m_outputFormat.sampleRate * kFadeMs / 1000);
}

void AudioPlaybackEngine::waitUntilHeard(std::int64_t ringFrame)
{
    // Without a clock nothing is heard while this thread waits.
    if (!m_output->hasClock() || !m_output->isOpen() || m_outputFormat.sampleRate <= 0)
        return;
    const std::optional<std::int64_t> played = m_output->playedFrames();
    const std::int64_t ahead = std::max<std::int64_t>(0, ringFrame - played.value_or(ringFrame));
    // With time to spare for a busy machine, where the server's report comes late.
    QDeadlineTimer deadline(std::min<std::int64_t>(1500, ahead * 1000 / m_outputFormat.sampleRate + 400));
    while (!deadline.hasExpired()) {
        const std::optional<std::int64_t> estimated = m_output->playedFrames();
        if (estimated && *estimated >= ringFrame) {
            const std::optional<std::int64_t> confirmed = m_output->confirmedPlayedFrames();
            if (confirmed && *confirmed >= ringFrame)
                return;
        }
        QThread::msleep(1);
    }
}

std::optional<std::int64_t> AudioPlaybackEngine::fadeOutQueued(
    const std::function<void(std::int64_t silenceFrom)>& then)
{
    std::optional<std::int64_t> silenceFrom;
    const int frames = fadeFrames();
    m_render->run([&] {
        silenceFrom = m_render->fadeOutQueued(frames);
        if (silenceFrom)
            then(*silenceFrom);
    });
    return silenceFrom;
}

bool AudioPlaybackEngine::windDown(std::uint64_t generation, std::optional<double>* fadedAt)
{
    if (m_windDownEnd) {
        m_render->run([&] { m_render->beginGeneration(generation); });
        return true;
    }
    if (!canRewriteQueue())
        return false;
    const std::optional<std::int64_t> silenceFrom = fadeOutQueued([&](std::int64_t end) {
        // Read while the player's start is still that of the schedule playing (this thread waits meanwhile).
        if (fadedAt)
            *fadedAt = chainSecondsAt(end);
        // Only silence follows: nothing of the resampler's held audio either. The controls ring on into it.
        m_render->graph().player().clear();
        m_render->graph().dropAudio();
        m_windDownQuiet = m_render->quietFrom();
        m_render->beginGeneration(generation);
    });
    if (!silenceFrom)
        return false;
    m_windDownEnd = silenceFrom;
    m_windDownTimer.start();
    // The engine counts as stopped; only the output runs on.
    m_engineRunning = false;
    m_idleTimer.stop();
    m_endMarks.clear();
    m_endMarkTimer.stop();
    m_scheduled = false;
    return true;
}

void AudioPlaybackEngine::finishWindDown()
{
    if (!m_windDownEnd)
        return;
    waitUntilHeard(std::max(*m_windDownEnd, m_windDownQuiet));
    m_windDownEnd.reset();
    m_windDownTimer.stop();
    m_render->setOutputRunning(false);
    m_output->setRunning(false);
    // Only silence is left queued: emptied, so that the next start begins afresh.
    bool wasHalted = false;
    m_render->run([this, &wasHalted] {
        wasHalted = m_render->isHalted();
        m_render->halt();
    });
    m_output->flush();
    if (!wasHalted)
        resumeRendering();
}

void AudioPlaybackEngine::suspendIdleOutput()
{
    if (m_isPlaying || !m_engineRunning)
        return;
    // Nothing plays and the spectrum has fallen silent: stop feeding the server silence.
    m_outputSuspended = true;
    m_render->setOutputRunning(false);
    m_output->setRunning(false);
}

EngineStatus AudioPlaybackEngine::startEngineIfNeeded()
{
    if (m_engineRunning && !m_outputSuspended && m_output->isOpen())
        return EngineStatus::success();
    if (EngineStatus status = openOutput(); !status)
        return status;
    startOutput();
    return EngineStatus::success();
}

void AudioPlaybackEngine::pause()
{
    // What shows the play state changes at once; the sound goes out over a fade from where the output can
    // still replace it, and the output stops once that was heard (windDown()). The player is emptied: resume()
    // schedules the file again from the end of the fade, with the file queued behind it. Where the fade ran
    // on past the file's end into the file queued behind it, the pause is in that one: the end of this one
    // is reported as any end, and once the next file is adopted, resume() goes on in it from the end of the
    // fade, as after any pause.
    if (m_isPlaying && m_file && !m_windDownEnd) {
        std::optional<double> fadedAt;
        const std::uint64_t generation = m_scheduleGeneration + 1;
        if (windDown(generation, &fadedAt)) {
            m_scheduleGeneration = generation;
            const double fileEnd = static_cast<double>(m_file->frameLength()) / m_file->format().sampleRate;
            if (fadedAt && m_pendingNextFile && *fadedAt >= fileEnd) {
                m_pausedInNextAt = std::max(0.0, *fadedAt - fileEnd - m_pendingOffsetSeconds);
                QMetaObject::invokeMethod(
                    this,
                    [this, generation, frames = m_file->frameLength()] {
                        if (generation != m_scheduleGeneration || !m_pausedInNextAt || !m_pendingNextFile)
                            return;
                        m_endedAtFrame = frames;
                        if (onTrackEnd)
                            onTrackEnd();
                    },
                    Qt::QueuedConnection);
            }
            const double at = std::min(fadedAt.value_or(m_lastValidElapsed), duration());
            m_pausedAt = at;
            m_segmentStartFrame = frameAt(at, m_file->format().sampleRate);
            m_chainPriorSeconds = 0;
            m_lastValidElapsed = at;
            m_isPlaying = false;
            return;
        }
    }
    // An output that cannot replace what it queued stops consuming first, so that what the ring holds
    // continues seamlessly on resume.
    stopOutput();
    m_render->run([this] { m_render->graph().player().setPlaying(false); });
    m_isPlaying = false;
}

void AudioPlaybackEngine::fadeOutBeforeQuit()
{
    // As a pause: the sound goes out over the fade from where the output can still replace it. The wait for
    // the fade to be heard is bounded (waitUntilHeard()) and skipped by an output that is gone; then the output
    // stops, with nothing but silence left in it, before the stream is closed.
    if (m_isPlaying)
        pause();
    finishWindDown();
    stopOutput();
}

EngineStatus AudioPlaybackEngine::resume()
{
    if (m_pausedAt) {
        // Paused where nothing of the file was left (its fade reached past the end): its last frame plays, so
        // that it ends as any file ends and what follows it follows, a queued file from its start.
        const double lastFrame = m_file
            ? static_cast<double>(std::max<std::int64_t>(0, m_file->frameLength() - 1)) / m_file->format().sampleRate
            : 0.0;
        const double at = std::min(*m_pausedAt, lastFrame);
        return schedule(at, true, true, true);
    }
    if (!m_scheduled)
        return EngineStatus::success(); // nothing to play on: the player is not started for silence
    if (EngineStatus status = openOutput(); !status)
        return status;
    m_render->run([this] { m_render->graph().player().setPlaying(true); });
    startOutput();
    m_isPlaying = true;
    return EngineStatus::success();
}

} // namespace quillmere
