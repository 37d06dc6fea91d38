// What a listener hears where playing changes course on the test server's sinks, recorded from their
// monitors: a pause and a resume, a seek, a switch of output, a change of track, a next file joined late at
// another rate and one swapped for another at its seam. A click is a step from one sample to the next larger
// than any in the music itself; the music is found in the recordings by matching it, never by when things
// were done. Each test runs on sinks that do not rewind and on sinks that rewind (as those of sound cards
// do, which take back what they read ahead of the listener whenever a stream sets in).

#include "EngineTestSupport.h"

#include "audio/AudioOutput.h"
#include "audio/AudioPlaybackEngine.h"
#include "audio/PulseOutput.h"
#include "platform/PulseConnection.h"
#include "support/BusyLoad.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <optional>

namespace quillmere {
namespace {

using test::decodeFile;
using test::deviceId;
using test::fixtureUrl;
using test::kToneRamp;
using test::largestStep;
using test::largestStepWithin;
using test::MonitorRecorder;
using test::RampRun;
using test::rampRuns;
using test::waitUntil;

// Frames a fade takes at 48 kHz.
constexpr double kFadeFrames = 48000.0 * AudioPlaybackEngine::kFadeMs / 1000;

// What passes for a click: steps up to this much beyond the music's own are the music's, under a fade.
constexpr float kStepAllowance = 1.5f;

// Where the piece (interleaved stereo) lies in the recording, sample for sample, matched on its frames from
// `from` on; none when it is not there.
std::optional<std::size_t> findExact(
    const std::vector<float>& recording, const std::vector<float>& piece, std::size_t from)
{
    const std::size_t compared = std::min<std::size_t>(2400, piece.size() / 2 - from) * 2;
    for (std::size_t at = 0; at + compared <= recording.size(); at += 2) {
        if (std::equal(piece.begin() + from * 2, piece.begin() + from * 2 + compared, recording.begin() + at))
            return at / 2 - from;
    }
    return std::nullopt;
}

// The whole file as the engine plays it on its own into a 48 kHz output.
std::vector<float> playedAlone(const QString& file)
{
    test::OfflineEngine offline;
    if (!offline.engine->load(fixtureUrl(file)).ok() || !offline.engine->scheduleSegment(0, true).ok())
        return {};
    return offline.sink->render(static_cast<int>(offline.engine->duration() * 48000) + 4800);
}

bool pactl(const QStringList& arguments)
{
    return test::runProcess(QStringLiteral("pactl"), arguments, 10000).exitCode == 0;
}

// Every place where the opening (interleaved stereo) of the piece lies in the recording, sample for sample.
std::size_t countExactOpenings(const std::vector<float>& recording, const std::vector<float>& piece)
{
    const std::size_t compared = std::min<std::size_t>(2400 * 2, piece.size());
    std::size_t count = 0;
    for (std::size_t at = 0; at + compared <= recording.size(); at += 2) {
        if (std::equal(piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(compared), recording.begin() + at))
            ++count;
    }
    return count;
}

struct PulseEngine {
    PulseEngine()
        : engine(makeOutput())
    {
        engine.setVolume(1.0);
    }
    std::unique_ptr<PulseOutput> makeOutput()
    {
        auto made = std::make_unique<PulseOutput>(PulseConnection::shared());
        output = made.get();
        return made;
    }
    PulseOutput* output = nullptr;
    // Plays the fixture from its start.
    bool play(const QString& file)
    {
        return engine.load(fixtureUrl(file)).ok() && engine.scheduleSegment(0, true).ok();
    }
    // Plays on until the listener has heard the given seconds more.
    bool playFor(double seconds)
    {
        const double until = engine.elapsedSeconds() + seconds;
        return waitUntil([&] { return engine.elapsedSeconds() >= until; }, 5000);
    }
    AudioPlaybackEngine engine;
};

// The start of each switching test: both sinks recorded, then the chord playing on the default for 0.6 s.
struct ChordOnBothSinks {
    float ownStep = 0;
    test::BothSinks sinks;
    std::optional<PulseEngine> p;

