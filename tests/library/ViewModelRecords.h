#pragma once

// Small records for view-model tests: a queue entry, a library track and an
// album tile with only the fields a test cares about.

#include "model/Models.h"

#include <QUrl>

#include <optional>

namespace quillmere::test {

inline QueueItem queueEntry(const QString& path, const QString& title, const QString& album = {},
    const QString& artist = {}, bool isPlaying = false)
{
    const std::optional<QUrl> url = path.isEmpty() ? std::nullopt : std::optional(QUrl::fromLocalFile(path));
    return QueueItem(QUuid::createUuid(), title, artist, album, QStringLiteral("3:00"), QStringLiteral("FLAC"), {}, 0,
        {}, {}, std::nullopt, std::nullopt, 180.0, url, isPlaying);
}

inline Track libraryTrack(const QString& path, const QString& title = QStringLiteral("Song"))
{
    const std::optional<QUrl> url = path.isEmpty() ? std::nullopt : std::optional(QUrl::fromLocalFile(path));
    return Track(QUuid::createUuid(), title, {}, {}, {}, 0, QStringLiteral("3:00"), QStringLiteral("FLAC"), {}, {}, {},
        0, 0, false, url, std::nullopt, std::nullopt, 180.0);
}

// A library track with the texts the browser searches and the maintenance sheet compares.
inline Track taggedTrack(const QString& path, const QString& title, const QString& artist, const QString& album = {},
    const QString& genre = {}, const QString& format = QStringLiteral("FLAC"),
    std::optional<double> durationSeconds = 180.0)
{
    const std::optional<QUrl> url = path.isEmpty() ? std::nullopt : std::optional(QUrl::fromLocalFile(path));
    return Track(QUuid::createUuid(), title, artist, album, genre, 0, QStringLiteral("3:00"), format, {}, {}, {}, 0, 0,
        false, url, std::nullopt, std::nullopt, durationSeconds);
}

inline Album albumTile(const QString& title, const QString& artist)
{
    return Album(Album::makeID(title, artist, QStringLiteral("local")), title, artist, 0, {}, 1, {}, 0, {}, {},
        std::nullopt, std::nullopt);
}

} // namespace quillmere::test
