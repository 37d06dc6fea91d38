/*
 * Implements the JsonScanner reader over a byte range held as three pointers. Each read first
 * skips white space, then either moves m_at past what it accepted or records the reason through
 * fail(). Strings are handled in two stages: scanString() checks quotes, control characters and
 * escapes without building any text, and decodeString() later turns the bytes into a QString. Both
 * stages go through readEscape(), so they accept the same escapes. skipValue() checks a whole
 * value strictly by recursion, while skipShape() follows only strings and brackets as a fast first
 * cut.
 */
#include "platform/JsonScanner.h"

#include <charconv>
#include <cstring>

namespace quillmere {
namespace {

using Error = JsonScanner::Error;

// The deepest nesting skipValue() follows. The outermost value is depth 0, so a value nested 129
// levels inside it fails with NestedTooDeeply instead of recursing further.
constexpr int kMaxDepth = 128;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Gives the value of one hex digit in either case, or -1 for any other character; readHex4 stops
// on the -1.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// On a bad digit `at` is left just past it.
bool readHex4(const char*& at, const char* end, char16_t* unit)
{
    // With fewer than four bytes left the escape cannot be complete, and `at` is not moved.
    if (end - at < 4)
        return false;
    int value = 0;
    for (int i = 0; i < 4; ++i) {
        const int digit = hexValue(*at++);
        if (digit < 0)
            return false;
        value = value * 16 + digit;
    }
    *unit = static_cast<char16_t>(value);
    return true;
}

// The escape sequence after a backslash, as one or two UTF-16 units. Both the
// scan and the decoding of a string read escapes here, so they agree on what
// is valid; on failure `at` is left where the fault was found.
Error readEscape(const char*& at, const char* end, char16_t* units, int* count)
{
    if (at == end)
        return Error::UnexpectedEnd;
    *count = 1;
    const char kind = *at++;
    switch (kind) {
    case '"':
    case '\\':
    case '/':
        units[0] = static_cast<char16_t>(kind);
        return Error::None;
    case 'b':
        units[0] = u'\b';
        return Error::None;
    case 'f':
        units[0] = u'\f';
        return Error::None;
    case 'n':
        units[0] = u'\n';
        return Error::None;
    case 'r':
        units[0] = u'\r';
        return Error::None;
    case 't':
        units[0] = u'\t';
        return Error::None;
    case 'u':
        break;
    default:
        return Error::InvalidEscape;
    }
    if (!readHex4(at, end, &units[0]))
        return Error::InvalidEscape;
    if (QChar::isLowSurrogate(units[0]))
        return Error::UnpairedSurrogate;
    if (!QChar::isHighSurrogate(units[0]))
        return Error::None;
    // The pair must be adjacent: any other byte after the high surrogate, white space included,
    // fails with `at` left on it.
    if (end - at < 2 || at[0] != '\\' || at[1] != 'u')
        return Error::UnpairedSurrogate;
    at += 2;
    if (!readHex4(at, end, &units[1]))
        return Error::InvalidEscape;
    if (!QChar::isLowSurrogate(units[1]))
        return Error::UnpairedSurrogate;
    *count = 2;
    return Error::None;
}

// Moves `at` from just after a string's opening quote onto its closing one,
// checking control characters and escapes; on failure `at` is at the fault.
// `bits` collects the other bytes, to tell whether they are all ASCII.
Error scanString(const char*& at, const char* end, bool* escaped, unsigned* bits)
{
    for (;;) {
        if (at == end)
            return Error::UnterminatedString;
        // The cast to unsigned keeps UTF-8 bytes of 0x80 and above from turning negative, where
        // the control-character test below would wrongly reject them.
        const auto c = static_cast<unsigned char>(*at);
        if (c == '"')
            return Error::None;
        if (c == '\\') {
            *escaped = true;
            char16_t units[2];
            int count = 0;
            // The ++at steps over the backslash, and readEscape leaves `at` after the escape. The
            // units are only checked here; decodeString produces them again later.
            const Error error = readEscape(++at, end, units, &count);
            if (error != Error::None)
                return error;
            continue;
        }
        if (c < 0x20) // control characters must be escaped
            return Error::ControlCharacter;
        *bits |= c;
        ++at;
    }
}

// Appends one unescaped run of a string. For an all-ASCII string the bytes go in as Latin-1 with
// no UTF-8 check. Otherwise the run must be valid UTF-8 by itself, which holds for valid text
// because an escape's backslash cannot split a multi-byte sequence.
bool appendRun(QString* text, QByteArrayView run, bool ascii)
{
    if (ascii) {
        text->append(QLatin1String(run.data(), run.size()));
        return true;
    }
    if (!run.isValidUtf8())
        return false;
    text->append(QString::fromUtf8(run));
    return true;
}

} // namespace

JsonScanner::JsonScanner(QByteArrayView json, qsizetype firstOffset)
    : m_begin(json.data())
    , m_at(json.data())
    , m_end(json.data() + json.size())
    , m_firstOffset(firstOffset)
{
}

// Returns false so that callers can write `return fail(...)` or `ok || fail(...)`.
bool JsonScanner::fail(Error error)
{
    m_error = error;
    return false;
}

void JsonScanner::skipWhitespace()
{
    const char* at = m_at;
    // Only the four JSON white-space characters are skipped.
    while (at < m_end && (*at == ' ' || *at == '\n' || *at == '\r' || *at == '\t'))
        ++at;
    m_at = at;
}

bool JsonScanner::consume(char c)
{
    skipWhitespace();
    // On a mismatch, m_at stays on the unmatched character, after any white space, and m_error is
    // untouched.
    if (m_at == m_end || *m_at != c)
        return false;
    ++m_at;
    return true;
}

bool JsonScanner::peek(char c)
{
    skipWhitespace();
    return m_at < m_end && *m_at == c;
}

bool JsonScanner::atEnd()
{
    skipWhitespace();
    return m_at == m_end;
}

JsonScanner::Kind JsonScanner::peekKind()
{
    skipWhitespace();
    if (m_at == m_end)
        return Kind::End;
    switch (*m_at) {
    case '{':
        return Kind::Object;
    case '[':
        return Kind::Array;
    case '"':
        return Kind::String;
    case 't':
    case 'f':
        return Kind::Bool;
    case 'n':
        return Kind::Null;
    default:
        // Any other first character, '-' or 'x' alike, reports Number; readNumber then fails with
        // InvalidValue when it is not a digit.
        return Kind::Number;
    }
}

bool JsonScanner::readRawString(RawString* raw)
{
    if (!consume('"'))
        return fail(Error::InvalidValue);
    const char* const begin = m_at;
    const char* at = m_at;
    bool escaped = false;
    unsigned bits = 0;
    const Error error = scanString(at, m_end, &escaped, &bits);
    // m_at takes `at` even on failure, so offset() points at the fault.
    m_at = at;
    if (error != Error::None)
        return fail(error);
    *raw = RawString { QByteArrayView(begin, at - begin), escaped, bits < 0x80 };
    ++m_at; // the closing quote
    return true;
}

bool JsonScanner::decodeString(const RawString& raw, QString* text)
{
    if (!raw.escaped) {
        // Most texts (paths, names) are plain ASCII: no UTF-8 to check.
        if (raw.ascii) {
            *text = QString::fromLatin1(raw.bytes);
            return true;
        }
        if (!raw.bytes.isValidUtf8())
            return false;
        *text = QString::fromUtf8(raw.bytes);
        return true;
    }
    // With escapes, the text is built from runs of plain bytes between them, each added through
    // appendRun, plus each escape's one or two units.
    text->clear();
    const char* at = raw.bytes.data();
    const char* const end = at + raw.bytes.size();
    const char* run = at;
    while (at < end) {
        if (*at != '\\') {
            ++at;
            continue;
        }
        if (!appendRun(text, QByteArrayView(run, at - run), raw.ascii))
            return false;
        char16_t units[2];
        int count = 0;
        // The escape is checked again here because `raw` may come from outside readRawString.
        if (readEscape(++at, end, units, &count) != Error::None)
            return false;
        text->append(QStringView(units, count));
        run = at;
    }
    return appendRun(text, QByteArrayView(run, end - run), raw.ascii);
}

bool JsonScanner::readString(QString* text)
{
    RawString raw;
    if (!readRawString(&raw))
        return false;
    // The escapes were checked by the scan: only the UTF-8 can still be wrong.
    return decodeString(raw, text) || fail(Error::InvalidUtf8);
}

bool JsonScanner::readNumber(double* value)
{
    skipWhitespace();
    // Check the JSON grammar first: from_chars alone would take "inf", "+1" or "01".
    const char* at = m_at;
    if (at < m_end && *at == '-')
        ++at;
    // On any failure below, m_at still points at the number's first character, since only the
    // local `at` has moved.
    if (at == m_end || !isDigit(*at))
        return fail(Error::InvalidValue);
    // A leading zero ends the integer part. For "01" the scan stops after "0", which reads as 0,
    // and the '1' is left for the next read.
    if (*at == '0') {
        ++at;
    } else {
        while (at < m_end && isDigit(*at))
            ++at;
    }
    if (at < m_end && *at == '.') {
        ++at;
        if (at == m_end || !isDigit(*at))
            return fail(Error::InvalidNumber);
        while (at < m_end && isDigit(*at))
            ++at;
    }
    if (at < m_end && (*at == 'e' || *at == 'E')) {
        ++at;
        if (at < m_end && (*at == '+' || *at == '-'))
            ++at;
        if (at == m_end || !isDigit(*at))
            return fail(Error::InvalidNumber);
        while (at < m_end && isDigit(*at))
            ++at;
    }
    // The grammar is right; from_chars gives the correctly rounded value.
    const std::from_chars_result parsed = std::from_chars(m_at, at, *value);
    if (parsed.ec != std::errc() || parsed.ptr != at)
        return fail(Error::NumberOutOfRange);
    m_at = at;
    return true;
}

bool JsonScanner::readBool(bool* value)
{
    skipWhitespace();
    // Only the letters are compared: for "truex" the read gives true and leaves m_at on 'x' for
    // the next read.
    if (m_end - m_at >= 4 && std::memcmp(m_at, "true", 4) == 0) {
        m_at += 4;
        *value = true;
        return true;
    }
    if (m_end - m_at >= 5 && std::memcmp(m_at, "false", 5) == 0) {
        m_at += 5;
        *value = false;
        return true;
    }
    return fail(Error::InvalidValue);
}

bool JsonScanner::readNull()
{
    skipWhitespace();
    if (m_end - m_at >= 4 && std::memcmp(m_at, "null", 4) == 0) {
        m_at += 4;
        return true;
    }
    return fail(Error::InvalidValue);
}

bool JsonScanner::skipValue()
{
    return skipValue(0);
}

bool JsonScanner::skipValue(int depth)
{
    if (depth > kMaxDepth)
        return fail(Error::NestedTooDeeply);
    switch (peekKind()) {
    case Kind::End:
        return fail(Error::UnexpectedEnd);
    case Kind::String: {
        // A skipped string is still decoded in full, so invalid UTF-8 inside it fails the skip.
        QString text;
        return readString(&text);
    }
    case Kind::Object:
        // The ++m_at steps over the bracket that peekKind saw after skipping white space.
        ++m_at;
        if (consume('}'))
            return true;
        do {
            QString key;
            if (!readString(&key))
                return false;
            if (!consume(':'))
                return fail(Error::Structure);
            if (!skipValue(depth + 1))
                return false;
        } while (consume(','));
        // After the last member there must be a closer. A trailing comma, as in {"a":1,}, instead
        // makes readString fail on the '}' with InvalidValue.
        return consume('}') || fail(Error::Structure);
    case Kind::Array:
        ++m_at;
        if (consume(']'))
            return true;
        do {
            if (!skipValue(depth + 1))
                return false;
        } while (consume(','));
        return consume(']') || fail(Error::Structure);
    case Kind::Bool: {
        bool flag = false;
        return readBool(&flag);
    }
    case Kind::Null:
        return readNull();
    case Kind::Number: {
        double number = 0;
        return readNumber(&number);
    }
    }
    // Every Kind returns above; this line only keeps the function from ending without a value.
    return false;
}

bool JsonScanner::skipMemberShape()
{
    return skipShape('}');
}

bool JsonScanner::skipElementShape()
{
    return skipShape(']');
}

// Stops at the first ',' or `closer` found at depth 0 outside strings, leaving m_at on it.
// Brackets are counted without matching their types, and numbers, literals and colons pass
// unchecked. For example, from "[1,2],3" the depth rises to 1 at '[', ignores the inner comma and
// falls to 0 at ']', so the scan stops at the second ','.
bool JsonScanner::skipShape(char closer)
{
    const char* at = m_at;
    int depth = 0;
    while (at < m_end && (depth > 0 || (*at != ',' && *at != closer))) {
        switch (*at) {
        case '"': {
            bool escaped = false;
            unsigned bits = 0;
            // scanString leaves `at` on the closing quote, and the ++at below steps over it. On a
            // failure here m_at is not moved.
            if (scanString(++at, m_end, &escaped, &bits) != Error::None)
                return false;
            break;
        }
        case '{':
        case '[':
            ++depth;
            break;
        case '}':
        case ']':
            --depth;
            break;
        default:
            break;
        }
        ++at;
    }
    m_at = at;
    // Returns false when the text ended before any ',' or closer was found.
    return at < m_end;
}

} // namespace quillmere
