// Gapless chains, pre-scheduling and stale completions, played into memory.

#include "EngineTestSupport.h"

#include "audio/AudioDecoder.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

namespace quillmere {
namespace {

using test::decodeFile;
using test::fixturePath;
using test::fixtureUrl;
using test::OfflineEngine;
using test::waitUntil;

constexpr AudioFormat kChainFormat { 44100, 2 };

void settle()
{
    QCoreApplication::processEvents();
    QThread::msleep(5);
    QCoreApplication::processEvents();
}

QString gapless(const QString& piece, const QString& extension)
{
    return QStringLiteral("gapless/%1.%2").arg(piece, extension);
}

// Frames of an interleaved stereo buffer.
std::size_t framesOf(const std::vector<float>& samples)
{
    return samples.size() / 2;
}

// Plays a chain the way the view model does: every end of track adopts the
// pending file and pre-schedules the next one of the list.
struct Chain {
    explicit Chain(OfflineEngine& offline, QList<QUrl> files)
        : offline(offline)
        , files(std::move(files))
    {
        offline.engine->onTrackEnd = [this] {
            AudioPlaybackEngine& engine = *this->offline.engine;
            ++ends;
            playingAtEnd.push_back(engine.isPlaying());
            if (const auto url = engine.adoptPrescheduledTrack()) {
                adopted.push_back(*url);
                const qsizetype next = this->files.indexOf(*url) + 1;
                if (next < this->files.size())
                    prescheduled.push_back(engine.prescheduleNextIfCompatible(this->files[next]));
            }
        };
    }

