#include "platform/DefaultsJson.h"

#include "platform/JsonScanner.h"
#include "platform/WorkPool.h"

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numeric>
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

QString describe(JsonScanner::Error error)
{
    using Error = JsonScanner::Error;
    switch (error) {
    case Error::UnexpectedEnd:
        return QStringLiteral("unexpected end");
    case Error::InvalidNumber:
        return QStringLiteral("invalid number");
    case Error::NumberOutOfRange:
        return QStringLiteral("number out of range");
    case Error::ControlCharacter:
        return QStringLiteral("control character in text");
    case Error::UnterminatedString:
        return QStringLiteral("unterminated text");
    case Error::InvalidEscape:
        return QStringLiteral("invalid escape");
    case Error::UnpairedSurrogate:
        return QStringLiteral("unpaired surrogate");
    case Error::InvalidUtf8:
        return QStringLiteral("text is not UTF-8");
    case Error::NestedTooDeeply:
        return QStringLiteral("nested too deeply");
    case Error::None:
    case Error::InvalidValue:
    case Error::Structure:
        break;
    }
    return QStringLiteral("invalid value");
}

// Builds the values the scanner reads; the grammar of containers, the nesting
// limit and the byte-blob and key conventions of the file are its own.
class Reader {
public:
    // `firstOffset`: where `json` starts in the whole text, which the offsets
    // in messages count from.
    // `depth`: how deep `json` lies in the whole text, so that a piece read on
    // its own meets the same nesting limit as the whole.
    explicit Reader(QByteArrayView json, qsizetype firstOffset = 0, int depth = 0)
        : m_scanner(json, firstOffset)
        , m_depth(depth)
    {
    }

    DefaultsJson::ParseResult run()
    {
        DefaultsValue value;
        if (!parseValue(value, m_depth))
            return { std::nullopt, m_error };
        if (!m_scanner.atEnd()) {
            fail(QStringLiteral("unexpected text after the value"));
            return { std::nullopt, m_error };
        }
        return { std::move(value), QString() };
    }

private:
    bool fail(const QString& what)
    {
        m_error = what + QStringLiteral(" at offset ") + QString::number(m_scanner.offset());
        return false;
    }
    // After a failed read, the scanner says what and where.
    bool failedRead() { return fail(describe(m_scanner.error())); }

    bool parseValue(DefaultsValue& out, int depth)
    {
        if (depth > kMaxDepth)
            return fail(QStringLiteral("nested too deeply"));
        switch (m_scanner.peekKind()) {
        case JsonScanner::Kind::End:
            return fail(QStringLiteral("unexpected end"));
        case JsonScanner::Kind::Object:
            return parseObject(out, depth);
        case JsonScanner::Kind::Array:
            return parseArray(out, depth);
        case JsonScanner::Kind::String: {
            QString text;
            if (!m_scanner.readString(&text))
                return failedRead();
            out = DefaultsValue::text(std::move(text));
            return true;
        }
        case JsonScanner::Kind::Bool: {
            bool flag = false;
            if (!m_scanner.readBool(&flag))
                return failedRead();
            out = DefaultsValue::boolean(flag);
            return true;
        }
        case JsonScanner::Kind::Null:
            if (!m_scanner.readNull())
                return failedRead();
            out = DefaultsValue();
            return true;
        case JsonScanner::Kind::Number: {
            double number = 0;
            if (!m_scanner.readNumber(&number))
                return failedRead();
            out = DefaultsValue::number(number);
            return true;
        }
        }
        return fail(QStringLiteral("invalid value"));
    }

    bool parseArray(DefaultsValue& out, int depth)
    {
        m_scanner.consume('[');
        DefaultsValue::List values;
        if (!m_scanner.consume(']')) {
            do {
                DefaultsValue element;
                if (!parseValue(element, depth + 1))
                    return false;
                values.append(std::move(element));
            } while (m_scanner.consume(','));
            if (!m_scanner.consume(']'))
                return fail(QStringLiteral("expected , or ]"));
        }
        out = DefaultsValue::list(std::move(values));
        return true;
    }

