#pragma once

#include "ExportApplication/Scripting/ScriptingBus.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>

namespace Scripting {

class ScriptingModel;

// The scripting model on the session bus (Scripting::Bus): make, get, set and open, each taking and
// answering descriptors.
class ScriptingService : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.quorvella.fcp.export.Scripting")

public:
    explicit ScriptingService(ScriptingModel &model, QObject *parent = nullptr);

    // Registers the service's object on `bus`; false, with `error` set, when it cannot.
    bool registerOn(QDBusConnection &bus, QString &error);

public slots:
    Scripting::Bus::Nodes Make(const Scripting::Bus::Nodes &parameters, const Scripting::Bus::Nodes &attributes);
    Scripting::Bus::Nodes Get(const Scripting::Bus::Nodes &specifier);
    void Set(const Scripting::Bus::Nodes &specifier, const Scripting::Bus::Nodes &value);
    Scripting::Bus::Nodes Open(const Scripting::Bus::Nodes &file);

private:
    // The reply's result, or an error reply sent and an empty answer.
    Bus::Nodes answer(const ScriptReply &reply);
    // The descriptor, or an error reply sent when the nodes are over the limits (a script error) or
    // are no descriptor.
    std::optional<Descriptor> argument(const Bus::Nodes &nodes);

    ScriptingModel &m_model;
};

} // namespace Scripting
