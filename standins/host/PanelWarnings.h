#pragma once

// Watches the process's messages for warnings from the extension's own QML files (TypeError,
// ReferenceError, binding loop, unknown property, ...): each is a fault, and the walk fails on
// any. The messages still go where they went before.
namespace PanelWarnings {

// Installs the watch; the message handler in place stays behind it.
void watch();
// The warnings seen so far.
int count();

} // namespace PanelWarnings
