#pragma once

// An engine that plays nothing, records what the view model asks of it, and
// does on demand what the real one does on its own: a track ends, the graph is
// rebuilt, playback is interrupted. Its state follows the calls as the real
// engine's does (load, schedule, pause, resume, pre-schedule, adopt, device
// switch), so view-model tests run every path without a sound server or a clock.
//
// Failures follow the real engine's contract: load() fails only for the file
// (failLoad), the starts, resumes and playing schedules only for the sound
// output (setOutputFailure), a device switch as the attached FakeOutputDevices say.
//
// A load is asked for through BackgroundLoading and, as the real engine's,
// unloads at once and goes through only while no later load or unload dropped
// it: at once, or where deferLoads() is set, when openLoad() says the file is
// open. A pre-schedule is asked for through BackgroundPrescheduling and, as
// the real engine's, goes through only while nothing dropped it before its
// file was open: at once, or where deferPreschedules() is set, when
// openPreschedule() says the file is open. One that replaces the pending file
// leaves that file pending until then.
//
// Thread: main thread. The asynchronous reports, the end found at once by a
// playing schedule at or past the end of the file or of a file without audio,
// are queued calls (process events to deliver them), dropped when a newer
// schedule came first.

#include "FakeOutputDevices.h"

#include "audio/BackgroundLoading.h"
#include "audio/BackgroundPrescheduling.h"
#include "audio/PlaybackEngine.h"
#include "audio/SpectrumModel.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>

namespace quillmere::test {

struct EQCall {
    bool enabled = false;
    QList<double> gains;
    double preamp = 0;
    bool operator==(const EQCall&) const = default;
};

class FakePlaybackEngine final : public PlaybackEngine, public BackgroundLoading, public BackgroundPrescheduling {
public:
    static constexpr double kDefaultDuration = 180;

    // What was asked, in order: "load <path>", "unload", "start", "pause",
    // "resume", "schedule <seconds> play|paused", "preschedule <path>",
    // "adopt", "invalidatePreschedule", "device <id>", "fadeOutBeforeQuit". Volume, equalizer and
    // track gain have their own lists.
    QStringList calls;
    QList<EQCall> eqCalls;
    QList<double> volumes;
    QList<double> trackGains;
    QList<double> nextTrackGains; // setNextTrackGain()

    // --- Scripting -----------------------------------------------------------
    void setDuration(const QUrl& url, double seconds) { m_durations.insert(url, seconds); }
    // The file states its duration but gives no audio: its end comes at once, with nothing played.
    void setWithoutAudio(const QUrl& url) { m_withoutAudio.insert(url); }
    void setFileSampleRate(const QUrl& url, double rate) { m_fileRates.insert(url, rate); }
    void setOutputSampleRate(double rate) { m_outputRate = rate; }
    // Loading this file fails with the message, as a file that cannot be opened (an empty message clears it).
    void failLoad(const QUrl& url, const QString& message)
    {
        if (message.isEmpty())
            m_loadFailures.remove(url);
        else
            m_loadFailures.insert(url, message);
    }
    // While set, the sound output fails: starts, resumes and playing schedules fail with the message.
    void setOutputFailure(const std::optional<QString>& message) { m_outputFailure = message; }
    // Whether a pre-schedule is taken (a file of the same format with audio still to come); refused at first.
    void acceptPreschedules(bool accept) { m_acceptPreschedules = accept; }
    // While set, a pre-schedule asked for in the background waits for openPreschedule(); else its file opens at once.
    void deferPreschedules(bool defer) { m_deferPreschedules = defer; }
    // The file of the last deferred pre-schedule is open: it is queued as the real engine queues it, unless a
    // newer request, an invalidation, a schedule, a load or an unload dropped it. Returns whether one was waiting.
    bool openPreschedule()
    {
        std::optional<Opening> opening = std::exchange(m_opening, std::nullopt);
        if (opening)
            finishOpening(*opening);
        return opening.has_value();
    }
    // While set, a load asked for in the background waits for openLoad(); else its file opens at once.
    void deferLoads(bool defer) { m_deferLoads = defer; }
    // The file of the deferred load is open: it is loaded as load() loads it and its report runs, unless a later
    // load or an unload dropped it. Returns whether one was waiting.
    bool openLoad()
    {
        std::optional<Loading> loading = std::exchange(m_loading, std::nullopt);
        if (!loading)
            return false;
        if (loading->request == m_loadRequest)
            loading->loaded(openFile(loading->url));
        return true;
    }
    // Device switches succeed or fail as these devices say; without them every switch succeeds.
    void attachDevices(const FakeOutputDevices* devices) { m_devices = devices; }
    // Where playback is heard now.
    void setElapsed(double seconds) { m_elapsed = seconds; }