    void start()
    {
        const QString music = QStringLiteral("music/chord_48k.flac");
        ownStep = largestStep(decodeFile(music)).size;
        ASSERT_GT(ownStep, 0.0f);
        QString error;
        ASSERT_TRUE(sinks.start(&error)) << error.toStdString();
        p.emplace();
        ASSERT_TRUE(p->play(music));
        ASSERT_TRUE(p->playFor(0.6));
    }
    // Neither sink clicked: no step beyond what the music's own steps allow.
    void expectNoClick(const std::vector<float>& onSpeakers, const std::vector<float>& onHeadphones) const
    {
        for (const auto& [sink, recording] :
            { std::pair { "speakers", &onSpeakers }, { "headphones", &onHeadphones } }) {
            const test::Step step = largestStep(*recording);
            EXPECT_LE(step.size, kStepAllowance * ownStep) << sink << ": a click at " << step.frame / 48000.0
                                                           << " s (the music's own steps reach " << ownStep << ")";
        }
    }
};

// Switching the output while playing takes the sound out on the old sink and brings it in on the new one
// over a few milliseconds: neither sink is cut off or started at full level, and each plays without a gap.
TEST(PulseTransitionTest, SwitchingTheOutputWhilePlayingFadesOneSinkOutAndTheOtherIn)
{
    ChordOnBothSinks chord;
    ASSERT_NO_FATAL_FAILURE(chord.start());
    PulseEngine& p = *chord.p;
    for (const quint32 device : { chord.sinks.headphonesId, chord.sinks.speakersId }) {
        const EngineStatus status = p.engine.setOutputDevice(device);
        ASSERT_TRUE(status.ok()) << status.errorMessage().toStdString();
        EXPECT_TRUE(p.engine.isPlaying());
        ASSERT_TRUE(p.playFor(0.6));
    }
    p.engine.unload();
    const std::vector<float> onSpeakers = chord.sinks.speakers.stopOnceQuiet();
    const std::vector<float> onHeadphones = chord.sinks.headphones.stop();

    // The speakers played before and after the headphones, each sink without a break.
    const auto speakerStretches = test::soundingStretches(onSpeakers);
    const auto headphoneStretches = test::soundingStretches(onHeadphones);
    ASSERT_EQ(speakerStretches.size(), 2u) << test::describe(speakerStretches);
    ASSERT_EQ(headphoneStretches.size(), 1u) << test::describe(headphoneStretches);
    for (const auto& [first, last] : { speakerStretches[0], speakerStretches[1], headphoneStretches[0] })
        EXPECT_GT(last - first, 24000u) << test::describe(speakerStretches) << test::describe(headphoneStretches);
    chord.expectNoClick(onSpeakers, onHeadphones);
}

// Switches of the output in quick succession, each within the fade of the one before: every sink's sound ends
// with a fade however quickly they follow, and nothing is left playing on a sink the player left.
TEST(PulseTransitionTest, SwitchesInQuickSuccessionEachEndTheirSinksSoundWithAFade)
{
    ChordOnBothSinks chord;
    ASSERT_NO_FATAL_FAILURE(chord.start());
    PulseEngine& p = *chord.p;
    for (const quint32 device : { chord.sinks.headphonesId, chord.sinks.speakersId, chord.sinks.headphonesId }) {
        const EngineStatus status = p.engine.setOutputDevice(device);
        ASSERT_TRUE(status.ok()) << status.errorMessage().toStdString();
    }
    ASSERT_TRUE(waitUntil([&] { return p.output->retiringStreamCount() == 0; }, 5000));
    // The player's stream is the only one on the server, on the headphones.
    const QList<QByteArray> inputs = test::runProcess(
        QStringLiteral("pactl"), { QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sink-inputs") })
                                         .output.trimmed()
                                         .split('\n');
    EXPECT_EQ(inputs.size(), 1);
    EXPECT_EQ(p.output->sinkName(), QStringLiteral("headphones_b"));
    ASSERT_TRUE(p.playFor(0.5));
    p.engine.unload();
    const std::vector<float> onHeadphones = chord.sinks.headphones.stopOnceQuiet();
    const std::vector<float> onSpeakers = chord.sinks.speakers.stop();

    EXPECT_FALSE(test::soundingStretches(onSpeakers).empty());
    EXPECT_FALSE(test::soundingStretches(onHeadphones).empty());
    chord.expectNoClick(onSpeakers, onHeadphones);
}

// Pausing and taking up again a steady tone, as every pause of the player does: the sound goes out over a few
// milliseconds and comes back in over as many, whether it is taken up again while the output still plays the
// fade out or once it stopped. The play state changes at once, and the position does not jump. Nothing of
// the music is skipped: each resume goes on from the frame where the pause's fade ended. The fade goes in
// just beyond what the sink has read ahead of the listener, not a fixed margin beyond that: a fade put where
// the output's queue ends goes in 400 to 700 ms ahead of what had been heard when pause was called, while a
// busy machine delays the right one by a tenth or two (how far ahead exactly: the benchmarks' heard_pause).
TEST(PulseTransitionTest, PausingAndResumingASteadyToneFadesItOutAndIn)
{
    const float ownStep = largestStep(decodeFile(kToneRamp)).size;
    ASSERT_GT(ownStep, 0.0f);
    MonitorRecorder speakers;
    QString error;
    ASSERT_TRUE(speakers.start(&error)) << error.toStdString();

    PulseEngine p;
    ASSERT_TRUE(p.play(kToneRamp));
    ASSERT_TRUE(p.playFor(0.4));
    constexpr int kPauses = 8;
    std::vector<double> heardAtPause;
    for (int pause = 0; pause < kPauses; ++pause) {
        SCOPED_TRACE(pause);
        const double before = p.engine.elapsedSeconds();
        heardAtPause.push_back(before);
        p.engine.pause();
        EXPECT_FALSE(p.engine.isPlaying());
        const double paused = p.engine.elapsedSeconds();
        EXPECT_GE(paused, before - 0.005);
        EXPECT_LE(paused, before + 0.5);
        if (pause % 2 == 1) {
            ASSERT_TRUE(waitUntil([&] { return !p.engine.isWindingDown(); }));
        }
        const EngineStatus resumed = p.engine.resume();
        ASSERT_TRUE(resumed.ok()) << resumed.errorMessage().toStdString();
        EXPECT_TRUE(p.engine.isPlaying());
        EXPECT_NEAR(p.engine.elapsedSeconds(), paused, 0.005);
        ASSERT_TRUE(p.playFor(0.3));
    }
    p.engine.unload();
    const std::vector<float> recording = speakers.stopOnceQuiet();

    // The tone was heard for about as long as it played.
    EXPECT_GT(test::soundingStretches(recording).size(), 0u);
    const test::Step step = largestStep(recording);
    EXPECT_LE(step.size, 2.5f * ownStep) << "a click at " << step.frame / 48000.0 << " s (the tone's own steps reach "
                                         << ownStep << ")";
    // Between the file's frames heard unfaded before a pause and after its resume lie exactly the pause's fade
    // out and the resume's fade in: nothing was skipped, nothing played twice.
    const std::vector<RampRun> runs = rampRuns(recording);
    ASSERT_EQ(runs.size(), static_cast<std::size_t>(kPauses + 1)) << test::describe(runs);
    for (std::size_t run = 1; run < runs.size(); ++run)
        EXPECT_NEAR(runs[run].first - runs[run - 1].last, 2 * kFadeFrames + 1, 1.5) << test::describe(runs);
    // Where each fade began, ahead of what had been heard when pause was called.
    std::vector<double> leadsMs;
    for (int pause = 0; pause < kPauses; ++pause)
        leadsMs.push_back((runs[static_cast<std::size_t>(pause)].last + 1 - heardAtPause[pause] * 48000) / 48);
    std::vector<double> sorted = leadsMs;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_LT(sorted[sorted.size() / 2], 300.0) << "the fades went in this far ahead (ms):" << [&] {
        std::string text;
        for (const double lead : leadsMs)
            text += " " + std::to_string(lead);
        return text;
    }();
}

// Seeks while playing, forwards and back: the old position goes out over a few milliseconds and the new one
// comes in over as many, from the very frame sought (no step larger than the tone's own).
TEST(PulseTransitionTest, ASeekWhilePlayingFadesTheOldPositionOutAndTheNewOneIn)
{
    const float ownStep = largestStep(decodeFile(kToneRamp)).size;
    ASSERT_GT(ownStep, 0.0f);
    MonitorRecorder speakers;
    QString error;
    ASSERT_TRUE(speakers.start(&error)) << error.toStdString();

    PulseEngine p;
    ASSERT_TRUE(p.play(kToneRamp));
    const double targets[] = { 6.2345, 1.111, 12.5, 3.00007 };
    for (const double target : targets) {
        ASSERT_TRUE(p.playFor(0.3));
        ASSERT_TRUE(p.engine.scheduleSegment(target, true).ok());
        EXPECT_TRUE(p.engine.isPlaying());
    }
    ASSERT_TRUE(p.playFor(0.3));
    p.engine.unload();
    const std::vector<float> recording = speakers.stopOnceQuiet();

    const test::Step step = largestStep(recording);
    EXPECT_LE(step.size, 2.5f * ownStep) << "a click at " << step.frame / 48000.0 << " s (the tone's own steps reach "
                                         << ownStep << ")";
    // After each seek the file plays as it is from the frame sought plus the fade in.
    const std::vector<RampRun> runs = rampRuns(recording);
    ASSERT_EQ(runs.size(), std::size(targets) + 1) << test::describe(runs);
    for (std::size_t seek = 0; seek < std::size(targets); ++seek)
        EXPECT_NEAR(runs[seek + 1].first, std::floor(targets[seek] * 48000) + kFadeFrames, 1.5) << test::describe(runs);
}

// The user changes the system default elsewhere while music plays. With nothing chosen in the player, the music
// goes on on the new default and the player keeps following the default. With the device that is the default
// chosen, the music comes back to that device at once, which stays chosen: the server takes the stream along to
// the new default (PulseAudio and PipeWire move a stream on the default that nobody routed elsewhere), and the
// player, telling that from a choice of the user's, goes back over fades. Where the server leaves the stream
// where it is, the player switches as at a switch from the output menu. Nothing clicks but for the server's
// own cut, the last and first two milliseconds of a sink's sound where the server moved the stream.
TEST(PulseTransitionTest, AChangeOfTheSystemDefaultWhilePlayingKeepsToTheChoiceMadeInThePlayer)
{
    // The default source of a server without a source of its own is the default sink's monitor, and the
    // server moves the recordings of that monitor along with it: a source of the test's own stays the default
    // meanwhile, so that each recording keeps to its sink.
    QByteArray module = test::runProcess(QStringLiteral("pactl"),
        { QStringLiteral("load-module"), QStringLiteral("module-null-source"), QStringLiteral("source_name=still") })
                            .output.trimmed();
    ASSERT_FALSE(module.isEmpty());
    struct Restore {
        QByteArray module;
        ~Restore()
        {
            pactl({ QStringLiteral("set-default-sink"), QStringLiteral("speakers_a") });
            pactl({ QStringLiteral("unload-module"), QString::fromUtf8(module) });
        }
    } restore { module };
    ASSERT_TRUE(pactl({ QStringLiteral("set-default-source"), QStringLiteral("still") }));
    const QString music = QStringLiteral("music/chord_48k.flac");
    const float ownStep = largestStep(decodeFile(music)).size;
    ASSERT_GT(ownStep, 0.0f);
    constexpr std::size_t kCutFrames = 96;

    for (const bool chosen : { false, true }) {
        SCOPED_TRACE(chosen ? "the default chosen in the player" : "nothing chosen");
        ASSERT_TRUE(pactl({ QStringLiteral("set-default-sink"), QStringLiteral("speakers_a") }));
        test::BothSinks sinks;
        QString error;
        ASSERT_TRUE(sinks.start(&error)) << error.toStdString();
        PulseEngine p;
        int movedTo = 0;
        p.engine.onOutputMoved = [&](quint32) { ++movedTo; };
        if (chosen) {
            ASSERT_TRUE(p.engine.setOutputDevice(sinks.speakersId).ok());
        }
        int switches = 0;
        p.engine.onGraphRebuilt = [&] { ++switches; };
        ASSERT_TRUE(p.play(music));
        ASSERT_TRUE(p.playFor(0.6));
        ASSERT_EQ(p.output->sinkName(), QStringLiteral("speakers_a"));
        ASSERT_TRUE(pactl({ QStringLiteral("set-default-sink"), QStringLiteral("headphones_b") }));
        const QString goesTo = chosen ? QStringLiteral("speakers_a") : QStringLiteral("headphones_b");
        // The chosen device's stream, taken along, is back on it once the player has heard of the move.
        ASSERT_TRUE(waitUntil([&] { return p.output->sinkName() == goesTo && p.output->retiringStreamCount() == 0; }))
            << p.output->sinkName().toStdString();
        EXPECT_TRUE(p.engine.isPlaying());
        ASSERT_TRUE(p.playFor(0.6));
        EXPECT_EQ(p.output->sinkName(), goesTo);
        EXPECT_EQ(p.output->pinnedSink(), chosen ? std::optional<QString>(goesTo) : std::nullopt);
        EXPECT_EQ(movedTo, 0) << "a move by the server is no device chosen";
        p.engine.unload();
        const std::vector<float> onSpeakers = sinks.speakers.stopOnceQuiet();
        const std::vector<float> onHeadphones = sinks.headphones.stop();

        const auto speakers = test::soundingStretches(onSpeakers);
        const auto headphones = test::soundingStretches(onHeadphones);
        ASSERT_EQ(speakers.size(), chosen ? 2u : 1u) << test::describe(speakers) << " /" << test::describe(headphones);
        ASSERT_EQ(headphones.size(), 1u) << test::describe(speakers) << " /" << test::describe(headphones);
        if (chosen) {
            EXPECT_LT(headphones[0].second - headphones[0].first, 14400u) << "back on the chosen device at once";
        } else {
            EXPECT_GT(headphones[0].second - headphones[0].first, 24000u) << "the music went on there";
        }
        // The server moved the stream off the speakers' first stretch into the headphones' (unless the player
        // switched, over fades); the player brought it back to the chosen device, over fades.
        EXPECT_EQ(switches, chosen ? 1 : 0) << "the server moved the stream, and the player went back if chosen";
        const std::size_t cut = switches == (chosen ? 1 : 0) ? kCutFrames : 0;
        struct Checked {
            const char* sink;
            const std::vector<float>* recording;
            std::size_t from;
            std::size_t to;
        };
        std::vector<Checked> checked { { "speakers", &onSpeakers, 0, speakers[0].second - cut },
            { "headphones", &onHeadphones, headphones[0].first + cut, headphones[0].second + (chosen ? 1 : 0) } };
        if (chosen)
            checked.push_back({ "speakers", &onSpeakers, speakers[1].first - 1, onSpeakers.size() / 2 });
        for (const Checked& c : checked) {
            EXPECT_LE(largestStepWithin(*c.recording, c.from, c.to), kStepAllowance * ownStep)
                << c.sink << ", frames " << c.from << "-" << c.to << ": a click (the music's own steps reach "
                << ownStep << ")";
        }
    }
}

// A change of track while playing, as the player makes it (the new file opened in the background, its Sound
// Check gain set, then started from its beginning), takes the old one out over a few milliseconds; the new
// one follows from its first frame. Nowhere a step larger than the music's own.
TEST(PulseTransitionTest, AChangeOfTrackWhilePlayingFadesTheOldOneOutWithoutAClick)
{
    struct Case {
        const char* what;
        QString next;
    };
    const QString first = QStringLiteral("music/chord_48k.flac");
    const Case cases[] = {
        { "another track of the same format", QStringLiteral("music/chord_b_48k.flac") },
        { "an album at another rate", QStringLiteral("music/album44_1.flac") },
    };
    PulseEngine p;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<float> firstAlone = playedAlone(first);
        const std::vector<float> nextAlone = playedAlone(c.next);
        // Over the first second of each, of which half a second plays (an album's track may end mid-music).
        const auto opening = [](const std::vector<float>& audio) {
            return std::vector<float>(audio.begin(), audio.begin() + std::min<std::size_t>(audio.size(), 48000 * 2));
        };
        const float ownStep = std::max(largestStep(opening(firstAlone)).size, largestStep(opening(nextAlone)).size);
        ASSERT_GT(ownStep, 0.0f);
        MonitorRecorder speakers;
        QString error;
        ASSERT_TRUE(speakers.start(&error)) << error.toStdString();
        ASSERT_TRUE(p.engine.load(fixtureUrl(first)).ok());
        ASSERT_TRUE(p.engine.scheduleSegment(0, true).ok());
        ASSERT_TRUE(p.playFor(0.5));

        bool started = false;
        p.engine.loadInBackground(fixtureUrl(c.next), [&](const EngineStatus& loaded) {
            ASSERT_TRUE(loaded.ok()) << loaded.errorMessage().toStdString();
            p.engine.setTrackGain(0);
            ASSERT_TRUE(p.engine.scheduleSegment(0, true).ok());
            started = true;
        });
        ASSERT_TRUE(waitUntil([&] { return started; }));
        EXPECT_TRUE(p.engine.isPlaying());
        ASSERT_TRUE(p.playFor(0.5));
        p.engine.unload();
        const std::vector<float> recording = speakers.stopOnceQuiet();

        // The first track was heard, then the next one from its beginning, sample for sample.
        const std::optional<std::size_t> firstAt = findExact(recording, firstAlone, 4800);
        const std::optional<std::size_t> nextAt = findExact(recording, nextAlone, 4800);
        ASSERT_TRUE(firstAt.has_value()) << "the first track was not heard";
        ASSERT_TRUE(nextAt.has_value()) << "the next track was not heard from its beginning";
        EXPECT_GT(*nextAt, *firstAt + 24000);
        const test::Step step = largestStep(recording);
        EXPECT_LE(step.size, kStepAllowance * ownStep)
            << "a click " << (static_cast<double>(step.frame) - static_cast<double>(*nextAt)) / 48.0
            << " ms from the next track's start (the music's own steps reach " << ownStep << ")";
    }
}

// An album at 44.1 kHz cut into tracks at odd frames, played on the 48 kHz sink with each next track queued
// shortly before the one playing ends (long after the render thread has passed that end): it is heard
// exactly as when each track was queued in time, sample for sample, and no seam clicks.
TEST(PulseTransitionTest, AnAlbumAtAnotherRateJoinedLateFollowsAsIfQueuedInTime)
{
    const QString tracks[] = { QStringLiteral("music/album44_1.flac"), QStringLiteral("music/album44_2.flac"),
        QStringLiteral("music/album44_3.flac") };
    // The album queued in time, as the engine plays it into a 48 kHz output.
    std::vector<float> album;
    {
        test::OfflineEngine offline;
        AudioPlaybackEngine& engine = *offline.engine;
        int adopted = 0;
        engine.onTrackEnd = [&] {
            if (engine.adoptPrescheduledTrack() && ++adopted < 2) {
                EXPECT_TRUE(engine.prescheduleNextIfCompatible(fixtureUrl(tracks[adopted + 1])));
            }
        };
        ASSERT_TRUE(engine.load(fixtureUrl(tracks[0])).ok());
        ASSERT_TRUE(engine.scheduleSegment(0, true).ok());
        ASSERT_TRUE(engine.prescheduleNextIfCompatible(fixtureUrl(tracks[1])));
        while (album.size() < 48000 * 2 * 4) {
            const std::vector<float> got = offline.sink->render(4800);
            album.insert(album.end(), got.begin(), got.end());
            QCoreApplication::processEvents();
        }
        ASSERT_EQ(adopted, 2);
    }
    const float ownStep = largestStep(album).size;
    ASSERT_GT(ownStep, 0.0f);

    MonitorRecorder speakers;
    QString error;
    ASSERT_TRUE(speakers.start(&error)) << error.toStdString();
    PulseEngine p;
    AudioPlaybackEngine& engine = p.engine;
    int trackEnds = 0;
    qsizetype playing = 0;
    engine.onTrackEnd = [&] {
        ++trackEnds;
        if (engine.adoptPrescheduledTrack())
            ++playing;
    };
    ASSERT_TRUE(engine.load(fixtureUrl(tracks[0])).ok());
    ASSERT_TRUE(engine.scheduleSegment(0, true).ok());
    for (qsizetype next = 1; next < 3; ++next) {
        ASSERT_TRUE(
            waitUntil([&] { return playing == next - 1 && engine.elapsedSeconds() >= engine.duration() - 0.4; }, 5000));
        EXPECT_TRUE(engine.prescheduleNextIfCompatible(fixtureUrl(tracks[next]))) << "track " << next;
    }
    ASSERT_TRUE(waitUntil([&] { return trackEnds == 3; }, 5000));
    const std::vector<float> recording = speakers.stopOnceQuiet();
    // Both joined over audio already rendered past the end before them.
    EXPECT_EQ(engine.lateJoinCount(), 2);

    const test::Step step = largestStep(recording);
    EXPECT_LE(step.size, kStepAllowance * ownStep)
        << "a click at " << step.frame / 48000.0 << " s (the music's own steps reach " << ownStep << ")";
    // From where the recording first matches the album (the monitor may miss the first milliseconds) to the
    // album's end, bit for bit.
    const std::optional<std::size_t> at = findExact(recording, album, 2400);
    ASSERT_TRUE(at.has_value()) << "the album's start was not heard as played in time";
    std::size_t mismatches = 0;
    std::size_t firstMismatch = 0;
    for (std::size_t i = 2400 * 2; i < album.size() && (*at * 2 + i) < recording.size(); ++i) {
        if (album[i] != recording[*at * 2 + i] && mismatches++ == 0)
            firstMismatch = i / 2;
    }
    EXPECT_EQ(mismatches, 0u) << "from album frame " << firstMismatch << " (the seams are at 54288 and 101180)";
}

// The file queued next is swapped for another (its entry left the queue) when its start is already on its way
// to the listener, a few milliseconds before the seam or once the seam was heard: that start goes out over a
// fade and the other file comes in rising from silence, never a cut from the one to the other.
TEST(PulseTransitionTest, ANextFileSwappedAsItSetsInGoesOutAndTheOtherComesInOverFades)
{
    // Whole periods of a tone: each file follows the one before without a step of its own.
    const QString tone = QStringLiteral("engine/tone480_48k.flac");
    const float ownStep = largestStep(decodeFile(tone)).size;
    ASSERT_GT(ownStep, 0.0f);
    for (const double beforeSeam : { 0.01, 0.0 }) {
        SCOPED_TRACE(beforeSeam);
        MonitorRecorder speakers;
        QString error;
        ASSERT_TRUE(speakers.start(&error)) << error.toStdString();
        PulseEngine p;
        // The next file is not taken over at the seam, so it is still the one queued next once it sounds.
        int ends = 0;
        p.engine.onTrackEnd = [&] { ++ends; };
        ASSERT_TRUE(p.play(tone));
        ASSERT_TRUE(p.engine.prescheduleNextIfCompatible(fixtureUrl(tone)));
        if (beforeSeam > 0) {
            ASSERT_TRUE(waitUntil([&] { return p.engine.elapsedSeconds() >= p.engine.duration() - beforeSeam; }));
        } else {
            ASSERT_TRUE(waitUntil([&] { return ends == 1; }));
        }
        bool swapped = false;
        p.engine.replaceNextInBackground(
            fixtureUrl(tone), [] { return true; }, [&] { swapped = true; });
        ASSERT_TRUE(waitUntil([&] { return swapped; }));
        ASSERT_TRUE(waitUntil([&] { return ends == 1; }));
        QTest::qWait(500);
        p.engine.unload();
        const std::vector<float> recording = speakers.stopOnceQuiet();

        ASSERT_GT(test::soundingStretches(recording).size(), 0u);
        const test::Step step = largestStep(recording);
        EXPECT_LE(step.size, kStepAllowance * ownStep)
            << "a click at " << step.frame / 48000.0 << " s (the tone's own steps reach " << ownStep << ")";
    }
}

// A user without real-time rights on a desktop kept busy by other programs (two and a half spinning processes
// per core): 20 manual changes of track and 20 switches of the output, one after the other, and not one
// clicks; each new track is heard from its very first sample.
TEST(PulseTransitionTest, OnABusyMachineWithoutRealTimeRightsChangesOfCourseDoNotClick)
{
    // The audio threads of this engine start at normal priority (the PulseAudio thread too, once its output
    // connects), as for such a user.
    qputenv("QUILLMERE_AUDIO_PRIORITY", "normal");
    struct Unset {
        ~Unset() { qunsetenv("QUILLMERE_AUDIO_PRIORITY"); }
    } unset;
    const QString tracks[] = { QStringLiteral("music/chord_48k.flac"), QStringLiteral("music/chord_b_48k.flac") };
    const std::vector<float> alone[] = { playedAlone(tracks[0]), playedAlone(tracks[1]) };
    const auto opening = [](const std::vector<float>& audio) {
        return std::vector<float>(audio.begin(), audio.begin() + std::min<std::size_t>(audio.size(), 48000 * 2));
    };
    const float ownStep = std::max(largestStep(opening(alone[0])).size, largestStep(opening(alone[1])).size);
    ASSERT_GT(ownStep, 0.0f);
    test::BothSinks sinks;
    QString error;
    ASSERT_TRUE(sinks.start(&error)) << error.toStdString();

    const int cores = std::max(1, static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN)));
    test::BusyLoad load(cores * 5 / 2, 300);
    PulseEngine p;
    ASSERT_TRUE(p.engine.load(fixtureUrl(tracks[1])).ok());
    ASSERT_TRUE(p.engine.scheduleSegment(0, true).ok());
    ASSERT_TRUE(p.playFor(0.3));
    constexpr int kRounds = 20;
    double loadSeen = 0;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        bool started = false;
        p.engine.loadInBackground(fixtureUrl(tracks[round % 2]), [&](const EngineStatus& loaded) {
            ASSERT_TRUE(loaded.ok()) << loaded.errorMessage().toStdString();
            p.engine.setTrackGain(0);
            ASSERT_TRUE(p.engine.scheduleSegment(0, true).ok());
            started = true;
        });
        ASSERT_TRUE(waitUntil([&] { return started; }, 10000));
        ASSERT_TRUE(p.playFor(0.3));
        const EngineStatus switched = p.engine.setOutputDevice(round % 2 == 0 ? sinks.headphonesId : sinks.speakersId);
        ASSERT_TRUE(switched.ok()) << switched.errorMessage().toStdString();
        ASSERT_TRUE(p.playFor(0.3));
        loadSeen = std::max(loadSeen, test::BusyLoad::loadAverage());
    }
    p.engine.unload();
    const std::vector<float> onSpeakers = sinks.speakers.stopOnceQuiet();
    const std::vector<float> onHeadphones = sinks.headphones.stopOnceQuiet();
    std::cout << "load average up to " << loadSeen << " on " << cores << " cores, " << load.processCount()
              << " busy processes, " << p.output->underflowCount() << " dropouts\n";

