/*
 * Converts the engine's float frames to the output's rate and channel count with libswresample, or
 * copies them as they are when both formats match. It can also set the live resampler aside.
 * hold() builds a fresh resampler, replays the remembered input from a period-aligned start into
 * it, drops the output already delivered, and queues the rest in m_pending, so the copy carries on
 * where the original stopped. resumeHeld() swaps the original back with its counters, and
 * dropHeld() discards it. prepare() comes first; it sizes the buffers that process() and hold()
 * use.
 */
#include "audio/OutputMixer.h"

#include "platform/Logging.h"
#include "platform/MediaInput.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <utility>
#include <vector>

namespace quillmere {
namespace {

// Slack for what the resampler may hold back and release in one go.
constexpr int kOutputSlackFrames = 256;
// A copy of the resampler is rebuilt from this much of the last input: far more than its filter reaches.
constexpr int kCopyWarmUpFrames = 4096;
// Rates that line up only over more input than this (none that sound cards use) get no copy.
constexpr int kMaxPeriodFrames = 4096;
// Room for what a copy gives beyond where the resampler it copies stopped, while it is built.
constexpr int kPendingFrames = 8192;

} // namespace

OutputMixer::~OutputMixer()
{
    swr_free(&m_held);
    swr_free(&m_resampler);
}

bool OutputMixer::prepare(const AudioFormat& input, const AudioFormat& output, int maxInputFrames)
{
    m_input = input;
    m_output = output;
    m_maxInputFrames = maxInputFrames;
    m_passThrough = input == output;
    m_failed = false;
    swr_free(&m_held);
    swr_free(&m_resampler);
    m_inputFrames = m_outputFrames = 0;
    m_skipFrames = 0;
    m_pendingFrames = 0;
    const double ratio = static_cast<double>(output.sampleRate) / std::max(1, input.sampleRate);
    // Example: 44100 to 48000 Hz with 1024 input frames gives ceil(1024 × 1.088…) = 1115, plus 256
    // slack, so 1371 output frames of room.
    m_maxOutputFrames = static_cast<int>(std::ceil(maxInputFrames * ratio)) + kOutputSlackFrames;
    // Input frames after which the input and output grids line up again: 44100 / gcd(44100, 48000)
    // = 44100 / 300 = 147 input frames, which is 160 output frames.
    m_period = std::max(1, input.sampleRate) / std::max(1, std::gcd(input.sampleRate, output.sampleRate));
    // The history holds the warm-up plus one period, so a start rounded down to a multiple of the
    // period still lies inside it.
    m_historyFrames = m_passThrough || m_period > kMaxPeriodFrames ? 0 : kCopyWarmUpFrames + m_period;
    m_history.assign(static_cast<std::size_t>(m_historyFrames) * std::max(1, input.channelCount), 0.0f);
    const bool copies = m_historyFrames > 0;
    m_pending.assign(copies ? static_cast<std::size_t>(kPendingFrames) * output.channelCount : 0, 0.0f);
    m_scratch.assign(copies ? static_cast<std::size_t>(m_maxOutputFrames) * output.channelCount : 0, 0.0f);
    if (m_passThrough)
        return true;
    // A failed resampler makes process() give silence of the converted length instead of audio.
    m_failed = !init(&m_resampler);
    return !m_failed;
}

bool OutputMixer::init(SwrContext** resampler)
{
    AVChannelLayout inLayout {};
    AVChannelLayout outLayout {};
    av_channel_layout_default(&inLayout, m_input.channelCount);
    av_channel_layout_default(&outLayout, m_output.channelCount);
    int error = swr_alloc_set_opts2(resampler, &outLayout, AV_SAMPLE_FMT_FLT, m_output.sampleRate, &inLayout,
        AV_SAMPLE_FMT_FLT, m_input.sampleRate, 0, nullptr);
    // Only a change of rate needs a resampler engine; a change of channels alone is just
    // rematrixing.
    if (error >= 0 && m_input.sampleRate != m_output.sampleRate) {
        // The SoX resampler at its high-quality precision; libswresample's own filter if it is missing.
        if (av_opt_set_int(*resampler, "resampler", SWR_ENGINE_SOXR, 0) < 0
            || av_opt_set_int(*resampler, "precision", 20, 0) < 0) {
            // The precision option belongs to SoX, so the fallback sets libswresample's own filter
            // length instead.
            av_opt_set_int(*resampler, "resampler", SWR_ENGINE_SWR, 0);
            av_opt_set_int(*resampler, "filter_size", 64, 0);
        }
    }
    if (error >= 0 && m_input.channelCount == 1 && m_output.channelCount > 1) {
        // A mono recording sounds at full level from every speaker, not 3 dB down.
        std::vector<double> matrix(static_cast<std::size_t>(m_output.channelCount), 1.0);
        // This is one input channel with a stride of 1, each output channel taking it at weight
        // 1.0.
        error = swr_set_matrix(*resampler, matrix.data(), 1);
    }
    if (error >= 0)
        error = swr_init(*resampler);
    av_channel_layout_uninit(&inLayout);
    av_channel_layout_uninit(&outLayout);
    if (error < 0) {
        qCWarning(lcAudio, "cannot convert %d Hz × %d to %d Hz × %d: %s", m_input.sampleRate, m_input.channelCount,
            m_output.sampleRate, m_output.channelCount, qUtf8Printable(ffmpegErrorText(error)));
        // swr_free() also nulls the pointer, so the field passed in holds null after a failure.
        swr_free(resampler);
        return false;
    }
    return true;
}

void OutputMixer::reset()
{
    if (m_passThrough || m_failed)
        return;
    // The held resampler goes too, because its saved counters would no longer match the cleared
    // ones.
    swr_free(&m_held);
    swr_free(&m_resampler);
    m_inputFrames = m_outputFrames = 0;
    m_skipFrames = 0;
    m_pendingFrames = 0;
    m_failed = !init(&m_resampler);
}

int OutputMixer::process(const float* input, int frames, float* out)
{
    if (frames <= 0)
        return 0;
    if (m_passThrough) {
        std::memcpy(out, input, sizeof(float) * static_cast<std::size_t>(frames) * m_input.channelCount);
        return frames;
    }
    if (m_failed) {
        // Example: 1024 frames from 44100 to 48000 Hz give 1114 frames of silence, capped at the
        // room in out.
        const int count = std::min(m_maxOutputFrames,
            static_cast<int>(static_cast<std::int64_t>(frames) * m_output.sampleRate / m_input.sampleRate));
        std::fill_n(out, static_cast<std::size_t>(count) * m_output.channelCount, 0.0f);
        return count;
    }
    const auto channels = static_cast<std::size_t>(m_output.channelCount);
    // Output queued by a copy goes out first, as far as out has room; the rest moves to the front
    // for the next call.
    int written = std::min(m_pendingFrames, m_maxOutputFrames);
    if (written > 0) {
        std::copy_n(m_pending.data(), written * channels, out);
        m_pendingFrames -= written;
        std::memmove(m_pending.data(), m_pending.data() + written * channels,
            sizeof(float) * static_cast<std::size_t>(m_pendingFrames) * channels);
    }
    // This is remembered before m_inputFrames grows, so the ring index matches each frame's stream
    // position.
    rememberInput(input, frames);
    written += convert(m_resampler, input, frames, out + written * channels, m_maxOutputFrames - written);
    m_inputFrames += frames;
    m_outputFrames += written;
    return written;
}

int OutputMixer::convert(SwrContext* resampler, const float* input, int frames, float* out, int room)
{
    auto* outData = reinterpret_cast<std::uint8_t*>(out);
    const auto* inData = reinterpret_cast<const std::uint8_t*>(input);
    int converted = std::max(0, swr_convert(resampler, &outData, room, &inData, frames));
    // These are the copy's first frames, which the original already produced; they are dropped
    // from the front of this call's output.
    if (m_skipFrames > 0 && converted > 0) {
        const auto dropped = static_cast<int>(std::min<std::int64_t>(m_skipFrames, converted));
        const auto channels = static_cast<std::size_t>(m_output.channelCount);
        std::memmove(
            out, out + dropped * channels, sizeof(float) * static_cast<std::size_t>(converted - dropped) * channels);
        m_skipFrames -= dropped;
        converted -= dropped;
    }
    return converted;
}

void OutputMixer::rememberInput(const float* input, int frames)
{
    if (m_historyFrames == 0)
        return;
    const auto channels = static_cast<std::size_t>(m_input.channelCount);
    // Only the last frames can ever be needed.
    const int skipped = std::max(0, frames - m_historyFrames);
    for (int done = skipped; done < frames;) {
        const auto index = static_cast<int>((m_inputFrames + done) % m_historyFrames);
        // Each copy stops at the end of the ring, so a piece that wraps is copied in two parts.
        const int count = std::min(frames - done, m_historyFrames - index);
        std::copy_n(input + done * channels, count * channels, m_history.data() + index * channels);
        done += count;
    }
}

std::int64_t OutputMixer::delayFrames() const
{
    if (m_passThrough || m_failed || !m_resampler)
        return 0;
    // Counts what the resampler still buffers, plus queued copy output, minus frames still to be
    // dropped, all in output frames.
    return swr_get_delay(m_resampler, m_output.sampleRate) + m_pendingFrames - m_skipFrames;
}

bool OutputMixer::hold()
{
    // A copy still catching up with its own start is not set aside in turn.
    if (m_passThrough || m_failed || m_held || m_historyFrames == 0 || m_pendingFrames > 0 || m_skipFrames > 0)
        return false;
    const std::int64_t end = m_inputFrames;
    // Example: end 10000 with period 147 gives 10000 - 4096 = 5904, rounded down to 5880. That
    // maps to exactly 6400 output frames at 48000 Hz, so the copy's grid matches the stream's.
    const std::int64_t first = std::max<std::int64_t>(0, end - kCopyWarmUpFrames) / m_period * m_period;
    // The copy's output frame j is the stream's output frame first × output rate / input rate + j.
    std::int64_t skip = m_outputFrames - first * m_output.sampleRate / m_input.sampleRate;
    // The whole replay has to lie inside the history, and the original must already have produced
    // at least up to the copy's start.
    if (end - first > m_historyFrames || skip < 0)
        return false;
    SwrContext* copy = nullptr;
    if (!init(&copy))
        return false;
    const auto inChannels = static_cast<std::size_t>(m_input.channelCount);
    const auto outChannels = static_cast<std::size_t>(m_output.channelCount);
    int pending = 0;
    for (std::int64_t position = first; position < end;) {
        const auto index = static_cast<int>(position % m_historyFrames);
        const auto count
            = static_cast<int>(std::min<std::int64_t>({ end - position, m_historyFrames - index, m_maxInputFrames }));
        auto* outData = reinterpret_cast<std::uint8_t*>(m_scratch.data());
        const auto* inData = reinterpret_cast<const std::uint8_t*>(m_history.data() + index * inChannels);
        const int converted = std::max(0, swr_convert(copy, &outData, m_maxOutputFrames, &inData, count));
        const auto dropped = static_cast<int>(std::min<std::int64_t>(skip, converted));
        skip -= dropped;
        // If the queued output would overflow m_pending, the copy is abandoned and the original
        // stays live, unchanged.
        if (pending + converted - dropped > kPendingFrames) {
            swr_free(&copy);
            return false;
        }
        std::copy_n(m_scratch.data() + dropped * outChannels, (converted - dropped) * outChannels,
            m_pending.data() + pending * outChannels);
        pending += converted - dropped;
        position += count;
    }
    // The original is kept with the counters it reached, so resumeHeld() can put it back exactly.
    m_held = m_resampler;
    m_heldInputFrames = m_inputFrames;
    m_heldOutputFrames = m_outputFrames;
    m_resampler = copy;
    // Any skip left over is dropped by convert() on the calls that follow.
    m_skipFrames = skip;
    m_pendingFrames = pending;
    return true;
}

bool OutputMixer::resumeHeld()
{
    if (!m_held)
        return false;
    swr_free(&m_resampler);
    m_resampler = std::exchange(m_held, nullptr);
    m_inputFrames = m_heldInputFrames;
    m_outputFrames = m_heldOutputFrames;
    // Skip and pending belonged to the copy alone, so they are cleared with it.
    m_skipFrames = 0;
    m_pendingFrames = 0;
    return true;
}

void OutputMixer::dropHeld()
{
    swr_free(&m_held);
}

} // namespace quillmere
