/*
 * Runs the equalizer, the track gain and the volume over interleaved frames in that order, and
 * copies their combined state out and back.
 */
#include "audio/ControlChain.h"

namespace quillmere {

void ControlChain::prepare(const AudioFormat& format)
{
    m_format = format;
    m_equalizer.prepare(format);
    // Ramp lengths in frames come from the sample rate: at 48000 Hz the track gain ramps over 240
    // frames and the volume over 480.
    m_trackGain.setRampFrames(format.sampleRate * kTrackGainRampMs / 1000);
    m_volume.setRampFrames(format.sampleRate * kVolumeRampMs / 1000);
}

void ControlChain::resetGains(float trackGain, float volume)
{
    m_trackGain.reset(trackGain);
    m_volume.reset(volume);
}

void ControlChain::process(float* interleaved, int frames)
{
    m_equalizer.process(interleaved, frames);
    // Uses the channel count stored by prepare(), so prepare() must run before process().
    m_trackGain.process(interleaved, frames, m_format.channelCount);
    m_volume.process(interleaved, frames, m_format.channelCount);
}

void ControlChain::save(State& into) const
{
    into.equalizer = m_equalizer.state();
    into.trackGain = m_trackGain.state();
    into.volume = m_volume.state();
    into.trackGainCell = m_trackGainCell;
}

void ControlChain::restore(const State& state)
{
    m_equalizer.restore(state.equalizer);
    m_trackGain.restore(state.trackGain);
    m_volume.restore(state.volume);
    m_trackGainCell = state.trackGainCell;
}

} // namespace quillmere
