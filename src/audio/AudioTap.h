#pragma once

// A listener on the engine's final output (after the equalizer, the track gain
// and the volume), fed in the order the audio is heard. The spectrum analysis
// is one.
//
// Thread: process() and reset() run on the engine's render thread. They must
// not block, lock or allocate, and must return quickly.

namespace quillmere {

class AudioTap {
public:
    virtual ~AudioTap() = default;

    // interleaved: frameCount frames of channelCount float samples at sampleRate Hz.
    virtual void process(const float* interleaved, int frameCount, int channelCount, int sampleRate) = 0;

    // The output was flushed (seek, unload, device change): what came before is gone.
    virtual void reset() { }
};

} // namespace quillmere
