/*
 * Runs the built program for whole-program sound tests and judges what it plays. PlayingProgram
 * starts it as a child process with its own temporary home, a private session bus and the sound
 * server the test names. It reads and writes the program's stored defaults JSON and queries the
 * program over MPRIS through the bus's playerctl. The free functions measure interleaved 48 kHz
 * stereo recordings: per-frame steps against the nearby peak level, audibility, and the largest
 * step the equalizer itself yields in an offline engine. prepare must start the bus before launch
 * hands its address to the program.
 */
#include "ProgramSoundSupport.h"

#include "audio/AudioPlaybackEngine.h"
#include "audio/OfflineSink.h"

#include "../audio/EngineTestSupport.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace quillmere::test {

namespace {

// Lands under the XDG_CONFIG_HOME that launch gives the program, so it is the file the program
// reads and writes.
QString defaultsPathIn(const QTemporaryDir& home)
{
    return home.filePath(QStringLiteral("config/Quillmere/defaults.json"));
}

} // namespace

bool PlayingProgram::prepare(QString* error)
{
    // error must not be null; the home is invalid when the temporary folder could not be created.
    if (!m_home.isValid()) {
        *error = QStringLiteral("no temporary folder");
        return false;
    }
    return m_bus.start(error);
}

QJsonObject PlayingProgram::storedDefaults() const
{
    QFile file(defaultsPathIn(m_home));
    // A missing or unreadable file gives an empty object, as does JSON that fails to parse.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

bool PlayingProgram::storeDefaults(const QJsonObject& values) const
{
    const QString path = defaultsPathIn(m_home);
    // Creates config/Quillmere first, so defaults can be stored before the program has ever run.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // Even an empty object writes "{}", so false here means the write itself failed.
    return file.write(QJsonDocument(values).toJson(QJsonDocument::Compact)) > 0;
}

bool PlayingProgram::launch(const QString& server, std::string* why)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus.address());
    environment.insert(QStringLiteral("PULSE_SERVER"), server);
    // Config, data and cache all point into the temporary home, e.g. XDG_DATA_HOME becomes
    // home/data, keeping the program's state apart from the user's.
    for (const char* folder : { "config", "data", "cache" }) {
        environment.insert(QStringLiteral("XDG_%1_HOME").arg(QString::fromLatin1(folder).toUpper()),
            m_home.filePath(QString::fromLatin1(folder)));
    }
    m_program.setProcessEnvironment(environment);
    m_program.setProcessChannelMode(QProcess::MergedChannels);
    // Into a file: a pipe nobody reads could fill and hold the program up.
    m_program.setStandardOutputFile(m_home.filePath(QStringLiteral("output.txt")), QIODevice::Append);
    m_program.start(QStringLiteral(QUILLMERE_APP_PATH), {});
    if (!m_program.waitForStarted(10000)) {
        *why = m_program.errorString().toStdString();
        return false;
    }
    // The wait also ends early if the process exits; the second isRunning check then turns that
    // into a failure instead of success.
    if (!waitUntil([&] { return !isRunning() || !title().isEmpty(); }, 60000) || !isRunning()) {
        *why = "the program never named a current track over MPRIS:\n" + output();
        return false;
    }
    return true;
}

bool PlayingProgram::quit(std::string* why)
{
    m_program.terminate();
    if (!m_program.waitForFinished(30000)) {
        *why = "the program did not end within 30 s of SIGTERM:\n" + output();
        // Kills the process so a hung program does not outlive the test.
        kill();
        return false;
    }
    // A crash fails here even when the reported exit code is 0.
    if (m_program.exitStatus() != QProcess::NormalExit || m_program.exitCode() != 0) {
        *why = "the program ended with " + std::to_string(m_program.exitCode()) + ":\n" + output();
        return false;
    }
    return true;
}

void PlayingProgram::kill()
{
    if (m_program.state() != QProcess::NotRunning) {
        m_program.kill();
        m_program.waitForFinished(5000);
    }
}

std::string PlayingProgram::output() const
{
    QFile log(m_home.filePath(QStringLiteral("output.txt")));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    // The last lines tell what went wrong.
    const QByteArray text = log.readAll();
    // Keeps the last 6000 bytes, or the whole text when it is shorter.
    return text.right(6000).toStdString();
}

