#pragma once

#include "ExportApplication/Scripting/ScriptingBus.h"
#include "ExportApplication/Scripting/ScriptingModel.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QMap>
#include <QObject>

namespace Scripting {

// The scripting model on the session bus (Scripting::Bus): make, get, set and open, each taking and
// answering descriptors. Every call is answered through one road, at once or, for a command that
// waits on a file (an open), once the model hands its answer over: meanwhile other calls are served.
class ScriptingService : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.quorvella.fcp.export.Scripting")

public:
    explicit ScriptingService(ScriptingModel &model, QObject *parent = nullptr);

    // Registers the service's object on `bus`; false, with `error` set, when it cannot.
    bool registerOn(QDBusConnection &bus, QString &error);

    // For the program's end: the calls still waiting for their answer fail with `reason` now
    // (org.freedesktop.DBus.Error.Failed), and so does every call from now on.
    void refuse(const QString &reason);

public slots:
    Scripting::Bus::Nodes Make(const Scripting::Bus::Nodes &parameters, const Scripting::Bus::Nodes &attributes);
    Scripting::Bus::Nodes Get(const Scripting::Bus::Nodes &specifier);
    void Set(const Scripting::Bus::Nodes &specifier, const Scripting::Bus::Nodes &value);
    Scripting::Bus::Nodes Open(const Scripting::Bus::Nodes &file);

private:
    // The one road of every answer: the call being served is answered when `command` hands its reply
    // to the answer it is given, now or later. A call refused at the program's end is not run.
    void serve(const std::function<void(const ScriptingModel::Answer &answer)> &command);
    // The call's answer: the reply's result, or its script error.
    static QDBusMessage answerTo(const QDBusMessage &call, const ScriptReply &reply);
    // The descriptor, or an error reply sent when the nodes are over the limits (a script error) or
    // are no descriptor.
    std::optional<Descriptor> argument(const Bus::Nodes &nodes);

    ScriptingModel &m_model;
    // Calls whose answer comes later, by the order they came in, with the name of their connection.
    QMap<quint64, std::pair<QString, QDBusMessage>> m_waiting;
    quint64 m_calls = 0;
    QString m_refusal;
};

} // namespace Scripting
