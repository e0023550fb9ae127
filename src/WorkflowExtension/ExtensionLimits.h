#pragma once

#include <QtGlobal>

// How much outside input the panel takes on before it refuses or simplifies it. The panel runs in
// the editor's process, so each bound keeps one hostile value from freezing or exhausting the editor;
// each is far above what ordinary use produces.
namespace ExtensionLimits {

// A comment's HTML longer than this, before or after the rewrite, is shown as its plain text. Rich
// text layout grows faster than the text (the worst markup of this size takes about 0.2 s, twice
// the size about 0.6 s); a comment typed by a person is a few thousand characters.
inline constexpr qsizetype maxRichTextLength = 32 * 1024;

// A comment's HTML whose elements nest deeper than this is shown as its plain text. The layout's
// cost grows with the depth of every element; a comment's formatting nests a handful of levels.
inline constexpr int maxRichTextDepth = 32;

} // namespace ExtensionLimits
