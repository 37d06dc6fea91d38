#pragma once

// An engine that plays nothing and records what the view model asked of it.
// Stands in for AudioPlaybackEngine in view-model tests of the logic above it.

#include "audio/PlaybackEngine.h"
#include "audio/SpectrumModel.h"

#include <QList>

namespace quillmere::test {

struct EQCall {
    bool enabled = false;
    QList<double> gains;
    double preamp = 0;
    bool operator==(const EQCall&) const = default;
};

class FakePlaybackEngine : public PlaybackEngine {
public:
    struct Record {
        QList<EQCall> eqCalls;
        QList<double> volumes;
        QList<double> trackGains;
    };

    // The record outlives the engine, which the view model owns.
    explicit FakePlaybackEngine(Record& record)
        : m_record(record)
    {
    }

    EngineStatus load(const QUrl&) override { return EngineStatus::failure(QStringLiteral("fake engine")); }
    void unload() override { }
    void setEQ(bool enabled, const QList<double>& gains, double preamp) override
    {
        m_record.eqCalls.append({ enabled, gains, preamp });
    }
    double volume() const override { return m_volume; }
    void setVolume(double volume) override
    {
        m_volume = volume;
        m_record.volumes.append(volume);
    }
    void setTrackGain(double decibels) override { m_record.trackGains.append(decibels); }
    EngineStatus startEngineIfNeeded() override { return EngineStatus::success(); }
    void pause() override { }
    EngineStatus resume() override { return EngineStatus::success(); }
    double elapsedSeconds() override { return 0; }
    bool hasLoadedFile() const override { return false; }
    double duration() const override { return 0; }
    double fileSampleRate() const override { return 0; }
    double outputSampleRate() const override { return 0; }
    bool isPlaying() const override { return false; }
    SpectrumModel* spectrum() override { return &m_spectrum; }
    EngineStatus scheduleSegment(double, bool) override { return EngineStatus::success(); }
    bool prescheduleNextIfCompatible(const QUrl&) override { return false; }
    std::optional<QUrl> adoptPrescheduledTrack() override { return std::nullopt; }
    void invalidatePreschedule() override { }
    EngineStatus setOutputDevice(quint32) override { return EngineStatus::success(); }

private:
    Record& m_record;
    double m_volume = 0.72;
    SpectrumModel m_spectrum;
};

} // namespace quillmere::test
