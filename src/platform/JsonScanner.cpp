#include "platform/JsonScanner.h"

#include <charconv>
#include <cstring>

namespace quillmere {
namespace {

constexpr int kMaxDepth = 128;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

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

bool readHex4(const char*& at, const char* end, char16_t* unit)
{
    if (end - at < 4)
        return false;
    int value = 0;
    for (int i = 0; i < 4; ++i) {
        const int digit = hexValue(at[i]);
        if (digit < 0)
            return false;
        value = value * 16 + digit;
    }
    at += 4;
    *unit = static_cast<char16_t>(value);
    return true;
}

bool appendUtf8(QString* text, const char* begin, const char* end)
{
    const QByteArrayView run(begin, end - begin);
    if (!run.isValidUtf8())
        return false;
    text->append(QString::fromUtf8(run));
    return true;
}

} // namespace

JsonScanner::JsonScanner(QByteArrayView json)
    : m_at(json.data())
    , m_end(json.data() + json.size())
{
}

void JsonScanner::skipWhitespace()
{
    while (m_at < m_end && (*m_at == ' ' || *m_at == '\n' || *m_at == '\r' || *m_at == '\t'))
        ++m_at;
}

bool JsonScanner::consume(char c)
{
    skipWhitespace();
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

bool JsonScanner::readRawString(QByteArrayView* raw, bool* escaped)
{
    if (!consume('"'))
        return false;
    const char* begin = m_at;
    *escaped = false;
    while (m_at < m_end) {
        const unsigned char c = static_cast<unsigned char>(*m_at);
        if (c == '"') {
            *raw = QByteArrayView(begin, m_at - begin);
            ++m_at;
            return true;
        }
        if (c < 0x20) // control characters must be escaped
            return false;
        if (c == '\\') {
            *escaped = true;
            if (++m_at == m_end)
                return false;
        }
        ++m_at;
    }
    return false;
}

bool JsonScanner::decodeString(QByteArrayView raw, bool escaped, QString* text)
{
    if (!escaped) {
        if (!raw.isValidUtf8())
            return false;
        *text = QString::fromUtf8(raw);
        return true;
    }
    text->clear();
    const char* at = raw.data();
    const char* end = raw.data() + raw.size();
    const char* run = at;
    while (at < end) {
        if (*at != '\\') {
            ++at;
            continue;
        }
        if (!appendUtf8(text, run, at) || end - at < 2)
            return false;
        const char kind = at[1];
        at += 2;
        switch (kind) {
        case '"':
        case '\\':
        case '/':
            text->append(QLatin1Char(kind));
            break;
        case 'b':
            text->append(u'\b');
            break;
        case 'f':
            text->append(u'\f');
            break;
        case 'n':
            text->append(u'\n');
            break;
        case 'r':
            text->append(u'\r');
            break;
        case 't':
            text->append(u'\t');
            break;
        case 'u': {
            char16_t unit = 0;
            if (!readHex4(at, end, &unit))
                return false;
            if (QChar::isLowSurrogate(unit))
                return false;
            if (QChar::isHighSurrogate(unit)) {
                char16_t low = 0;
                if (end - at < 2 || at[0] != '\\' || at[1] != 'u')
                    return false;
                at += 2;
                if (!readHex4(at, end, &low) || !QChar::isLowSurrogate(low))
                    return false;
                text->append(QChar(unit));
                text->append(QChar(low));
            } else {
                text->append(QChar(unit));
            }
            break;
        }
        default:
            return false;
        }
        run = at;
    }
    return appendUtf8(text, run, end);
}

bool JsonScanner::readString(QString* text)
{
    QByteArrayView raw;
    bool escaped = false;
    return readRawString(&raw, &escaped) && decodeString(raw, escaped, text);
}

bool JsonScanner::readNumber(double* value)
{
    skipWhitespace();
    const char* begin = m_at;
    const char* at = m_at;
    if (at < m_end && *at == '-')
        ++at;
    if (at == m_end)
        return false;
    if (*at == '0') {
        ++at;
    } else if (isDigit(*at)) {
        while (at < m_end && isDigit(*at))
            ++at;
    } else {
        return false;
    }
    if (at < m_end && *at == '.') {
        ++at;
        if (at == m_end || !isDigit(*at))
            return false;
        while (at < m_end && isDigit(*at))
            ++at;
    }
    if (at < m_end && (*at == 'e' || *at == 'E')) {
        ++at;
        if (at < m_end && (*at == '+' || *at == '-'))
            ++at;
        if (at == m_end || !isDigit(*at))
            return false;
        while (at < m_end && isDigit(*at))
            ++at;
    }
    // The grammar was checked above; from_chars gives the correctly rounded value.
    const std::from_chars_result parsed = std::from_chars(begin, at, *value);
    if (parsed.ec != std::errc() || parsed.ptr != at)
        return false;
    m_at = at;
    return true;
}

bool JsonScanner::readBool(bool* value)
{
    skipWhitespace();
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
    return false;
}

bool JsonScanner::readNull()
{
    skipWhitespace();
    if (m_end - m_at >= 4 && std::memcmp(m_at, "null", 4) == 0) {
        m_at += 4;
        return true;
    }
    return false;
}

bool JsonScanner::skipValue()
{
    return skipValue(0);
}

bool JsonScanner::skipValue(int depth)
{
    if (depth > kMaxDepth)
        return false;
    skipWhitespace();
    if (m_at == m_end)
        return false;
    switch (*m_at) {
    case '"': {
        QString text;
        return readString(&text);
    }
    case '{':
        ++m_at;
        if (consume('}'))
            return true;
        do {
            QString key;
            if (!readString(&key) || !consume(':') || !skipValue(depth + 1))
                return false;
        } while (consume(','));
        return consume('}');
    case '[':
        ++m_at;
        if (consume(']'))
            return true;
        do {
            if (!skipValue(depth + 1))
                return false;
        } while (consume(','));
        return consume(']');
    case 't':
    case 'f': {
        bool flag = false;
        return readBool(&flag);
    }
    case 'n':
        return readNull();
    default: {
        double number = 0;
        return readNumber(&number);
    }
    }
}

} // namespace quillmere
