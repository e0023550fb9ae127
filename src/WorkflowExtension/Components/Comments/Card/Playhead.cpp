/*
 * Moves the host's timeline playhead to a time in seconds, and returns without doing anything when
 * there is no host or no timeline.
 */
#include "WorkflowExtension/Components/Comments/Card/Playhead.h"

#include "WorkflowExtension/Controllers/ExtensionServices.h"

#include "Platform/ProExtension/ProExtension.h"

namespace Playhead {

void moveTo(const ExtensionServices &services, double seconds)
{
    const auto host = services.host();
    if (!host)
        return;
    if (const auto timeline = host->timeline())
        timeline->movePlayheadTo(ProExtension::CMTimeMakeWithSeconds(seconds, 600));
}

} // namespace Playhead
