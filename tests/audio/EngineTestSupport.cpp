/*
 * Test helpers for the playback engine. They build an engine that plays into an in-memory
 * OfflineSink, decode fixture files for reference, and measure interleaved float audio: level,
 * tone frequency, sample steps, sounding stretches and ramp runs. MonitorRecorder runs parec on a
 * sink's monitor source, with its output going to a temporary file. recordedSoFar reads that file
 * while parec keeps writing, and stop or stopOnceQuiet end parec before the last read. BothSinks
 * starts two recorders, then looks both devices up by description.
 */
#include "EngineTestSupport.h"

#include "audio/AudioDecoder.h"
#include "audio/AudioOutput.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

namespace quillmere::test {

OfflineEngine::OfflineEngine(const AudioFormat& format, bool replacing)
{
    auto output = std::make_unique<OfflineSink>(format, replacing);
    // The raw pointer is taken before the sink moves into the engine, which owns it from then on;
    // sink stays valid only as long as engine.
    sink = output.get();
    engine = std::make_unique<AudioPlaybackEngine>(std::move(output));
    engine->setVolume(1.0);
    // The lambda holds this, so the object must stay where it was built while the engine can still
    // end tracks.
    engine->onTrackEnd = [this] { ++trackEnds; };
}

QUrl fixtureUrl(const QString& relativePath)
{
    return QUrl::fromLocalFile(fixturePath(relativePath));
}

// Returns an empty vector when the file won't open. Reads 4096-frame blocks until read returns 0,
// and copies only frames × channels samples of each block, so a short last block adds no stale
// samples.
std::vector<float> decodeFile(const QString& relativePath)
{
    AudioDecoder decoder;
    if (!decoder.open(fixturePath(relativePath)).ok())
        return {};
    const int channels = decoder.format().channelCount;
    std::vector<float> all;
    std::vector<float> block(4096 * static_cast<std::size_t>(channels));
    while (const int frames = decoder.read(block.data(), 4096))
        all.insert(all.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(frames) * channels);
    return all;
}

std::vector<float> channelOf(
    const std::vector<float>& interleaved, int channels, int channel, std::size_t from, std::size_t to)
{
    std::vector<float> samples;
    // Integer division drops a partial last frame. Clamping to against this count lets the default
    // to mean "to the end", and from >= to gives an empty result.
    const std::size_t frames = interleaved.size() / channels;
    for (std::size_t i = from; i < std::min(to, frames); ++i)
        samples.push_back(interleaved[i * channels + channel]);
    return samples;
}

double sineLevelDb(const std::vector<float>& samples)
{
    double sum = 0;
    for (float sample : samples)
        sum += double(sample) * sample;
    if (samples.empty() || sum == 0)
        return -INFINITY;
    // A sine's RMS is peak / √2, so sqrt(2 × mean square) gives the peak back. Amplitude 0.5: mean
    // square 0.125, sqrt(0.25) = 0.5, about -6.02 dB.
    return 20 * std::log10(std::sqrt(2 * sum / samples.size()));
}

double toneFrequency(const std::vector<float>& samples, int sampleRate)
{
    double first = -1;
    double last = -1;
    int crossings = 0;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        if (samples[i - 1] < 0 && samples[i] >= 0) {
            // Linear interpolation between the two samples. For -0.1 then 0.3, -0.1 / -0.4 = 0.25,
            // so the crossing lies a quarter frame past i - 1.
            const double at = (i - 1) + samples[i - 1] / (samples[i - 1] - samples[i]);
            if (first < 0)
                first = at;
            else
                ++crossings;
            last = at;
        }
    }
    // The first crossing only anchors the span, and each later one adds a full period. At 440 Hz
    // and 48000 Hz, 10 periods span about 1090.9 frames, and 10 × 48000 / 1090.9 ≈ 440. Fewer than
    // two crossings give 0.
    return crossings > 0 ? crossings * sampleRate / (last - first) : 0.0;
}

