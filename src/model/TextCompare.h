#pragma once

// Text identity as the library means it: canonically equivalent Unicode texts
// (a precomposed "é" and "e" + combining acute) are the same text. Record
// equality, record hashing and every per-track key go through these.

#include <QString>

namespace quillmere {

// The canonical composed form (NFC); returns the text itself when already composed.
QString canonicalText(const QString& text);

bool textEquals(const QString& a, const QString& b);

size_t textHash(const QString& text, size_t seed = 0);

} // namespace quillmere
