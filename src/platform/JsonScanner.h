#pragma once

// A strict, minimal reader of JSON text (RFC 8259) for files we write
// ourselves and read often, where building a whole document tree first would
// cost more than the reading. The caller walks the grammar; every read
// function skips leading white space and returns false on anything that is not
// valid JSON at that place, invalid UTF-8 in a string included.
//
// After a failed read, error() says what was wrong and offset() points at the
// fault. A failed consume() or peek() sets no error: the position is then at
// the character that did not match, and the caller knows what it expected.
//
// Thread: an instance belongs to one thread; it only reads the bytes it was given.

#include <QByteArrayView>
#include <QString>

namespace quillmere {

class JsonScanner {
public:
    enum class Error {
        None,
        UnexpectedEnd,
        InvalidValue, // no value starts here, or not the kind asked for
        InvalidNumber, // a fraction or exponent without digits
        NumberOutOfRange,
        ControlCharacter, // unescaped, in a string
        UnterminatedString,
        InvalidEscape,
        UnpairedSurrogate,
        InvalidUtf8,
        NestedTooDeeply,
        Structure, // a misplaced bracket, colon or comma inside a skipped value
    };

    // What the next value is, told by its first character. Number stands for
    // anything else; readNumber() then says whether it is one.
    enum class Kind { End, Object, Array, String, Bool, Null, Number };

    // A string's bytes between its quotes, its escapes checked but not decoded.
    struct RawString {
        QByteArrayView bytes;
        bool escaped = false; // holds escape sequences
        bool ascii = true; // no byte of 0x80 or above
    };

    // `firstOffset` is where `json` starts in a larger text, when the scanner
    // reads a slice of it; offsets count from that text's start.
    explicit JsonScanner(QByteArrayView json, qsizetype firstOffset = 0);

    // The position, in bytes.
    qsizetype offset() const { return m_firstOffset + (m_at - m_begin); }
    // Why the last failed read failed.
    Error error() const { return m_error; }

    void skipWhitespace();
    // Consumes the structural character `c` ('[', ']', '{', '}', ':', ',').
    bool consume(char c);
    // Whether the next character is `c`, without consuming it.
    bool peek(char c);
    // Whether only white space is left.
    bool atEnd();
    Kind peekKind();

    bool readRawString(RawString* raw);
    bool readString(QString* text);
    // Decodes the bytes of readRawString(); false for invalid UTF-8 (or, for
    // bytes from elsewhere, a bad escape or an unpaired surrogate).
    static bool decodeString(const RawString& raw, QString* text);

    bool readNumber(double* value);
    bool readBool(bool* value);
    bool readNull();
    // Any value, nested up to a fixed depth.
    bool skipValue();

    // Moves to the ',' or '}' that ends an object member's value, following
    // only its strings and brackets: a quick first pass that cuts a large text
    // into pieces, each of which a strict read checks afterwards. False when
    // the text ends first or a string in the way is not valid.
    bool skipMemberShape();
    // The same for an array element's value: moves to the ',' or ']' that ends it.
    bool skipElementShape();

private:
    bool skipShape(char closer);
    bool fail(Error error);
    bool skipValue(int depth);

    const char* const m_begin;
    const char* m_at;
    const char* const m_end;
    const qsizetype m_firstOffset;
    Error m_error = Error::None;
};

} // namespace quillmere
