#pragma once

// Calls into the stand-in editor's test control on the session bus (standins/host/HostControl.h):
// call<bool>("HasItem", "loginButton"), call<QString>("ItemProperty", name, property), call("ClosePanel").

#include "Platform/HostAutomationOverDBus.h"

#include <QDBusInterface>
#include <QDBusReply>
#include <QDebug>
#include <QList>
#include <QVariant>

#include <type_traits>

inline QDBusInterface hostControl()
{
    return QDBusInterface(Platform::HostAutomationBus::serviceName(), QStringLiteral("/com/quorvella/standin/host/control"),
                          QStringLiteral("com.quorvella.standin.HostControl"));
}

// Blocks until the editor answers; arguments that are not valid are left out. An action the editor
// could not do answers false and its reason goes to the test's log.
template <class T = void>
T call(const QString &method, const QVariant &a = {}, const QVariant &b = {})
{
    QList<QVariant> arguments;
    for (const QVariant &argument : {a, b})
        if (argument.isValid())
            arguments.append(argument);
    const QDBusMessage answer = hostControl().callWithArgumentList(QDBus::Block, method, arguments);
    if (answer.type() == QDBusMessage::ErrorMessage)
        qWarning().noquote() << method << a.toString() << "failed:" << answer.errorMessage();
    if constexpr (!std::is_void_v<T>)
        return QDBusReply<T>(answer).value();
}
