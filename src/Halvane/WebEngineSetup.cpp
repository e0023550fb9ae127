/*
 * Readies the web engine only by registering the OfferedFiles URL scheme.
 */
#include "Halvane/WebEngineSetup.h"

#include "Halvane/Bridge/OfferedFiles.h"

namespace Halvane {

void prepareWebEngine()
{
    Bridge::OfferedFiles::registerScheme();
}

} // namespace Halvane
