#pragma once

namespace Halvane {

// Readies the web engine for the suite's pages: registers the URL schemes they use. The engine
// takes them only before it starts, so every program that loads Halvane calls this before it makes
// any web-engine object (the extension does it as its plug-in loads). Safe to call more than once;
// called later, the schemes fail. The engine keeps its standard switches: nothing here touches the
// process environment, which the programs it starts inherit.
void prepareWebEngine();

} // namespace Halvane
