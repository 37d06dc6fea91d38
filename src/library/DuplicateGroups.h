#pragma once

// Which library tracks look like copies of one recording. Two tracks are
// duplicates when their titles are equal and their artists are equal after
// Unicode lower-casing (nothing trimmed), and their durations have the same
// whole seconds (cut toward zero: 241.9 s counts as 241). Album, format and
// path take no part. Only tracks that have a file and a duration are compared.
//
// The fields are compared as they are, one by one: a "|" inside a title is a
// letter like any other and never makes two different tracks alike.
//
// Thread: any; no state.

#include "model/Models.h"

#include <QList>
#include <QString>

#include <optional>

namespace quillmere {

struct DuplicateKey {
    QString title; // lower-cased, canonically composed
    QString artist; // likewise
    qint64 seconds = 0;

    friend bool operator==(const DuplicateKey&, const DuplicateKey&) = default;
};

size_t qHash(const DuplicateKey& key, size_t seed = 0);

// None for a track without a file or a usable duration.
std::optional<DuplicateKey> duplicateKey(const Track& track);

// The rows (indices into `tracks`) of every key held by two or more tracks,
// each group in library order; the groups in the order of their first rows.
QList<QList<qsizetype>> duplicateGroups(const QList<Track>& tracks);

// The groups after the rows at `changed` took other texts or lengths (the
// library's rows stay where they are): `groups` is what duplicateGroups() gave
// for the rows before, `tracks` the rows now. Only the keys of the changed rows
// are looked at again; the result equals duplicateGroups(tracks).
QList<QList<qsizetype>> regroupDuplicates(
    const QList<QList<qsizetype>>& groups, const QList<Track>& tracks, const QList<qsizetype>& changed);

} // namespace quillmere
