#pragma once

#include <QByteArray>
#include <QStringList>

namespace Halvane {

// Readies the web engine for the suite's pages: registers the URL schemes they use and lets the
// hidden page's bridge collect garbage (see engineFlagsWithCollector). The engine takes both only
// before it starts, so every program that loads Halvane calls this before it makes any web-engine
// object (the extension does it as its plug-in loads). Safe to call more than once; called later,
// the schemes fail and the pages do without the collector.
void prepareWebEngine();

// The engine switches `flags` (QTWEBENGINE_CHROMIUM_FLAGS) with the script engine's collector
// offered to pages: a bulk transfer then frees what it leaves behind at once instead of holding it
// for seconds. Unchanged when the process already sets script-engine flags, in `flags` or in its
// `arguments`: a second such switch would replace them.
QByteArray engineFlagsWithCollector(const QByteArray &flags, const QStringList &arguments);

} // namespace Halvane
