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
#include <vector>

namespace quillmere {
namespace {

// Slack for what the resampler may hold back and release in one go.
constexpr int kOutputSlackFrames = 256;

} // namespace

OutputMixer::~OutputMixer()
{
    swr_free(&m_resampler);
}

bool OutputMixer::prepare(const AudioFormat& input, const AudioFormat& output, int maxInputFrames)
{
    m_input = input;
    m_output = output;
    m_maxInputFrames = maxInputFrames;
    m_passThrough = input == output;
    m_failed = false;
    swr_free(&m_resampler);
    const double ratio = static_cast<double>(output.sampleRate) / std::max(1, input.sampleRate);
    m_maxOutputFrames = static_cast<int>(std::ceil(maxInputFrames * ratio)) + kOutputSlackFrames;
    if (m_passThrough)
        return true;
    m_failed = !init();
    return !m_failed;
}

bool OutputMixer::init()
{
    AVChannelLayout inLayout {};
    AVChannelLayout outLayout {};
    av_channel_layout_default(&inLayout, m_input.channelCount);
    av_channel_layout_default(&outLayout, m_output.channelCount);
    int error = swr_alloc_set_opts2(&m_resampler, &outLayout, AV_SAMPLE_FMT_FLT, m_output.sampleRate, &inLayout,
        AV_SAMPLE_FMT_FLT, m_input.sampleRate, 0, nullptr);
    if (error >= 0 && m_input.sampleRate != m_output.sampleRate) {
        // The SoX resampler at its high-quality precision; libswresample's own filter if it is missing.
        if (av_opt_set_int(m_resampler, "resampler", SWR_ENGINE_SOXR, 0) < 0
            || av_opt_set_int(m_resampler, "precision", 20, 0) < 0) {
            av_opt_set_int(m_resampler, "resampler", SWR_ENGINE_SWR, 0);
            av_opt_set_int(m_resampler, "filter_size", 64, 0);
        }
    }
    if (error >= 0 && m_input.channelCount == 1 && m_output.channelCount > 1) {
        // A mono recording sounds at full level from every speaker, not 3 dB down.
        std::vector<double> matrix(static_cast<std::size_t>(m_output.channelCount), 1.0);
        error = swr_set_matrix(m_resampler, matrix.data(), 1);
    }
    if (error >= 0)
        error = swr_init(m_resampler);
    av_channel_layout_uninit(&inLayout);
    av_channel_layout_uninit(&outLayout);
    if (error < 0) {
        qCWarning(lcAudio, "cannot convert %d Hz × %d to %d Hz × %d: %s", m_input.sampleRate, m_input.channelCount,
            m_output.sampleRate, m_output.channelCount, qUtf8Printable(ffmpegErrorText(error)));
        swr_free(&m_resampler);
        return false;
    }
    return true;
}

void OutputMixer::reset()
{
    if (m_passThrough || m_failed)
        return;
    swr_free(&m_resampler);
    m_failed = !init();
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
        const int count = std::min(m_maxOutputFrames,
            static_cast<int>(static_cast<std::int64_t>(frames) * m_output.sampleRate / m_input.sampleRate));
        std::fill_n(out, static_cast<std::size_t>(count) * m_output.channelCount, 0.0f);
        return count;
    }
    auto* outData = reinterpret_cast<std::uint8_t*>(out);
    const auto* inData = reinterpret_cast<const std::uint8_t*>(input);
    const int converted = swr_convert(m_resampler, &outData, m_maxOutputFrames, &inData, frames);
    return std::max(0, converted);
}

std::int64_t OutputMixer::delayFrames() const
{
    if (m_passThrough || m_failed || !m_resampler)
        return 0;
    return swr_get_delay(m_resampler, m_output.sampleRate);
}

} // namespace quillmere
