/*
 * Tests DefaultsValue and the JSON form it is stored in. Each kind of value must come back
 * unchanged through toJson() and DefaultsJson::parse(), and typed readers answer only for their
 * own type. The parser refuses anything outside strict JSON, with a message naming the first fault
 * and its byte offset. Texts over a megabyte take a parallel path in parse(), so the large cases
 * compare its results and messages with parseSequentially() or with the small form. Deferred
 * values must read as what their source materializes.
 */
#include "platform/DefaultsValue.h"
#include "platform/DefaultsJson.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quillmere {
namespace {

// On a parse failure this fails the current test with the parser's message, then returns a null
// value, so later comparisons fail instead of crashing.
DefaultsValue parse(const QByteArray& json)
{
    const DefaultsJson::ParseResult result = DefaultsJson::parse(json);
    EXPECT_TRUE(result.value) << json.constData() << ": " << result.errorText.toStdString();
    return result.value.value_or(DefaultsValue());
}

DefaultsValue roundTrip(const DefaultsValue& value)
{
    return parse(value.toJson());
}

TEST(DefaultsValueTest, EveryTypeSurvivesTheFileForm)
{
    // Keys that start with $, that match the blob marker, or that hold quotes, backslashes and
    // control characters must all read back as plain keys, so the writer has to escape them.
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
    // The type is checked as well as equality, so a blob that came back as text, for instance,
    // would fail even if the two compared alike.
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
    // toInteger answers only for a finite whole number that fits qint64: 2.5, infinity and 1e19,
    // which is beyond the largest qint64 of about 9.22e18, all give nothing.
    EXPECT_FALSE(half.toInteger());
    EXPECT_FALSE(DefaultsValue::number(std::numeric_limits<double>::infinity()).toInteger());
    EXPECT_FALSE(DefaultsValue::number(1e19).toInteger());
    EXPECT_FALSE(text.toNumber());
    EXPECT_FALSE(flag.toNumber());
    EXPECT_FALSE(three.toBool());
    EXPECT_FALSE(three.toText());
    EXPECT_FALSE(DefaultsValue::text(QStringLiteral("x")).toBytes());

    // List readers need every element to be of their one type; a text element or a null element
    // makes toNumberList give nothing.
    EXPECT_EQ(DefaultsValue::numberList({ 1, 2 }).toNumberList(), (QList<double> { 1, 2 }));
    EXPECT_FALSE(DefaultsValue::list({ DefaultsValue::number(1), text }).toNumberList());
    EXPECT_FALSE(DefaultsValue::list({ DefaultsValue::number(1), DefaultsValue() }).toNumberList());
    EXPECT_EQ(DefaultsValue::textList({ QStringLiteral("/a") }).toTextList(), QStringList { QStringLiteral("/a") });
    EXPECT_FALSE(DefaultsValue::numberList({ 1 }).toTextList());
    EXPECT_FALSE(text.toTextList());
}

TEST(DefaultsValueTest, ReadsEscapesAndRejectsAnythingButStrictJson)
{
    EXPECT_EQ(parse(R"("a\"b\\c\/d\n\u00e9\ud83c\udfb5")").toText(), QStringLiteral("a\"b\\c/d\n\u00e9\U0001F3B5"));
    // Whitespace around tokens, either case of e and a signed exponent are all accepted: -0.5e2
    // reads as -50.
    EXPECT_EQ(parse(" [ -0.5e2 , 1E+2, 0 ] ").toNumberList(), (QList<double> { -50, 100, 0 }));
    // Raw UTF-8 bytes in a text are decoded as they stand, without escapes.
    EXPECT_EQ(parse("\"caf\xc3\xa9\"").toText(), QStringLiteral("caf\u00e9"));

