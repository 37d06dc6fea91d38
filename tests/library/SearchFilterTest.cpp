// The search rule: case, accents, canonical spellings, spaces at the ends and inside, Chinese text; texts
// whose records share their later fields find what each record alone finds, also after a removal or a change.

#include "library/SearchFilter.h"

#include <gtest/gtest.h>

#include <functional>

namespace quillmere {
namespace {

TEST(SearchFilterTest, MatchesFieldsByTheSearchRule)
{
    const struct {
        const char16_t* query;
        std::initializer_list<QStringView> fields;
        bool expected;
    } cases[] = {
        { u"", { u"Anything" }, true },
        { u"   \n", { u"Anything" }, true }, // blank: nothing is narrowed
        { u"rock", { u"Blue", u"Hard rock" }, true }, // any field will do
        { u"ROCK", { u"rock" }, true },
        { u"rOcK", { u"Punk ROCK" }, true },
        { u"One Breath ", { u"One Breath" }, true }, // spaces at the ends are left out
        { u" rock", { u"Rock" }, true },
        { u"\trock\n", { u"Hard rock" }, true },
        { u"hard rock", { u"Hard rock" }, true }, // spaces inside take part
        { u"hard  rock", { u"Hard rock" }, false },
        { u"e", { u"\u00e9t\u00e9" }, false }, // accents are significant
        { u"\u00e9", { u"Caf\u00e9" }, true },
        { u"\u00c9T\u00c9", { u"e\u0301te\u0301" }, true }, // canonically equal spellings, any case
        { u"cafe\u0301", { u"CAF\u00c9" }, true },
        { u"\u738b\u83f2", { u"\u738b\u83f2 - \u5929\u7a7a" }, true }, // 王菲
        { u"\u83f2", { u"\u738b\u83f2" }, true },
        { u"\u738b", { u"\u5f20\u5b66\u53cb" }, false }, // 张学友
        { u"\u00fcber", { u"\u00dcBER ALLES" }, true },
        { u"ab", { u"a", u"b" }, false }, // never across two fields
        { u"x", {}, false },
    };
    for (const auto& c : cases) {
        const QString query = QString::fromUtf16(c.query);
        SCOPED_TRACE(query.toStdString());
        EXPECT_EQ(searchMatches(c.fields, query), c.expected);
    }
}

TEST(SearchTextsTest, OneFlagPerRecordInOrder)
{
    SearchTexts texts;
    texts.append({ u"Alpha", u"x" });
    texts.append({ u"beta" });
    texts.append({ u"ALPHABET", u"alpha" }); // two hits in one record
    texts.append({ u"", u"" });
    texts.append({ u"gamma alpha" });
    EXPECT_EQ(texts.matches(QStringLiteral("alpha")), (std::vector<bool> { true, false, true, false, true }));
    EXPECT_EQ(texts.matches(QStringLiteral("a")), (std::vector<bool> { true, true, true, false, true }));
    EXPECT_EQ(texts.matches(QStringLiteral("ta")), (std::vector<bool> { false, true, false, false, false }));
    // Never across the end of a field or of a record.
    EXPECT_EQ(texts.matches(QStringLiteral("ax")), std::vector<bool>(5, false));
    EXPECT_EQ(texts.matches(QStringLiteral("xb")), std::vector<bool>(5, false));
    EXPECT_EQ(texts.matches(QStringLiteral(" ")), (std::vector<bool>(5, true)));
    EXPECT_EQ(texts.matches(QString(QChar(0))), (std::vector<bool>(5, false)));
    EXPECT_TRUE(SearchTexts().matches(QStringLiteral("a")).empty());
}

// Runs of records whose later fields fold alike (an album's tracks: "ann" is "Ann"), runs that differ in one
// field only, records with one field or none.
const QList<QStringList> kRecords {
    { "Intro", "Ann", "First", "Pop" },
    { "Song", "Ann", "First", "Pop" },
    { "Song", "ann", "FIRST", "Pop" },
    { "Other", "E\u0301mile", "Suite", "Jazz" },
    { "Waltz", "\u00c9mile", "Suite", "Jazz" },
    { "Waltz", "\u00c9mile", "Suite", "Rock" },
    { "Lonely", "Zed", "Alone", "Rock" },
    { "\u738b\u83f2", "Zed", "Alone", "Rock" },
    { "Solo" },
    { "Solo" },
    {},
    { "Last", "Ann", "First", "Pop" },
};
const QStringList kSearches { "song", "ann", "first", "pop", "émile", "jazz", "rock", "zed", "王", "solo", "o", "x", "",
    QStringLiteral("ann") + QChar(0) + QStringLiteral("first") };

SearchTexts folded(const QList<QStringList>& records)
{
    SearchTexts texts;
    for (const QStringList& fields : records) {
        const std::vector<QStringView> views(fields.cbegin(), fields.cend());
        switch (views.size()) {
        case 0:
            texts.append({});
            break;
        case 1:
            texts.append({ views[0] });
            break;
        default:
            texts.append({ views[0], views[1], views[2], views[3] });
        }
    }
    return texts;
}

// What the search rule says of each record alone.
std::vector<bool> expected(const QList<QStringList>& records, const QString& search)
{
    std::vector<bool> passed;
    for (QStringList fields : records) {
        fields.resize(4); // empty fields find nothing
        passed.push_back(searchMatches({ fields[0], fields[1], fields[2], fields[3] }, search));
    }
    return passed;
}

TEST(SearchTextsTest, RecordsSharingTheirLaterFieldsFindWhatEachFindsAlone)
{
    const SearchTexts texts = folded(kRecords);
    for (const QString& search : kSearches)
        EXPECT_EQ(texts.matches(search), expected(kRecords, search)) << search.toStdString();

    const std::vector<std::pair<const char*, std::function<bool(qsizetype)>>> removals {
        { "none", [](qsizetype) { return false; } },
        { "all", [](qsizetype) { return true; } },
        { "the first of a run", [](qsizetype row) { return row == 0 || row == 3; } },
        { "a whole run", [](qsizetype row) { return row >= 3 && row <= 5; } },
        { "every other", [](qsizetype row) { return row % 2 == 1; } },
    };
    for (const auto& [name, removes] : removals) {
        std::vector<bool> removed;
        QList<QStringList> kept;
        for (qsizetype row = 0; row < kRecords.size(); ++row) {
            removed.push_back(removes(row));
            if (!removed.back())
                kept.append(kRecords[row]);
        }
        const SearchTexts left = texts.withoutRecords(removed);
        for (const QString& search : kSearches)
            EXPECT_EQ(left.matches(search), expected(kept, search)) << name << ": " << search.toStdString();
    }

    // A track of a run tagged anew, the runs around it untouched; a record with one field given four.
    QList<QStringList> changed = kRecords;
    changed[1] = QStringList { "Song", "Zed", "Second", "Jazz" };
    changed[8] = QStringList { "Solo", "Ann", "First", "Pop" };
    const SearchTexts replaced = texts.withRecordsReplaced({ { 1, changed[1] }, { 8, changed[8] } });
    for (const QString& search : kSearches)
        EXPECT_EQ(replaced.matches(search), expected(changed, search)) << "replaced: " << search.toStdString();
}

TEST(SearchTextsTest, AnAlbumsTracksKeepTheirSharedFieldsOnce)
{
    SearchTexts texts;
    qsizetype titles = 0;
    for (int track = 0; track < 1000; ++track) {
        const QString title = QStringLiteral("Track %1").arg(track);
        titles += title.size() + 1;
        texts.append({ title, u"The Artist", u"The Album", u"Jazz", u"FLAC 44.1 kHz / 16-bit" });
    }
    EXPECT_EQ(texts.characterCount(), titles);
    EXPECT_EQ(texts.sharedCharacterCount(), QStringLiteral("the artist the album jazz flac 44.1 khz / 16-bit ").size());
    EXPECT_EQ(texts.matches(QStringLiteral("album")), std::vector<bool>(1000, true));
}

} // namespace
} // namespace quillmere
