#include "model/TextCompare.h"

#include <QHashFunctions>

namespace quillmere {
namespace {

// ASCII can never change under normalization; most tags and paths are ASCII.
bool isAscii(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

} // namespace

QString canonicalText(const QString& text)
{
    if (isAscii(text))
        return text;
    return text.normalized(QString::NormalizationForm_C);
}

bool textEquals(const QString& a, const QString& b)
{
    if (a == b)
        return true;
    if (isAscii(a) && isAscii(b))
        return false;
    return canonicalText(a) == canonicalText(b);
}

size_t textHash(const QString& text, size_t seed)
{
    return qHash(canonicalText(text), seed);
}

} // namespace quillmere
