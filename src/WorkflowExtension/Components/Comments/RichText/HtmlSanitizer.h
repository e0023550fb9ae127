#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// Reduces service HTML to the markup a comment needs (text formatting, paragraphs, line breaks,
// lists, links, mentions) in one pass over the input, in time linear in its length. Every other
// element, every other attribute and every style property but colours, weight, slant and
// decoration is dropped, so nothing left can name a resource; the content of scripts, styles and
// titles goes too. The result is rebuilt from the parsed tokens, well formed, with text '<' escaped.
// No value when the kept elements nest deeper than ExtensionLimits::maxRichTextDepth.
std::optional<QString> sanitizedCommentHtml(QStringView html);