Step largestStep(const std::vector<float>& stereo)
{
    Step largest;
    for (std::size_t i = 2; i < stereo.size(); ++i) {
        // i - 2 is the same channel one frame earlier. The strict > below keeps the earliest of
        // equal steps, and i / 2 is the frame the step lands on.
        const float step = std::fabs(stereo[i] - stereo[i - 2]);
        if (step > largest.size)
            largest = { step, i / 2 };
    }
    return largest;
}

float largestStepWithin(const std::vector<float>& stereo, std::size_t from, std::size_t to)
{
    // Both ends are clamped to the frame count. The sub-range is copied into a new vector, so
    // largestStep's frame would be relative to first; only its size is used.
    const std::size_t first = std::min(from, stereo.size() / 2);
    const std::size_t last = std::min(to, stereo.size() / 2);
    if (last <= first + 1)
        return 0;
    return largestStep({ stereo.begin() + static_cast<std::ptrdiff_t>(first * 2),
                           stereo.begin() + static_cast<std::ptrdiff_t>(last * 2) })
        .size;
}

Stretches soundingStretches(const std::vector<float>& stereo)
{
    constexpr std::size_t kGapFrames = 480;
    Stretches stretches;
    for (std::size_t frame = 0; frame < stereo.size() / 2; ++frame) {
        // A frame sounds when either channel is not exactly zero.
        if (stereo[frame * 2] == 0.0f && stereo[frame * 2 + 1] == 0.0f)
            continue;
        // A sounding frame more than 480 frames past the previous stretch's exclusive end starts a
        // new stretch. Nearer, it extends that stretch, so shorter silences stay inside it.
        if (stretches.empty() || frame > stretches.back().second + kGapFrames)
            stretches.push_back({ frame, frame + 1 });
        else
            stretches.back().second = frame + 1;
    }
    return stretches;
}

std::string describe(const Stretches& stretches)
{
    std::string text;
    for (const auto& [first, last] : stretches)
        text += " [" + std::to_string(first / 48000.0) + " s, " + std::to_string(last / 48000.0) + " s]";
    return text;
}

} // namespace quillmere::test

namespace quillmere::test {

const QString kToneRamp = QStringLiteral("engine/tone_ramp_48k.wav");

std::vector<RampRun> rampRuns(const std::vector<float>& stereo)
{
    std::vector<RampRun> runs;
    std::optional<double> previous;
    for (std::size_t frame = 0; frame < stereo.size() / 2; ++frame) {
        const float right = stereo[frame * 2 + 1];
        // An exact zero on the right means silence and breaks the current run.
        if (right == 0.0f) {
            previous.reset();
            continue;
        }
        // The ramp: 0.05 + 0.04 x t at 48 kHz.
        const double fileFrame = (static_cast<double>(right) - 0.05) / 0.04 * 48000;
        // The 0.5 tolerance absorbs float rounding of the ramp; any other jump, such as a seek or
        // a repeat, starts a new run.
        if (previous && std::fabs(fileFrame - *previous - 1) < 0.5)
            runs.back().last = fileFrame;
        else
            runs.push_back({ fileFrame, fileFrame });
        previous = fileFrame;
    }
    // Drops runs spanning fewer than 480 file frames (10 ms at 48 kHz).
    std::erase_if(runs, [](const RampRun& run) { return run.last - run.first < 480; });
    return runs;
}

std::string describe(const std::vector<RampRun>& runs)
{
    std::string text;
    for (const RampRun& run : runs)
        text += " [" + std::to_string(run.first) + ", " + std::to_string(run.last) + "]";
    return text;
}

MonitorRecorder::MonitorRecorder(const QString& sinkName, const QString& server, int latencyMs)
    : m_sinkName(sinkName)
    , m_server(server)
    , m_latencyMs(latencyMs)
{
}

// Kills parec if it still runs, waiting up to 2 s for it to exit.
MonitorRecorder::~MonitorRecorder()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(2000);
    }
}

