#pragma once

#include "ExportApplication/Scripting/Descriptor.h"
#include "ExportApplication/Scripting/ScriptReply.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QList>
#include <QMetaType>
#include <QVariantMap>

#include <optional>

// How the export program's scripting model is reached on the session bus, and how descriptors travel
// there: a descriptor is its tree of nodes in pre-order, each (kind, type, data, keyword, children),
// D-Bus signature a(uuayuu). Failures answer with the error errorName() whose message is
// "<script error number>: <text>".
namespace Scripting::Bus {

QString objectPath();    // /com/quorvella/fcp/export/Scripting
QString interfaceName(); // com.quorvella.fcp.export.Scripting
QString errorName();     // com.quorvella.fcp.export.ScriptError

struct Node
{
    quint32 kind = 0; // 0 a value, 1 a list, 2 a record
    quint32 type = 0;
    QByteArray data;
    quint32 keyword = 0; // of a record's field; 0 elsewhere
    quint32 children = 0;
};
using Nodes = QList<Node>;

Nodes flatten(const Descriptor &descriptor);
// Why the nodes are refused before they are read: more nodes or bytes than ExportLimits allows in a
// descriptor or in one of its values; the text names the limit. None within the limits.
std::optional<QString> overLimits(const Nodes &nodes);
// The descriptor the nodes describe, read in time linear in their number; none when they are not
// one whole tree (or nest too deep).
std::optional<Descriptor> unflatten(const Nodes &nodes);

// The parameters of a make command for `objectClass` ('kocl') with `properties` by property key
// ('prdt'), each value by descriptorWithObject; keys the dictionary does not have are left out.
Descriptor makeParameters(FourCharCode objectClass, const QVariantMap &properties);

// Makes Node and Nodes known to the bus. Idempotent.
void registerTypes();

// The error message for a failed reply, and back.
QString errorMessage(int number, const QString &text);
ScriptReply replyFromError(const QString &message);

// Calls of the model as a client makes them, each answering within `timeLimitMs`; a bus failure is a
// reply with the error -10000 and the bus's message.
class Client
{
public:
    explicit Client(const QDBusConnection &connection = QDBusConnection::sessionBus(), int timeLimitMs = 10000);

    ScriptReply make(const Descriptor &parameters, const Descriptor &attributes = Descriptor::record());
    ScriptReply get(const Descriptor &specifier);
    ScriptReply set(const Descriptor &specifier, const Descriptor &value);
    ScriptReply open(const Descriptor &file);

private:
    ScriptReply call(const QString &method, const QList<Descriptor> &arguments);

    QDBusConnection m_connection;
    int m_timeLimitMs;
};

} // namespace Scripting::Bus

QDBusArgument &operator<<(QDBusArgument &argument, const Scripting::Bus::Node &node);
const QDBusArgument &operator>>(const QDBusArgument &argument, Scripting::Bus::Node &node);

Q_DECLARE_METATYPE(Scripting::Bus::Node)
Q_DECLARE_METATYPE(Scripting::Bus::Nodes)
