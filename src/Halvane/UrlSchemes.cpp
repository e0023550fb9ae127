/*
 * Registers the suite's URL schemes and tells whether the web engine knows the OfferedFiles
 * scheme.
 */
#include "Halvane/UrlSchemes.h"

#include "Halvane/Bridge/OfferedFiles.h"

#include <QWebEngineUrlScheme>

namespace Halvane {

void registerUrlSchemes()
{
    Bridge::OfferedFiles::registerScheme();
}

bool urlSchemesRegistered()
{
    // An unknown name yields a scheme with an empty name, so only a registered scheme matches.
    return QWebEngineUrlScheme::schemeByName(Bridge::OfferedFiles::scheme).name() == Bridge::OfferedFiles::scheme;
}

} // namespace Halvane
