#pragma once

// One record of the metadata cache's index ("library-cache.json"): what was
// read from one audio file and the file's modification date at that reading.
// The JSON key of each field is its name; members are written in declaration
// order; `durationSeconds` and `coverURLPath` are left out when absent.

#include "model/Models.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>

namespace quillmere {

struct CachedTrackMetadata {
    CachedTrackMetadata() = default;
    // A record of `item` under the track path `path`. The modification date is
    // the one observed when the item's metadata was read
    // (item.sourceModificationDate), never the file's date now: a file changed
    // since then must not have its old tags stored as current.
    CachedTrackMetadata(const QueueItem& item, const QString& path);

    QString path; // the track path, the index's key
    double modificationDate = 0; // seconds since 1 January 2001 UTC; 0 forces a new reading
    QString title;
    QString artist;
    QString album;
    QString genre;
    qint64 year = 0;
    QString duration;
    std::optional<double> durationSeconds;
    QString quality;
    QString sampleRate;
    QString bitDepth;
    std::optional<QString> coverURLPath;
    bool hasEmbeddedArtwork = false;

    // Appends the record as one compact JSON object. Numbers are written in
    // the shortest form that reads back to the same 64-bit value.
    void appendJson(QByteArray& out) const;

    // The records as one compact JSON array, in list order.
    static QByteArray encodeList(const QList<CachedTrackMetadata>& records);

    // A JSON array of records. Fails as a whole when the text is not JSON, not
    // an array, or any record lacks a required member or holds a wrong type;
    // members with other keys are skipped. Texts that repeat across records
    // (artist, album, genre, the format texts, the cover path) share storage.
    static std::optional<QList<CachedTrackMetadata>> decodeList(QByteArrayView json);
};

} // namespace quillmere
