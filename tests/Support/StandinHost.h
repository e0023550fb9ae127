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

    QList<Platform::ShareMenuItem> shareMenuItems()
    {
        Platform::HostAutomationBus::registerTypes();
        const QDBusReply<QList<Platform::ShareMenuItem>> reply = control().call(QStringLiteral("ShareMenuItems"));
        return reply.isValid() ? reply.value() : QList<Platform::ShareMenuItem>{{QStringLiteral("<no answer>"), false}};
    }

    // From now on the editor answers `method` only on answerHeldCalls() while `hold`, at once without it.
    bool holdAnswers(const QString &method, bool hold)
    {
        return control().call(QStringLiteral("HoldAnswers"), method, hold).type() == QDBusMessage::ReplyMessage;
    }

    bool answerHeldCalls()
    {
        return control().call(QStringLiteral("AnswerHeldCalls")).type() == QDBusMessage::ReplyMessage;
    }

    // How many calls of `method` the editor holds or has held unanswered.
    qsizetype heldCalls(const QString &method)
    {
        return output().count(QStringLiteral("standin-host: holding the answer to ") + method + u'\n');
    }

private:
    static QDBusInterface control()
    {
        namespace HostBus = Platform::HostAutomationBus;
        return QDBusInterface(HostBus::serviceName(), HostBus::objectPath(), HostBus::interfaceName());
    }
};
