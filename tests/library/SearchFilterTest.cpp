// The search rule: case, accents, canonical spellings, spaces at the ends and inside, Chinese text.

#include "library/SearchFilter.h"

#include <gtest/gtest.h>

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

} // namespace
} // namespace quillmere