    const struct {
        const char* name;
        QByteArray json;
    } bad[] = {
        { "empty", "" },
        { "truncated object", "{\"a\":1" },
        { "truncated text", "\"abc" },
        { "trailing text", "{} x" },
        { "leading zero", "01" },
        { "plus sign", "+1" },
        { "bare dot", "1." },
        { "not a number", "NaN" },
        { "out of range", "1e999" },
        { "single quotes", "'a'" },
        { "raw control character", "\"a\tb\"" },
        { "bad escape", "\"\\x\"" },
        { "lone high surrogate", "\"\\ud83c\"" },
        { "lone low surrogate", "\"\\udfb5\"" },
        { "invalid UTF-8", "\"\xc3\x28\"" },
        { "trailing comma", "[1,]" },
        { "missing colon", "{\"a\" 1}" },
        { "bad blob", "{\"$bytes\":\"!!\"}" },
        { "too deep", QByteArray(100, '[') + QByteArray(100, ']') },
    };
    // Each refusal must come with a message, not only with an empty value.
    for (const auto& c : bad) {
        SCOPED_TRACE(c.name);
        const DefaultsJson::ParseResult result = DefaultsJson::parse(c.json);
        EXPECT_FALSE(result.value);
        EXPECT_FALSE(result.errorText.isEmpty());
    }
}

// The error text names the first fault and its byte offset, so a damaged
// file can be found and mended by hand.
TEST(DefaultsValueTest, ErrorsSayWhatAndWhere)
{
    // Offsets count bytes from the start. In {"a":1 "b":2} the second key's quote is byte 7, where
    // a comma or brace was due. In "01" the 0 is a whole number, so the 1 at offset 1 is extra
    // text. For a lone surrogate the offset points just past its escape. With 70 brackets, the
    // fault is at offset 65, the 66th bracket, so 65 levels are the most allowed.
    const struct {
        QByteArray json;
        const char* error;
    } cases[] = {
        { "", "unexpected end at offset 0" },
        { "[1, ", "unexpected end at offset 4" },
        { "{} x", "unexpected text after the value at offset 3" },
        { "01", "unexpected text after the value at offset 1" },
        { "[tru]", "invalid value at offset 1" },
        { "[1, -]", "invalid value at offset 4" },
        { "[1,]", "invalid value at offset 3" },
        { "[1.]", "invalid number at offset 1" },
        { "[2e+]", "invalid number at offset 1" },
        { "[1e999]", "number out of range at offset 1" },
        { "[1 2]", "expected , or ] at offset 3" },
        { "{\"a\":1 \"b\":2}", "expected , or } at offset 7" },
        { "{ 1:2}", "expected a key at offset 2" },
        { "{\"a\" 1}", "expected : at offset 5" },
        { "\"a\tb\"", "control character in text at offset 2" },
        { "\"a\\n\x01\"", "control character in text at offset 4" },
        { "\"abc", "unterminated text at offset 4" },
        { "\"a\\n", "unterminated text at offset 4" },
        { "\"a\\", "unexpected end at offset 3" },
        { "\"a\\x\"", "invalid escape at offset 4" },
        { "\"\\u12G4\"", "invalid escape at offset 6" },
        { "\"\\u12", "invalid escape at offset 3" },
        { "\"\\ud83c\"", "unpaired surrogate at offset 7" },
        { "\"\\ud83c\\u0041\"", "unpaired surrogate at offset 13" },
        { "\"\\udfb5x\"", "unpaired surrogate at offset 7" },
        { "[\"caf\xc3\x28\", \"\\q\"]", "text is not UTF-8 at offset 8" },
        { "[\"\\u00e9\xff\"]", "text is not UTF-8 at offset 10" },
        { "{\"$bytes\":\"!!\"}", "invalid byte blob at offset 15" },
        { "{\"$bytes\":5}", "invalid byte blob at offset 12" },
        { "{\"$bytes\":null}", "invalid byte blob at offset 15" },
        { "{\"$$a\":1,\"$a\":2}", "two keys for \"$a\" at offset 16" },
        { QByteArray(70, '[') + QByteArray(70, ']'), "nested too deeply at offset 65" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json.constData());
        const DefaultsJson::ParseResult result = DefaultsJson::parse(c.json);
        EXPECT_FALSE(result.value);
        EXPECT_EQ(result.errorText, QString::fromLatin1(c.error));
    }

    // Read in parallel, a large object still counts offsets from the start of the text.
    const QByteArray filler = "{\"a\":\"" + QByteArray(1 << 20, 'x') + "\",";
    const struct {
        QByteArray json;
        const char* what;
        const char* faultAfter; // the offset is just past its first occurrence
    } large[] = {
        { filler + "\"b\":tru}", "invalid value", ":" },
        { filler + "\"b\\q\":1}", "invalid escape", "\\q" },
        { filler + "\"b\xff\":1}", "text is not UTF-8", "\xff\"" },
    };
    for (const auto& c : large) {
        SCOPED_TRACE(c.what);
        // The expected offset is found after the filler and then moved past the marker; for
        // "invalid value" it is the byte after the colon, where tru starts.
        const qsizetype fault = c.json.indexOf(c.faultAfter, filler.size()) + qstrlen(c.faultAfter);
        EXPECT_EQ(DefaultsJson::parse(c.json).errorText, QStringLiteral("%1 at offset %2").arg(c.what).arg(fault));
    }
}

