#pragma once

// The library the reading figures run on: 10,000 distinct files in 500 album
// folders (40 in 20 in a quick run), made once by the ffmpeg CLI (several processes at a time) into the
// user's cache folder and reused by later runs.
//
// Per 20 albums: 9 MP3 (ID3v2.3 and 2.4, CBR and VBR), 6 FLAC, 4 AAC m4a and
// one of ALAC m4a, WAV, AIFF or ALAC caf. Tracks last 20-40 s. Every other
// album carries an embedded JPEG cover of 55-160 KB (one per album, in every
// track where the container takes one); half of the others have a cover.jpg
// beside the tracks.

#include <QList>
#include <QString>
#include <QUrl>

namespace quillmere::bench {

struct BenchLibrary {
    QString root;
    QList<QUrl> files; // every audio file, in walk order
};

// Builds the library when the cache holds no complete one; throws CannotMeasure
// when ffmpeg fails.
const BenchLibrary& benchLibrary();

} // namespace quillmere::bench
