#include "QuorvellaExtensionPlugin.h"

#include <QWidget>

QuorvellaExtensionPlugin::QuorvellaExtensionPlugin() = default;

QWidget *QuorvellaExtensionPlugin::createPrincipalViewController(const QString &className, QWidget *parent)
{
    if (className != QLatin1String("MainViewController"))
        return nullptr;
    return new QWidget(parent);
}
