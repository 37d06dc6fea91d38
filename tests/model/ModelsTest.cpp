/*
 * Checks the value types declared in Models.h: album keys built from a title, an artist and a
 * namespace; settings enums turned into their raw names and back; equality and hashing of
 * QueueItem and Track; local paths taken from track URLs; and playlist JSON, both writing and
 * strict reading. Each test builds values directly and compares them with literal expectations, so
 * the exact strings here are the format the code must keep.
 */
#include "model/Models.h"

#include <QSet>

#include <gtest/gtest.h>

namespace quillmere {
namespace {

// Gives a known base record with a fresh UUID, so each test can change one field and see whether
// equality and the hash react.
QueueItem sampleItem()
{
    return QueueItem(QUuid::createUuid(), QStringLiteral("Title"), QStringLiteral("Artist"), QStringLiteral("Album"),
                     QStringLiteral("3:00"), QStringLiteral("FLAC · 44.1 kHz"), QStringLiteral("Jazz"), 1959,
                     QStringLiteral("44.1 kHz"), QStringLiteral("16-bit"), std::nullopt, std::nullopt, 180.0,
                     QUrl::fromLocalFile(QStringLiteral("/music/a.flac")), false);
}

TEST(ModelsTest, MakesAlbumKeys)
{
    struct Case {
        const char16_t* title;
        const char16_t* artist;
        const char16_t* expected;
    };
    // The key is namespace|artist|title, with each part trimmed and lower-cased, non-ASCII letters
    // included: "  Blue Train \n" and "John COLTRANE" give "local|john coltrane|blue train". Only
    // when both parts are blank after trimming does the key become namespace|unknown; if just one
    // is blank, that part stays empty.
    const Case cases[] = {
        {u"  Blue Train \n", u"John COLTRANE", u"local|john coltrane|blue train"},
        {u"", u"", u"local|unknown"},
        {u"  ", u"\t\n", u"local|unknown"},
        {u"X", u"", u"local||x"},
        {u"", u"A", u"local|a|"},
        {u"ÉTÉ", u"ÉLODIE ÅSTRÖM", u"local|élodie åström|été"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Album::makeID(QString::fromUtf16(c.title), QString::fromUtf16(c.artist), QStringLiteral("local")),
                  QString::fromUtf16(c.expected));
    }
    // The namespace is used exactly as given.
    EXPECT_EQ(Album::makeID(QStringLiteral("T"), QStringLiteral("A"), QStringLiteral(" NS ")),
              QStringLiteral(" NS |a|t"));
}

TEST(ModelsTest, SettingEnumsRoundTripTheirExactCaseNames)
{
    // Matching is exact, so a different letter case or a leading space gives nullopt rather than a
    // close match.
    EXPECT_EQ(fromRawValue<CornerStyle>(u"round"), CornerStyle::round);
    EXPECT_EQ(fromRawValue<CornerStyle>(u"Round"), std::nullopt);
    EXPECT_EQ(fromRawValue<CornerStyle>(u" round"), std::nullopt);
    EXPECT_EQ(fromRawValue<AppLanguage>(u"simplifiedChinese"), AppLanguage::simplifiedChinese);
    EXPECT_EQ(fromRawValue<BackgroundStyle>(u"oled"), BackgroundStyle::oled);

    // The generic lambda takes the enum type from each element, so one body checks that rawValue
    // followed by fromRawValue gives back every case that allCases lists.
    auto roundTrips = [](const auto& cases) {
        for (const auto value : cases) {
            using E = std::decay_t<decltype(value)>;
            EXPECT_EQ(fromRawValue<E>(rawValue(value)), value);
        }
    };
    roundTrips(allCases<PlaybackRepeatMode>());
    roundTrips(allCases<LibraryMode>());
    roundTrips(allCases<SidebarItem>());
    roundTrips(allCases<CornerStyle>());
    roundTrips(allCases<BackgroundStyle>());
    roundTrips(allCases<SpectrumTintMode>());
    roundTrips(allCases<AppLanguage>());

    EXPECT_EQ(rawValue(SidebarItem::loved), QStringLiteral("loved"));
    // The order of allCases is fixed: custom is the last tint mode and songs is the second library
    // mode.
    EXPECT_EQ(allCases<SpectrumTintMode>().back(), SpectrumTintMode::custom);
    EXPECT_EQ(allCases<LibraryMode>()[1], LibraryMode::songs);
}

TEST(ModelsTest, QueueItemEqualityCoversEveryFieldAndCanonicalText)
{
    const QueueItem item = sampleItem();
    QueueItem playing = item;
    playing.isPlaying = true;
    EXPECT_NE(item, playing);
    // The hashes of this pair must differ as well, so the hash takes in the playing flag.
    EXPECT_NE(qHash(item), qHash(playing));

    QueueItem withCover = item;
    withCover.coverImageData = QByteArray();
    EXPECT_NE(item, withCover) << "an absent cover differs from an empty one";

    // A precomposed é and e + combining acute are one text.
    QueueItem composed = item;
    composed.title = QString::fromUtf16(u"Caf\u00e9");
    QueueItem decomposed = item;
    decomposed.title = QString::fromUtf16(u"Cafe\u0301");
    EXPECT_EQ(composed, decomposed);
    EXPECT_EQ(qHash(composed), qHash(decomposed));

    QueueItem negativeZero = item;
    // Negative and positive zero count as equal, and their hashes must match too.
    negativeZero.durationSeconds = -0.0;
    QueueItem positiveZero = item;
    positiveZero.durationSeconds = 0.0;
    EXPECT_EQ(negativeZero, positiveZero);
    EXPECT_EQ(qHash(negativeZero), qHash(positiveZero));

    // Three items are inserted, but item appears twice, so the set keeps two.
    QSet<QueueItem> set{item, playing, item};
    EXPECT_EQ(set.size(), 2);

    // The date the metadata was read at travels with a record but is not part of it.
    QueueItem readLater = item;
    readLater.sourceModificationDate = 1.5;
    EXPECT_EQ(item, readLater);
    EXPECT_EQ(qHash(item), qHash(readLater));
    // Default-built Tracks follow the same rule for the modification date.
    Track track;
    Track trackReadLater = track;
    trackReadLater.sourceModificationDate = 1.5;
    EXPECT_EQ(track, trackReadLater);
    EXPECT_EQ(qHash(track), qHash(trackReadLater));

    // Every record made gets its own identity.
    EXPECT_NE(QueueItem().id(), QueueItem().id());
    EXPECT_NE(Track().id(), Track().id());
}

TEST(ModelsTest, TrackPathResolvesDotSegments)
{
    // The result is a plain local path with "." and ".." resolved, and spaces and non-ASCII
    // letters left unencoded; an empty URL gives an empty string.
    EXPECT_EQ(trackPath(QUrl::fromLocalFile(QStringLiteral("/music/./a/../b.mp3"))), QStringLiteral("/music/b.mp3"));
    EXPECT_EQ(trackPath(QUrl::fromLocalFile(QStringLiteral("/music/a b/ü.flac"))), QStringLiteral("/music/a b/ü.flac"));
    EXPECT_EQ(trackPath(QUrl()), QString());
}

TEST(ModelsTest, PlaylistJsonIsCompactWithUpperCaseId)
{
    const QUuid id = QUuid::fromString(QStringLiteral("1b4e28ba-2fa1-11d2-883f-0016d3cca427"));
    Playlist playlist{id, QStringLiteral("Late \"Night\""), {QStringLiteral("/music/a.flac"), QStringLiteral("/b.mp3")}};
    // The output has no whitespace, puts the keys in the order id, name, trackPaths, writes the id
    // in upper case without braces and escapes quotes inside the name.
    const QByteArray json = playlist.toJson();
    EXPECT_EQ(json, QByteArray(R"({"id":"1B4E28BA-2FA1-11D2-883F-0016D3CCA427","name":"Late \"Night\"",)"
                               R"("trackPaths":["/music/a.flac","/b.mp3"]})"));
    EXPECT_EQ(Playlist::fromJson(json), playlist);

