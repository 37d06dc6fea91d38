#include "audio/AudioDecoder.h"
#include "support/TestSupport.h"

#include <QDir>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace quillmere {
namespace {

using test::fixturePath;

std::vector<float> decodeAll(AudioDecoder& decoder)
{
    std::vector<float> all;
    std::vector<float> block(1000 * static_cast<std::size_t>(decoder.format().channelCount));
    for (;;) {
        const int frames = decoder.read(block.data(), 1000);
        if (frames == 0)
            break;
        all.insert(all.end(), block.begin(), block.begin() + frames * decoder.format().channelCount);
    }
    return all;
}

TEST(AudioDecoderTest, DecodesEveryAcceptedFormatToItsExactLength)
{
    struct Case {
        const char* file;
        std::int64_t frames = 88200;
    };
    const Case cases[] = {
        { "tagged/sine.mp3" },
        { "tagged/sine.m4a" },
        { "tagged/sine_alac.m4a" },
        { "tagged/sine.m4b" },
        { "tagged/sine.wav" },
        { "tagged/sine.aif" },
        { "tagged/sine.aiff" },
        { "tagged/sine.aifc" },
        { "tagged/sine.flac" },
        { "tagged/sine.alac" },
        { "tagged/sine.caf" }, // its last ALAC packet states its own length
        // No length in the file, but its frame headers count it: the encoder's priming and the last frame's
        // padding are played as well, as nothing says where they are.
        { "tagged/sine.aac", 88 * 1024 },
    };
    for (const Case& c : cases) {
        AudioDecoder decoder;
        const EngineStatus status = decoder.open(fixturePath(QString::fromLatin1(c.file)));
        ASSERT_TRUE(status.ok()) << c.file << ": " << status.errorMessage().toStdString();
        EXPECT_EQ(decoder.format().sampleRate, 44100) << c.file;
        const int channels = decoder.format().channelCount;
        ASSERT_TRUE(channels == 1 || channels == 2) << c.file;
        EXPECT_TRUE(decoder.isLengthExact()) << c.file;
        EXPECT_EQ(decoder.frameLength(), c.frames) << c.file;
        const std::vector<float> samples = decodeAll(decoder);
        EXPECT_EQ(static_cast<std::int64_t>(samples.size() / channels), c.frames) << c.file;
        EXPECT_DOUBLE_EQ(decoder.durationSeconds(), static_cast<double>(c.frames) / 44100) << c.file;
        EXPECT_TRUE(decoder.atEnd()) << c.file;
        EXPECT_TRUE(decoder.readError().isEmpty()) << c.file;
        // The tagged sine has an amplitude of 1/8 (RMS 0.0884; LAME makes it 5 % quieter); its stereo files
        // spread it at -3 dB a side.
        double sum = 0;
        for (float s : samples)
            sum += double(s) * s;
        const double expectedRms = 0.125 / std::sqrt(2.0) / (channels == 2 ? std::sqrt(2.0) : 1.0);
        EXPECT_NEAR(std::sqrt(sum / samples.size()), expectedRms, 0.006) << c.file;
    }
}

TEST(AudioDecoderTest, SeekLandsOnTheExactSample)
{
    const char* files[] = { "engine/sweep.wav", "engine/sweep.flac", "engine/sweep.mp3", "engine/sweep.m4a",
        "engine/sweep.alac.m4a", "engine/sweep.caf" };
    const std::int64_t targets[] = { 0, 1, 1105, 13229, 44100, 66000, 66149 };
    for (const char* file : files) {
        AudioDecoder straight;
        ASSERT_TRUE(straight.open(fixturePath(QString::fromLatin1(file))).ok()) << file;
        const std::vector<float> reference = decodeAll(straight);
        ASSERT_EQ(reference.size(), 66150u * 2) << file;

        AudioDecoder decoder;
        ASSERT_TRUE(decoder.open(fixturePath(QString::fromLatin1(file))).ok()) << file;
        // Read a little first, so every seek also has to throw decoder state away.
        std::vector<float> block(4000 * 2);
        decoder.read(block.data(), 3000);
        for (const std::int64_t target : targets) {
            ASSERT_TRUE(decoder.seek(target)) << file << " @" << target;
            EXPECT_EQ(decoder.position(), target) << file;
            const int frames = decoder.read(block.data(), 4000);
            ASSERT_EQ(frames, std::min<std::int64_t>(4000, 66150 - target)) << file << " @" << target;
            EXPECT_EQ(decoder.position(), target + frames) << file;
            int firstMismatch = -1;
            for (int i = 0; i < frames * 2 && firstMismatch < 0; ++i) {
                if (block[i] != reference[target * 2 + i])
                    firstMismatch = i;
            }
            EXPECT_EQ(firstMismatch, -1) << file << " differs after a seek to " << target;
        }
    }
}

TEST(AudioDecoderTest, SeekAtOrPastTheEndReadsNothing)
{
    for (const char* file : { "engine/sweep.flac", "tagged/sine.aac" }) {
        AudioDecoder decoder;
        ASSERT_TRUE(decoder.open(fixturePath(QString::fromLatin1(file))).ok());
        std::vector<float> block(100 * 2);
        for (const std::int64_t target : { decoder.frameLength(), decoder.frameLength() + 5000 }) {
            ASSERT_TRUE(decoder.seek(target + (QByteArray(file).endsWith("aac") ? 4096 : 0)));
            EXPECT_EQ(decoder.read(block.data(), 100), 0) << file;
            EXPECT_TRUE(decoder.atEnd()) << file;
        }
        // And back again.
        ASSERT_TRUE(decoder.seek(-40));
        EXPECT_EQ(decoder.position(), 0);
        EXPECT_EQ(decoder.read(block.data(), 100), 100) << file;
    }
}

TEST(AudioDecoderTest, NonFiniteSamplesComeOutAsSilence)
{
    AudioDecoder decoder;
    ASSERT_TRUE(decoder.open(fixturePath(QStringLiteral("engine/nonfinite.wav"))).ok());
    ASSERT_EQ(decoder.format(), (AudioFormat { 48000, 1 }));
    const std::vector<float> samples = decodeAll(decoder);
    ASSERT_EQ(samples.size(), 4800u);
    for (std::size_t n = 0; n < samples.size(); ++n) {
        ASSERT_TRUE(std::isfinite(samples[n])) << n;
        const bool poisoned = n % 100 == 0 || n % 100 == 50 || n % 100 == 75;
        const double expected = poisoned ? 0.0 : 0.5 * std::sin(2 * M_PI * 1000 * n / 48000.0);
        ASSERT_NEAR(samples[n], expected, 1e-5) << n;
    }
}

TEST(AudioDecoderTest, ReportsTheFileProcessingFormat)
{
    struct Case {
        const char* file;
        AudioFormat format;
        double seconds;
    };
    const Case cases[] = { { "engine/mono_22k.wav", { 22050, 1 }, 1.0 },
        { "engine/tone1k_48k.flac", { 48000, 2 }, 1.5 }, { "engine/sweep.mp3", { 44100, 2 }, 1.5 } };
    for (const Case& c : cases) {
        AudioDecoder decoder;
        ASSERT_TRUE(decoder.open(fixturePath(QString::fromLatin1(c.file))).ok()) << c.file;
        EXPECT_EQ(decoder.format(), c.format) << c.file;
        EXPECT_DOUBLE_EQ(decoder.durationSeconds(), c.seconds) << c.file;
        EXPECT_EQ(decoder.path(), fixturePath(QString::fromLatin1(c.file)));
    }
}

// Zero crossings per second of one channel over [from, to) seconds: twice the
// frequency of a pure tone.
double crossingsPerSecond(
    const std::vector<float>& samples, int channels, int channel, int rate, double from, double to)
{
    const auto begin = static_cast<std::size_t>(from * rate);
    const auto end = static_cast<std::size_t>(to * rate);
    int crossings = 0;
    for (std::size_t frame = begin + 1; frame < end; ++frame) {
        const float previous = samples[(frame - 1) * channels + channel];
        const float current = samples[frame * channels + channel];
        if ((previous < 0) != (current < 0))
            ++crossings;
    }
    return crossings / (to - from);
}

double rms(const std::vector<float>& samples, int channels, int channel, int rate, double from, double to)
{
    double sum = 0;
    const auto begin = static_cast<std::size_t>(from * rate);
    const auto end = static_cast<std::size_t>(to * rate);
    for (std::size_t frame = begin; frame < end; ++frame)
        sum += samples[frame * channels + channel] * samples[frame * channels + channel];
    return std::sqrt(sum / static_cast<double>(end - begin));
}

// Files joined from two encodes: stereo then mono, 44.1 kHz then 22.05 kHz.
// The processing format is what FFmpeg reports for the stream (either part's);
// every second of 1 kHz tone comes out in it, at its own speed, in every
// channel.
TEST(AudioDecoderTest, FollowsLayoutAndRateChangesPartWay)
{
    const char* const files[] = { "bad/layout_change.mp3", "bad/layout_change.aac", "bad/rate_change.mp3" };
    for (const char* file : files) {
        SCOPED_TRACE(file);
        AudioDecoder decoder;
        ASSERT_TRUE(decoder.open(fixturePath(QString::fromLatin1(file))).ok());
        const AudioFormat format = decoder.format();
        ASSERT_TRUE(format.sampleRate == 44100 || format.sampleRate == 22050) << format.sampleRate;
        ASSERT_TRUE(format.channelCount == 1 || format.channelCount == 2) << format.channelCount;
        const std::vector<float> samples = decodeAll(decoder);
        EXPECT_TRUE(decoder.readError().isEmpty()) << decoder.readError().toStdString();
        const double seconds = static_cast<double>(samples.size()) / format.channelCount / format.sampleRate;
        EXPECT_NEAR(seconds, 2.05, 0.1); // each encode adds its own delay and padding
        ASSERT_GT(seconds, 1.9);
        for (int channel = 0; channel < format.channelCount; ++channel) {
            for (const double from : { 0.2, 1.3 }) {
                EXPECT_NEAR(
                    crossingsPerSecond(samples, format.channelCount, channel, format.sampleRate, from, from + 0.5),
                    2000, 20)
                    << "channel " << channel << " from " << from << " s";
                EXPECT_GT(rms(samples, format.channelCount, channel, format.sampleRate, from, from + 0.5), 0.2)
                    << "channel " << channel << " from " << from << " s";
            }
        }
        // Seeking into the second part, and back into the first, gives audio again.
        const std::int64_t second = format.sampleRate * 3 / 2;
        ASSERT_TRUE(decoder.seek(second));
        std::vector<float> block(2000);
        ASSERT_EQ(decoder.read(block.data(), 1000 / format.channelCount), 1000 / format.channelCount);
        EXPECT_EQ(decoder.position(), second + 1000 / format.channelCount);
        ASSERT_TRUE(decoder.seek(0));
        EXPECT_EQ(decoder.read(block.data(), 1000 / format.channelCount), 1000 / format.channelCount);
    }
}

// Named for another accepted container whose first bytes they share (an ID3
// tag, an MPEG sync word), these are read by their content and play whole.
TEST(AudioDecoderTest, PlaysMisnamedFilesByTheirContent)
{
    const char* const files[] = { "bad/mp3_named.flac", "bad/flac_id3_named.mp3", "bad/adts_named.mp3" };
    for (const char* file : files) {
        SCOPED_TRACE(file);
        AudioDecoder decoder;
        const EngineStatus status = decoder.open(fixturePath(QString::fromLatin1(file)));
        ASSERT_TRUE(status.ok()) << status.errorMessage().toStdString();
        EXPECT_EQ(decoder.format(), (AudioFormat { 44100, 2 }));
        const std::vector<float> samples = decodeAll(decoder);
        EXPECT_NEAR(static_cast<double>(samples.size()) / 2 / 44100, 1.0, 0.06);
        EXPECT_NEAR(crossingsPerSecond(samples, 2, 0, 44100, 0.2, 0.8), 2000, 20);
    }
}

// A file cut short still states its whole length: reading ends at the real
// end without an error, and from then on that end is the file's length.
TEST(AudioDecoderTest, ATruncatedFileEndsWhereItsAudioEnds)
{
    AudioDecoder decoder;
    ASSERT_TRUE(decoder.open(fixturePath(QStringLiteral("bad/truncated.mp3"))).ok());
    ASSERT_TRUE(decoder.isLengthExact());
    ASSERT_NEAR(decoder.durationSeconds(), 2.0, 0.05); // what the header claims
    const std::int64_t frames = static_cast<std::int64_t>(decodeAll(decoder).size() / 2);
    ASSERT_NEAR(static_cast<double>(frames) / 44100, 1.0, 0.1);
    EXPECT_TRUE(decoder.readError().isEmpty()) << decoder.readError().toStdString();
    EXPECT_TRUE(decoder.atEnd());
    EXPECT_EQ(decoder.position(), frames);
    EXPECT_EQ(decoder.frameLength(), frames);
    EXPECT_DOUBLE_EQ(decoder.durationSeconds(), static_cast<double>(frames) / 44100);

    // Past the real end there is nothing, and the position says where the file ends.
    ASSERT_TRUE(decoder.seek(frames + 4410));
    float sample[2];
    EXPECT_EQ(decoder.read(sample, 1), 0);
    EXPECT_EQ(decoder.position(), frames);
    // Before it, the audio is still there.
    ASSERT_TRUE(decoder.seek(frames - 4410));
    std::vector<float> rest(2 * 8820);
    EXPECT_EQ(decoder.read(rest.data(), 8820), 4410);
    EXPECT_EQ(decoder.position(), frames);
}

TEST(AudioDecoderTest, OpenFailsWithAMessageAndLeavesTheDecoderClosed)
{
    const QString cases[] = { fixturePath(QStringLiteral("engine/missing.flac")),
        fixturePath(QStringLiteral("engine/notaudio.mp3")), fixturePath(QStringLiteral("engine")) };
    for (const QString& path : cases) {
        AudioDecoder decoder;
        ASSERT_TRUE(decoder.open(fixturePath(QStringLiteral("engine/short.wav"))).ok());
        const EngineStatus status = decoder.open(path);
        EXPECT_FALSE(status.ok()) << path.toStdString();
        EXPECT_FALSE(status.errorMessage().isEmpty()) << path.toStdString();
        EXPECT_FALSE(decoder.isOpen());
        float sample[2];
        EXPECT_EQ(decoder.read(sample, 1), 0);
        EXPECT_EQ(decoder.frameLength(), 0);
    }
}

} // namespace
} // namespace quillmere
