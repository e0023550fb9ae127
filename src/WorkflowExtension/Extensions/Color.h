#pragma once

#include <QColor>
#include <QString>

// An opaque sRGB colour from a six-digit hexadecimal text such as "#f6a500". Characters that are
// neither letters nor digits are trimmed from both ends; any other length gives black, and a
// six-character text is read as far as its hexadecimal digits go ("12zz34" is 0x12). Never fails.
QColor colorFromHex(const QString &hex);

// The desktop's own background colours, read once from the application's palette.
namespace Color {
QColor background();          // window background
QColor secondaryBackground(); // under-page background
QColor tertiaryBackground();  // control background
} // namespace Color
