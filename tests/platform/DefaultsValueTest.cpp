#include "platform/DefaultsValue.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quillmere {
namespace {

DefaultsValue parse(const QByteArray& json)
{
    // QJsonDocument only takes arrays and objects at the top; wrap the value.
    const QJsonDocument document = QJsonDocument::fromJson("[" + json + "]");
    EXPECT_TRUE(document.isArray()) << json.constData();
    return DefaultsValue::fromJsonValue(document.array().at(0));
}

DefaultsValue roundTrip(const DefaultsValue& value)
{
    return parse(value.toJson());
}

TEST(DefaultsValueTest, EveryTypeSurvivesTheFileForm)
{
    DefaultsValue::Dictionary nested;
    nested.insert(QStringLiteral("/music/a.flac"), DefaultsValue::number(3));
    nested.insert(QStringLiteral("$bytes"), DefaultsValue::text(QStringLiteral("looks like a tag")));
    nested.insert(QStringLiteral("$$double"), DefaultsValue::boolean(false));
    nested.insert(QStringLiteral("quote\" back\\slash\nline\ttab\x01"), DefaultsValue::text(QStringLiteral("封面 é")));

    const struct {
        const char* name;
        DefaultsValue value;
        DefaultsValue::Type type;
    } cases[] = {
        { "flag", DefaultsValue::boolean(true), DefaultsValue::Type::Bool },
        { "integer", DefaultsValue::number(42), DefaultsValue::Type::Number },
        { "tenth", DefaultsValue::number(0.1), DefaultsValue::Type::Number },
        { "third", DefaultsValue::number(1.0 / 3.0), DefaultsValue::Type::Number },
        { "tiny", DefaultsValue::number(4.9e-324), DefaultsValue::Type::Number },
        { "huge", DefaultsValue::number(1.7976931348623157e308), DefaultsValue::Type::Number },
        { "negative", DefaultsValue::number(-12.000000000000002), DefaultsValue::Type::Number },
        { "text", DefaultsValue::text(QStringLiteral("simplifiedChinese")), DefaultsValue::Type::Text },
        { "empty text", DefaultsValue::text(QString()), DefaultsValue::Type::Text },
        { "numbers", DefaultsValue::numberList({ 0.42, 0.92, 0.78 }), DefaultsValue::Type::List },
        { "empty list", DefaultsValue::list({}), DefaultsValue::Type::List },
        { "dictionary", DefaultsValue::dictionary(nested), DefaultsValue::Type::Dictionary },
        { "empty dictionary", DefaultsValue::dictionary({}), DefaultsValue::Type::Dictionary },
        { "bytes", DefaultsValue::bytes(QByteArray("\x00\xff[{\"id\"", 7)), DefaultsValue::Type::Bytes },
        { "empty bytes", DefaultsValue::bytes(QByteArray()), DefaultsValue::Type::Bytes },
        { "list of blobs", DefaultsValue::list({ DefaultsValue::bytes("a"), DefaultsValue::bytes("bc") }),
            DefaultsValue::Type::List },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DefaultsValue back = roundTrip(c.value);
        EXPECT_EQ(back.type(), c.type);
        EXPECT_TRUE(back == c.value) << c.value.toJson().constData() << " came back as " << back.toJson().constData();
    }
}

TEST(DefaultsValueTest, TypedReadersAcceptOnlyTheirType)
{
    const DefaultsValue three = DefaultsValue::number(3);
    const DefaultsValue half = DefaultsValue::number(2.5);
    const DefaultsValue text = DefaultsValue::text(QStringLiteral("0.5"));
    const DefaultsValue flag = DefaultsValue::boolean(true);

    EXPECT_EQ(three.toInteger(), 3);
    EXPECT_FALSE(half.toInteger());
    EXPECT_FALSE(DefaultsValue::number(std::numeric_limits<double>::infinity()).toInteger());
    EXPECT_FALSE(DefaultsValue::number(1e19).toInteger());
    EXPECT_FALSE(text.toNumber());
    EXPECT_FALSE(flag.toNumber());
    EXPECT_FALSE(three.toBool());
    EXPECT_FALSE(three.toText());
    EXPECT_FALSE(DefaultsValue::text(QStringLiteral("x")).toBytes());

    EXPECT_EQ(DefaultsValue::numberList({ 1, 2 }).toNumberList(), (QList<double> { 1, 2 }));
    EXPECT_FALSE(DefaultsValue::list({ DefaultsValue::number(1), text }).toNumberList());
    EXPECT_FALSE(DefaultsValue::list({ DefaultsValue::number(1), DefaultsValue() }).toNumberList());
    EXPECT_EQ(DefaultsValue::textList({ QStringLiteral("/a") }).toTextList(), QStringList { QStringLiteral("/a") });
    EXPECT_FALSE(DefaultsValue::numberList({ 1 }).toTextList());
    EXPECT_FALSE(text.toTextList());
}

TEST(DefaultsValueTest, NonFiniteNumbersAreWrittenAsNull)
{
    const DefaultsValue list = DefaultsValue::numberList({ std::nan(""), 1.0 });
    EXPECT_EQ(list.toJson(), QByteArray("[null,1]"));
    EXPECT_FALSE(parse(list.toJson()).toNumberList());
}

class CountingSource : public DefaultsValue::Source {
public:
    DefaultsValue materialize() const override
    {
        ++calls;
        return DefaultsValue::numberList({ 1, 2, 3 });
    }
    mutable int calls = 0;
};

TEST(DefaultsValueTest, DeferredValueReadsAsWhatItMaterializes)
{
    auto source = std::make_shared<CountingSource>();
    const DefaultsValue value = DefaultsValue::deferred(source);
    EXPECT_EQ(source->calls, 0);
    EXPECT_TRUE(value.isDeferred());
    EXPECT_EQ(value.type(), DefaultsValue::Type::List);
    EXPECT_EQ(value.toNumberList(), (QList<double> { 1, 2, 3 }));
    EXPECT_EQ(value.toJson(), QByteArray("[1,2,3]"));
    EXPECT_TRUE(value == DefaultsValue::numberList({ 1, 2, 3 }));
}

} // namespace
} // namespace quillmere
