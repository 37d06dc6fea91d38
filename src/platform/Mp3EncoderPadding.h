#pragma once

// The encoder delay and end padding that LAME (and FFmpeg's own MP3 encoder)
// record in the Xing/Info frame at the start of an MP3 file. FFmpeg trims both
// while decoding but reports the stream's length with them included, so the
// decoder needs the padding to know the exact length.
//
// Thread: any; reads the file, shares nothing.

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace quillmere {

struct Mp3EncoderPadding {
    int delayFrames = 0; // priming frames the encoder put before the audio
    int paddingFrames = 0; // frames of filler after the audio
};

// From the bytes of the first MPEG audio frame (starting at its header).
std::optional<Mp3EncoderPadding> parseMp3EncoderPadding(QByteArrayView firstFrame);

// Skips an ID3v2 tag at the start of the file and reads the first frame's tag.
std::optional<Mp3EncoderPadding> readMp3EncoderPadding(const QString& path);

} // namespace quillmere
