#include "model/TextCompare.h"

#include <QHashFunctions>
#include <QLocale>

#include <algorithm>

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

// UTF-16 order differs from code-point order only where a surrogate meets a
// unit from U+E000 up; shifting those two ranges past each other restores it.
char16_t codePointRank(char16_t unit)
{
    if (unit >= 0xE000)
        return static_cast<char16_t>(unit - 0x800);
    if (unit >= 0xD800)
        return static_cast<char16_t>(unit + 0x2000);
    return unit;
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

bool codePointLess(const QString& a, const QString& b)
{
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        const char16_t x = a.at(i).unicode();
        const char16_t y = b.at(i).unicode();
        if (x != y)
            return codePointRank(x) < codePointRank(y);
    }
    return a.size() < b.size();
}

LocalizedCollation::LocalizedCollation()
    : m_isC(QLocale().language() == QLocale::C)
    , m_collator(QLocale())
{
    m_collator.setCaseSensitivity(Qt::CaseInsensitive);
}

LocalizedCollation::Key LocalizedCollation::key(const QString& text) const
{
    // The C locale's sort keys keep case; fold it here instead.
    Key made;
    if (m_isC)
        made.m_folded = text.toCaseFolded();
    else
        made.m_sortKey = m_collator.sortKey(text);
    return made;
}

int LocalizedCollation::compare(const Key& a, const Key& b) const
{
    if (m_isC)
        return a.m_folded.compare(b.m_folded);
    return a.m_sortKey->compare(*b.m_sortKey);
}

int LocalizedCollation::compare(const QString& a, const QString& b) const
{
    return m_isC ? a.toCaseFolded().compare(b.toCaseFolded()) : m_collator.compare(a, b);
}

} // namespace quillmere
