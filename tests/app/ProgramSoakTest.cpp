// A soak of the real program: on a sound server of the test's own (PulseAudio with sinks that do not rewind,
// with sinks that rewind as sound cards' do, and PipeWire's pulse server where PipeWire is installed), with 100 Hz
// tones in six files of five formats, two rates and several lengths, a seeded random run of what users and their
// desktops do: play, pause, seek, Next, Previous, volume, a track left to run into the next, the default device
// changed, the mixer moving the stream, a sink unloaded and loaded again, the server killed and started again, and quit
// and start again (with the equalizer on or off, a preset, Sound Check, a device chosen or System Default set
// meanwhile). After every step: the program runs and answers over MPRIS; no step above the tone's own anywhere
// on any sink, but at the edges of the sound where the server itself cut or moved the stream; sound somewhere
// where the program says Playing and silence everywhere where it says Paused or Stopped; and the stored device
// changed only by a choice (the mixer's move counts as one).
//
//   QUILLMERE_SOAK_SEED     the run to replay (printed at the start; a new one each run otherwise)
//   QUILLMERE_SOAK_STEPS    how many steps (25 by default), or
//   QUILLMERE_SOAK_SECONDS  for how long, in seconds
//   QUILLMERE_SOAK_OFF      step kinds to leave out, by name, comma-separated (to look past a known fault), and
//                           "equalizer" or "soundCheck" to keep those off

#include "ProgramSoundSupport.h"

#include "../audio/EngineTestSupport.h"

#include "audio/PulseOutput.h"
#include "support/PrivatePipeWire.h"
#include "support/PrivatePulse.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QTest>

#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <memory>
#include <random>

namespace quillmere {
namespace {

constexpr double kLargestStep = 1.5; // times the tone's own
constexpr std::size_t kServerEdgeFrames = 48; // left out at the edges of the sound where the server cut

enum class ServerKind { pulse, pulseRewinding, pipewire };

// The step kinds, by the names QUILLMERE_SOAK_OFF takes, and how often each is drawn.
enum class Kind {
    play,
    pause,
    seek,
    next,
    previous,
    volume,
    trackEnd,
    defaultChange,
    mixerMove,
    sinkCycle,
    serverRestart,
    restart
};
struct KindInfo {
    Kind kind;
    const char* name;
    int weight;
    bool serverCuts; // the server itself may cut the sound in this step
};
constexpr KindInfo kKinds[] = {
    { Kind::play, "play", 3, false },
    { Kind::pause, "pause", 3, false },
    { Kind::seek, "seek", 3, false },
    { Kind::next, "next", 2, false },
    { Kind::previous, "previous", 2, false },
    { Kind::volume, "volume", 2, false },
    { Kind::trackEnd, "trackEnd", 2, false },
    { Kind::defaultChange, "defaultChange", 1, true },
    { Kind::mixerMove, "mixerMove", 1, true },
    { Kind::sinkCycle, "sinkCycle", 1, true },
    { Kind::serverRestart, "serverRestart", 1, true },
    { Kind::restart, "restart", 1, false },
};

// The test's sound server, whichever kind, with a third sink ("Spare", spare_c) of the test's own that a step
// unloads and loads again.
class SoakServer {
public:
    explicit SoakServer(ServerKind kind)
        : m_kind(kind)
    {
        if (kind == ServerKind::pipewire)
            m_pipewire = std::make_unique<test::PrivatePipeWire>();
        else
            m_pulse = std::make_unique<test::PrivatePulse>(true,
                kind == ServerKind::pulseRewinding ? test::PrivatePulse::Sinks::rewinding
                                                   : test::PrivatePulse::Sinks::noRewinds);
    }

    bool start(QString* error)
    {
        if (!(m_pulse ? m_pulse->start(error) : m_pipewire->start(error)))
            return false;
        // (PipeWire's pulse server keeps a recording on its monitor where the recording asks it to.)
        if (m_pulse && !test::keepRecordingsOnTheirSinks(serverString(), error))
            return false;
        return loadSpare(error);
    }
    void kill() { m_pulse ? m_pulse->kill() : m_pipewire->kill(); }
    QString serverString() const { return m_pulse ? m_pulse->serverString() : m_pipewire->serverString(); }