    // --- What the real engine does on its own ----------------------------------
    // The current schedule's audio has played out. A pending file then sounds
    // and stays to be adopted; otherwise playback stops at the end.
    void endTrack() { endTrack(m_generation); }
    // The end of the schedule of that generation: a stale one is dropped, as the engine drops it.
    void endTrack(std::uint64_t generation)
    {
        if (generation != m_generation || !m_current)
            return;
        m_endedWithoutAudio = m_scheduledFrom == 0 && (duration() <= 0 || m_withoutAudio.contains(*m_current));
        if (!m_pending) {
            m_playing = false;
            m_scheduled = false;
            m_elapsed = duration();
        }
        if (onTrackEnd)
            onTrackEnd();
    }
    // The output changed underneath and the current file was scheduled anew from where it was heard.
    void rebuildGraph()
    {
        ++m_generation;
        m_pending.reset();
        if (onGraphRebuilt)
            onGraphRebuilt();
    }
    // Playing on after an output failure did not work.
    void interrupt(const QString& message)
    {
        ++m_generation;
        m_playing = false;
        if (onPlaybackInterrupted)
            onPlaybackInterrupted(message);
    }

    // --- State --------------------------------------------------------------------
    std::uint64_t scheduleGeneration() const { return m_generation; }
    const std::optional<QUrl>& currentURL() const { return m_current; }
    const std::optional<QUrl>& pendingURL() const { return m_pending; }
    quint32 outputDeviceId() const { return m_deviceId; }

    // --- PlaybackEngine --------------------------------------------------------------
    EngineStatus load(const QUrl& url) override
    {
        calls.append(QStringLiteral("load ") + pathOf(url));
        resetFile();
        return openFile(url);
    }
    void loadInBackground(const QUrl& url, std::function<void(EngineStatus)> loaded) override
    {
        if (!m_deferLoads) {
            loaded(load(url));
            return;
        }
        calls.append(QStringLiteral("load ") + pathOf(url));
        resetFile();
        m_loading = Loading { url, std::move(loaded), m_loadRequest };
    }
    void unload() override
    {
        calls.append(QStringLiteral("unload"));
        resetFile();
    }
    void setEQ(bool enabled, const QList<double>& gains, double preamp) override
    {
        eqCalls.append({ enabled, gains, preamp });
    }
    double volume() const override { return m_volume; }
    void setVolume(double volume) override
    {
        m_volume = volume;
        volumes.append(volume);
    }
    void setTrackGain(double decibels) override { trackGains.append(decibels); }
    void setNextTrackGain(double decibels) override { nextTrackGains.append(decibels); }
    EngineStatus startEngineIfNeeded() override
    {
        calls.append(QStringLiteral("start"));
        return outputStatus();
    }
    void pause() override
    {
        calls.append(QStringLiteral("pause"));
        m_playing = false;
    }
    void fadeOutBeforeQuit() override
    {
        calls.append(QStringLiteral("fadeOutBeforeQuit"));
        m_playing = false;
    }
    EngineStatus resume() override
    {
        calls.append(QStringLiteral("resume"));
        EngineStatus status = outputStatus();
        if (status && m_scheduled)
            m_playing = true; // as the real engine: nothing scheduled, nothing plays
        return status;
    }
    double elapsedSeconds() override { return m_current ? std::clamp(m_elapsed, 0.0, duration()) : 0.0; }
    bool hasLoadedFile() const override { return m_current.has_value(); }
    double duration() const override { return m_current ? m_durations.value(*m_current, kDefaultDuration) : 0.0; }
    double fileSampleRate() const override { return m_current ? m_fileRates.value(*m_current, 44100) : 0.0; }
    double outputSampleRate() const override { return m_outputRate; }
    bool isPlaying() const override { return m_playing; }
    SpectrumModel* spectrum() override { return &m_spectrum; }
    bool endedWithoutAudio() const override { return m_endedWithoutAudio; }