// Texts over a megabyte are read member by member in parallel; the result and
// the errors must be those of the plain reader.
TEST(DefaultsValueTest, LargeObjectsReadTheSameInParallel)
{
    // Ten thousand long keys with quotes and accented letters push the text past a megabyte, so
    // parse() takes the parallel path.
    DefaultsValue::Dictionary table;
    const QString folder
        = QStringLiteral("/home/listener/Music/Some Artist With A Long Name/An Album Title That Goes On/");
    for (int i = 0; i < 10000; ++i)
        table.insert(folder + QStringLiteral("\u00e9t\u00e9 \"%1\".flac").arg(i), DefaultsValue::number(i * 0.5));
    DefaultsValue::Dictionary top;
    top.insert(QStringLiteral("Table"), DefaultsValue::dictionary(table));
    // A text made of braces, brackets, a comma and a quote checks that these characters inside a
    // string do not disturb the split into members.
    top.insert(QStringLiteral("$dollar"), DefaultsValue::text(QStringLiteral("}{,][\"")));
    top.insert(QStringLiteral("Blob"), DefaultsValue::bytes(QByteArray(1000, 'x')));
    top.insert(QStringLiteral("Flag"), DefaultsValue::boolean(true));
    const DefaultsValue value = DefaultsValue::dictionary(top);
    const QByteArray json = value.toJson();
    ASSERT_GT(json.size(), 1 << 20);
    EXPECT_TRUE(parse(json) == value);

    // A broken literal, trailing text, a missing final brace and a control character inside a key
    // in the middle must each be refused by the parallel reader.
    QByteArray damaged = json;
    damaged.replace(QByteArrayLiteral("\"Flag\":true"), QByteArrayLiteral("\"Flag\":tru"));
    ASSERT_NE(damaged, json);
    EXPECT_FALSE(DefaultsJson::parse(damaged).value);
    EXPECT_FALSE(DefaultsJson::parse(json + "x").value);
    EXPECT_FALSE(DefaultsJson::parse(json.left(json.size() - 1)).value);
    // The escaped quotes around 100 find one key deep in the object; a raw control byte is put in
    // front of them.
    const qsizetype middle = json.indexOf("\\\"100\\\"");
    ASSERT_GT(middle, 0);
    EXPECT_FALSE(DefaultsJson::parse(json.left(middle) + "\x01" + json.mid(middle)).value);
}

// A large list (the library's track paths) is read in pieces of whole elements,
// in parallel; the result and any error are those of the plain reader.
TEST(DefaultsValueTest, LargeListsReadTheSameInPieces)
{
    // The folder name holds a comma, quotes and a closing bracket, so pieces must be cut with
    // strings in mind.
    DefaultsValue::List paths;
    const QString folder = QStringLiteral("/home/listener/Music/Artist, \"Quoted\" ]/Album [1]/");
    for (int i = 0; i < 30000; ++i)
        paths.append(DefaultsValue::text(folder + QStringLiteral("%1 été.flac").arg(i)));
    // A nested list and a blob at the end mix other kinds of element in with the texts.
    paths.append(DefaultsValue::list({ DefaultsValue::number(1), DefaultsValue::list({}) }));
    paths.append(DefaultsValue::bytes(QByteArray(100, 'x')));
    DefaultsValue::Dictionary top;
    top.insert(QStringLiteral("Paths"), DefaultsValue::list(paths));
    top.insert(QStringLiteral("Flag"), DefaultsValue::boolean(true));
    const DefaultsValue value = DefaultsValue::dictionary(top);
    const QByteArray json = value.toJson();
    ASSERT_GT(json.size(), 1 << 20);
    const DefaultsJson::ParseResult read = DefaultsJson::parse(json);
    ASSERT_TRUE(read.value);
    EXPECT_TRUE(*read.value == value);
    EXPECT_EQ(read.value->toDictionary().value(QStringLiteral("Paths")).toList().size(), paths.size());

    // middle points into the text of element 15000, deep inside the list, and between is the comma
    // in front of that element.
    const qsizetype middle = json.indexOf("15000 ");
    const qsizetype between = json.lastIndexOf(",\"/home", middle); // the ',' before that element
    ASSERT_GT(between, 0);
    // An invalid escape, a stray quote that ends the string early and a doubled comma must each
    // give the same message, offset included, as the sequential reader.
    for (const QByteArray& damaged : { json.left(middle) + "\\q" + json.mid(middle),
             json.left(middle) + "\"" + json.mid(middle), json.left(between) + "," + json.mid(between) }) {
        const DefaultsJson::ParseResult plain = DefaultsJson::parseSequentially(damaged);
        ASSERT_FALSE(plain.value);
        EXPECT_EQ(DefaultsJson::parse(damaged).errorText, plain.errorText);
    }
}