    test::ProcessResult pactl(QStringList arguments) const
    {
        arguments.prepend(QStringLiteral("--server=%1").arg(serverString()));
        return test::runProcess(QStringLiteral("pactl"), arguments, 10000);
    }

    bool loadSpare(QString* error)
    {
        QStringList arguments { QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
            QStringLiteral("sink_name=spare_c"), QStringLiteral("format=float32le"), QStringLiteral("rate=48000"),
            QStringLiteral("channels=2"), QStringLiteral("sink_properties=device.description=Spare") };
        if (m_kind == ServerKind::pulse)
            arguments.append(QStringLiteral("norewinds=1"));
        const test::ProcessResult loaded = pactl(arguments);
        m_spareModule = loaded.output.trimmed();
        if (loaded.exitCode != 0 || m_spareModule.isEmpty()) {
            *error = QStringLiteral("the spare sink did not load: ") + QString::fromUtf8(loaded.output);
            return false;
        }
        return test::waitUntil([&] { return sinks().contains(QStringLiteral("spare_c")); }, 5000);
    }
    bool unloadSpare()
    {
        return pactl({ QStringLiteral("unload-module"), QString::fromUtf8(m_spareModule) }).exitCode == 0;
    }

    QStringList sinks() const
    {
        QStringList names;
        const QString listed = QString::fromUtf8(
            pactl({ QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sinks") }).output);
        for (const QString& line : listed.split(u'\n', Qt::SkipEmptyParts)) {
            const QStringList fields = line.split(u'\t');
            if (fields.size() > 1)
                names.append(fields[1]);
        }
        return names;
    }

    QStringList sinkInputs() const
    {
        QStringList ids;
        const QString listed = QString::fromUtf8(
            pactl({ QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sink-inputs") }).output);
        for (const QString& line : listed.split(u'\n', Qt::SkipEmptyParts))
            ids.append(line.section(u'\t', 0, 0));
        return ids;
    }

private:
    ServerKind m_kind;
    std::unique_ptr<test::PrivatePulse> m_pulse;
    std::unique_ptr<test::PrivatePipeWire> m_pipewire;
    QByteArray m_spareModule;
};

QString descriptionOf(const QString& sink)
{
    if (sink == QStringLiteral("speakers_a"))
        return QStringLiteral("Speakers A");
    if (sink == QStringLiteral("headphones_b"))
        return QStringLiteral("Headphones B");
    return QStringLiteral("Spare");
}

// What each sink's monitor heard in a step; a recording ends where its sink went (or the server) and a new one
// starts where it came back.
class Ears {
public:
    // latencyMs: how long a piece each recording takes at a time.
    Ears(const SoakServer& server, int latencyMs)
        : m_server(server)
        , m_latencyMs(latencyMs)
    {
    }

    // How far a recording's place may lie from what it heard, in frames.
    std::int64_t uncertainty() const { return m_latencyMs * 48 + 480; }

    void listen(const QStringList& sinks)
    {
        for (const QString& sink : sinks) {
            if (m_recorders.contains(sink))
                continue;
            auto recorder = std::make_unique<test::MonitorRecorder>(sink, m_server.serverString(), m_latencyMs);
            if (recorder->start(nullptr, false))
                m_recorders[sink] = std::move(recorder);
        }
        for (auto& entry : m_recorders) {
            const test::MonitorRecorder* recorder = entry.second.get();
            test::waitUntil([recorder] { return recorder->framesSoFar() > 0; }, 3000);
        }
    }
    void listenToAll() { listen(m_server.sinks()); }

    // Where each recording is now.
    std::map<QString, std::int64_t> marks() const
    {
        std::map<QString, std::int64_t> at;
        for (const auto& [sink, recorder] : m_recorders)
            at[sink] = recorder->framesSoFar();
        return at;
    }

    // Ends the recordings of the sinks given (all where none are given) and keeps what they heard.
    void close(const QStringList& sinks = {})
    {
        for (auto it = m_recorders.begin(); it != m_recorders.end();) {
            if (!sinks.isEmpty() && !sinks.contains(it->first)) {
                ++it;
                continue;
            }
            m_heard.push_back({ it->first, it->second->stop(), m_open.count(it->first) > 0 });
            it = m_recorders.erase(it);
        }
    }

    struct Heard {
        QString sink;
        std::vector<float> samples;
        bool current; // recorded until the step's end
    };
    // Everything heard in the step, the recordings still open last; ends them all.
    std::vector<Heard> takeAll(const std::map<QString, std::int64_t>& windowFrom)
    {
        m_open.clear();
        for (const auto& [sink, frames] : windowFrom)
            m_open.insert({ sink, frames });
        close();
        std::vector<Heard> heard = std::move(m_heard);
        m_heard.clear();
        return heard;
    }

private:
    const SoakServer& m_server;
    int m_latencyMs;
    std::map<QString, std::unique_ptr<test::MonitorRecorder>> m_recorders;
    std::map<QString, std::int64_t> m_open;
    std::vector<Heard> m_heard;
};

// The entry of the list a draw in [0, 1) picks; none where the list is empty.
QString pickFrom(const QStringList& from, double draw)
{
    if (from.isEmpty())
        return {};
    return from[std::min(from.size() - 1, static_cast<qsizetype>(draw * static_cast<double>(from.size())))];
}

std::optional<long long> environmentNumber(const char* name)
{
    bool ok = false;
    const long long value = qEnvironmentVariable(name).toLongLong(&ok);
    return ok ? std::optional<long long>(value) : std::nullopt;
}

class ProgramSoakTest : public ::testing::TestWithParam<ServerKind> {
protected:
    void TearDown() override { m_program.kill(); }

    // Runs one step; false (with the failure added) where a check failed.
    bool step(int number, const KindInfo& info, std::mt19937_64& random);
    bool checkAfter(int number, const KindInfo& info, const std::vector<Ears::Heard>& heard,
        const std::map<QString, std::int64_t>& windowFrom, const std::map<QString, std::int64_t>& windowTo,
        const QString& statusBefore, const QString& statusAfter);

    std::string chooseSettings(QJsonObject& stored, double first, double second, double third);

    std::string where(int number, const KindInfo& info) const
    {
        return "seed " + std::to_string(m_seed) + ", step " + std::to_string(number) + " (" + info.name + ")";
    }

    std::unique_ptr<SoakServer> m_server;
    std::unique_ptr<Ears> m_ears;
    test::PlayingProgram m_program;
    std::uint64_t m_seed = 0;
    QStringList m_tracks;
    QStringList m_fixtures; // the same, as fixture paths
    QString m_storedDevice; // as the last choice left it; empty for System Default
    QStringList m_movedTo; // devices a mixer's move may have stored since
    QStringList m_off; // step kinds and settings left out
    // The largest step allowed, times the tone's own: with the equalizer on, what it makes of a file's start where
    // that is more (for the settings as they stand, and as they stood when the step began).
    double m_allowedStep = kLargestStep;
    double m_allowedBefore = kLargestStep;
};

// The equalizer on with a built-in preset or off, Sound Check on or off, and a device chosen or System Default,
// as the draws given pick them; what was picked.
std::string ProgramSoakTest::chooseSettings(QJsonObject& stored, double first, double second, double third)
{
    const int preset = m_off.contains(QStringLiteral("equalizer")) ? 10 : static_cast<int>(second * 11);
    m_allowedStep = kLargestStep;
    if (preset == 10) {
        stored.insert(QStringLiteral("Quillmere.EQEnabled"), false);
    } else {
        const char* ids[] = { "flat", "bassBoost", "trebleBoost", "vocal", "loudness", "rock", "jazz", "classical",
            "electronic", "acoustic" };
        const double gains[][10] = { { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }, { 6, 5, 4, 2, 0, 0, 0, 0, 0, 0 },
            { 0, 0, 0, 0, 0, 0, 1, 3, 5, 6 }, { -2, -1, 0, 2, 4, 4, 3, 1, 0, -1 }, { 5, 4, 2, 0, -1, -1, 0, 2, 4, 5 },
            { 4, 3, 1, 0, -1, 0, 1, 3, 4, 4 }, { 3, 2, 1, 2, -1, -1, 0, 1, 2, 3 }, { 3, 2, 1, 0, 0, 0, -1, 1, 2, 3 },
            { 5, 4, 1, 0, -2, 1, 1, 3, 4, 5 }, { 3, 3, 2, 1, 1, 1, 2, 2, 3, 2 } };
        QJsonArray bands;
        for (const double gain : gains[preset])
            bands.append(gain);
        stored.insert(QStringLiteral("Quillmere.EQEnabled"), true);
        stored.insert(QStringLiteral("Quillmere.EQGains10"), bands);
        stored.insert(QStringLiteral("Quillmere.EQPreamp"), 0.0);
        stored.insert(QStringLiteral("Quillmere.EQPresetID"), QString::fromLatin1(ids[preset]));
        m_allowedStep = std::max(kLargestStep,
            1.1
                * test::equalizerOnsetStep(
                    true, std::vector<double>(gains[preset], gains[preset] + 10), 0, m_fixtures));
    }
    const bool soundCheck = third < 0.5 && !m_off.contains(QStringLiteral("soundCheck"));
    stored.insert(QStringLiteral("Quillmere.SoundCheckEnabled"), soundCheck);
    const QStringList devices { QString(), QStringLiteral("Speakers A"), QStringLiteral("Headphones B"),
        QStringLiteral("Spare") };
    m_storedDevice = pickFrom(devices, first);
    m_movedTo.clear();
    if (m_storedDevice.isEmpty())
        stored.remove(QStringLiteral("Quillmere.OutputDeviceName"));
    else
        stored.insert(QStringLiteral("Quillmere.OutputDeviceName"), m_storedDevice);
    return "equalizer " + (preset == 10 ? std::string("off") : std::to_string(preset)) + ", Sound Check "
        + (soundCheck ? "on" : "off") + ", device "
        + (m_storedDevice.isEmpty() ? std::string("System Default") : m_storedDevice.toStdString());
}

bool ProgramSoakTest::step(int number, const KindInfo& info, std::mt19937_64& random)
{
    // Every draw happens whatever the program's state, so that a seed replays the same run.
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double first = unit(random);
    const double second = unit(random);
    const double third = unit(random);
    const int settleMs = 300 + static_cast<int>(unit(random) * 600);
    std::string said;

    m_ears->listenToAll();
    m_allowedBefore = m_allowedStep;
    const QStringList sinks = m_server->sinks();
    switch (info.kind) {
    case Kind::play:
        m_program.playerctl({ QStringLiteral("play") });
        break;
    case Kind::pause:
        m_program.playerctl({ QStringLiteral("pause") });
        break;
    case Kind::seek: {
        const double to = (0.05 + 0.85 * first) * m_program.length();
        said = std::to_string(to) + " s";
        m_program.playerctl({ QStringLiteral("position"), QString::number(to) });
        break;
    }
    case Kind::next:
        m_program.playerctl({ QStringLiteral("next") });
        break;
    case Kind::previous:
        m_program.playerctl({ QStringLiteral("previous") });
        break;
    case Kind::volume: {
        const double volume = 0.3 + 0.7 * first;
        said = std::to_string(volume);
        m_program.playerctl({ QStringLiteral("volume"), QString::number(volume) });
        break;
    }
    case Kind::trackEnd: {
        const QString track = m_program.title();
        const double length = m_program.length();
        if (length > 1) {
            m_program.playerctl({ QStringLiteral("position"), QString::number(length - 0.4) });
            if (m_program.status() == QStringLiteral("Playing"))
                test::waitUntil([&] { return m_program.title() != track; }, 3000);
        }
        break;
    }
    case Kind::defaultChange: {
        const QString sink = pickFrom(sinks, first);
        said = sink.toStdString();
        m_server->pactl({ QStringLiteral("set-default-sink"), sink });
        break;
    }
    case Kind::mixerMove: {
        const QStringList streams = m_server->sinkInputs();
        const QString sink = pickFrom(sinks, first);
        said = sink.toStdString();
        if (!streams.isEmpty()) {
            m_server->pactl({ QStringLiteral("move-sink-input"), streams.first(), sink });
            m_movedTo.append(descriptionOf(sink));
        }
        break;
    }
    case Kind::sinkCycle:
        m_ears->close({ QStringLiteral("spare_c") });
        EXPECT_TRUE(m_server->unloadSpare()) << where(number, info);
        QTest::qWait(static_cast<int>(200 + 600 * first));
        if (!m_program.isRunning() || m_program.status().isEmpty()) {
            ADD_FAILURE() << where(number, info) << ": the program stopped answering without its sink\n"
                          << m_program.output();
            return false;
        }
        if (QString error; !m_server->loadSpare(&error)) {
            ADD_FAILURE() << where(number, info) << ": " << error.toStdString();
            return false;
        }
        m_ears->listenToAll();
        break;
    case Kind::serverRestart: {
        m_ears->close();
        m_server->kill();
        QTest::qWait(static_cast<int>(300 + 700 * first));
        // What the user does meanwhile.
        const QStringList meanwhile[] = { { QStringLiteral("pause") }, { QStringLiteral("play") },
            { QStringLiteral("next") }, { QStringLiteral("position"), QStringLiteral("1") },
            { QStringLiteral("volume"), QStringLiteral("0.8") } };
        const QStringList& action = meanwhile[std::min<std::size_t>(4, static_cast<std::size_t>(second * 5))];
        said = "meanwhile " + action.join(u' ').toStdString();
        m_program.playerctl(action);
        QTest::qWait(300);
        if (!m_program.isRunning() || m_program.status().isEmpty()) {
            ADD_FAILURE() << where(number, info) << ": the program stopped answering without its server\n"
                          << m_program.output();
            return false;
        }
        if (QString error; !m_server->start(&error)) {
            ADD_FAILURE() << where(number, info) << ": the server did not start again: " << error.toStdString();
            return false;
        }
        QTest::qWait(1000);
        m_ears->listenToAll();
        // Play plays again once the server is back.
        m_program.playerctl({ QStringLiteral("play") });
        break;
    }
    case Kind::restart: {
        std::string why;
        if (!m_program.quit(&why)) {
            ADD_FAILURE() << where(number, info) << ": " << why;
            return false;
        }
        // Meanwhile, the settings as the user changes them in the program's windows.
        QJsonObject stored = m_program.storedDefaults();
        said = chooseSettings(stored, first, second, third);
        if (!m_program.storeDefaults(stored)) {
            ADD_FAILURE() << where(number, info) << ": the settings could not be stored";
            return false;
        }
        if (!m_program.launch(m_server->serverString(), &why)) {
            ADD_FAILURE() << where(number, info) << ": " << why;
            return false;
        }
        m_program.playerctl({ QStringLiteral("play") });
        break;
    }
    }
    std::cout << where(number, info) << (said.empty() ? "" : ": ") << said << std::endl;

    QTest::qWait(settleMs);
    // The status window: what the program says before and after, and what the sinks play meanwhile.
    const QString statusBefore = m_program.status();
    const auto windowFrom = m_ears->marks();
    QTest::qWait(static_cast<int>(400 + 2 * m_ears->uncertainty() / 48));
    const auto windowTo = m_ears->marks();
    const QString statusAfter = m_program.status();
    std::cout << "  then " << statusAfter.toStdString() << ", " << m_program.title().toStdString() << " at "
              << m_program.position() << " s" << std::endl;
    return checkAfter(number, info, m_ears->takeAll(windowFrom), windowFrom, windowTo, statusBefore, statusAfter);
}

bool ProgramSoakTest::checkAfter(int number, const KindInfo& info, const std::vector<Ears::Heard>& heard,
    const std::map<QString, std::int64_t>& windowFrom, const std::map<QString, std::int64_t>& windowTo,
    const QString& statusBefore, const QString& statusAfter)
{
    bool good = true;
    if (!m_program.isRunning() || statusAfter.isEmpty()) {
        ADD_FAILURE() << where(number, info) << ": the program does not answer\n" << m_program.output();
        return false;
    }

    // No click on any sink.
    for (const Ears::Heard& recording : heard) {
        // (A recording's first piece may start with silence the monitor fills in before the sound it joins.)
        const auto begin = static_cast<std::size_t>(m_ears->uncertainty());
        test::ToneStep largest;
        if (info.serverCuts) {
            for (const auto& [from, to] : test::insideStretches(recording.samples, kServerEdgeFrames)) {
                const test::ToneStep within = test::largestToneStep(recording.samples, std::max(from, begin), to);
                if (within.ratio > largest.ratio)
                    largest = within;
            }
        } else {
            largest = test::largestToneStep(recording.samples, begin);
        }
        if (largest.ratio > std::max(m_allowedStep, m_allowedBefore)) {
            ADD_FAILURE() << where(number, info) << ": a step of " << largest.ratio << " times the tone's own on "
                          << recording.sink.toStdString() << " at " << largest.frame / 48000.0 << " s of the step's"
                          << " recording;" << test::describe(test::soundingStretches(recording.samples));
            good = false;
        }
    }

    // Sound where the program says Playing, silence where it says it is not.
    if (statusBefore == statusAfter) {
        bool sounds = false;
        QStringList sounding;
        for (const Ears::Heard& recording : heard) {
            if (!recording.current || !windowFrom.contains(recording.sink) || !windowTo.contains(recording.sink))
                continue;
            // A recorder's place is known to within the piece it takes at a time.
            const auto from = static_cast<std::size_t>(windowFrom.at(recording.sink) + m_ears->uncertainty());
            const auto to = static_cast<std::size_t>(
                std::max<std::int64_t>(0, windowTo.at(recording.sink) - m_ears->uncertainty()));
            if (from < to && test::soundsWithin(recording.samples, from, to)) {
                sounds = true;
                sounding.append(recording.sink);
            }
        }
        if (statusAfter == QStringLiteral("Playing") && !sounds) {
            ADD_FAILURE() << where(number, info) << ": the program says Playing, yet no sink sounds";
            good = false;
        } else if (statusAfter != QStringLiteral("Playing") && sounds) {
            ADD_FAILURE() << where(number, info) << ": the program says " << statusAfter.toStdString() << ", yet "
                          << sounding.join(QStringLiteral(", ")).toStdString() << " sounds";
            good = false;
        }
    }

    // The stored device changes only by a choice.
    const QString stored = m_program.storedDefaults().value(QStringLiteral("Quillmere.OutputDeviceName")).toString();
    if (stored != m_storedDevice && !m_movedTo.contains(stored)) {
        ADD_FAILURE() << where(number, info) << ": the stored device is \"" << stored.toStdString()
                      << "\", chosen was \"" << m_storedDevice.toStdString() << "\"";
        good = false;
    }
    if (!good)
        std::cout << "what the program printed last:\n" << m_program.output() << std::endl;
    return good;
}

TEST_P(ProgramSoakTest, WhatUsersDoInAnyOrderNeitherClicksNorLosesTheSoundOrTheChoice)
{
    QString error;
    if (GetParam() == ServerKind::pipewire && !test::PrivatePipeWire::available(&error))
        GTEST_SKIP() << error.toStdString() << " is not installed";
    const std::optional<long long> seed = environmentNumber("QUILLMERE_SOAK_SEED");
    m_seed = seed ? static_cast<std::uint64_t>(*seed) : std::random_device {}();
    const long long steps = environmentNumber("QUILLMERE_SOAK_STEPS").value_or(25);
    const std::optional<long long> seconds = environmentNumber("QUILLMERE_SOAK_SECONDS");
    m_off = qEnvironmentVariable("QUILLMERE_SOAK_OFF").split(u',', Qt::SkipEmptyParts);
    std::cout << "soak seed " << m_seed << " (QUILLMERE_SOAK_SEED=" << m_seed << " replays it)" << std::endl;

    m_server = std::make_unique<SoakServer>(GetParam());
    ASSERT_TRUE(m_server->start(&error)) << error.toStdString();
    // PipeWire runs its whole graph, the program's stream too, in pieces no longer than the shortest any client
    // asks for: its recordings take pieces of a few of the output's device buffers, so as not to shorten them.
    m_ears = std::make_unique<Ears>(*m_server, GetParam() == ServerKind::pipewire ? 4 * PulseOutput::kDeviceMs : 10);
    ASSERT_TRUE(m_program.prepare(&error)) << error.toStdString();
    const std::pair<const char*, double> files[] = { { "clicks/a.flac", 0.25 }, { "clicks/b.wav", 0.2 },
        { "clicks/c.flac", 0.25 }, { "clicks/d.mp3", 0.22 }, { "clicks/e.m4a", 0.18 }, { "clicks/f.aif", 0.25 } };
    QJsonObject loudness;
    for (const auto& [file, amplitude] : files) {
        m_fixtures.append(QString::fromLatin1(file));
        m_tracks.append(test::fixtureUrl(m_fixtures.back()).toLocalFile());
        loudness.insert(m_tracks.back(), test::sineLoudness(amplitude));
    }
    ASSERT_TRUE(m_program.storeDefaults({
        { QStringLiteral("Quillmere.ImportedAudioPaths"), QJsonArray::fromStringList(m_tracks) },
        { QStringLiteral("Quillmere.RepeatMode"), QStringLiteral("all") },
        { QStringLiteral("Quillmere.Volume"), 1.0 },
        { QStringLiteral("Quillmere.EQEnabled"), false },
        { QStringLiteral("Quillmere.SoundCheckEnabled"), false },
        { QStringLiteral("Quillmere.TrackLoudnessV2"), loudness },
    }));
    std::mt19937_64 random(m_seed);
    {
        // The settings of the first start are drawn as well.
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        QJsonObject stored = m_program.storedDefaults();
        const double first = unit(random);
        const double second = unit(random);
        const std::string settings = chooseSettings(stored, first, second, unit(random));
        std::cout << "first start: " << settings << std::endl;
        ASSERT_TRUE(m_program.storeDefaults(stored));
    }
    std::string why;
    ASSERT_TRUE(m_program.launch(m_server->serverString(), &why)) << why;

    std::vector<const KindInfo*> drawn;
    for (const KindInfo& info : kKinds) {
        if (!m_off.contains(QString::fromLatin1(info.name))) {
            for (int weight = 0; weight < info.weight; ++weight)
                drawn.push_back(&info);
        }
    }
    ASSERT_FALSE(drawn.empty()) << "every step kind is off";
    QElapsedTimer clock;
    clock.start();
    int failures = 0;
    for (int number = 1; seconds ? clock.elapsed() < *seconds * 1000 : number <= steps; ++number) {
        const KindInfo& info = *drawn[std::uniform_int_distribution<std::size_t>(0, drawn.size() - 1)(random)];
        if (!step(number, info, random) && (++failures >= 3 || !m_program.isRunning()))
            break;
    }
}

std::string serverName(const ::testing::TestParamInfo<ServerKind>& info)
{
    switch (info.param) {
    case ServerKind::pulse:
        return "PulseAudioNotRewinding";
    case ServerKind::pulseRewinding:
        return "PulseAudioRewinding";
    case ServerKind::pipewire:
        return "PipeWire";
    }
    return {};
}

INSTANTIATE_TEST_SUITE_P(
    EveryServer, ProgramSoakTest, ::testing::Values(ServerKind::pulse, ServerKind::pulseRewinding), serverName);
// Off under ctest until PipeWire no longer loses a quantum of the program's stream now and then on a busy machine
// (scripts/soak runs it).
INSTANTIATE_TEST_SUITE_P(DISABLED_OnPipeWire, ProgramSoakTest, ::testing::Values(ServerKind::pipewire), serverName);

} // namespace
} // namespace quillmere
