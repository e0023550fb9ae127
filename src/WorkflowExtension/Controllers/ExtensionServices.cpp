/*
 * Reads the host proxy as the editor's host type, and forwards each SystemApplicationLauncher call
 * unchanged to Platform::Applications. Tests can swap the launcher through ApplicationLauncher.
 */
#include "WorkflowExtension/Controllers/ExtensionServices.h"

#include "Platform/Applications.h"
#include "Platform/ProExtension/ProExtension.h"

ProExtension::FCPXHost *ExtensionServices::host() const
{
    // An unset hostProxy is never called and yields null; qobject_cast gives null for a null proxy
    // or one of another type.
    return qobject_cast<ProExtension::FCPXHost *>(hostProxy ? hostProxy() : nullptr);
}

bool SystemApplicationLauncher::isRunning(const QString &bundleIdentifier) const
{
    return Platform::Applications::isRunning(bundleIdentifier);
}

QString SystemApplicationLauncher::urlForApplication(const QString &bundleIdentifier) const
{
    return Platform::Applications::urlForApplication(bundleIdentifier);
}

void SystemApplicationLauncher::openApplication(const QString &program, const QString &bundleIdentifier,
                                                Completion completion)
{
    Platform::Applications::openApplication(program, bundleIdentifier, std::move(completion));
}

void SystemApplicationLauncher::afterEndingOwner(const QString &bundleIdentifier, Completion completion)
{
    // The completion moves through untouched, so its error reaches the caller as given.
    Platform::Applications::afterEndingOwner(bundleIdentifier, std::move(completion));
}
