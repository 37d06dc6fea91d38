/*
 * Checks that lists of CachedTrackMetadata survive encodeList followed by decodeList. Every field
 * must round-trip, absent optionals must be left out, and members must appear in declaration
 * order. decodeList must accept any well-formed JSON a writer might produce, such as other member
 * orders, unknown members, escapes and null optionals. It must yield a false result for the whole
 * list if any record, or the text around the array, is bad. A large list whose titles imitate
 * record boundaries checks that no record is split or lost, and the QueueItem constructor is
 * checked to carry over the observed modification date.
 */
#include "model/CachedTrackMetadata.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <cstring>

namespace quillmere {
namespace {

// Builds one record with every optional set. Its texts hold quotes, a backslash, a tab, a newline,
// a control character, non-ASCII letters and a character beyond the basic plane, so encoding has
// to escape them and decoding has to restore each one exactly.
CachedTrackMetadata sampleRecord()
{
    CachedTrackMetadata record;
    record.path = QStringLiteral("/Music/Les \"Noms\"/Caf\u00E9 \\ Tab\t/\U0001F3B5 01.flac");
    // The literal has more digits than a double keeps, so the round trip must give back the exact
    // bits this literal parsed to, not the written decimal.
    record.modificationDate = 755123456.123456789;
    record.title = QStringLiteral("Line\nbreak \u0001 control");
    record.artist = QStringLiteral("\u5468\u6770\u4F26");
    record.album = QStringLiteral("Album");
    record.genre = QStringLiteral("Local File");
    record.year = 1999;
    record.duration = QStringLiteral("3:07");
    record.durationSeconds = 187.0431972789116;
    record.quality = QStringLiteral("FLAC 44.1 kHz / 16-bit");
    record.sampleRate = QStringLiteral("44.1 kHz");
    record.bitDepth = QStringLiteral("16-bit");
    record.coverURLPath = QStringLiteral("/Music/cover.jpg");
    record.hasEmbeddedArtwork = true;
    return record;
}

// Compares field by field. The modification date is compared as raw bytes with memcmp, so values
// that compare equal as doubles but differ in bits, such as 0.0 and -0.0, still count as
// different.
void expectSame(const CachedTrackMetadata& a, const CachedTrackMetadata& b)
{
    EXPECT_EQ(a.path, b.path);
    EXPECT_EQ(std::memcmp(&a.modificationDate, &b.modificationDate, sizeof(double)), 0);
    EXPECT_EQ(a.title, b.title);
    EXPECT_EQ(a.artist, b.artist);
    EXPECT_EQ(a.album, b.album);
    EXPECT_EQ(a.genre, b.genre);
    EXPECT_EQ(a.year, b.year);
    EXPECT_EQ(a.duration, b.duration);
    EXPECT_EQ(a.durationSeconds, b.durationSeconds);
    EXPECT_EQ(a.quality, b.quality);
    EXPECT_EQ(a.sampleRate, b.sampleRate);
    EXPECT_EQ(a.bitDepth, b.bitDepth);
    EXPECT_EQ(a.coverURLPath, b.coverURLPath);
    EXPECT_EQ(a.hasEmbeddedArtwork, b.hasEmbeddedArtwork);
}

TEST(CachedTrackMetadataTest, RoundTripsEveryFieldInDeclarationOrder)
{
    // The second record has both optionals empty and the flag false, which checks that absent
    // members are left out rather than written as null.
    CachedTrackMetadata bare = sampleRecord();
    bare.durationSeconds.reset();
    bare.coverURLPath.reset();
    bare.hasEmbeddedArtwork = false;
    const QByteArray json = CachedTrackMetadata::encodeList({ sampleRecord(), bare });

    const auto decoded = CachedTrackMetadata::decodeList(json);
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->size(), 2);
    expectSame((*decoded)[0], sampleRecord());
    expectSame((*decoded)[1], bare);

