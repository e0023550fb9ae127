/*
 * Carries scripting requests over D-Bus by flattening each descriptor into a pre-order list of
 * nodes and rebuilding it on the far side. Each node holds its kind, type, bytes, its keyword as a
 * record field and its count of children, which follow it directly. overLimits bounds node count
 * and bytes, and unflatten must consume every node. Client sends Make, Get, Set and Open as
 * blocking calls; a script error crosses as a D-Bus error whose text errorMessage writes as
 * "number: message" and replyFromError reads back.
 */
#include "ExportApplication/Scripting/ScriptingBus.h"

#include "ExportApplication/ExportLimits.h"
#include "ExportApplication/Scripting/DescriptorConversions.h"
#include "ExportApplication/Scripting/ScriptingDictionary.h"
#include "Platform/Deployment.h"

#include <QDBusMessage>
#include <QDBusMetaType>

namespace Scripting::Bus {

namespace {

constexpr quint32 valueKind = 0;
constexpr quint32 listKind = 1;
constexpr quint32 recordKind = 2;
// Bounds the recursion in readNode, so deeply nested nodes cannot exhaust the stack.
constexpr int deepest = 64; // a record in a list in a record ... never goes near this

// Writes the node, then each item followed by its own subtree. A record with two plain fields
// becomes three nodes: the record with 2 children, then each field with its keyword. Items count
// from 1, hence keywords.at(i - 1); list items and the top node carry 0.
void flattenInto(const Descriptor &descriptor, quint32 keyword, Nodes &nodes)
{
    Node node;
    node.kind = descriptor.isRecord() ? recordKind : descriptor.isList() ? listKind : valueKind;
    node.type = descriptor.type();
    node.data = descriptor.data();
    node.keyword = keyword;
    node.children = quint32(descriptor.numberOfItems());
    nodes.append(node);
    const QList<FourCharCode> keywords = descriptor.keywords();
    for (qsizetype i = 1; i <= descriptor.numberOfItems(); ++i)
        flattenInto(descriptor.item(i), descriptor.isRecord() ? keywords.at(i - 1) : 0, nodes);
}

// Reads the node at `next` and its children; none when the nodes run out or nest too deep.
std::optional<Descriptor> readNode(const Nodes &nodes, qsizetype &next, int depth)
{
    if (next >= nodes.size() || depth > deepest)
        return std::nullopt;
    const Node &node = nodes.at(next++);
    if (node.kind == valueKind)
        return node.children == 0 ? std::optional<Descriptor>(Descriptor(node.type, node.data)) : std::nullopt;
    if (node.kind != listKind && node.kind != recordKind)
        return std::nullopt;
    // Each child takes at least one node: more children than nodes left is a lie.
    if (node.children > quint64(nodes.size() - next))
        return std::nullopt;
    if (node.kind == listKind) {
        Descriptor list = Descriptor::list();
        for (quint32 i = 0; i < node.children; ++i) {
            const std::optional<Descriptor> child = readNode(nodes, next, depth + 1);
            if (!child)
                return std::nullopt;
            list.insert(*child, 0);
        }
        return list;
    }
    // Fields are gathered and made into the record at once: looking each keyword up in the fields so
    // far would take time growing with the square of their number.
    QList<std::pair<FourCharCode, Descriptor>> fields;
    fields.reserve(node.children);
    for (quint32 i = 0; i < node.children; ++i) {
        // The keyword is taken from the child's own node before readNode moves `next` past it and
        // its subtree.
        const quint32 keyword = next < nodes.size() ? nodes.at(next).keyword : 0;
        std::optional<Descriptor> child = readNode(nodes, next, depth + 1);
        if (!child)
            return std::nullopt;
        fields.append({keyword, std::move(*child)});
    }
    return Descriptor::recordWithFields(node.type, fields);
}

} // namespace

QString objectPath() { return QStringLiteral("/com/quorvella/fcp/export/Scripting"); }
QString interfaceName() { return QStringLiteral("com.quorvella.fcp.export.Scripting"); }
QString errorName() { return QStringLiteral("com.quorvella.fcp.export.ScriptError"); }

Nodes flatten(const Descriptor &descriptor)
{
    Nodes nodes;
    flattenInto(descriptor, 0, nodes);
    return nodes;
}

std::optional<QString> overLimits(const Nodes &nodes)
{
    // Checks run in this order: node count, then each value's size, then the sum. The message of
    // the first bound exceeded is returned.
    if (nodes.size() > ExportLimits::descriptorNodes)
        return QStringLiteral("The descriptor has %1 nodes; the program takes at most %2.")
            .arg(nodes.size())
            .arg(ExportLimits::descriptorNodes);
    qsizetype bytes = 0;
    for (const Node &node : nodes) {
        if (node.data.size() > ExportLimits::valueBytes)
            return QStringLiteral("A value of the descriptor holds %1 bytes; the program takes at most %2 (64 KiB) in one value.")
                .arg(node.data.size())
                .arg(ExportLimits::valueBytes);
        bytes += node.data.size();
    }
    if (bytes > ExportLimits::descriptorBytes)
        return QStringLiteral("The descriptor's values hold %1 bytes; the program takes at most %2 (1 MiB) in one descriptor.")
            .arg(bytes)
            .arg(ExportLimits::descriptorBytes);
    return std::nullopt;
}

std::optional<Descriptor> unflatten(const Nodes &nodes)
{
    qsizetype next = 0;
    std::optional<Descriptor> descriptor = readNode(nodes, next, 0);
    // Nodes left over after the first whole tree make the list invalid, so one list carries
    // exactly one descriptor.
    if (!descriptor || next != nodes.size())
        return std::nullopt;
    return descriptor;
}

// Properties whose keys have no dictionary code are dropped without error; the rest go into the
// properties record beside the object class.
Descriptor makeParameters(FourCharCode objectClass, const QVariantMap &properties)
{
    Descriptor record = Descriptor::record();
    for (auto it = properties.cbegin(); it != properties.cend(); ++it)
        if (const auto code = Dictionary::propertyCode(it.key()))
            record.setField(*code, descriptorWithObject(it.value()));
    Descriptor parameters = Descriptor::record();
    parameters.setField(Keyword::objectClass, Descriptor::typeCode(objectClass));
    parameters.setField(Keyword::properties, record);
    return parameters;
}

void registerTypes()
{
    // The static's initializer runs once even with concurrent callers, so every Client can call
    // this.
    static const bool registered = [] {
        qDBusRegisterMetaType<Node>();
        qDBusRegisterMetaType<Nodes>();
        return true;
    }();
    Q_UNUSED(registered);
}

QString errorMessage(int number, const QString &text)
{
    return QStringLiteral("%1: %2").arg(number).arg(text);
}

// Reverses errorMessage: "5: No such asset" gives number 5 and text "No such asset". When there is
// no ": " after at least one character, the part before it is not an integer, or the number is 0,
// the whole message is kept with -10000, so a failed reply never has number 0.
ScriptReply replyFromError(const QString &message)
{
    const qsizetype colon = message.indexOf(QLatin1String(": "));
    bool ok = false;
    const int number = colon > 0 ? message.left(colon).toInt(&ok) : 0;
    if (!ok || number == 0)
        return ScriptReply{Descriptor(), -10000, message};
    return ScriptReply{Descriptor(), number, message.mid(colon + 2)};
}

Client::Client(const QDBusConnection &connection, int timeLimitMs)
    : m_connection(connection)
    , m_timeLimitMs(timeLimitMs)
{
    registerTypes();
}

ScriptReply Client::call(const QString &method, const QList<Descriptor> &arguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall(Platform::Deployment::exportIdentifier(), objectPath(),
                                                          interfaceName(), method);
    for (const Descriptor &argument : arguments)
        message << QVariant::fromValue(flatten(argument));
    // Blocks this thread until the answer comes or m_timeLimitMs passes; a timeout or any other
    // bus error that is not a script error becomes -10000 with the bus's message.
    const QDBusMessage answer = m_connection.call(message, QDBus::Block, m_timeLimitMs);
    if (answer.type() == QDBusMessage::ErrorMessage) {
        if (answer.errorName() == errorName())
            return replyFromError(answer.errorMessage());
        return ScriptReply{Descriptor(), -10000, answer.errorMessage()};
    }
    // An answer with no arguments is a success with a null result.
    if (answer.arguments().isEmpty())
        return ScriptReply{};
    // Only the first argument is read; a node list that does not rebuild one whole descriptor
    // becomes an error reply.
    const Nodes nodes = qdbus_cast<Nodes>(answer.arguments().first());
    const std::optional<Descriptor> result = unflatten(nodes);
    if (!result)
        return ScriptReply{Descriptor(), -10000, QStringLiteral("The answer is not a descriptor.")};
    return ScriptReply{*result, 0, {}};
}

ScriptReply Client::make(const Descriptor &parameters, const Descriptor &attributes)
{
    return call(QStringLiteral("Make"), {parameters, attributes});
}

ScriptReply Client::get(const Descriptor &specifier)
{
    return call(QStringLiteral("Get"), {specifier});
}

ScriptReply Client::set(const Descriptor &specifier, const Descriptor &value)
{
    return call(QStringLiteral("Set"), {specifier, value});
}

ScriptReply Client::open(const Descriptor &file)
{
    return call(QStringLiteral("Open"), {file});
}

} // namespace Scripting::Bus

// Both operators must stream the five fields in the same order, which also fixes the D-Bus
// structure's signature.
QDBusArgument &operator<<(QDBusArgument &argument, const Scripting::Bus::Node &node)
{
    argument.beginStructure();
    argument << node.kind << node.type << node.data << node.keyword << node.children;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, Scripting::Bus::Node &node)
{
    argument.beginStructure();
    argument >> node.kind >> node.type >> node.data >> node.keyword >> node.children;
    argument.endStructure();
    return argument;
}
