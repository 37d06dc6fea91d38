#pragma once

// Helpers for the engine's tests: an engine playing into memory, straight
// decodes to compare with, and measurements of level and frequency.

#include "audio/AudioFormat.h"
#include "audio/AudioPlaybackEngine.h"
#include "audio/OfflineSink.h"

#include <QString>
#include <QUrl>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace quillmere::test {

struct OfflineEngine {
    // replacing: the engine may replace what the sink holds and was not pulled yet (OfflineSink).
    explicit OfflineEngine(const AudioFormat& format = { 48000, 2 }, bool replacing = false);
    OfflineSink* sink;
    std::unique_ptr<AudioPlaybackEngine> engine;
    int trackEnds = 0; // onTrackEnd calls
};

QUrl fixtureUrl(const QString& relativePath);

// The whole file, decoded by the decoder alone.
std::vector<float> decodeFile(const QString& relativePath);

// Frames [from, to) of one channel of interleaved audio.
std::vector<float> channelOf(const std::vector<float>& interleaved, int channels, int channel, std::size_t from = 0,
    std::size_t to = static_cast<std::size_t>(-1));

// Peak amplitude of the sine in the samples, in dB (from its RMS); -inf for silence.
double sineLevelDb(const std::vector<float>& samples);

// Frequency of a steady tone, from its rising zero crossings.
double toneFrequency(const std::vector<float>& samples, int sampleRate);

// The largest step from one sample to the next in either channel of interleaved stereo, and the frame where
// it lands: a click shows as a step larger than any in the music itself.
struct Step {
    float size = 0;
    std::size_t frame = 0;
};
Step largestStep(const std::vector<float>& stereo);
// The size of the largest such step within the recording's frames [from, to) (0 where fewer than two lie there).
float largestStepWithin(const std::vector<float>& stereo, std::size_t from, std::size_t to);

// The stretches [first, last) of a stereo recording that sound, in frames, apart wherever 10 ms (at 48 kHz) or
// more of exact silence lie between.
using Stretches = std::vector<std::pair<std::size_t, std::size_t>>;
Stretches soundingStretches(const std::vector<float>& stereo);
std::string describe(const Stretches& stretches);

// The tone and ramp file (engine/tone_ramp_48k.wav): a 440 Hz tone on the left; on the right a ramp that
// tells, in every sample, which frame of the file it is.
extern const QString kToneRamp;
// A stretch of a recording of that file where it played as it is, frame after frame: the file's frames it
// held. Faded frames lie outside every run (a fade scales the ramp off its course).
struct RampRun {
    double first = 0;
    double last = 0;
};
// The runs of ten milliseconds and more (a few frames lined up inside a fade are none), in recording order.
std::vector<RampRun> rampRuns(const std::vector<float>& stereo);
std::string describe(const std::vector<RampRun>& runs);

} // namespace quillmere::test

#include <QProcess>
#include <QTemporaryFile>

namespace quillmere::test {

// Records what a PulseAudio sink plays, from its monitor source, as float32
// stereo at 48 kHz (the test server's sinks run at exactly that format, so the
// recording is bit-exact). parec writes straight into a file, so nothing is
// lost while the test's thread is busy.
class MonitorRecorder {
public:
    // server: the address of the sound server (PULSE_SERVER's where empty). latencyMs: how long a piece the
    // recording takes at a time (PipeWire runs its whole graph, the player's stream too, in pieces no longer
    // than the shortest any of its clients asks for).
    explicit MonitorRecorder(
        const QString& sinkName = QStringLiteral("speakers_a"), const QString& server = {}, int latencyMs = 10);
    ~MonitorRecorder();

    // Starts parec and waits until the monitor delivers audio (or, not waiting, only until parec runs).
    bool start(QString* error = nullptr, bool waitForAudio = true);
    // Frames recorded so far: where in the recording the monitor is now, give or take its 10 ms.
    std::int64_t framesSoFar() const;
    // The interleaved samples recorded so far, recording on.
    std::vector<float> recordedSoFar() const;
    // Stops recording; returns the interleaved samples.
    std::vector<float> stop();
    // Stops once the recording holds sound followed by quietMs of silence, so that what was played
    // has all arrived however late a busy machine passes it on (or after timeoutMs).
    std::vector<float> stopOnceQuiet(int quietMs = 50, int timeoutMs = 5000);

private:
    QString m_sinkName;
    QString m_server;
    int m_latencyMs;
    QTemporaryFile m_file;
    QProcess m_process;
};

// The id of the output device the sound server describes so; 0 when there is none.
quint32 deviceId(const QString& description);

// Both sinks of the test server, "Speakers A" and "Headphones B", recorded from their monitors.
struct BothSinks {
    MonitorRecorder speakers { QStringLiteral("speakers_a") };
    MonitorRecorder headphones { QStringLiteral("headphones_b") };
    quint32 speakersId = 0;
    quint32 headphonesId = 0;

    // Starts both recordings and finds both devices; false with the reason otherwise.
    bool start(QString* error);
};

} // namespace quillmere::test
