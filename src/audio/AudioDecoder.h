#pragma once

// Decodes the first audio stream of a file to interleaved 32-bit float frames
// at the file's own sample rate and channel count (its processing format).
//
// Frame 0 is the first frame the listener hears: encoder delay (MP3 from LAME)
// and priming (AAC in MP4) are already gone, and where the container states an
// exact length, decoding stops there, so end padding is never returned either.
// Seeking is sample-accurate: the decoder seeks a little ahead of the target,
// decodes and drops everything before it. NaN and infinite samples come out as
// silence, so no stage behind the decoder ever sees them.
//
// A stream whose channel layout, sample format or rate changes part-way (files
// joined from several encodes) comes out in the processing format throughout:
// the converter follows every decoded frame.
//
// Thread: any, one thread at a time. Nothing is shared between instances; the
// values read after open() (format, length) may be read from another thread
// while the owner decodes. The format never changes; the length only once, when
// a file cut short ends before the length it states, or a file whose length
// was estimated ends elsewhere.

#include "audio/AudioFormat.h"
#include "audio/EngineStatus.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace quillmere {

class AudioDecoder {
public:
    AudioDecoder();
    ~AudioDecoder();
    AudioDecoder(const AudioDecoder&) = delete;
    AudioDecoder& operator=(const AudioDecoder&) = delete;

    // Opens the file through the shared FFmpeg input layer. A failure says why
    // in words for the user; the decoder is then closed.
    EngineStatus open(const QString& path);
    bool isOpen() const;
    const QString& path() const { return m_path; }

    // Valid once open.
    const AudioFormat& format() const { return m_format; }
    // Frames in the file. Exact where the container records it or the frames
    // are counted cheaply (ADTS, AdtsLength.h); otherwise an estimate from the
    // bit rate, and reading may end before or after it. A FLAC or MP4 file cut
    // short starts with the length it can hold (HeldLength.h). When reading
    // ends before a recorded length (a truncated file, or one whose damaged
    // rest is given up), the length becomes the end that was found; so does an
    // estimate, once the file was read from its start to its end.
    std::int64_t frameLength() const { return m_frameLength.load(std::memory_order_relaxed); }
    bool isLengthExact() const { return m_lengthExact; }
    // Called on the reading thread, at most once per open(), with the frames found when reading ends
    // before the length the file states (or away from an estimated one); set before reading starts.
    void setEndFoundHandler(std::function<void(std::int64_t frames)> handler) { m_endFound = std::move(handler); }
    double durationSeconds() const;

    // Reads up to maxFrames frames into out (room for maxFrames × channelCount
    // floats). Returns how many were read; fewer only at the end of the audio,
    // 0 once it is reached. A damaged file ends early, with readError() set.
    int read(float* out, int maxFrames);

    // Positions the next read() at the frame (clamped to 0). A frame at or past
    // the end makes the next read() return 0. False, with readError() set, when
    // the file cannot seek; the position is then undefined until the next seek.
    bool seek(std::int64_t frame);

    // The frame the next read() returns.
    std::int64_t position() const { return m_position; }
    bool atEnd() const { return m_atEnd; }
    const QString& readError() const { return m_readError; }

    void close();

private:
    struct Codec;

    bool decodeNextFrame();
    void adoptFoundEnd();
    void takeDecodedFrame();

    std::unique_ptr<Codec> m_codec;
    QString m_path;
    AudioFormat m_format;
    std::atomic<std::int64_t> m_frameLength { 0 };
    bool m_lengthExact = false;
    std::int64_t m_position = 0; // file frame of the next sample handed out
    std::int64_t m_dropBefore = 0; // decoded frames before this file frame are dropped (seek target)
    bool m_atEnd = false;
    QString m_readError;
    std::function<void(std::int64_t)> m_endFound;
};

} // namespace quillmere
