#include "WorkflowExtension/Controllers/PanelLifecycle.h"

#include "Platform/Applications.h"
#include "Platform/Deployment.h"
#include "Platform/DistributedNotificationCenter.h"
#include "Platform/SettingsStore.h"

PanelLifecycle::PanelLifecycle(AppGroupOpener appGroup, Platform::DistributedNotificationCenter &notifications)
    : m_appGroup(std::move(appGroup)), m_notifications(notifications)
{
}

void PanelLifecycle::viewWillAppear()
{
    storeExtensionOpen(true);
}

void PanelLifecycle::viewWillDisappear()
{
    storeExtensionOpen(false);
}

void PanelLifecycle::release()
{
    storeExtensionOpen(false);
    m_notifications.post(QStringLiteral("extensionWillClose"));
    // The container lets its name go when it hears this; until then a request must not be sent to it.
    Platform::Applications::endRequested(m_notifications.connection(), Platform::Deployment::suiteIdentifier());
}

void PanelLifecycle::storeExtensionOpen(bool open)
{
    // Texts, not Booleans.
    if (Platform::SettingsStore *group = m_appGroup ? m_appGroup() : nullptr)
        group->setValue(QStringLiteral("extensionOpen"), open ? QStringLiteral("true") : QStringLiteral("false"));
}