bool MonitorRecorder::start(QString* error, bool waitForAudio)
{
    // Opening the temporary file creates it, so parec has a path to write its standard output to.
    if (!m_file.open()) {
        if (error)
            *error = m_file.errorString();
        return false;
    }
    m_process.setStandardOutputFile(m_file.fileName());
    QStringList arguments { QStringLiteral("--raw"), QStringLiteral("--format=float32le"),
        QStringLiteral("--rate=48000"), QStringLiteral("--channels=2"),
        QStringLiteral("--latency-msec=%1").arg(m_latencyMs), QStringLiteral("--device=%1.monitor").arg(m_sinkName),
        // PipeWire's pulse server otherwise moves a recording of the default sink's monitor along with the default.
        QStringLiteral("--property=node.dont-reconnect=true"), QStringLiteral("--property=node.dont-move=true") };
    if (!m_server.isEmpty())
        arguments << QStringLiteral("--server=%1").arg(m_server);
    m_process.start(QStringLiteral("parec"), arguments);
    if (!m_process.waitForStarted(5000)) {
        if (error)
            *error = m_process.errorString();
        return false;
    }
    if (!waitForAudio)
        return true;
    // The monitor runs all the time (nothing suspends the test sinks): data means we are recording.
    const bool recording = waitUntil([this] { return m_file.size() >= 4096; }, 5000);
    if (!recording && error)
        *error = QString::fromUtf8(m_process.readAllStandardError());
    return recording;
}

std::int64_t MonitorRecorder::framesSoFar() const
{
    // Each frame is two 4-byte floats, so 8 bytes.
    return QFileInfo(m_file.fileName()).size() / static_cast<qint64>(2 * sizeof(float));
}

std::vector<float> MonitorRecorder::recordedSoFar() const
{
    QFile file(m_file.fileName());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = file.readAll();
    // Rounds down to whole frames, dropping bytes of a frame parec has only partly written. 4100
    // bytes give 1025 floats, then 1024 samples (512 frames).
    std::vector<float> samples(static_cast<std::size_t>(data.size()) / sizeof(float) / 2 * 2);
    if (!samples.empty())
        std::memcpy(samples.data(), data.constData(), samples.size() * sizeof(float));
    return samples;
}

std::vector<float> MonitorRecorder::stopOnceQuiet(int quietMs, int timeoutMs)
{
    // quietMs × 48 frames per ms × 2 channels; 50 ms gives 4800 samples.
    const auto quietSamples = static_cast<std::size_t>(quietMs) * 48 * 2;
    waitUntil(
        [&] {
            const std::vector<float> samples = recordedSoFar();
            if (samples.size() < quietSamples)
                return false;
            const auto quietFrom = samples.end() - static_cast<std::ptrdiff_t>(quietSamples);
            // Needs some sound before the quiet tail, so a recording that has not yet received
            // anything does not count as done. Each poll rereads the whole file.
            const bool sound = std::any_of(samples.begin(), quietFrom, [](float s) { return s != 0.0f; });
            return sound && std::all_of(quietFrom, samples.end(), [](float s) { return s == 0.0f; });
        },
        timeoutMs);
    // Stops whether or not the condition held within timeoutMs.
    return stop();
}

std::vector<float> MonitorRecorder::stop()
{
    // terminate asks parec to exit, and the file is read after waiting up to 3 s, so it holds
    // whatever parec wrote by then.
    m_process.terminate();
    m_process.waitForFinished(3000);
    return recordedSoFar();
}

quint32 deviceId(const QString& description)
{
    for (const AudioOutput::OutputDevice& device : AudioOutput::outputDevices()) {
        if (device.name == description)
            return device.id;
    }
    // 0 doubles as "not found", the value that BothSinks::start tests for.
    return 0;
}

bool BothSinks::start(QString* error)
{
    // If speakers fails, headphones is never started.
    if (!speakers.start(error) || !headphones.start(error))
        return false;
    speakersId = deviceId(QStringLiteral("Speakers A"));
    headphonesId = deviceId(QStringLiteral("Headphones B"));
    if (speakersId != 0 && headphonesId != 0)
        return true;
    *error = QStringLiteral("the test server's two sinks are not both there");
    return false;
}

} // namespace quillmere::test
