#pragma once

// A strict, minimal reader of JSON text (RFC 8259) for files we write
// ourselves and read often, where building a whole document tree first would
// cost more than the reading. The caller walks the grammar; every read
// function skips leading white space, returns false on anything that is not
// valid JSON at that place, and leaves the position undefined after a failure.
//
// Thread: an instance belongs to one thread; it only reads the bytes it was given.

#include <QByteArrayView>
#include <QString>

namespace quillmere {

class JsonScanner {
public:
    explicit JsonScanner(QByteArrayView json);

    // Consumes the structural character `c` ('[', ']', '{', '}', ':', ',').
    bool consume(char c);
    // Whether the next character is `c`, without consuming it.
    bool peek(char c);
    // Whether only white space is left.
    bool atEnd();

    // A string's raw bytes between its quotes; `escaped` tells whether they
    // hold escape sequences (decode them with decodeString()).
    bool readRawString(QByteArrayView* raw, bool* escaped);
    bool readString(QString* text);
    // Decodes raw string bytes; false for invalid UTF-8, a bad escape or an
    // unpaired surrogate.
    static bool decodeString(QByteArrayView raw, bool escaped, QString* text);

    bool readNumber(double* value);
    bool readBool(bool* value);
    bool readNull();
    // Any value, nested up to a fixed depth.
    bool skipValue();

private:
    void skipWhitespace();
    bool skipValue(int depth);

    const char* m_at;
    const char* m_end;
};

} // namespace quillmere