    // Absent optionals leave their members out; members follow the field order.
    EXPECT_FALSE(
        json.contains("\"durationSeconds\":187.0431972789116,\"quality\":\"FLAC 44.1 kHz / 16-bit\",\"sampleRate\":"
                      "\"44.1 kHz\",\"bitDepth\":\"16-bit\",\"hasEmbeddedArtwork\""));
    // Each key is searched from where the previous key was found. A key written out of order is
    // not found at or after that point, and indexOf then gives -1, which fails the check. The
    // first record holds every key, so every search has a match.
    qsizetype at = 0;
    for (const char* key : { "\"path\"", "\"modificationDate\"", "\"title\"", "\"artist\"", "\"album\"", "\"genre\"",
             "\"year\"", "\"duration\"", "\"durationSeconds\"", "\"quality\"", "\"sampleRate\"", "\"bitDepth\"",
             "\"coverURLPath\"", "\"hasEmbeddedArtwork\"" }) {
        const qsizetype found = json.indexOf(key, at);
        EXPECT_GT(found, at - 1) << key;
        at = found;
    }
    // The sample texts hold no "},{", so the first one found is the boundary between the two
    // records, and everything after it is the bare record.
    const QByteArray second = json.mid(json.indexOf("},{") + 2);
    EXPECT_FALSE(second.contains("durationSeconds"));
    EXPECT_FALSE(second.contains("coverURLPath"));
}

TEST(CachedTrackMetadataTest, ModificationDatesSurviveBitForBit)
{
    // A fixed seed makes the same 2000 records on every run. The dates fall in [-2e8, 1.3e9)
    // because generateDouble gives [0, 1).
    QRandomGenerator random(2024);
    QList<CachedTrackMetadata> records;
    for (int i = 0; i < 2000; ++i) {
        CachedTrackMetadata record = sampleRecord();
        record.modificationDate = random.generateDouble() * 1.5e9 - 2.0e8;
        // Every fifth date moves up by one representable step, which adds values whose shortest
        // decimal form is long.
        if (i % 5 == 0)
            record.modificationDate = std::nextafter(record.modificationDate, 1e10);
        record.durationSeconds = random.generateDouble() * 1e4;
        records.append(record);
    }
    // Zero, the smallest subnormal and the largest finite double are the edges where a writer and
    // parser most easily lose exactness.
    records[0].modificationDate = 0;
    records[1].modificationDate = 5e-324;
    records[2].modificationDate = 1.7976931348623157e308;
    const auto decoded = CachedTrackMetadata::decodeList(CachedTrackMetadata::encodeList(records));
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->size(), records.size());
    for (qsizetype i = 0; i < records.size(); ++i) {
        // Compared as raw bytes, for the same reason as in expectSame; ASSERT stops at the first
        // failing index instead of reporting thousands of failures.
        ASSERT_EQ(std::memcmp(&records[i].modificationDate, &(*decoded)[i].modificationDate, sizeof(double)), 0) << i;
        ASSERT_EQ(records[i].durationSeconds, (*decoded)[i].durationSeconds) << i;
    }
}

TEST(CachedTrackMetadataTest, AcceptsWhatAnyJsonWriterMayProduce)
{
    const QByteArray json = R"( [ {
        "hasEmbeddedArtwork" : false, "bitDepth":"", "sampleRate":"", "quality":"MP3",
        "extra": {"nested": [1, 2.5e3, -0, true, null, "x", {"deep": []}]}, "durationSeconds": null,
        "coverURLPath": null, "duration":"--:--", "year": 2019.0, "genre":"G", "album":"A",
        "artist":"\u0041\ud83c\udfb5", "title":"T\/\"\\\b\f\n\r\t", "modificationDate": 7.5E8,
        "p\u0061th":"/a.mp3"
    } ] )";
    const auto decoded = CachedTrackMetadata::decodeList(json);
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->size(), 1);
    const CachedTrackMetadata& record = decoded->front();
    EXPECT_EQ(record.path, QStringLiteral("/a.mp3"));
    // The two surrogate escapes must join into one character beyond the basic plane, not two
    // broken halves.
    EXPECT_EQ(record.artist, QStringLiteral("A\U0001F3B5"));
    EXPECT_EQ(record.title, QStringLiteral("T/\"\\\b\f\n\r\t"));
    // A year written as a whole-valued fraction is taken; 1999.5 is refused in the next test.
    EXPECT_EQ(record.year, 2019);
    EXPECT_EQ(record.modificationDate, 7.5e8);
    EXPECT_EQ(record.durationSeconds, std::nullopt);
    EXPECT_EQ(record.coverURLPath, std::nullopt);
    // An empty array is a valid empty list, not a failure.
    EXPECT_TRUE(CachedTrackMetadata::decodeList("[]"));
}

TEST(CachedTrackMetadataTest, RefusesTheWholeListForAnyBadRecord)
{
    // One encoded record without the array brackets, so lists can be put together by hand around
    // it.
    const QByteArray object = CachedTrackMetadata::encodeList({ sampleRecord() }).mid(1).chopped(1);
    // A list of a good record followed by the good record with one change.
    const auto withSecond = [&](const char* from, const QByteArray& to) {
        QByteArray second = object;
        // If the encoded text ever stopped containing the searched text, replace would change
        // nothing and the case would pass for the wrong reason; this check catches that.
        EXPECT_TRUE(second.contains(from)) << from;
        return "[" + object + "," + second.replace(from, to) + "]";
    };
    // The unchanged replacement must decode, so each case below fails because of its own change
    // alone.
    ASSERT_TRUE(CachedTrackMetadata::decodeList(withSecond("\"title\":", "\"title\":")));
    // Cases cover empty and non-JSON input, a non-array top level, a missing closing bracket,
    // trailing text, a trailing comma and a null element. They also cover a missing required
    // member, wrong member types, a fractional, leading-zero or overflowing year, a malformed
    // number, invalid UTF-8, a lone surrogate escape, a raw tab inside a string, an unknown escape
    // and an unknown member nested 500 arrays deep.
    const QByteArray cases[] = {
        "",
        "not json",
        "{}",
        "[" + object,
        "[" + object + "]x",
        "[" + object + ",]",
        "[" + object + "," + object + ",null]",
        withSecond("\"title\":", "\"name\":"),
        withSecond("\"year\":1999", "\"year\":\"1999\""),
        withSecond("\"year\":1999", "\"year\":1999.5"),
        withSecond("\"year\":1999", "\"year\":01999"),
        withSecond("\"year\":1999", "\"year\":1e999"),
        withSecond("\"hasEmbeddedArtwork\":true", "\"hasEmbeddedArtwork\":\"true\""),
        withSecond("\"modificationDate\":", "\"modificationDate\":--"),
        withSecond("\"durationSeconds\":", "\"durationSeconds\":\"\","),
        withSecond("\"coverURLPath\":\"/Music/cover.jpg\"", "\"coverURLPath\":7"),
        withSecond("\"album\":\"Album\"", "\"album\":\"Al\xffum\""),
        withSecond("\"album\":\"Album\"", "\"album\":\"\\ud800\""),
        withSecond("\"album\":\"Album\"", "\"album\":\"tab\there\""),
        withSecond("\"album\":\"Album\"", "\"album\":\"\\x41\""),
        withSecond(
            "\"album\":\"Album\"", "\"extra\":" + QByteArray(500, '[') + QByteArray(500, ']') + ",\"album\":\"Album\""),
    };
    // Only the last 300 bytes are printed on failure, which keeps the message short while still
    // showing the damaged second record.
    for (const QByteArray& json : cases)
        EXPECT_FALSE(CachedTrackMetadata::decodeList(json)) << json.right(300).toStdString();
}