    // Every step larger than the music's own is a click: none on either sink, but for one where the server ran
    // out of audio (a machine this busy may starve even the server; that is no change of course).
    int clicks = 0;
    for (const auto& [sink, recording] : { std::pair { "speakers", &onSpeakers }, { "headphones", &onHeadphones } }) {
        for (std::size_t frame = 1; frame < recording->size() / 2; ++frame) {
            for (std::size_t channel = 0; channel < 2; ++channel) {
                const float step
                    = std::abs((*recording)[frame * 2 + channel] - (*recording)[(frame - 1) * 2 + channel]);
                if (step > kStepAllowance * ownStep) {
                    std::cout << sink << ": a click at " << frame / 48000.0 << " s, a step of " << step
                              << " (the music's own steps reach " << ownStep << ")\n";
                    ++clicks;
                    frame += 480; // one click, not each of its samples
                    break;
                }
            }
        }
    }
    EXPECT_LE(clicks, p.output->underflowCount());
    // Each track started from its first sample: its opening is there whole, once per change to it (the second
    // track's first start, on a stream starting afresh, may miss its first milliseconds at the monitor).
    const auto startsOf = [&](const std::vector<float>& track) {
        return countExactOpenings(onSpeakers, track) + countExactOpenings(onHeadphones, track);
    };
    EXPECT_EQ(startsOf(alone[0]), static_cast<std::size_t>(kRounds / 2));
    const std::size_t secondStarts = startsOf(alone[1]);
    EXPECT_TRUE(secondStarts == kRounds / 2 || secondStarts == kRounds / 2 + 1) << secondStarts;
}

} // namespace
} // namespace quillmere
