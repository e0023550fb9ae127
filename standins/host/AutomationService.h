#pragma once

#include "Platform/HostAutomation.h"

#include <QDBusContext>
#include <QObject>
#include <QStringList>

#include <optional>

class ShareMenu;

// The editor's automation on the session bus, as the suite's scripts use it; failures answer with the
// script error of Platform::HostAutomationBus. The Add/Remove/Opened calls set up and read the menu
// for tests.
class AutomationService : public QObject, protected QDBusContext
{
    Q_OBJECT

public:
    explicit AutomationService(ShareMenu &menu, QObject *parent = nullptr);

public slots:
    void ImportDestination(const QString &path);
    void CheckShareMenuItem(const QString &title);
    void PickShareMenuItem(const QString &title);
    QList<Platform::ShareMenuItem> ShareMenuItems() const;

    void AddShareMenuItem(const QString &title, bool enabled);
    void RemoveShareMenuItems();
    QStringList OpenedShareDialogs() const;

private:
    void answer(const std::optional<QString> &failure);

    ShareMenu &m_menu;
};
