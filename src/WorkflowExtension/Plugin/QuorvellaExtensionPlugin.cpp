#include "QuorvellaExtensionPlugin.h"

#include "WorkflowExtension/Controllers/MainViewController.h"

#include "Halvane/WebEngineSetup.h"


QuorvellaExtensionPlugin::QuorvellaExtensionPlugin()
{
    // As the plug-in loads: before the extension makes any web-engine object.
    Halvane::prepareWebEngine();
}

QWidget *QuorvellaExtensionPlugin::createPrincipalViewController(const QString &className, QWidget *parent)
{
    if (className != QLatin1String("MainViewController"))
        return nullptr;
    return new MainViewController(MainViewController::shortVersion(MainViewController::bundleInfo()), parent);
}

