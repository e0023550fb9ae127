#pragma once

#include <QString>
#include <QStringView>

// Locale-independent text order: texts in canonically composed form (NFC), compared code point by
// code point. Canonically equivalent texts compare equal; digits have no numeric reading.
namespace TextOrder {

// The form in which a text is compared; compute it once per text when sorting many.
QString sortKey(const QString &text);

// Negative, zero or positive as `a` comes before, with or after `b`, by Unicode code point
// (not by UTF-16 unit: a character beyond U+FFFF sorts after U+E000..U+FFFF).
int compareCodePoints(QStringView a, QStringView b);

// Both steps: compareCodePoints(sortKey(a), sortKey(b)).
int compare(const QString &a, const QString &b);

// The form in which searches compare texts: lower-cased by the locale-independent Unicode mapping,
// then canonically composed, so that composed and decomposed spellings of one text match.
QString folded(const QString &text);

bool isAscii(QStringView text);

// Whether folded(text) contains `foldedNeedle` (already folded; `asciiNeedle` says it is ASCII).
// ASCII on both sides, the common case, needs no folded copy of the text.
bool containsFolded(const QString &text, const QString &foldedNeedle, bool asciiNeedle);

} // namespace TextOrder