QString PlayingProgram::playerctl(const QStringList& arguments, int* exitCode) const
{
    return m_bus.playerctl(arguments, exitCode);
}

double PlayingProgram::length() const
{
    const QString microseconds = playerctl({ QStringLiteral("metadata"), QStringLiteral("mpris:length") });
    // MPRIS gives the length in microseconds; an empty or non-numeric answer converts to 0.
    return microseconds.toDouble() / 1e6;
}

bool PlayingProgram::playFor(double seconds) const
{
    const double from = position();
    const QString track = title();
    // A change of track also ends the wait, since the position starts over in the new track.
    return waitUntil([&] { return title() != track || position() >= from + seconds; }, 10000);
}

ToneStep largestToneStep(const std::vector<float>& stereo, std::size_t from, std::size_t to)
{
    constexpr float kInaudibleStep = 1.0f / 32768;
    // The largest magnitude in each block of one period, and over the blocks on either side.
    constexpr std::size_t kBlock = 480;
    // Frames are sample pairs; an odd trailing sample is ignored.
    const std::size_t frames = stereo.size() / 2;
    to = std::min(to, frames);
    // Rounds up so a partial last block still has a peak: 1000 frames give 3 blocks.
    const std::size_t blocks = (frames + kBlock - 1) / kBlock;
    std::vector<float> blockPeak(blocks, 0.0f);
    for (std::size_t frame = 0; frame < frames; ++frame) {
        float& peak = blockPeak[frame / kBlock];
        peak = std::max({ peak, std::fabs(stereo[frame * 2]), std::fabs(stereo[frame * 2 + 1]) });
    }
    // The largest change between neighbouring samples of a unit sine at 100 Hz and 48 kHz, about
    // 0.01309.
    const double sineStep = 2 * std::sin(std::numbers::pi * 100 / 48000);
    ToneStep largest;
    // Each step needs the previous frame, so frame 0 is never judged; to was clamped above, so an
    // over-large bound is harmless.
    for (std::size_t frame = std::max<std::size_t>(from, 1); frame < to; ++frame) {
        const float step = std::max(std::fabs(stereo[frame * 2] - stereo[frame * 2 - 2]),
            std::fabs(stereo[frame * 2 + 1] - stereo[frame * 2 - 1]));
        // Below one step of 16-bit audio nothing is heard, however sudden (an equalizer's tail dying away into
        // silence when the stream ends, many times smaller than the level around it).
        if (step < kInaudibleStep)
            continue;
        const std::size_t block = frame / kBlock;
        float level = 0;
        // Neighbour blocks are clamped to the recording: frame 1000 is block 2 and looks at blocks
        // 0 to 4.
        for (std::size_t near = block >= 2 ? block - 2 : 0; near <= std::min(block + 2, blocks - 1); ++near)
            level = std::max(level, blockPeak[near]);
        // A step of at least kInaudibleStep means this frame or the previous one is nonzero, and
        // both lie in the blocks scanned, so level is never 0. Example: a step of 0.02 at level
        // 0.5 gives about 3.06.
        const double ratio = step / (sineStep * level);
        // Strictly greater keeps the earliest frame on ties; with no audible step the result stays
        // ratio 0 at frame 0.
        if (ratio > largest.ratio)
            largest = { ratio, frame };
    }
    return largest;
}

bool soundsWithin(const std::vector<float>& stereo, std::size_t from, std::size_t to)
{
    // One step of 16-bit audio, the same threshold largestToneStep uses.
    constexpr float kHeard = 1.0f / 32768;
    to = std::min(to, stereo.size() / 2);
    for (std::size_t frame = from; frame < to; ++frame) {
        if (std::fabs(stereo[frame * 2]) >= kHeard || std::fabs(stereo[frame * 2 + 1]) >= kHeard)
            return true;
    }
    return false;
}

