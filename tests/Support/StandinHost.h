#pragma once

// The stand-in editor as tests drive it: its share menu set up and its recorded share dialogs read
// over the bus.

#include "BusProgram.h"

#include "Platform/HostAutomationOverDBus.h"

#include <QDBusInterface>
#include <QDBusReply>

class StandinHost : public BusProgram
{
public:
    StandinHost() : BusProgram(QStringLiteral(STANDIN_HOST_PATH), Platform::HostAutomationBus::serviceName()) {}

    bool addShareMenuItem(const QString &title, bool enabled)
    {
        return control().call(QStringLiteral("AddShareMenuItem"), title, enabled).type() == QDBusMessage::ReplyMessage;
    }

    bool removeShareMenuItems()
    {
        return control().call(QStringLiteral("RemoveShareMenuItems")).type() == QDBusMessage::ReplyMessage;
    }

    QStringList openedShareDialogs()
    {
        const QDBusReply<QStringList> reply = control().call(QStringLiteral("OpenedShareDialogs"));
        return reply.isValid() ? reply.value() : QStringList{QStringLiteral("<no answer>")};
    }

private:
    static QDBusInterface control()
    {
        namespace HostBus = Platform::HostAutomationBus;
        return QDBusInterface(HostBus::serviceName(), HostBus::objectPath(), HostBus::interfaceName());
    }
};
