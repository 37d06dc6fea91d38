#include "platform/DefaultsJson.h"

#include <QStringDecoder>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

namespace quillmere {
namespace {

constexpr char kBytesTag[] = "$bytes";
constexpr int kMaxDepth = 64;

// Dictionary keys that start with "$" get one more "$" in the file, so that
// the blob tag can never be a dictionary's only key.
QString escapedKey(const QString& key)
{
    return key.startsWith(u'$') ? QLatin1Char('$') + key : key;
}

QString unescapedKey(QString key)
{
    return key.startsWith(QLatin1String("$$")) ? key.mid(1) : key;
}

void appendUtf8(QByteArray& out, char32_t code)
{
    if (code < 0x80) {
        out.append(static_cast<char>(code));
    } else if (code < 0x800) {
        out.append(static_cast<char>(0xc0 | (code >> 6)));
        out.append(static_cast<char>(0x80 | (code & 0x3f)));
    } else if (code < 0x10000) {
        out.append(static_cast<char>(0xe0 | (code >> 12)));
        out.append(static_cast<char>(0x80 | ((code >> 6) & 0x3f)));
        out.append(static_cast<char>(0x80 | (code & 0x3f)));
    } else {
        out.append(static_cast<char>(0xf0 | (code >> 18)));
        out.append(static_cast<char>(0x80 | ((code >> 12) & 0x3f)));
        out.append(static_cast<char>(0x80 | ((code >> 6) & 0x3f)));
        out.append(static_cast<char>(0x80 | (code & 0x3f)));
    }
}

class Reader {
public:
    // Offsets in messages count from origin, the start of the whole text.
    Reader(const char* origin, const char* begin, const char* end)
        : m_origin(origin)
        , m_p(begin)
        , m_end(end)
    {
    }

    DefaultsJson::ParseResult run()
    {
        DefaultsValue value;
        skipSpace();
        if (!parseValue(value, 0))
            return { std::nullopt, m_error };
        skipSpace();
        if (m_p != m_end)
            return { std::nullopt, errorAt(QStringLiteral("unexpected text after the value")) };
        return { std::move(value), QString() };
    }

private:
    QString errorAt(const QString& what) const
    {
        return what + QStringLiteral(" at offset ") + QString::number(m_p - m_origin);
    }
    bool fail(const QString& what)
    {
        if (m_error.isEmpty())
            m_error = errorAt(what);
        return false;
    }

    void skipSpace()
    {
        while (m_p != m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t'))
            ++m_p;
    }

    bool consume(char c)
    {
        skipSpace();
        if (m_p == m_end || *m_p != c)
            return false;
        ++m_p;
        return true;
    }

    bool literal(const char* word)
    {
        const std::size_t length = std::strlen(word);
        if (static_cast<std::size_t>(m_end - m_p) < length || std::memcmp(m_p, word, length) != 0)
            return fail(QStringLiteral("invalid value"));
        m_p += length;
        return true;
    }

    bool parseValue(DefaultsValue& out, int depth)
    {
        if (depth > kMaxDepth)
            return fail(QStringLiteral("nested too deeply"));
        skipSpace();
        if (m_p == m_end)
            return fail(QStringLiteral("unexpected end"));
        switch (*m_p) {
        case '{':
            return parseObject(out, depth);
        case '[':
            return parseArray(out, depth);
        case '"': {
            QString text;
            if (!parseString(text))
                return false;
            out = DefaultsValue::text(std::move(text));
            return true;
        }
        case 't':
            out = DefaultsValue::boolean(true);
            return literal("true");
        case 'f':
            out = DefaultsValue::boolean(false);
            return literal("false");
        case 'n':
            out = DefaultsValue();
            return literal("null");
        default:
            return parseNumber(out);
        }
    }

    bool parseNumber(DefaultsValue& out)
    {
        // Check the JSON grammar first: from_chars alone would take "inf", "+1" or "01".
        const char* p = m_p;
        if (p != m_end && *p == '-')
            ++p;
        if (p == m_end || !std::isdigit(static_cast<unsigned char>(*p)))
            return fail(QStringLiteral("invalid value"));
        if (*p == '0')
            ++p;
        else
            while (p != m_end && std::isdigit(static_cast<unsigned char>(*p)))
                ++p;
        if (p != m_end && *p == '.') {
            ++p;
            if (p == m_end || !std::isdigit(static_cast<unsigned char>(*p)))
                return fail(QStringLiteral("invalid number"));
            while (p != m_end && std::isdigit(static_cast<unsigned char>(*p)))
                ++p;
        }
        if (p != m_end && (*p == 'e' || *p == 'E')) {
            ++p;
            if (p != m_end && (*p == '+' || *p == '-'))
                ++p;
            if (p == m_end || !std::isdigit(static_cast<unsigned char>(*p)))
                return fail(QStringLiteral("invalid number"));
            while (p != m_end && std::isdigit(static_cast<unsigned char>(*p)))
                ++p;
        }
        double number = 0;
        const auto result = std::from_chars(m_p, p, number);
        if (result.ec != std::errc() || result.ptr != p)
            return fail(QStringLiteral("number out of range"));
        m_p = p;
        out = DefaultsValue::number(number);
        return true;
    }

    bool parseHex4(char32_t& code)
    {
        if (m_end - m_p < 4)
            return fail(QStringLiteral("invalid escape"));
        code = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = *m_p++;
            code <<= 4;
            if (c >= '0' && c <= '9')
                code |= static_cast<char32_t>(c - '0');
            else if (c >= 'a' && c <= 'f')
                code |= static_cast<char32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                code |= static_cast<char32_t>(c - 'A' + 10);
            else
                return fail(QStringLiteral("invalid escape"));
        }
        return true;
    }

