#pragma once

#include <QString>

namespace Platform {

// Whether `c` is an explicit bidirectional formatting character: an embedding, an override, their
// end (U+202A-U+202E) or an isolate (U+2066-U+2069). Each reorders the text around it, so that
// "Launch <U+202E>vom.exe<U+202C> teaser" reads "Launch exe.mov teaser". The marks (U+200E,
// U+200F, U+061C) only settle the direction of neutral characters and are not counted.
bool reordersText(QChar c);

// Whether `c` is any bidirectional control: those that reordersText(), and the marks (U+200E,
// U+200F, U+061C). Where text is escaped rather than shown (printed lines), none may pass raw.
bool isBidiControl(QChar c);

// A text from outside (a name, an e-mail, a message) as it may be shown: every character that
// reordersText() becomes "_", as in file names, so the text reads in the order it was written.
// Line breaks and everything else stay.
QString visibleText(const QString &text);

} // namespace Platform
