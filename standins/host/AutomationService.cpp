#include "AutomationService.h"

#include "ShareMenu.h"

#include "Platform/HostAutomationOverDBus.h"

AutomationService::AutomationService(ShareMenu &menu, QObject *parent) : QObject(parent), m_menu(menu)
{
    Platform::HostAutomationBus::registerTypes();
}

void AutomationService::ImportDestination(const QString &path)
{
    answer(m_menu.importDestination(path));
}

void AutomationService::CheckShareMenuItem(const QString &title)
{
    answer(m_menu.check(title));
}

void AutomationService::PickShareMenuItem(const QString &title)
{
    answer(m_menu.pick(title));
}

QList<Platform::ShareMenuItem> AutomationService::ShareMenuItems() const
{
    return m_menu.items();
}

void AutomationService::AddShareMenuItem(const QString &title, bool enabled)
{
    m_menu.addItem(title, enabled);
}

void AutomationService::RemoveShareMenuItems()
{
    m_menu.removeAllItems();
}

QStringList AutomationService::OpenedShareDialogs() const
{
    return m_menu.openedShareDialogs();
}

void AutomationService::answer(const std::optional<QString> &failure)
{
    if (failure && calledFromDBus())
        sendErrorReply(Platform::HostAutomationBus::scriptErrorName(), *failure);
}