    const Playlist empty{QUuid::createUuid(), QStringLiteral("Empty"), {}};
    // An empty track list is written as [] and is not left out.
    EXPECT_TRUE(empty.toJson().contains(R"("trackPaths":[])"));
    EXPECT_EQ(Playlist::fromJson(empty.toJson()), empty);

    const QList<Playlist> list{playlist, empty};
    // Encoding a list and decoding it gives back the same playlists in the same order.
    EXPECT_EQ(Playlist::decodeList(Playlist::encodeList(list)), list);
}

TEST(ModelsTest, PlaylistDecodeFailsOnAnyBadMember)
{
    struct Case {
        const char* json;
        bool decodes;
    };
    // A lower-case id and unknown extra members are accepted. Decoding fails on a missing member,
    // on a member of the wrong type, on an id in braces or one that is not a UUID, on a top level
    // that is not an object, and on JSON that does not parse.
    const Case cases[] = {
        {R"({"id":"1B4E28BA-2FA1-11D2-883F-0016D3CCA427","name":"A","trackPaths":[]})", true},
        {R"({"id":"1b4e28ba-2fa1-11d2-883f-0016d3cca427","name":"A","trackPaths":[],"extra":1})", true},
        {R"({"name":"A","trackPaths":[]})", false},
        {R"({"id":"1B4E28BA-2FA1-11D2-883F-0016D3CCA427","trackPaths":[]})", false},
        {R"({"id":"1B4E28BA-2FA1-11D2-883F-0016D3CCA427","name":"A"})", false},
        {R"({"id":"1B4E28BA-2FA1-11D2-883F-0016D3CCA427","name":3,"trackPaths":[]})", false},
        {R"({"id":"1B4E28BA-2FA1-11D2-883F-0016D3CCA427","name":"A","trackPaths":"x"})", false},
        {R"({"id":"1B4E28BA-2FA1-11D2-883F-0016D3CCA427","name":"A","trackPaths":[1]})", false},
        {R"({"id":"{1B4E28BA-2FA1-11D2-883F-0016D3CCA427}","name":"A","trackPaths":[]})", false},
        {R"({"id":"not-a-uuid","name":"A","trackPaths":[]})", false},
        {R"([])", false},
        {"{", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Playlist::fromJson(QByteArray(c.json)).has_value(), c.decodes) << c.json;

    // One bad element fails the whole list.
    EXPECT_FALSE(Playlist::decodeList(
                     R"([{"id":"1B4E28BA-2FA1-11D2-883F-0016D3CCA427","name":"A","trackPaths":[]},{"name":"B"}])")
                     .has_value());
}

} // namespace
} // namespace quillmere