    bool parseEscape(QByteArray& out)
    {
        if (m_p == m_end)
            return fail(QStringLiteral("unexpected end"));
        const char c = *m_p++;
        switch (c) {
        case '"':
        case '\\':
        case '/':
            out.append(c);
            return true;
        case 'b':
            out.append('\b');
            return true;
        case 'f':
            out.append('\f');
            return true;
        case 'n':
            out.append('\n');
            return true;
        case 'r':
            out.append('\r');
            return true;
        case 't':
            out.append('\t');
            return true;
        case 'u':
            break;
        default:
            return fail(QStringLiteral("invalid escape"));
        }
        char32_t code = 0;
        if (!parseHex4(code))
            return false;
        if (code >= 0xd800 && code <= 0xdbff) {
            char32_t low = 0;
            if (m_end - m_p < 2 || m_p[0] != '\\' || m_p[1] != 'u')
                return fail(QStringLiteral("unpaired surrogate"));
            m_p += 2;
            if (!parseHex4(low))
                return false;
            if (low < 0xdc00 || low > 0xdfff)
                return fail(QStringLiteral("unpaired surrogate"));
            code = 0x10000 + ((code - 0xd800) << 10) + (low - 0xdc00);
        } else if (code >= 0xdc00 && code <= 0xdfff) {
            return fail(QStringLiteral("unpaired surrogate"));
        }
        appendUtf8(out, code);
        return true;
    }

    bool parseString(QString& out)
    {
        ++m_p; // the opening quote
        const char* const start = m_p;
        bool ascii = true;
        // Most texts (paths, names) have no escapes: take them in one piece.
        while (m_p != m_end && *m_p != '"' && *m_p != '\\') {
            const auto byte = static_cast<unsigned char>(*m_p);
            if (byte < 0x20)
                return fail(QStringLiteral("control character in text"));
            ascii = ascii && byte < 0x80;
            ++m_p;
        }
        if (m_p == m_end)
            return fail(QStringLiteral("unterminated text"));
        if (*m_p == '"' && ascii) {
            out = QString::fromLatin1(start, m_p - start);
            ++m_p;
            return true;
        }
        QByteArray utf8(start, m_p - start);
        while (*m_p != '"') {
            if (*m_p == '\\') {
                ++m_p;
                if (!parseEscape(utf8))
                    return false;
            } else if (static_cast<unsigned char>(*m_p) < 0x20) {
                return fail(QStringLiteral("control character in text"));
            } else {
                utf8.append(*m_p++);
            }
            if (m_p == m_end)
                return fail(QStringLiteral("unterminated text"));
        }
        ++m_p;
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        out = decoder.decode(utf8);
        if (decoder.hasError())
            return fail(QStringLiteral("text is not UTF-8"));
        return true;
    }

    bool parseArray(DefaultsValue& out, int depth)
    {
        ++m_p;
        DefaultsValue::List values;
        if (!consume(']')) {
            do {
                DefaultsValue element;
                if (!parseValue(element, depth + 1))
                    return false;
                values.append(std::move(element));
            } while (consume(','));
            if (!consume(']'))
                return fail(QStringLiteral("expected , or ]"));
        }
        out = DefaultsValue::list(std::move(values));
        return true;
    }