    EngineStatus scheduleSegment(double fromSeconds, bool andPlay) override
    {
        calls.append(QStringLiteral("schedule %1 %2").arg(fromSeconds).arg(andPlay ? "play" : "paused"));
        if (!m_current)
            return EngineStatus::success();
        const std::uint64_t generation = ++m_generation;
        m_pending.reset();
        m_playing = false;
        m_elapsed = std::clamp(fromSeconds, 0.0, duration());
        m_scheduledFrom = m_elapsed;
        m_endedWithoutAudio = false;
        m_scheduled = m_elapsed < duration();
        if (m_withoutAudio.contains(*m_current) && andPlay && m_scheduled)
            QMetaObject::invokeMethod( // nothing comes out of the decoder: the end is heard at once
                &m_context, [this, generation] { endTrack(generation); }, Qt::QueuedConnection);
        if (m_elapsed >= duration()) {
            // Nothing left to play: the end is reported at once, later, without starting the output.
            if (andPlay)
                QMetaObject::invokeMethod(
                    &m_context, [this, generation] { endTrack(generation); }, Qt::QueuedConnection);
            return EngineStatus::success();
        }
        if (!andPlay)
            return EngineStatus::success();
        EngineStatus status = outputStatus();
        m_playing = status.ok();
        return status;
    }
    bool prescheduleNextIfCompatible(const QUrl& url) override
    {
        calls.append(QStringLiteral("preschedule ") + pathOf(url));
        if (!m_acceptPreschedules || !m_current || m_pending || m_loadFailures.contains(url) || !url.isLocalFile())
            return false;
        m_pending = url;
        return true;
    }
    void prescheduleNextInBackground(
        const QUrl& url, std::function<bool()> stillWanted, std::function<void()> queued) override
    {
        Opening opening { url, std::move(stillWanted), std::move(queued), ++m_prescheduleRequest, m_generation };
        if (m_deferPreschedules)
            m_opening = std::move(opening);
        else
            finishOpening(opening);
    }
    void replaceNextInBackground(
        const QUrl& url, std::function<bool()> stillWanted, std::function<void()> queued) override
    {
        Opening opening { url, std::move(stillWanted), std::move(queued), ++m_prescheduleRequest, m_generation,
            m_pending.has_value() };
        if (m_deferPreschedules)
            m_opening = std::move(opening);
        else
            finishOpening(opening);
    }
    std::optional<QUrl> adoptPrescheduledTrack() override
    {
        calls.append(QStringLiteral("adopt"));
        if (!m_pending)
            return std::nullopt;
        m_current = std::exchange(m_pending, std::nullopt);
        m_elapsed = 0;
        m_scheduledFrom = 0;
        m_endedWithoutAudio = false;
        m_playing = true;
        return m_current;
    }
    void invalidatePreschedule() override
    {
        calls.append(QStringLiteral("invalidatePreschedule"));
        ++m_prescheduleRequest; // also a file still opening is not queued
        if (!m_pending)
            return;
        m_pending.reset();
        ++m_generation; // the current file is scheduled anew from where it is
    }
    EngineStatus setOutputDevice(quint32 deviceId) override
    {
        calls.append(QStringLiteral("device %1").arg(deviceId));
        ++m_generation;
        m_pending.reset();
        if (const std::optional<QString> failure = m_devices ? m_devices->switchFailure(deviceId) : std::nullopt)
            return EngineStatus::failure(*failure); // playing on where it was
        m_deviceId = deviceId;
        if (onGraphRebuilt)
            onGraphRebuilt();
        return EngineStatus::success();
    }

private:
    struct Loading {
        QUrl url;
        std::function<void(EngineStatus)> loaded;
        std::uint64_t request; // a load or an unload since drops it
    };
    struct Opening {
        QUrl url;
        std::function<bool()> stillWanted;
        std::function<void()> queued;
        std::uint64_t request;
        std::uint64_t generation; // a load, an unload or a schedule since drops it
        bool replacing = false; // the file then takes the pending one's place
    };

    void finishOpening(const Opening& opening)
    {
        if (opening.request != m_prescheduleRequest || opening.generation != m_generation)
            return;
        const bool wanted = opening.stillWanted();
        if (opening.replacing) {
            if (wanted && m_acceptPreschedules && !m_loadFailures.contains(opening.url) && opening.url.isLocalFile()) {
                calls.append(QStringLiteral("preschedule ") + pathOf(opening.url));
                m_pending = opening.url; // in one step: the current file's end never meets an empty queue
                opening.queued();
                return;
            }
            invalidatePreschedule();
        }
        if (wanted && prescheduleNextIfCompatible(opening.url))
            opening.queued();
    }

    static QString pathOf(const QUrl& url) { return url.isLocalFile() ? url.toLocalFile() : url.toString(); }

    EngineStatus outputStatus() const
    {
        return m_outputFailure ? EngineStatus::failure(*m_outputFailure) : EngineStatus::success();
    }

    EngineStatus openFile(const QUrl& url)
    {
        if (const auto failure = m_loadFailures.constFind(url); failure != m_loadFailures.cend())
            return EngineStatus::failure(*failure);
        if (!url.isLocalFile())
            return EngineStatus::failure(QStringLiteral("Only audio files on this computer can be played."));
        m_current = url;
        return EngineStatus::success();
    }

    void resetFile()
    {
        ++m_loadRequest;
        ++m_generation;
        m_current.reset();
        m_pending.reset();
        m_playing = false;
        m_scheduled = false;
        m_endedWithoutAudio = false;
        m_elapsed = 0;
    }

    QObject m_context; // queued reports die with the engine
    SpectrumModel m_spectrum;
    const FakeOutputDevices* m_devices = nullptr;
    QHash<QUrl, double> m_durations;
    QHash<QUrl, double> m_fileRates;
    QHash<QUrl, QString> m_loadFailures;
    QSet<QUrl> m_withoutAudio;
    std::optional<QString> m_outputFailure;
    bool m_acceptPreschedules = false;
    bool m_deferPreschedules = false;
    std::optional<Opening> m_opening;
    bool m_deferLoads = false;
    std::optional<Loading> m_loading;
    std::uint64_t m_loadRequest = 0;
    std::uint64_t m_prescheduleRequest = 0;
    double m_outputRate = 48000;
    double m_volume = 0.72;

    std::optional<QUrl> m_current;
    std::optional<QUrl> m_pending;
    bool m_playing = false;
    bool m_scheduled = false; // audio of the current schedule is still to come
    double m_scheduledFrom = 0;
    bool m_endedWithoutAudio = false;
    double m_elapsed = 0;
    std::uint64_t m_generation = 0;
    quint32 m_deviceId = 0;
};

} // namespace quillmere::test
