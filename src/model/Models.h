#pragma once

// The plain value records every part of the player passes around: one library
// row (Track), one album tile (Album), one entry of the play queue and the unit
// that metadata reading produces (QueueItem), and a user playlist (Playlist).
//
// Records are values. Fields marked constant are fixed when the record is made
// and are read through accessors; every other field is a public member that
// can be changed on a copy. Equality and hashing cover every field in order,
// optional fields included; texts compare by canonical equivalence.

#include "model/SettingEnums.h"

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <optional>

namespace quillmere {

// The key under which a file is known everywhere (loved set, ratings, play
// counts, loudness table, playlists, imported paths): the URL's path with "."
// and ".." segments resolved.
QString trackPath(const QUrl& url);

struct Track {
    Track();
    Track(QUuid id, QString title, QString artist, QString album, QString genre, qint64 year, QString duration,
          QString format, QString sampleRate, QString bitDepth, QString size, qint64 rating, qint64 plays, bool loved,
          std::optional<QUrl> sourceURL, std::optional<QByteArray> coverImageData, std::optional<QUrl> coverURL,
          std::optional<double> durationSeconds);

    const QUuid& id() const { return m_id; }
    QString title;
    QString artist;
    QString album;
    QString genre;
    qint64 year = 0;
    QString duration;
    QString format;
    QString sampleRate;
    QString bitDepth;
    QString size;
    qint64 rating() const { return m_rating; } // snapshot when the record was made
    qint64 plays() const { return m_plays; }
    bool loved() const { return m_loved; }
    const std::optional<QUrl>& sourceURL() const { return m_sourceURL; }
    std::optional<QByteArray> coverImageData;
    std::optional<QUrl> coverURL;
    std::optional<double> durationSeconds;
    // The file's modification date observed when this metadata was read, in
    // seconds since 1 January 2001 UTC; 0 when unknown. Carried from the queue
    // item the row was made from into the metadata cache, so that a file changed
    // after it was read is read again. Not part of equality or hashing.
    double sourceModificationDate = 0;

    friend bool operator==(const Track& a, const Track& b);

private:
    QUuid m_id;
    qint64 m_rating = 0;
    qint64 m_plays = 0;
    bool m_loved = false;
    std::optional<QUrl> m_sourceURL;
};

struct QueueItem {
    QueueItem();
    QueueItem(QUuid id, QString title, QString artist, QString album, QString duration, QString quality, QString genre,
              qint64 year, QString sampleRate, QString bitDepth, std::optional<QByteArray> coverImageData,
              std::optional<QUrl> coverURL, std::optional<double> durationSeconds, std::optional<QUrl> sourceURL,
              bool isPlaying);
    // A library row's fields under the id given (not playing; the modification date unknown).
    static QueueItem fromTrack(const Track& track, QUuid id);

    const QUuid& id() const { return m_id; }
    QString title;
    QString artist;
    QString album;
    QString duration;
    QString quality;
    QString genre;
    qint64 year = 0;
    QString sampleRate;
    QString bitDepth;
    std::optional<QByteArray> coverImageData;
    std::optional<QUrl> coverURL;
    std::optional<double> durationSeconds;
    const std::optional<QUrl>& sourceURL() const { return m_sourceURL; }
    bool isPlaying = false;
    // The file's modification date observed when this metadata was read (by the
    // loader, or the date of the cache record that served it), in seconds since
    // 1 January 2001 UTC; 0 when unknown, which makes the cache read the file
    // again. Not part of equality or hashing.
    double sourceModificationDate = 0;

    friend bool operator==(const QueueItem& a, const QueueItem& b);

private:
    QUuid m_id;
    std::optional<QUrl> m_sourceURL;
};

// One album tile, rebuilt from the tracks whenever the library changes. Every
// field is constant.
class Album {
public:
    Album() = default;
    Album(QString id, QString title, QString artist, qint64 year, QString genre, qint64 trackCount, QString duration,
          double totalSeconds, QString quality, QList<QColor> colors, std::optional<QByteArray> coverImageData,
          std::optional<QUrl> coverURL);

    // namespace, "|", trimmed lower-cased artist, "|", trimmed lower-cased
    // title; namespace + "|unknown" when both are blank.
    static QString makeID(const QString& title, const QString& artist, const QString& ns);

    const QString& id() const { return m_id; }
    const QString& title() const { return m_title; }
    const QString& artist() const { return m_artist; }
    qint64 year() const { return m_year; }
    const QString& genre() const { return m_genre; }
    qint64 trackCount() const { return m_trackCount; }
    const QString& duration() const { return m_duration; }
    double totalSeconds() const { return m_totalSeconds; }
    const QString& quality() const { return m_quality; }
    const QList<QColor>& colors() const { return m_colors; }
    const std::optional<QByteArray>& coverImageData() const { return m_coverImageData; }
    const std::optional<QUrl>& coverURL() const { return m_coverURL; }

    friend bool operator==(const Album& a, const Album& b);

private:
    QString m_id;
    QString m_title;
    QString m_artist;
    qint64 m_year = 0;
    QString m_genre;
    qint64 m_trackCount = 0;
    QString m_duration;
    double m_totalSeconds = 0;
    QString m_quality;
    QList<QColor> m_colors;
    std::optional<QByteArray> m_coverImageData;
    std::optional<QUrl> m_coverURL;
};

struct Playlist {
    QUuid id;
    QString name;
    QStringList trackPaths; // playlist order; the record itself allows repeats

    // Compact JSON object {"id","name","trackPaths"}, the id as upper-case canonical UUID text.
    QByteArray toJson() const;
    // Fails when a member is missing, has the wrong JSON type, or the id is not a UUID text.
    static std::optional<Playlist> fromJson(const QByteArray& json);

    // A JSON array of playlist objects; a decode fails as a whole when any element fails.
    static QByteArray encodeList(const QList<Playlist>& playlists);
    static std::optional<QList<Playlist>> decodeList(const QByteArray& json);

    friend bool operator==(const Playlist& a, const Playlist& b);
};

size_t qHash(const Track& track, size_t seed = 0);
size_t qHash(const QueueItem& item, size_t seed = 0);
size_t qHash(const Album& album, size_t seed = 0);
size_t qHash(const Playlist& playlist, size_t seed = 0);

} // namespace quillmere

Q_DECLARE_METATYPE(quillmere::Track)
Q_DECLARE_METATYPE(quillmere::QueueItem)
Q_DECLARE_METATYPE(quillmere::Album)
Q_DECLARE_METATYPE(quillmere::Playlist)
