#pragma once

#include <QString>

class QTextDocument;

// Replaces the content of `target` (the document of a text item) with `html` as formatted text,
// loading nothing the markup names: images, style sheets and backgrounds are read from no file, no
// device, no resource and no network, whatever their addresses; images are left out. A text item's
// own document would read local files synchronously while it parses and lays out.
void setInertHtml(QTextDocument *target, const QString &html);
