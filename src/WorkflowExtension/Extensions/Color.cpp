#include "WorkflowExtension/Extensions/Color.h"

#include <QGuiApplication>
#include <QPalette>

namespace {

bool isLetterOrDigit(QChar c)
{
    return c.isLetterOrNumber();
}

// The value of an ASCII hexadecimal digit, or -1 for any other character (the C library's
// isxdigit() is undefined past one byte, and service texts are any Unicode).
int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// Reads an optional 0x/0X prefix and hexadecimal digits from the start, as far as they go.
quint64 scanHex(QStringView text)
{
    qsizetype i = 0;
    if (text.size() > 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X') && hexDigit(text[2]) >= 0)
        i = 2;
    quint64 value = 0;
    for (; i < text.size(); ++i) {
        const int digit = hexDigit(text[i]);
        if (digit < 0)
            break;
        value = (value << 4) | quint64(digit);
    }
    return value;
}

} // namespace

QColor colorFromHex(const QString &hex)
{
    qsizetype begin = 0, end = hex.size();
    while (begin < end && !isLetterOrDigit(hex[begin]))
        ++begin;
    while (end > begin && !isLetterOrDigit(hex[end - 1]))
        --end;
    const QStringView trimmed = QStringView(hex).mid(begin, end - begin);
    if (trimmed.size() != 6)
        return QColor::fromRgb(0, 0, 0);
    const quint64 value = scanHex(trimmed);
    return QColor::fromRgb(int((value >> 16) & 0xff), int((value >> 8) & 0xff), int(value & 0xff));
}

namespace Color {

namespace {
QColor paletteColor(QPalette::ColorRole role)
{
    return QGuiApplication::palette().color(role);
}
} // namespace

QColor background()
{
    static const QColor colour = paletteColor(QPalette::Window);
    return colour;
}

QColor secondaryBackground()
{
    static const QColor colour = paletteColor(QPalette::AlternateBase);
    return colour;
}

QColor tertiaryBackground()
{
    static const QColor colour = paletteColor(QPalette::Base);
    return colour;
}

} // namespace Color
