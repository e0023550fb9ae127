/*
 * Finds the bidirectional control characters by code point and masks the ones that reorder text
 * with underscores. The scan comes first, so a text that holds none is returned unchanged.
 */
#include "Platform/VisibleText.h"

namespace Platform {

bool reordersText(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
}

bool isBidiControl(QChar c)
{
    const char16_t u = c.unicode();
    return reordersText(c) || u == 0x200E || u == 0x200F || u == 0x061C;
}

QString visibleText(const QString &text)
{
    // Most texts hold none: they are returned shared, not copied.
    qsizetype at = 0;
    while (at < text.size() && !reordersText(text.at(at)))
        ++at;
    if (at == text.size())
        return text;
    // Replacement starts at the first hit, so "a" U+202E "b" becomes "a_b".
    QString shown = text;
    for (; at < shown.size(); ++at)
        if (reordersText(shown.at(at)))
            shown[at] = u'_';
    return shown;
}

} // namespace Platform
