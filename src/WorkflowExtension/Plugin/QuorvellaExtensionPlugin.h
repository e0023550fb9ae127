#pragma once

#include "Platform/ProExtension/ProExtension.h"

#include <QObject>

// The extension's entry: the editor loads this plug-in and asks it for the principal controller
// its metadata names.
class QuorvellaExtensionPlugin : public QObject, public ProExtension::ProExtensionRequestHandling
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ProExtensionRequestHandling_iid FILE "QuorvellaExtension.json")
    Q_INTERFACES(ProExtension::ProExtensionRequestHandling)

public:
    QuorvellaExtensionPlugin();
    QWidget *createPrincipalViewController(const QString &className, QWidget *parent) override;
};