    bool parseObject(DefaultsValue& out, int depth)
    {
        ++m_p;
        DefaultsValue::Dictionary values;
        if (!consume('}')) {
            do {
                skipSpace();
                if (m_p == m_end || *m_p != '"')
                    return fail(QStringLiteral("expected a key"));
                QString key;
                if (!parseString(key))
                    return false;
                if (!consume(':'))
                    return fail(QStringLiteral("expected :"));
                DefaultsValue value;
                if (!parseValue(value, depth + 1))
                    return false;
                values.insert(std::move(key), std::move(value));
            } while (consume(','));
            if (!consume('}'))
                return fail(QStringLiteral("expected , or }"));
        }

        if (values.size() == 1 && values.cbegin().key() == QLatin1String(kBytesTag)) {
            const std::optional<QString> encoded = values.cbegin().value().toText();
            const auto decoded = encoded
                ? QByteArray::fromBase64Encoding(encoded->toLatin1(), QByteArray::AbortOnBase64DecodingErrors)
                : QByteArray::FromBase64Result {};
            if (!decoded)
                return fail(QStringLiteral("invalid byte blob"));
            out = DefaultsValue::bytes(*decoded);
            return true;
        }
        // Keys are unescaped only when some key needs it; the common table has none.
        const bool anyEscaped = std::any_of(
            values.keyBegin(), values.keyEnd(), [](const QString& key) { return key.startsWith(QLatin1String("$$")); });
        if (anyEscaped) {
            DefaultsValue::Dictionary unescaped;
            unescaped.reserve(values.size());
            for (auto it = values.cbegin(); it != values.cend(); ++it)
                unescaped.insert(unescapedKey(it.key()), it.value());
            values = std::move(unescaped);
        }
        out = DefaultsValue::dictionary(std::move(values));
        return true;
    }

