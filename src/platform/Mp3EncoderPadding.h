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

// The stream's size in bytes that the Xing/Info (or VBRI) frame states,
// counted from that frame, and how many bytes the file holds from there on.
struct Mp3StatedSize {
    qint64 statedBytes = 0;
    qint64 presentBytes = 0;
};
// From the bytes of the first MPEG audio frame; none without a bytes field.
std::optional<qint64> parseMp3StatedBytes(QByteArrayView firstFrame);
// Reads the first frame as readMp3EncoderPadding() does.
std::optional<Mp3StatedSize> readMp3StatedSize(const QString& path);

// The length the file can hold: a file cut short (a broken copy or download)
// still states the whole stream's length and size; where clearly fewer bytes
// are there, its length is scaled down to them. Otherwise the stated length.
double mp3LengthPresent(double statedSeconds, const Mp3StatedSize& size);

} // namespace quillmere
