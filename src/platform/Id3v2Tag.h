#pragma once

// Reads an ID3v2.3 or 2.4 tag the way FFmpeg's demuxers do: text frames (and
// TXXX, COMM) into a TagDictionary under FFmpeg's generic names ("title",
// "artist", "album", "genre", "date", ...), with the same first-frame-wins
// rule, genre numbers named and ID3v2.3 dates merged; APIC pictures of a known
// image type in frame order. Tags this reader does not handle exactly as FFmpeg
// does (version 2.2, unsynchronisation, extended headers, compressed or
// encrypted frames) give no result, and the caller asks FFmpeg instead.
//
// Thread: any; pure functions over bytes.

#include "platform/TagDictionary.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <optional>

namespace quillmere {

struct Id3v2Tag {
    qsizetype size = 0; // bytes from the start of the tag to the first byte after it
    TagDictionary tags;
    QList<QByteArray> pictures; // the image bytes, in frame order
};

// The whole tag's size (header and footer included) from its first 10 bytes;
// none when they are no ID3v2 header.
std::optional<qsizetype> id3v2TagSize(QByteArrayView head);

// `bytes` start at the tag's header and hold at least the whole tag.
std::optional<Id3v2Tag> readId3v2Tag(QByteArrayView bytes);

} // namespace quillmere
