#pragma once

// The length a file cut short (a broken copy or download) can still hold.
// Such a file keeps the header that states the whole stream's length; what is
// missing is audio at its end. Where that can be seen cheaply, the library and
// the player take the length that is there instead of the stated one:
//
// - FLAC: the last frame headers in the file's tail give the first sample of
//   the last frame there; the file holds at most up to that frame's end. Two
//   headers that follow each other are asked for, so that bytes inside the
//   audio that happen to look like a header never shorten a whole file.
// - MP4: the sample table places every packet in the file; the first one that
//   lies (in part) past the file's end is where the audio runs out.
//
// Both give an upper bound: a file that ends in the middle of its last frame
// or packet plays a little less, which the decoder finds at its end.
//
// Thread: any; each call reads its own file and shares nothing.

#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <optional>

struct AVFormatContext;
struct AVStream;

namespace quillmere {

class HeaderFile;

// What a FLAC file's STREAMINFO block states that its frames are checked against.
struct FlacStreamInfo {
    int minBlockSize = 0;
    int maxBlockSize = 0;
    qint64 minFrameSize = 0; // bytes; 0 when unknown
    qint64 maxFrameSize = 0; // bytes; 0 when unknown
    int sampleRate = 0;
    int channels = 0;
    int bitsPerSample = 0;
    qint64 totalSamples = 0; // 0 when unknown
};

// From the 34 bytes of the STREAMINFO block; none when they are not that.
std::optional<FlacStreamInfo> parseFlacStreamInfo(QByteArrayView block);

// The samples per channel the file's frames can hold, from its tail; none where
// no two frame headers that follow each other are found there. `audioStart` is
// where the first frame begins, behind the metadata blocks.
std::optional<qint64> flacSamplesHeld(const HeaderFile& file, qint64 audioStart, const FlacStreamInfo& info);

// The same for the FLAC file at the path (an ID3v2 tag in front is skipped);
// none when the file is no FLAC or its frames are not found.
std::optional<qint64> readFlacSamplesHeld(const QString& path);

// For a stream of an MP4 file: the stream time (in its time base) of the first
// packet whose bytes lie past the end of the file; none when every packet is
// there or the stream is not MP4's.
std::optional<std::int64_t> mp4StreamEndInFile(AVFormatContext* context, AVStream* stream);

} // namespace quillmere
