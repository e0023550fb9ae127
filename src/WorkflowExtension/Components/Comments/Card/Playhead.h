#pragma once

struct ExtensionServices;

namespace Playhead {

// Sends the editor's playhead to `seconds` (timescale 600) when the host offers a timeline; not
// awaited, nothing is reported either way.
void moveTo(const ExtensionServices &services, double seconds);

} // namespace Playhead