    OfflineEngine& offline;
    QList<QUrl> files;
    int ends = 0;
    std::vector<bool> playingAtEnd;
    QList<QUrl> adopted;
    std::vector<bool> prescheduled;
};

TEST(AudioPlaybackEngineTest, ChainsCompatibleFilesWithoutGainingOrLosingASample)
{
    const QString formats[] = { QStringLiteral("wav"), QStringLiteral("flac"), QStringLiteral("alac.m4a"),
        QStringLiteral("mp3"), QStringLiteral("m4a") };
    const QString pieces[] = { QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three") };
    for (const QString& format : formats) {
        SCOPED_TRACE(format.toStdString());
        std::vector<float> decoded[3];
        QList<QUrl> urls;
        for (int i = 0; i < 3; ++i) {
            decoded[i] = decodeFile(gapless(pieces[i], format));
            ASSERT_GT(framesOf(decoded[i]), 4410u);
            urls.append(fixtureUrl(gapless(pieces[i], format)));
        }
        // The first file from 0.1 s on: the seek must land on frame 4410 exactly.
        std::vector<float> expected(decoded[0].begin() + 4410 * 2, decoded[0].end());
        for (int i = 1; i < 3; ++i)
            expected.insert(expected.end(), decoded[i].begin(), decoded[i].end());

        OfflineEngine offline(kChainFormat);
        AudioPlaybackEngine& engine = *offline.engine;
        Chain chain(offline, urls);
        ASSERT_TRUE(engine.load(urls[0]).ok());
        ASSERT_TRUE(engine.scheduleSegment(0.1, true).ok());
        EXPECT_DOUBLE_EQ(engine.elapsedSeconds(), 0.1);
        ASSERT_TRUE(engine.prescheduleNextIfCompatible(urls[1]));
        EXPECT_EQ(engine.pendingNextUrl(), urls[1]);

        // Past each boundary by 441 frames (10 ms), then wait for the end to be reported.
        std::vector<float> played;
        std::size_t boundary = framesOf(decoded[0]) - 4410;
        double priorSeconds = 0;
        for (int i = 1; i < 3; ++i) {
            const std::vector<float> part = offline.sink->render(static_cast<int>(boundary + 441 - framesOf(played)));
            played.insert(played.end(), part.begin(), part.end());
            ASSERT_TRUE(waitUntil([&] { return chain.ends == i; }, 2000)) << "end " << i;
            EXPECT_TRUE(engine.isPlaying());
            EXPECT_EQ(engine.pendingNextUrl(), i < 2 ? std::optional<QUrl>(urls[2]) : std::nullopt);
            // The clock restarts with the adopted file and runs on from there.
            EXPECT_NEAR(engine.elapsedSeconds(), 0.01, 1e-9);
            priorSeconds += static_cast<double>(framesOf(decoded[i - 1]) - (i == 1 ? 4410 : 0)) / 44100;
            EXPECT_NEAR(engine.chainPriorSeconds(), priorSeconds, 1e-9);
            EXPECT_DOUBLE_EQ(engine.duration(), static_cast<double>(framesOf(decoded[i])) / 44100);
            boundary += framesOf(decoded[i]);
        }
        const std::vector<float> rest = offline.sink->render(static_cast<int>(framesOf(expected) - framesOf(played)));
        played.insert(played.end(), rest.begin(), rest.end());
        ASSERT_TRUE(waitUntil([&] { return chain.ends == 3; }, 2000));
        EXPECT_FALSE(engine.isPlaying());
        const std::vector<float> after = offline.sink->render(441);
        EXPECT_TRUE(std::all_of(after.begin(), after.end(), [](float s) { return s == 0.0f; }));

        ASSERT_EQ(played.size(), expected.size());
        const auto mismatch = std::mismatch(played.begin(), played.end(), expected.begin());
        EXPECT_TRUE(mismatch.first == played.end())
            << "first difference at frame " << (mismatch.first - played.begin()) / 2;
        EXPECT_EQ(chain.playingAtEnd, (std::vector<bool> { true, true, false }));
        EXPECT_EQ(chain.adopted, (QList<QUrl> { urls[1], urls[2] }));
        EXPECT_EQ(chain.prescheduled, (std::vector<bool> { true }));
    }
}

TEST(AudioPlaybackEngineTest, AChainCountsWhatAFileWithAnEstimatedLengthReallyPlayed)
{
    // The MP3 does not state its length: the engine's length is a guess from the bit rate of its quiet first
    // frame, far off. The ADTS stream does not state one either, but its frames are counted. The third states
    // one, but was cut short: its audio ends at half of it.
    struct Case {
        QString first;
        bool guessIsOff;
        bool exact;
    };
    const Case cases[] = { { QStringLiteral("gapless/quiet_noxing.mp3"), true, false },
        { QStringLiteral("gapless/one.aac"), false, true }, { QStringLiteral("bad/truncated.mp3"), true, true } };
    const QString second = QStringLiteral("gapless/two.flac");
    for (const auto& [first, guessIsOff, exact] : cases) {
        SCOPED_TRACE(first.toStdString());
        AudioDecoder probe;
        ASSERT_TRUE(probe.open(fixturePath(first)).ok());
        ASSERT_EQ(probe.isLengthExact(), exact);
        const std::vector<float> decoded = decodeFile(first);
        if (guessIsOff) {
            ASSERT_GT(std::abs(probe.frameLength() - static_cast<std::int64_t>(framesOf(decoded))), 10);
        }

        OfflineEngine offline(kChainFormat);
        AudioPlaybackEngine& engine = *offline.engine;
        Chain chain(offline, { fixtureUrl(first), fixtureUrl(second) });
        ASSERT_TRUE(engine.load(fixtureUrl(first)).ok());
        ASSERT_TRUE(engine.scheduleSegment(0, true).ok());
        ASSERT_TRUE(engine.prescheduleNextIfCompatible(fixtureUrl(second)));
        std::vector<float> played = offline.sink->render(static_cast<int>(framesOf(decoded) + 882));
        ASSERT_TRUE(waitUntil([&] { return chain.ends == 1; }, 2000));
        EXPECT_NEAR(engine.chainPriorSeconds(), static_cast<double>(framesOf(decoded)) / 44100, 1e-9);
        EXPECT_NEAR(engine.elapsedSeconds(), 0.02, 1e-9);

        // The whole first file to its real end, and the second right after it.
        const std::vector<float> next = decodeFile(second);
        ASSERT_EQ(played.size(), decoded.size() + 882 * 2);
        EXPECT_TRUE(std::equal(decoded.begin(), decoded.end(), played.begin()));
        EXPECT_TRUE(
            std::equal(played.begin() + static_cast<std::ptrdiff_t>(decoded.size()), played.end(), next.begin()));
    }
}

TEST(AudioPlaybackEngineTest, PreschedulingIsRefusedWhereNoGaplessFollowUpCanBe)
{
    const QUrl one = fixtureUrl(gapless(QStringLiteral("one"), QStringLiteral("flac")));
    const QUrl two = fixtureUrl(gapless(QStringLiteral("two"), QStringLiteral("flac")));
    OfflineEngine offline(kChainFormat);
    AudioPlaybackEngine& engine = *offline.engine;

    EXPECT_FALSE(engine.prescheduleNextIfCompatible(two)); // nothing loaded
    ASSERT_TRUE(engine.load(one).ok());
    ASSERT_TRUE(engine.scheduleSegment(0, false).ok());
    struct Case {
        const char* what;
        QUrl url;
    };
    const Case refused[] = {
        { "another channel count", fixtureUrl(QStringLiteral("gapless/mono.flac")) },
        { "another rate", fixtureUrl(QStringLiteral("engine/tone1k_48k.flac")) },
        { "a missing file", fixtureUrl(QStringLiteral("gapless/missing.flac")) },
        { "not audio", fixtureUrl(QStringLiteral("engine/notaudio.mp3")) },
        { "not a local file", QUrl(QStringLiteral("https://example.org/two.flac")) },
    };
    for (const Case& c : refused) {
        EXPECT_FALSE(engine.prescheduleNextIfCompatible(c.url)) << c.what;
        EXPECT_FALSE(engine.pendingNextUrl().has_value()) << c.what;
    }
    EXPECT_FALSE(engine.adoptPrescheduledTrack().has_value());
    EXPECT_TRUE(engine.prescheduleNextIfCompatible(two));
    EXPECT_FALSE(engine.prescheduleNextIfCompatible(two)); // one pending at a time
    EXPECT_EQ(engine.pendingNextUrl(), two);
}

// A file to follow opened off the caller's thread is queued once it is open, only
// while nothing since dropped the request and the caller still wants it.
TEST(AudioPlaybackEngineTest, AFileOpenedInTheBackgroundIsQueuedOnlyWhileNothingDroppedIt)
{
    const QUrl one = fixtureUrl(gapless(QStringLiteral("one"), QStringLiteral("flac")));
    const QUrl two = fixtureUrl(gapless(QStringLiteral("two"), QStringLiteral("flac")));
    const QUrl three = fixtureUrl(gapless(QStringLiteral("three"), QStringLiteral("flac")));
    struct Case {
        const char* what;
        std::function<void(AudioPlaybackEngine&)> meanwhile;
        bool stillWanted;
        std::optional<QUrl> queued;
    };
    const auto nothing = [](AudioPlaybackEngine&) {};
    const Case cases[] = {
        { "nothing", nothing, true, two },
        { "no longer wanted", nothing, false, std::nullopt },
        { "an invalidation", [](AudioPlaybackEngine& e) { e.invalidatePreschedule(); }, true, std::nullopt },
        { "a seek", [](AudioPlaybackEngine& e) { (void)e.scheduleSegment(0.1, true); }, true, std::nullopt },
        { "an unload", [](AudioPlaybackEngine& e) { e.unload(); }, true, std::nullopt },
        { "another file loaded",
            [&](AudioPlaybackEngine& e) {
                ASSERT_TRUE(e.load(one).ok());
                ASSERT_TRUE(e.scheduleSegment(0, true).ok());
            },
            true, std::nullopt },
        { "a newer request",
            [&](AudioPlaybackEngine& e) {
                e.prescheduleNextInBackground(
                    three, [] { return true; }, [] {});
            },
            true, three },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OfflineEngine offline(kChainFormat);
        AudioPlaybackEngine& engine = *offline.engine;
        ASSERT_TRUE(engine.load(one).ok());
        ASSERT_TRUE(engine.scheduleSegment(0, true).ok());
        int asked = 0;
        int queued = 0;
        engine.prescheduleNextInBackground(
            two,
            [&] {
                ++asked;
                return c.stillWanted;
            },
            [&] { ++queued; });
        EXPECT_FALSE(engine.pendingNextUrl().has_value()) << "opened on the caller's thread";
        c.meanwhile(engine);
        ASSERT_TRUE(waitUntil([&] { return engine.nextFilesOpening() == 0; }));
        EXPECT_EQ(engine.pendingNextUrl(), c.queued);
        EXPECT_EQ(queued, c.queued == two ? 1 : 0);
        EXPECT_EQ(asked, c.queued == two || !c.stillWanted ? 1 : 0) << "asked only for a request still standing";
    }

    // A file of another format is opened and refused, as the waiting form refuses it.
    OfflineEngine offline(kChainFormat);
    AudioPlaybackEngine& engine = *offline.engine;
    ASSERT_TRUE(engine.load(one).ok());
    ASSERT_TRUE(engine.scheduleSegment(0, true).ok());
    bool queued = false;
    engine.prescheduleNextInBackground(
        fixtureUrl(QStringLiteral("gapless/mono.flac")), [] { return true; }, [&] { queued = true; });
    ASSERT_TRUE(waitUntil([&] { return engine.nextFilesOpening() == 0; }));
    EXPECT_FALSE(queued);
    EXPECT_FALSE(engine.pendingNextUrl().has_value());
}

TEST(AudioPlaybackEngineTest, NothingIsPrescheduledBehindASegmentWithNothingLeft)
{
    const QUrl one = fixtureUrl(gapless(QStringLiteral("one"), QStringLiteral("flac")));
    const QUrl two = fixtureUrl(gapless(QStringLiteral("two"), QStringLiteral("flac")));
    OfflineEngine offline(kChainFormat);
    AudioPlaybackEngine& engine = *offline.engine;
    ASSERT_TRUE(engine.load(one).ok());

    // A seek to the end: the track ends at once, and a file queued behind it would never sound.
    ASSERT_TRUE(engine.scheduleSegment(30, true).ok());
    EXPECT_FALSE(engine.prescheduleNextIfCompatible(two));
    settle();
    EXPECT_EQ(offline.trackEnds, 1);
    EXPECT_FALSE(engine.isPlaying());
    EXPECT_FALSE(engine.adoptPrescheduledTrack().has_value());

    // Nor behind a segment the player has already played to its end.
    ASSERT_TRUE(engine.scheduleSegment(0.4, true).ok());
    offline.sink->render(4410);
    EXPECT_FALSE(engine.prescheduleNextIfCompatible(two));
    ASSERT_TRUE(waitUntil([&] { return offline.trackEnds == 2; }, 2000));
    EXPECT_FALSE(engine.isPlaying());
}

TEST(AudioPlaybackEngineTest, ASeekOrAnInvalidationDropsThePendingFileAndPlaysOnFromThere)
{
    const QString file = gapless(QStringLiteral("one"), QStringLiteral("wav"));
    const QUrl two = fixtureUrl(gapless(QStringLiteral("two"), QStringLiteral("wav")));
    const std::vector<float> decoded = decodeFile(file);
    for (const bool invalidate : { false, true }) {
        SCOPED_TRACE(invalidate ? "invalidatePreschedule" : "seek");
        OfflineEngine offline(kChainFormat);
        AudioPlaybackEngine& engine = *offline.engine;
        ASSERT_TRUE(engine.load(fixtureUrl(file)).ok());
        ASSERT_TRUE(engine.scheduleSegment(0, true).ok());
        ASSERT_TRUE(engine.prescheduleNextIfCompatible(two));
        std::vector<float> played = offline.sink->render(8820);
        if (invalidate) {
            engine.invalidatePreschedule();
        } else {
            ASSERT_TRUE(engine.scheduleSegment(0.2, true).ok());
        }
        EXPECT_FALSE(engine.pendingNextUrl().has_value());
        EXPECT_TRUE(engine.isPlaying());
        EXPECT_DOUBLE_EQ(engine.elapsedSeconds(), 0.2);
        const std::vector<float> rest = offline.sink->render(static_cast<int>(framesOf(decoded)));
        played.insert(played.end(), rest.begin(), rest.end());

        // The rest of the first file from 0.2 s, and then nothing: the second file is gone.
        ASSERT_EQ(framesOf(played), framesOf(decoded) + 8820);
        EXPECT_TRUE(std::equal(decoded.begin(), decoded.end(), played.begin()));
        EXPECT_TRUE(std::all_of(played.begin() + static_cast<std::ptrdiff_t>(decoded.size()), played.end(),
            [](float s) { return s == 0.0f; }));
        ASSERT_TRUE(waitUntil([&] { return offline.trackEnds == 1; }, 2000));
        settle();
        EXPECT_EQ(offline.trackEnds, 1);
        EXPECT_FALSE(engine.isPlaying());
        EXPECT_FALSE(engine.adoptPrescheduledTrack().has_value());
    }
}

TEST(AudioPlaybackEngineTest, EndsFromBeforeAnUnloadOrAReloadAreDropped)
{
    enum class Action { Unload, Load, Seek };
    for (const Action action : { Action::Unload, Action::Load, Action::Seek }) {
        OfflineEngine offline;
        AudioPlaybackEngine& engine = *offline.engine;
        ASSERT_TRUE(engine.load(fixtureUrl(QStringLiteral("engine/short.wav"))).ok()); // 50 ms
        ASSERT_TRUE(engine.scheduleSegment(0, true).ok());
        offline.sink->render(4800);
        // The render thread's report of the end arrives; the completion it starts does not, yet.
        QThread::msleep(20);
        QCoreApplication::processEvents();
        switch (action) {
        case Action::Unload:
            engine.unload();
            break;
        case Action::Load:
            ASSERT_TRUE(engine.load(fixtureUrl(QStringLiteral("engine/tone1k_48k.flac"))).ok());
            break;
        case Action::Seek:
            ASSERT_TRUE(engine.scheduleSegment(0.01, false).ok());
            break;
        }
        settle();
        QThread::msleep(20);
        settle();
        EXPECT_EQ(offline.trackEnds, 0) << static_cast<int>(action);
    }
}

// A next file queued once the current one's end was rendered is joined there, over the audio queued after
// it. It sounds exactly as one queued in time: sample for sample the same output, where the files are
// resampled to the output's rate (the resampler goes on across the seam) as where they pass through.
TEST(AudioPlaybackEngineTest, ANextFileJoinedLateSoundsExactlyAsOneQueuedInTime)
{
    struct Case {
        const char* what;
        QStringList files;
        AudioFormat output;
    };
    QStringList sweeps;
    for (const char* piece : { "one", "two", "three" })
        sweeps.append(gapless(QString::fromLatin1(piece), QStringLiteral("flac")));
    const QStringList ramps { QStringLiteral("gapless/late_a.flac"), QStringLiteral("gapless/late_b.flac"),
        QStringLiteral("gapless/late_c.flac") };
    const Case cases[] = {
        { "44.1 kHz files on a 48 kHz output", sweeps, { 48000, 2 } },
        { "48 kHz files on a 44.1 kHz output", ramps, { 44100, 2 } },
        { "files at the output's own rate", ramps, { 48000, 2 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Output frames at which each file ends.
        std::vector<std::size_t> ends;
        std::size_t total = 0;
        for (const QString& file : c.files) {
            AudioDecoder decoder;
            ASSERT_TRUE(decoder.open(fixturePath(file)).ok());
            total
                += static_cast<std::size_t>(decoder.frameLength() * c.output.sampleRate / decoder.format().sampleRate);
            ends.push_back(total);
        }
        const auto play = [&](bool late) {
            OfflineEngine offline(c.output, true);
            AudioPlaybackEngine& engine = *offline.engine;
            qsizetype next = 1;
            const auto queueNext = [&] {
                EXPECT_TRUE(engine.prescheduleNextIfCompatible(fixtureUrl(c.files[next]))) << "file " << next;
                ++next;
            };
            // As the view model does: the pending file is adopted at each end; queued in time, the next
            // one is queued right then.
            engine.onTrackEnd = [&] {
                if (engine.adoptPrescheduledTrack() && !late && next < c.files.size())
                    queueNext();
            };
            EXPECT_TRUE(engine.load(fixtureUrl(c.files[0])).ok());
            EXPECT_TRUE(engine.scheduleSegment(0, true).ok());
            if (!late)
                queueNext();
            std::vector<float> heard;
            const auto pullTo = [&](std::size_t frames) {
                while (heard.size() / 2 < frames) {
                    const std::vector<float> got = offline.sink->render(
                        static_cast<int>(std::min<std::size_t>(2400, frames - heard.size() / 2)));
                    heard.insert(heard.end(), got.begin(), got.end());
                    QCoreApplication::processEvents();
                    if (got.empty())
                        break;
                }
            };
            for (std::size_t i = 0; late && i + 1 < ends.size(); ++i) {
                // A quarter of a second before the playing file ends, once the render thread has worked on
                // past that end (it fills the ring further ahead than that).
                pullTo(ends[i] - c.output.sampleRate / 4);
                const int fill = c.output.sampleRate * AudioPlaybackEngine::kRingFillMs / 1000;
                EXPECT_TRUE(
                    waitUntil([&] { return offline.sink->queuedFrames() >= fill && !engine.pendingNextUrl(); }));
                queueNext();
            }
            pullTo(ends.back() + c.output.sampleRate / 10);
            EXPECT_EQ(engine.lateJoinCount(), late ? c.files.size() - 1 : 0);
            return heard;
        };
        const std::vector<float> early = play(false);
        const std::vector<float> late = play(true);
        ASSERT_EQ(early.size(), late.size());
        std::size_t mismatches = 0;
        std::size_t firstMismatch = 0;
        for (std::size_t i = 0; i < early.size(); ++i) {
            if (early[i] != late[i] && mismatches++ == 0)
                firstMismatch = i / 2;
        }
        EXPECT_EQ(mismatches, 0u) << "from frame " << firstMismatch << "; the seams are at " << ends[0] << " and "
                                  << ends[1];
    }
}

// A pause lands wherever the listener happens to be when it is asked for, also where its fade runs on from a
// track's end into the next one queued behind it, or just after that join. Play goes on from where the fade
// ended, as after any pause: in the file the fade ended in, which is the current one meanwhile. Nothing of
// either file plays twice and nothing is skipped.
TEST(AudioPlaybackEngineTest, PlayAfterAPauseAroundAJoinGoesOnWhereThePausesFadeEnded)
{
    const QList<QUrl> urls
        = { fixtureUrl(QStringLiteral("engine/ends_a_48k.wav")), fixtureUrl(QStringLiteral("engine/ends_b_48k.wav")) };
    std::vector<float> chained = decodeFile(QStringLiteral("engine/ends_a_48k.wav"));
    const auto seam = static_cast<std::ptrdiff_t>(framesOf(chained));
    const std::vector<float> secondAudio = decodeFile(QStringLiteral("engine/ends_b_48k.wav"));
    chained.insert(chained.end(), secondAudio.begin(), secondAudio.end());
    constexpr std::ptrdiff_t kFade = 48 * AudioPlaybackEngine::kFadeMs;
    struct Case {
        const char* where;
        std::ptrdiff_t pausedAt; // frames from the join
    };
    const Case cases[] = {
        { "its fade ends before the join", -kFade - 2400 },
        { "its fade ends right on the join", -kFade },
        { "its fade straddles the join", -kFade / 2 },
        { "right on the join", 0 },
        { "after the join", 2400 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        OfflineEngine offline({ 48000, 2 }, true);
        AudioPlaybackEngine& engine = *offline.engine;
        Chain chain(offline, urls);
        ASSERT_TRUE(engine.load(urls[0]).ok());
        ASSERT_TRUE(engine.scheduleSegment(0, true).ok());
        ASSERT_TRUE(engine.prescheduleNextIfCompatible(urls[1]));
        std::vector<float> heard;
        while (static_cast<std::ptrdiff_t>(framesOf(heard)) < seam + c.pausedAt) {
            const std::vector<float> got = offline.sink->render(static_cast<int>(
                std::min<std::ptrdiff_t>(2400, seam + c.pausedAt - static_cast<std::ptrdiff_t>(framesOf(heard)))));
            ASSERT_FALSE(got.empty());
            heard.insert(heard.end(), got.begin(), got.end());
        }
        // The render thread has worked on ahead, and the end of the first file, where heard, was reported.
        const int fill = 48 * AudioPlaybackEngine::kRingFillMs;
        ASSERT_TRUE(waitUntil([&] { return offline.sink->queuedFrames() >= fill; }));
        ASSERT_TRUE(waitUntil([&] { return chain.ends == (c.pausedAt >= 0 ? 1 : 0); }, 2000));

        engine.pause();
        const std::vector<float> fade = offline.sink->render(static_cast<int>(kFade + 2400));
        settle();
        // Paused in the file the fade ended in, at the frame it ended on.
        const std::ptrdiff_t fadeEnd = seam + c.pausedAt + kFade;
        const bool inSecond = fadeEnd >= seam;
        EXPECT_EQ(chain.adopted, inSecond ? QList<QUrl> { urls[1] } : QList<QUrl> {});
        EXPECT_NEAR(engine.elapsedSeconds(), static_cast<double>(inSecond ? fadeEnd - seam : fadeEnd) / 48000, 1e-6);
        EXPECT_FALSE(engine.isPlaying());
        EXPECT_TRUE(std::all_of(fade.begin() + kFade * 2, fade.end(), [](float s) { return s == 0.0f; }));

        ASSERT_TRUE(engine.resume().ok());
        const std::vector<float> resumed = offline.sink->render(4800);
        ASSERT_EQ(resumed.size(), 4800u * 2);
        // After the resume's fade in, the chain exactly as it goes on from there.
        const auto expected = chained.begin() + (fadeEnd + kFade) * 2;
        const auto mismatch = std::mismatch(resumed.begin() + kFade * 2, resumed.end(), expected);
        EXPECT_TRUE(mismatch.first == resumed.end())
            << "from the chain's frame " << (expected - chained.begin()) / 2 << " on, the first difference "
            << (mismatch.first - resumed.begin() - kFade * 2) / 2 << " frames in; the right channel there "
            << *(mismatch.first + 1) << ", expected " << *(mismatch.second + 1);
        // The first file ended once, and the second became the current one once.
        settle();
        EXPECT_EQ(chain.ends, 1);
        EXPECT_EQ(chain.adopted, QList<QUrl> { urls[1] });
    }
}

// A change of track while playing takes the old one out over a few milliseconds from where the output can
// still replace it, and the new one follows right after, from its first frame: neither a hard cut nor a
// silence in between, of the same format or not. A stop takes it out the same way, into silence.
TEST(AudioPlaybackEngineTest, AChangeOfTrackWhilePlayingFadesTheOldOneOutAndTheNewOneFollowsAtOnce)
{
    struct Case {
        const char* what;
        const char* next; // none: a stop
    };
    const Case cases[] = {
        { "the same format", "music/chord_b_48k.flac" },
        { "another format", "music/album44_1.flac" },
        { "a stop", nullptr },
    };
    const QString first = QStringLiteral("music/chord_48k.flac");
    const std::vector<float> firstAudio = decodeFile(first);
    constexpr std::size_t kChangedAt = 4800;
    constexpr std::size_t kFadeFrames = 48 * AudioPlaybackEngine::kFadeMs;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The next file as it sounds when it starts on its own.
        std::vector<float> nextAudio(9600 * 2, 0.0f);
        if (c.next) {
            OfflineEngine alone;
            ASSERT_TRUE(alone.engine->load(fixtureUrl(QString::fromLatin1(c.next))).ok());
            ASSERT_TRUE(alone.engine->scheduleSegment(0, true).ok());
            nextAudio = alone.sink->render(9600);
        }

        OfflineEngine offline({ 48000, 2 }, true);
        AudioPlaybackEngine& engine = *offline.engine;
        ASSERT_TRUE(engine.load(fixtureUrl(first)).ok());
        ASSERT_TRUE(engine.scheduleSegment(0, true).ok());
        std::vector<float> heard = offline.sink->render(kChangedAt);
        if (c.next) {
            ASSERT_TRUE(engine.load(fixtureUrl(QString::fromLatin1(c.next))).ok());
            ASSERT_TRUE(engine.scheduleSegment(0, true).ok());
            EXPECT_TRUE(engine.isPlaying());
        } else {
            engine.unload();
            EXPECT_FALSE(engine.isPlaying());
        }
        const std::vector<float> after = offline.sink->render(kFadeFrames + 9600);
        ASSERT_EQ(after.size(), (kFadeFrames + 9600) * 2);
        heard.insert(heard.end(), after.begin(), after.end());

        // The first file as it is up to the change, then falling away over the fade.
        EXPECT_TRUE(std::equal(firstAudio.begin(), firstAudio.begin() + kChangedAt * 2, heard.begin()));
        double fadeStart = 0;
        double fadeEnd = 0;
        for (std::size_t i = 0; i < 48 * 2; ++i) {
            fadeStart += std::fabs(heard[kChangedAt * 2 + i]);
            fadeEnd += std::fabs(heard[(kChangedAt + kFadeFrames - 48) * 2 + i]);
        }
        EXPECT_LT(fadeEnd, fadeStart / 10);
        // Right after the fade, the next file from its first frame, or silence.
        EXPECT_TRUE(std::equal(nextAudio.begin(), nextAudio.end(), heard.begin() + (kChangedAt + kFadeFrames) * 2));
        // No step larger than the music's own.
        const test::Step own = test::largestStep(firstAudio);
        const test::Step step = test::largestStep(heard);
        EXPECT_LE(step.size, 1.5f * own.size) << "at frame " << step.frame;
    }
}

// With Sound Check, a file that follows gaplessly is heard at its own track gain from its first frame, however
// late the change of track reaches the view model (which then sets the same gain again), on outputs that
// replace what they queued and on those that do not.
TEST(AudioPlaybackEngineTest, AFileThatFollowsGaplesslyIsHeardAtItsOwnTrackGainFromItsFirstFrame)
{
    for (const bool replacing : { true, false }) {
        SCOPED_TRACE(replacing ? "replacing" : "not replacing");
        OfflineEngine offline({ 48000, 2 }, replacing);
        AudioPlaybackEngine& engine = *offline.engine;
        const QUrl tone = fixtureUrl(QStringLiteral("engine/tone480_48k.flac")); // whole periods: no seam of its own
        engine.onTrackEnd = [&] {
            if (engine.adoptPrescheduledTrack())
                engine.setTrackGain(0);
        };
        engine.setTrackGain(-6);
        ASSERT_TRUE(engine.load(tone).ok());
        engine.setNextTrackGain(0);
        ASSERT_TRUE(engine.scheduleSegment(0, true).ok());
        ASSERT_TRUE(engine.prescheduleNextIfCompatible(tone));
        std::vector<float> heard;
        while (heard.size() < 2 * 72000) {
            const std::vector<float> got = offline.sink->render(480);
            ASSERT_FALSE(got.empty());
            heard.insert(heard.end(), got.begin(), got.end());
            QCoreApplication::processEvents();
        }
        // The tone starts with a zero sample; the second file's first frame lies a second later.
        const auto first = static_cast<std::size_t>(
            std::find_if(heard.begin(), heard.end(), [](float sample) { return sample != 0.0f; }) - heard.begin());
        const std::size_t seam = first / 2 - 1 + 48000;
        const auto levelDb = [&](std::size_t from, std::size_t to) {
            return test::sineLevelDb(test::channelOf(heard, 2, 0, from, to));
        };
        // Past the gain's few milliseconds of ramp, at its own level at once.
        EXPECT_NEAR(levelDb(seam + 480, seam + 2400) - levelDb(seam - 2400, seam), 6.0, 0.1);
        EXPECT_NEAR(levelDb(seam + 480, seam + 2400), levelDb(seam + 9600, seam + 19200), 0.1);
    }
}

} // namespace
} // namespace quillmere
