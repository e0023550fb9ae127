#include "WorkflowExtension/Controllers/ExtensionServices.h"

#include "Platform/ProExtension/ProExtension.h"

ProExtension::FCPXHost *ExtensionServices::host() const
{
    return qobject_cast<ProExtension::FCPXHost *>(hostProxy ? hostProxy() : nullptr);
}