    const char* const m_origin;
    const char* m_p;
    const char* const m_end;
    QString m_error;
};

// Texts this large are split at the top-level members of their object, whose
// values are then read in parallel: the defaults file holds a few tables of
// tens of thousands of entries, and it is read while the application starts.
constexpr qsizetype kParallelThreshold = 1 << 20;

struct Member {
    const char* keyBegin;
    const char* keyEnd; // the key text with its quotes
    const char* valueBegin;
    const char* valueEnd;
};

// Skips a text starting at its opening quote; returns the position after the closing one, or null.
const char* skipString(const char* p, const char* end)
{
    for (++p; p != end; ++p) {
        if (*p == '\\') {
            if (++p == end)
                return nullptr;
        } else if (*p == '"') {
            return p + 1;
        }
    }
    return nullptr;
}

const char* skipSpace(const char* p, const char* end)
{
    while (p != end && (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t'))
        ++p;
    return p;
}

// Finds the members of a top-level object by structure only (quotes and
// nesting); the strict reader checks every piece afterwards. None when the
// text is not shaped like an object.
std::optional<std::vector<Member>> splitObject(const char* begin, const char* end)
{
    std::vector<Member> members;
    const char* p = skipSpace(begin, end);
    if (p == end || *p != '{')
        return std::nullopt;
    p = skipSpace(p + 1, end);
    if (p != end && *p == '}')
        return skipSpace(p + 1, end) == end ? std::optional(members) : std::nullopt;
    for (;;) {
        if (p == end || *p != '"')
            return std::nullopt;
        Member member {};
        member.keyBegin = p;
        p = skipString(p, end);
        if (!p)
            return std::nullopt;
        member.keyEnd = p;
        p = skipSpace(p, end);
        if (p == end || *p != ':')
            return std::nullopt;
        member.valueBegin = p = skipSpace(p + 1, end);
        int depth = 0;
        while (p != end && (depth > 0 || (*p != ',' && *p != '}'))) {
            if (*p == '"') {
                p = skipString(p, end);
                if (!p)
                    return std::nullopt;
                continue;
            }
            if (*p == '{' || *p == '[')
                ++depth;
            else if (*p == '}' || *p == ']')
                --depth;
            ++p;
        }
        if (p == end)
            return std::nullopt;
        member.valueEnd = p;
        members.push_back(member);
        if (*p == '}')
            return skipSpace(p + 1, end) == end ? std::optional(members) : std::nullopt;
        p = skipSpace(p + 1, end);
    }
}

std::optional<DefaultsJson::ParseResult> parseInParallel(const QByteArray& json)
{
    const char* const origin = json.constData();
    std::optional<std::vector<Member>> members = splitObject(origin, origin + json.size());
    // A malformed text goes to the sequential reader, which says what is wrong; so
    // does a one-member object, which may be a byte blob.
    if (!members || members->size() < 2)
        return std::nullopt;
    std::vector<DefaultsJson::ParseResult> keys(members->size());
    std::vector<DefaultsJson::ParseResult> values(members->size());
    QtConcurrent::blockingMap(QThreadPool::globalInstance(), *members, [&](Member& member) {
        const std::size_t index = static_cast<std::size_t>(&member - members->data());
        keys[index] = Reader(origin, member.keyBegin, member.keyEnd).run();
        values[index] = Reader(origin, member.valueBegin, member.valueEnd).run();
    });

    DefaultsValue::Dictionary object;
    object.reserve(static_cast<qsizetype>(members->size()));
    for (std::size_t i = 0; i < members->size(); ++i) {
        if (!keys[i].value)
            return keys[i];
        if (!values[i].value)
            return values[i];
        object.insert(unescapedKey(*keys[i].value->toText()), std::move(*values[i].value));
    }
    return DefaultsJson::ParseResult { DefaultsValue::dictionary(std::move(object)), QString() };
}

} // namespace

// Compact JSON straight from the values: the writer thread serializes large
// tables with it, so it avoids building an intermediate document.
class DefaultsJsonWriter {
public:
    explicit DefaultsJsonWriter(QByteArray& out)
        : m_out(out)
    {
    }

    void write(const DefaultsValue& value)
    {
        if (value.isDeferred()) {
            write(value.resolved());
            return;
        }
        if (const bool* flag = value.get<bool>()) {
            m_out.append(*flag ? "true" : "false");
        } else if (const double* number = value.get<double>()) {
            writeNumber(*number);
        } else if (const QString* text = value.get<QString>()) {
            writeString(*text);
        } else if (const auto* list = value.get<DefaultsValue::ListPtr>()) {
            m_out.append('[');
            bool first = true;
            for (const DefaultsValue& element : **list) {
                if (!first)
                    m_out.append(',');
                first = false;
                write(element);
            }
            m_out.append(']');
        } else if (const auto* dictionary = value.get<DefaultsValue::DictionaryPtr>()) {
            m_out.append('{');
            bool first = true;
            for (auto it = (*dictionary)->cbegin(); it != (*dictionary)->cend(); ++it) {
                if (!first)
                    m_out.append(',');
                first = false;
                writeString(escapedKey(it.key()));
                m_out.append(':');
                write(it.value());
            }
            m_out.append('}');
        } else if (const QByteArray* bytes = value.get<QByteArray>()) {
            m_out.append("{\"$bytes\":\"");
            m_out.append(bytes->toBase64());
            m_out.append("\"}");
        } else {
            m_out.append("null");
        }
    }

private:
    void writeNumber(double number)
    {
        if (!std::isfinite(number)) {
            m_out.append("null");
            return;
        }
        // Shortest text that reads back as the same double.
        char buffer[32];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
        m_out.append(buffer, result.ptr - buffer);
    }

    void writeString(const QString& text)
    {
        static const char kHex[] = "0123456789abcdef";
        const QByteArray utf8 = text.toUtf8();
        const char* const data = utf8.constData();
        const qsizetype size = utf8.size();
        m_out.append('"');
        // Copy runs of plain bytes at once; only quotes, backslashes and control characters are escaped.
        qsizetype runStart = 0;
        for (qsizetype i = 0; i < size; ++i) {
            const auto byte = static_cast<unsigned char>(data[i]);
            if (byte != '"' && byte != '\\' && byte >= 0x20)
                continue;
            m_out.append(data + runStart, i - runStart);
            runStart = i + 1;
            if (byte == '"' || byte == '\\') {
                m_out.append('\\');
                m_out.append(static_cast<char>(byte));
            } else {
                m_out.append("\\u00");
                m_out.append(kHex[byte >> 4]);
                m_out.append(kHex[byte & 0xf]);
            }
        }
        m_out.append(data + runStart, size - runStart);
        m_out.append('"');
    }

    QByteArray& m_out;
};

namespace DefaultsJson {

void write(const DefaultsValue& value, QByteArray& out)
{
    DefaultsJsonWriter(out).write(value);
}

ParseResult parse(const QByteArray& json)
{
    if (json.size() >= kParallelThreshold) {
        if (std::optional<ParseResult> result = parseInParallel(json))
            return std::move(*result);
    }
    return Reader(json.constData(), json.constData(), json.constData() + json.size()).run();
}

} // namespace DefaultsJson
} // namespace quillmere
