#include "TextOrder.h"

#include <algorithm>

namespace TextOrder {

namespace {

// UTF-16 units ordered as the code points they belong to: surrogates (D800-DFFF) go above
// E000-FFFF, which is the only place where unit order and code point order disagree.
inline char16_t codePointRank(char16_t unit)
{
    if (unit >= 0xE000)
        return char16_t(unit - 0x800);
    if (unit >= 0xD800)
        return char16_t(unit + 0x2000);
    return unit;
}

} // namespace

QString sortKey(const QString &text)
{
    return text.normalized(QString::NormalizationForm_C);
}

int compareCodePoints(QStringView a, QStringView b)
{
    const qsizetype common = std::min(a.size(), b.size());
    const char16_t *pa = a.utf16(), *pb = b.utf16();
    for (qsizetype i = 0; i < common; ++i) {
        if (pa[i] != pb[i])
            return codePointRank(pa[i]) < codePointRank(pb[i]) ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

int compare(const QString &a, const QString &b)
{
    return compareCodePoints(sortKey(a), sortKey(b));
}

QString folded(const QString &text)
{
    return sortKey(text.toLower());
}

bool isAscii(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

bool containsFolded(const QString &text, const QString &foldedNeedle, bool asciiNeedle)
{
    if (asciiNeedle && isAscii(text))
        return QStringView(text).contains(foldedNeedle, Qt::CaseInsensitive);
    return folded(text).contains(foldedNeedle);
}

} // namespace TextOrder
