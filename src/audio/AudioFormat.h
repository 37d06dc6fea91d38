#pragma once

// The shape of a stream of interleaved 32-bit float frames: how many frames a
// second and how many samples per frame. The engine's stages all pass audio in
// this one sample type, so rate and channel count describe it fully.

namespace quillmere {

struct AudioFormat {
    int sampleRate = 0; // frames per second
    int channelCount = 0; // samples per frame

    bool isValid() const { return sampleRate > 0 && channelCount > 0; }
    friend bool operator==(const AudioFormat&, const AudioFormat&) = default;
};

} // namespace quillmere