TEST(CachedTrackMetadataTest, ALargeListDecodesLikeASmallOneWhereverItsTextsLookLikeRecordEnds)
{
    // Megabytes of records, read in several pieces: titles that hold the bytes
    // between two records must neither split a record nor lose one.
    QList<CachedTrackMetadata> records;
    for (int i = 0; i < 8000; ++i) {
        CachedTrackMetadata record = sampleRecord();
        record.path = QStringLiteral("/Music/%1.flac").arg(i);
        // Encoded, the quotes in these titles are escaped, but the braces and comma are written
        // raw. A reader that looks for the raw bytes between records would therefore find false
        // boundaries inside every third title.
        record.title = i % 3 == 0 ? QStringLiteral("},{\"path\":},{%1").arg(i) : QStringLiteral("Song %1").arg(i);
        record.artist = QStringLiteral("Artist %1").arg(i / 100);
        records.append(record);
    }
    const QByteArray json = CachedTrackMetadata::encodeList(records);
    // 2 << 20 is 2 MiB, which makes sure the list is large enough to be read in several pieces.
    ASSERT_GT(json.size(), 2 << 20);

    const auto decoded = CachedTrackMetadata::decodeList(json);
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->size(), records.size());
    for (qsizetype i = 0; i < records.size(); ++i) {
        ASSERT_EQ((*decoded)[i].path, records[i].path) << i;
        ASSERT_EQ((*decoded)[i].title, records[i].title) << i;
        ASSERT_EQ((*decoded)[i].artist, records[i].artist) << i;
    }
    expectSame(decoded->back(), records.back());

    // One bad record anywhere, or a bad end, still refuses the whole list.
    for (const qsizetype at : { json.size() / 3, json.size() - 100 }) {
        QByteArray damaged = json;
        // Inserts a quote right after the 7-byte "year": key, so the number becomes the start of
        // an unclosed string. This is done once in a record about a third of the way in and once
        // in a record near the end.
        damaged.insert(damaged.indexOf("\"year\":", at) + 7, '"');
        EXPECT_FALSE(CachedTrackMetadata::decodeList(damaged)) << at;
    }
    // A missing closing bracket, or another element written after the closing bracket, must each
    // refuse the list too.
    EXPECT_FALSE(CachedTrackMetadata::decodeList(json.chopped(1)));
    EXPECT_FALSE(CachedTrackMetadata::decodeList(json + ",{}]"));
}

TEST(CachedTrackMetadataTest, StoresTheDateObservedWhenTheItemWasRead)
{
    // The record must take its date from sourceModificationDate, its cover path from the item's
    // local cover URL, and no durationSeconds, as checked below.
    QueueItem item(QUuid::createUuid(), QStringLiteral("T"), QStringLiteral("A"), QStringLiteral("B"),
        QStringLiteral("--:--"), QStringLiteral("MP3"), QStringLiteral("G"), 0, {}, {}, QByteArray("art"),
        QUrl::fromLocalFile(QStringLiteral("/m/cover.png")), std::nullopt,
        QUrl::fromLocalFile(QStringLiteral("/m/a.mp3")), true);
    item.sourceModificationDate = 123.5;
    const CachedTrackMetadata record(item, QStringLiteral("/m/a.mp3"));
    EXPECT_EQ(record.modificationDate, 123.5);
    EXPECT_EQ(record.coverURLPath, QStringLiteral("/m/cover.png"));
    EXPECT_TRUE(record.hasEmbeddedArtwork);
    EXPECT_EQ(record.durationSeconds, std::nullopt);

    item.sourceModificationDate = 0; // unknown stays unknown, never "now"
    EXPECT_EQ(CachedTrackMetadata(item, QStringLiteral("/m/a.mp3")).modificationDate, 0);
}

} // namespace
} // namespace quillmere