double equalizerOnsetStep(bool enabled, const std::vector<double>& gains, double preamp, const QStringList& fixtures)
{
    if (!enabled)
        return 0;
    double largest = 0;
    for (const QString& fixture : fixtures) {
        // The engine itself plays the file from its start, after 20 ms of silence, as the program does.
        OfflineEngine offline({ 48000, 2 });
        offline.engine->setEQ(true, QList<double>(gains.begin(), gains.end()), preamp);
        // A failed load or schedule returns infinity instead of a measured ratio.
        if (!offline.engine->load(fixtureUrl(fixture)).ok() || !offline.engine->scheduleSegment(0, true).ok())
            return std::numeric_limits<double>::infinity();
        // 960 zero frames are 20 ms of leading silence; rendering in 480-frame blocks adds up to
        // 9600 frames (200 ms), or stops earlier once the sink renders nothing.
        std::vector<float> opening(2 * 960, 0.0f);
        while (opening.size() < 2 * (960 + 9600)) {
            const std::vector<float> got = offline.sink->render(480);
            if (got.empty())
                break;
            opening.insert(opening.end(), got.begin(), got.end());
        }
        largest = std::max(largest, largestToneStep(opening).ratio);
    }
    // A change of track while playing, one file faded out and another following from its start, as the engine
    // makes it where nothing is late: the second's opening meets what the equalizer rings of the fade. From each
    // file to each other, landing at eight places across a period of the tone (Next and Previous land anywhere).
    for (qsizetype first = 0; first < fixtures.size(); ++first) {
        for (qsizetype second = 0; second < fixtures.size(); ++second) {
            if (first == second)
                continue;
            for (std::size_t landing = 0; landing < 8; ++landing) {
                OfflineEngine offline({ 48000, 2 }, true);
                offline.engine->setEQ(true, QList<double>(gains.begin(), gains.end()), preamp);
                std::vector<float> heard;
                // Renders at most 60 frames at a time and never past the target, so the second
                // load happens exactly at changeAt.
                const auto pull = [&](std::size_t frames) {
                    while (heard.size() < 2 * frames) {
                        const std::vector<float> got = offline.sink->render(
                            static_cast<int>(std::min<std::size_t>(60, frames - heard.size() / 2)));
                        if (got.empty())
                            break;
                        heard.insert(heard.end(), got.begin(), got.end());
                    }
                };
                // Landings run from 9600 to 10020 frames in 60-frame steps, eight points across
                // the tone's 480-frame period.
                const std::size_t changeAt = 9600 + landing * 60;
                if (!offline.engine->load(fixtureUrl(fixtures[first])).ok()
                    || !offline.engine->scheduleSegment(0, true).ok())
                    return std::numeric_limits<double>::infinity();
                pull(changeAt);
                if (!offline.engine->load(fixtureUrl(fixtures[second])).ok()
                    || !offline.engine->scheduleSegment(0, true).ok())
                    return std::numeric_limits<double>::infinity();
                pull(changeAt + 9600);
                // Judges from 100 ms before the change, so the first file's opening is not counted
                // again.
                largest = std::max(largest, largestToneStep(heard, changeAt - 4800).ratio);
            }
        }
    }
    return largest;
}

std::vector<std::pair<std::size_t, std::size_t>> insideStretches(
    const std::vector<float>& stereo, std::size_t edgeFrames)
{
    std::vector<std::pair<std::size_t, std::size_t>> inside;
    for (const auto& [first, last] : soundingStretches(stereo)) {
        // A stretch survives only if something is left once both edges are removed: with 48 edge
        // frames, [100, 250] becomes [148, 202], while [100, 190] is dropped.
        if (last > first + 2 * edgeFrames)
            inside.emplace_back(first + edgeFrames, last - edgeFrames);
    }
    return inside;
}

bool keepRecordingsOnTheirSinks(const QString& server, QString* error)
{
    // Every pactl call is addressed to the given server, not the environment's default.
    const QString address = QStringLiteral("--server=%1").arg(server);
    const ProcessResult loaded = runProcess(QStringLiteral("pactl"),
        { address, QStringLiteral("load-module"), QStringLiteral("module-null-source"),
            QStringLiteral("source_name=still") });
    const ProcessResult chosen = runProcess(
        QStringLiteral("pactl"), { address, QStringLiteral("set-default-source"), QStringLiteral("still") });
    // Both commands run even when the first fails, and their outputs are joined for the reason.
    if (loaded.exitCode != 0 || chosen.exitCode != 0) {
        *error = QString::fromUtf8(loaded.output + chosen.output);
        return false;
    }
    return true;
}

QJsonArray sineLoudness(double amplitude)
{
    // A sine's RMS is its amplitude over √2: amplitude 0.5 gives about [-9.03, -6.02] dB.
    return { 20 * std::log10(amplitude / std::numbers::sqrt2), 20 * std::log10(amplitude) };
}

} // namespace quillmere::test
