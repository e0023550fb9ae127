#pragma once

namespace Halvane {

// Registers the URL schemes the suite's web pages use. The web engine takes schemes only before it
// starts, so every program that loads Halvane calls this before it makes any web-engine object
// (the extension does it as its plug-in loads). Safe to call more than once.
void registerUrlSchemes();

// Whether the schemes are registered in this process.
bool urlSchemesRegistered();

} // namespace Halvane
