#pragma once

// Reads what the library shows about one audio file, through the shared input
// layer (MediaInput): the common tags as a list of items in a fixed order, the
// embedded pictures, the duration and the first audio stream's sample rate and
// bits per channel. Nothing is decoded except what FFmpeg's stream analysis
// needs for the audio stream.
//
// Thread: any; each call opens and closes its own input and shares nothing.

#include <QByteArray>
#include <QList>
#include <QString>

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
};

MediaProbeResult probeMediaFile(const QString& path);

} // namespace quillmere
