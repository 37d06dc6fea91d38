#pragma once

// Reads what the library shows about one audio file: the common tags as a list
// of items in a fixed order, the embedded pictures, the duration the player
// plays, the audio's own bit rate and the first audio stream's sample rate and
// bits per channel.
//
// MP3 and FLAC files are read from their headers with a few small reads and no
// codec (MediaHeaders.h); every other file, and any header those readers do not
// handle exactly as FFmpeg does, goes through the shared input layer
// (MediaInput) and FFmpeg's stream analysis. Both ways give the same result.
//
// Thread: any; each call opens and closes its own input and shares nothing.

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace quillmere {

// The common keys the library reads; which native tag feeds which key is decided here.
enum class MediaTagKey { title, artist, albumName, type, creationDate, artwork };

struct MediaTag {
    MediaTagKey key = MediaTagKey::title;
    QString text; // every key but artwork
    QByteArray data; // artwork: the picture's bytes exactly as stored in the file
};

struct MediaProbeResult {
    bool opened = false; // false: the file could not be opened or holds no audio stream
    QString error; // why, in our words, when not opened
    // In reading order: the container's tags, then the first audio stream's,
    // then every embedded picture in stream order. For each key the last
    // usable item is the one that counts.
    QList<MediaTag> tags;
    double durationSeconds = 0; // 0 when unknown
    double sampleRate = 0; // Hz of the first audio stream; 0 when unknown
    int bitsPerChannel = 0; // 0 for lossy codecs and when unknown
    // Bits per second of the audio alone (tags and covers not counted): the
    // stream's stated rate, else its payload over its length; 0 when unknown.
    double audioBitRate = 0;
};

MediaProbeResult probeMediaFile(const QString& path);

// The same through FFmpeg's stream analysis alone (the benchmark compares both).
MediaProbeResult probeMediaFileThroughFfmpeg(const QString& path);

// The common key FFmpeg's generic tag name stands for ("title", "artist",
// "album", "genre", "date"; without case), if any.
std::optional<MediaTagKey> commonTagKey(QByteArrayView nativeKey);

} // namespace quillmere