    bool parseObject(DefaultsValue& out, int depth)
    {
        m_scanner.consume('{');
        DefaultsValue::Dictionary values;
        int members = 0; // a repeated key is one value but two members
        if (!m_scanner.consume('}')) {
            do {
                ++members;
                if (!m_scanner.peek('"'))
                    return fail(QStringLiteral("expected a key"));
                QString key;
                if (!m_scanner.readString(&key))
                    return failedRead();
                if (!m_scanner.consume(':'))
                    return fail(QStringLiteral("expected :"));
                DefaultsValue value;
                if (!parseValue(value, depth + 1))
                    return false;
                values.insert(std::move(key), std::move(value));
            } while (m_scanner.consume(','));
            if (!m_scanner.consume('}'))
                return fail(QStringLiteral("expected , or }"));
        }

        if (members == 1 && values.cbegin().key() == QLatin1String(kBytesTag)) {
            const std::optional<QString> encoded = values.cbegin().value().toText();
            if (!encoded)
                return fail(QStringLiteral("invalid byte blob"));
            const auto decoded
                = QByteArray::fromBase64Encoding(encoded->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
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
            for (auto it = values.cbegin(); it != values.cend(); ++it) {
                // "$$a" and a stray "$a" would both become "$a": which one won would depend on the hash order.
                const QString key = unescapedKey(it.key());
                if (unescaped.contains(key))
                    return fail(QStringLiteral("two keys for \"%1\"").arg(key));
                unescaped.insert(key, it.value());
            }
            values = std::move(unescaped);
        }
        out = DefaultsValue::dictionary(std::move(values));
        return true;
    }

    JsonScanner m_scanner;
    const int m_depth;
    QString m_error;
};

// Texts this large are split at the top-level members of their object, whose
// values are then read in parallel: the defaults file holds a few tables of
// tens of thousands of entries, and it is read while the application starts.
constexpr qsizetype kParallelThreshold = 1 << 20;

struct Member {
    qsizetype keyBegin;
    qsizetype keyEnd; // the key text with its quotes
    qsizetype valueBegin;
    qsizetype valueEnd;
};

// Finds the members of a top-level object by structure only (strings and
// nesting); the strict reader checks every piece afterwards. None when the
// text is not shaped like an object.
std::optional<std::vector<Member>> splitObject(QByteArrayView json)
{
    JsonScanner scanner(json);
    std::vector<Member> members;
    if (!scanner.consume('{'))
        return std::nullopt;
    if (scanner.consume('}'))
        return scanner.atEnd() ? std::optional(members) : std::nullopt;
    do {
        Member member {};
        JsonScanner::RawString key;
        if (!scanner.peek('"'))
            return std::nullopt;
        member.keyBegin = scanner.offset();
        if (!scanner.readRawString(&key))
            return std::nullopt;
        member.keyEnd = scanner.offset();
        if (!scanner.consume(':'))
            return std::nullopt;
        scanner.skipWhitespace();
        member.valueBegin = scanner.offset();
        if (!scanner.skipMemberShape())
            return std::nullopt;
        member.valueEnd = scanner.offset();
        members.push_back(member);
    } while (scanner.consume(','));
    return scanner.consume('}') && scanner.atEnd() ? std::optional(members) : std::nullopt;
}

// A member's array this large is cut into runs of whole elements, read in
// parallel too: the library's track paths are one list of tens of thousands
// of texts, which would otherwise be read on one thread while the rest wait.
constexpr qsizetype kArrayPieceBytes = 64 * 1024;

struct Piece {
    std::size_t member;
    qsizetype begin; // the first element's text
    qsizetype end; // just past the last element's text: a ',' or the closing ']'
};

// Cuts the array that is the member's value into pieces of whole elements, by
// structure only. None when the value is no array or an empty one, or is not
// shaped like one (the sequential reader then says what is wrong).
std::optional<std::vector<Piece>> splitArray(QByteArrayView json, const Member& member, std::size_t index)
{
    JsonScanner scanner(json.sliced(member.valueBegin, member.valueEnd - member.valueBegin), member.valueBegin);
    if (!scanner.consume('[') || scanner.consume(']'))
        return std::nullopt;
    std::vector<Piece> pieces;
    qsizetype begin = scanner.offset();
    for (;;) {
        if (!scanner.skipElementShape())
            return std::nullopt;
        const qsizetype end = scanner.offset();
        if (scanner.consume(',')) {
            if (end - begin >= kArrayPieceBytes) {
                pieces.push_back({ index, begin, end });
                begin = scanner.offset();
            }
            continue;
        }
        if (!scanner.consume(']'))
            return std::nullopt;
        pieces.push_back({ index, begin, end });
        return scanner.atEnd() ? std::optional(std::move(pieces)) : std::nullopt;
    }
}

std::optional<DefaultsJson::ParseResult> readInParallel(const QByteArray& json)
{
    std::optional<std::vector<Member>> members = splitObject(json);
    // A malformed text goes to the sequential reader, which says what is wrong; so
    // does a one-member object, which may be a byte blob.
    if (!members || members->size() < 2)
        return std::nullopt;
    const QByteArrayView text(json);
    std::vector<Piece> pieces;
    std::vector<bool> inPieces(members->size(), false);
    for (std::size_t i = 0; i < members->size(); ++i) {
        const Member& member = (*members)[i];
        if (member.valueEnd - member.valueBegin < 2 * kArrayPieceBytes)
            continue;
        if (std::optional<std::vector<Piece>> cut = splitArray(text, member, i); cut && cut->size() > 1) {
            pieces.insert(pieces.end(), cut->begin(), cut->end());
            inPieces[i] = true;
        }
    }

    // One job per member (its key, and its value unless that is cut) and one per piece.
    std::vector<DefaultsJson::ParseResult> keys(members->size());
    std::vector<DefaultsJson::ParseResult> values(members->size());
    std::vector<DefaultsJson::ParseResult> pieceValues(pieces.size());
    std::vector<std::size_t> jobs(members->size() + pieces.size());
    std::iota(jobs.begin(), jobs.end(), std::size_t(0));
    QtConcurrent::blockingMap(&workPool(), jobs, [&](std::size_t job) {
        if (job < members->size()) {
            const Member& member = (*members)[job];
            keys[job] = Reader(text.sliced(member.keyBegin, member.keyEnd - member.keyBegin), member.keyBegin).run();
            if (!inPieces[job]) {
                values[job] = Reader(
                    text.sliced(member.valueBegin, member.valueEnd - member.valueBegin), member.valueBegin, 1)
                                  .run();
            }
            return;
        }
        // A piece is read as an array of its own, at the depth of the member's array; the
        // bracket before it stands where the ',' or '[' before its first element is.
        const Piece& piece = pieces[job - members->size()];
        QByteArray wrapped;
        wrapped.reserve(piece.end - piece.begin + 2);
        wrapped.append('[').append(text.sliced(piece.begin, piece.end - piece.begin)).append(']');
        pieceValues[job - members->size()] = Reader(wrapped, piece.begin - 1, 1).run();
    });
    for (std::size_t k = 0; k < pieces.size();) {
        const std::size_t member = pieces[k].member;
        DefaultsValue::List elements;
        for (; k < pieces.size() && pieces[k].member == member; ++k) {
            // A piece that does not read goes to the sequential reader, which tells where in the whole text.
            if (!pieceValues[k].value)
                return std::nullopt;
            elements.append(pieceValues[k].value->toList());
        }
        values[member] = DefaultsJson::ParseResult { DefaultsValue::list(std::move(elements)), QString() };
    }

    DefaultsValue::Dictionary object;
    object.reserve(static_cast<qsizetype>(members->size()));
    QHash<QString, QString> escapedFor; // unescaped key -> the key in the text, for keys that start with "$"
    for (std::size_t i = 0; i < members->size(); ++i) {
        if (!keys[i].value)
            return keys[i];
        if (!values[i].value)
            return values[i];
        const QString written = *keys[i].value->toText();
        QString key = unescapedKey(written);
        if (key.startsWith(u'$')) {
            // A repeated key is the last one's, as in the sequential reader; two spellings of one key are an error.
            const auto seen = escapedFor.constFind(key);
            if (seen != escapedFor.cend() && *seen != written) {
                return DefaultsJson::ParseResult { std::nullopt,
                    QStringLiteral("two keys for \"%1\" at offset %2").arg(key).arg(members->at(i).keyBegin) };
            }
            escapedFor.insert(key, written);
        }
        object.insert(std::move(key), std::move(*values[i].value));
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
        if (std::optional<ParseResult> result = readInParallel(json))
            return std::move(*result);
    }
    return Reader(json).run();
}

ParseResult parseSequentially(const QByteArray& json)
{
    return Reader(json).run();
}

std::optional<ParseResult> parseInParallel(const QByteArray& json)
{
    return readInParallel(json);
}

} // namespace DefaultsJson
} // namespace quillmere
