#pragma once

// Unsigned integers stored in a file's bytes, for the header readers. The
// caller has checked that the bytes from `at` on are there.
//
// Thread: any; pure functions.

#include <QByteArrayView>

namespace quillmere {

// `count` bytes (at most 8), most significant first.
inline quint64 bigEndianAt(QByteArrayView bytes, qsizetype at, int count)
{
    quint64 value = 0;
    for (int i = 0; i < count; ++i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

inline quint32 bigEndian32At(QByteArrayView bytes, qsizetype at)
{
    return static_cast<quint32>(bigEndianAt(bytes, at, 4));
}

inline quint32 littleEndian32At(QByteArrayView bytes, qsizetype at)
{
    quint32 value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

} // namespace quillmere
