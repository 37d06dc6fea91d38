#pragma once

// The one way audio files are opened, for the metadata probe and the decoder
// alike. Only regular files are opened (a pipe or a device named like audio is
// refused at once instead of blocking). Where the file's extension and its
// first bytes agree, the matching demuxer is used directly with a bounded
// probe (a WAV then costs what the other formats cost, instead of FFmpeg
// scanning its PCM payload); otherwise, and when that demuxer cannot read the
// file after all, FFmpeg probes the content, and only the audio containers we
// accept are taken. FFmpeg's own log is routed to the "platform" logging
// category.
//
// Thread: any. An opened input belongs to the thread that uses it; FFmpeg
// contexts are not shared.

#include <QByteArrayView>
#include <QString>

#include <memory>

struct AVFormatContext;

namespace quillmere {

class HeaderFile;

struct MediaInputCloser {
    void operator()(AVFormatContext* context) const;
};
using MediaInputHandle = std::unique_ptr<AVFormatContext, MediaInputCloser>;

struct MediaInputOptions {
    // Run FFmpeg's stream analysis after opening (codec parameters, durations).
    // Without it, the analysis still runs where the header leaves the audio
    // stream's codec, rate or channels open.
    bool readStreamInfo = true;
};

struct MediaInput {
    MediaInputHandle context; // null when opening failed
    QString error; // why it failed, in our words
    // FFmpeg's stream analysis has run on the context. It must not run again:
    // FFmpeg 5.1 crashes on a second analysis of a stream the first left blank.
    bool streamInfoRead = false;
    bool ok() const { return context != nullptr; }
};

MediaInput openMediaInput(const QString& path, const MediaInputOptions& options = {});

// The same for a file already opened (or refused) by HeaderFile; `path` names
// it in FFmpeg's messages and gives the extension. FFmpeg reads its own
// duplicate of the descriptor.
MediaInput openMediaInput(const HeaderFile& file, const QString& path, const MediaInputOptions& options = {});

// FFmpeg's stream analysis of an input opened here, bounded: pictures are left
// out, and it reads only what a real audio file needs before its first frame.
// Returns 0 or an FFmpeg error (AVERROR_INVALIDDATA where it found nothing).
// Run it at most once per input (see MediaInput::streamInfoRead).
int analyseAudioStreams(AVFormatContext* context);

// The index of the first audio stream, or -1 when there is none.
int firstAudioStreamIndex(const AVFormatContext* context);

// The FFmpeg demuxer for a file with this (lower- or upper-case) extension and
// these leading bytes, or the empty text when the bytes do not look like that
// container.
QString demuxerForFile(const QString& extension, QByteArrayView head);

// An FFmpeg error code as a sentence of ours.
QString ffmpegErrorText(int errorCode);

// Routes FFmpeg's log to our logging and caps the size of its single allocations;
// idempotent, called by openMediaInput().
void installFfmpegLogRouting();

} // namespace quillmere