// What the plain reader refuses, the parallel one refuses too: the nesting
// limit counts from the top of the whole text, and two spellings of one key
// are an error in either order.
TEST(DefaultsValueTest, LargeObjectsMeetTheSameLimits)
{
    // The filler pushes the large form past a megabyte so that it is read in parallel, while the
    // small form is read plainly.
    const QByteArray filler = "{\"a\":\"" + QByteArray(1 << 20, 'x') + "\",";
    const QByteArray deepest = QByteArray(64, '[') + QByteArray(64, ']'); // 65 levels with the object around it
    const QByteArray tooDeep = '[' + deepest + ']';
    // Depth counts from the outer object, so 64 brackets inside it are allowed and 65 are refused
    // by both readers. $$k is how the key $k is spelled, so $$k together with $k is one key twice
    // and is refused in either order, while $$k twice is a plain repeat.
    const struct {
        const char* name;
        QByteArray small;
        QByteArray large;
        bool accepted;
    } cases[] = {
        { "deepest allowed", "{\"b\":" + deepest + ",\"c\":1}", filler + "\"b\":" + deepest + "}", true },
        { "one level too deep", "{\"b\":" + tooDeep + ",\"c\":1}", filler + "\"b\":" + tooDeep + "}", false },
        { "escaped key first", "{\"$$k\":1,\"$k\":2}", filler + "\"$$k\":1,\"$k\":2}", false },
        { "escaped key last", "{\"$k\":1,\"$$k\":2}", filler + "\"$k\":1,\"$$k\":2}", false },
        { "repeated key", "{\"$$k\":1,\"$$k\":2}", filler + "\"$$k\":1,\"$$k\":2}", true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DefaultsJson::ParseResult small = DefaultsJson::parse(c.small);
        const DefaultsJson::ParseResult large = DefaultsJson::parse(c.large);
        EXPECT_EQ(small.value.has_value(), c.accepted) << small.errorText.toStdString();
        EXPECT_EQ(large.value.has_value(), c.accepted) << large.errorText.toStdString();
        // Of the accepted cases, only the repeated key has $k in its text, spelled as $$k.
        if (c.accepted && c.small.contains("$k")) {
            // A repeated key is the last one's in both readers.
            EXPECT_EQ(small.value->toDictionary().value(QStringLiteral("$k")).toNumber(), 2);
            EXPECT_EQ(large.value->toDictionary().value(QStringLiteral("$k")).toNumber(), 2);
        }
    }
}

TEST(DefaultsValueTest, NonFiniteNumbersAreWrittenAsNull)
{
    // NaN has no JSON form, so it is written as null; read back, the null is not a number, so the
    // list no longer reads as numbers.
    const DefaultsValue list = DefaultsValue::numberList({ std::nan(""), 1.0 });
    EXPECT_EQ(list.toJson(), QByteArray("[null,1]"));
    EXPECT_FALSE(parse(list.toJson()).toNumberList()) << "null is not a number";
}

// Counts calls to materialize(), so the test can see that making a deferred value converts
// nothing.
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
    // type() and the readers answer as the materialized list; only the absence of calls before the
    // first read is checked.
    EXPECT_EQ(value.type(), DefaultsValue::Type::List);
    EXPECT_EQ(value.toNumberList(), (QList<double> { 1, 2, 3 }));
    EXPECT_EQ(value.toJson(), QByteArray("[1,2,3]"));
    EXPECT_TRUE(value == DefaultsValue::numberList({ 1, 2, 3 }));
}

} // namespace
} // namespace quillmere
