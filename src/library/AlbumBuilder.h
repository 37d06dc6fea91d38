#pragma once

// Albums are derived from the library: the tracks that have a file, grouped by
// album key, each group one album tile, the tiles ordered by artist and then
// title under the localized case-insensitive comparison. These are the rules,
// as plain functions; the view model calls them whenever the library changes.
//
// Thread: any; no state. A build of 50,000 tracks belongs on a worker thread
// when it can (the start-up restore builds there).

#include "model/Localization.h"
#include "model/Models.h"

#include <QColor>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace quillmere::AlbumBuilder {

// The identity of the album a title and an artist belong to: both trimmed, a
// blank one replaced by the language's "Unknown Album" / "Unknown Artist",
// and the id "local|<artist lower-cased>|<title lower-cased>".
struct GroupKey {
    QString id;
    QString title;
    QString artist;
};
GroupKey groupKey(const QString& title, const QString& artist, ResolvedLanguage language);

// The gradient of an album without artwork: two colours from the 32-bit
// FNV-1a hash of "<artist>|<title>" over its Unicode scalars (as stored, not
// normalized), then black. The first is also the fallback ambient colour.
QList<QColor> albumColors(const QString& title, const QString& artist);
// The hash behind albumColors().
quint32 colorHash(const QString& title, const QString& artist);

// The most frequent of the trimmed, non-blank texts (case-sensitive); none when
// every text is blank. Among equally frequent texts, the first to reach that count wins.
std::optional<QString> mostCommonValue(const QStringList& texts);

// The first two distinct formats (trimmed, non-blank, compared without case),
// joined by " / "; "Audio" when there is none.
QString albumQuality(const QStringList& formats);

// The album duration text's whole minutes: total ÷ 60 rounded half away from zero, at least 1.
qint64 wholeMinutes(double totalSeconds);

// The albums of the tracks that have a file. Each album's tracks are in file
// name order (code points of the composed form, stable). Groups whose ids are
// equal (titles or artists that differ only in letter case) make one album,
// named after the group met first in library order.
QList<Album> buildAlbums(const QList<Track>& tracks, ResolvedLanguage language);

// The albums of `tracks` after the texts of some rows changed, made from
// `albums` (what buildAlbums() gave for the rows before, in the same language)
// by building again only the albums of `touchedIDs`: the album ids, in
// canonical form, that the changed rows had before and have now. `rowIDs`
// holds each row's album id (groupKey) as it is now. The result equals what
// buildAlbums() gives for `tracks`.
QList<Album> rebuildAlbums(const QList<Album>& albums, const QList<Track>& tracks, const QStringList& rowIDs,
    const QSet<QString>& touchedIDs, ResolvedLanguage language);

} // namespace quillmere::AlbumBuilder
