#pragma once

// Calls into the stand-in editor's test control on the session bus (standins/host/HostControl.h):
// call<bool>("HasItem", "loginButton"), call<QString>("ItemProperty", name, property), call("ClosePanel").

#include "Platform/HostAutomationOverDBus.h"

#include <QDBusInterface>
#include <QDBusPendingCall>
#include <QDBusReply>
#include <QDebug>
#include <QList>
#include <QTest>
#include <QVariant>

#include <limits>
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

// As call(), for an action whose answer may take long on a busy machine (the first opening loads the
// plug-in): the bus sets no deadline for the answer, which is awaited as an event, at most `limitMs`;
// a late answer is then a failure with its reason in the log rather than a default value.
template <class T = void>
T callAndWait(const QString &method, int limitMs = 120000)
{
    QDBusInterface control = hostControl();
    control.setTimeout(std::numeric_limits<int>::max()); // the bus's own "no deadline"
    const QDBusPendingCall pending = control.asyncCall(method);
    if (!QTest::qWaitFor([&] { return pending.isFinished(); }, limitMs))
        qWarning().noquote() << method << "gave no answer within" << limitMs << "ms";
    const QDBusMessage answer = pending.reply();
    if (answer.type() == QDBusMessage::ErrorMessage)
        qWarning().noquote() << method << "failed:" << answer.errorMessage();
    if constexpr (!std::is_void_v<T>)
        return QDBusReply<T>(answer).value();
}
