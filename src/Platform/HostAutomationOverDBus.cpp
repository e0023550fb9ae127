#include "Platform/HostAutomationOverDBus.h"

#include "Platform/Applications.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>

namespace Platform {

namespace HostAutomationBus {

QString serviceName() { return QStringLiteral("com.quorvella.standin.host"); }
QString objectPath() { return QStringLiteral("/com/quorvella/standin/host"); }
QString interfaceName() { return QStringLiteral("com.quorvella.standin.HostAutomation"); }
QString scriptErrorName() { return QStringLiteral("com.quorvella.standin.HostAutomation.ScriptError"); }

void registerTypes()
{
    qDBusRegisterMetaType<ShareMenuItem>();
    qDBusRegisterMetaType<QList<ShareMenuItem>>();
}

} // namespace HostAutomationBus

QDBusArgument &operator<<(QDBusArgument &argument, const ShareMenuItem &item)
{
    argument.beginStructure();
    argument << item.title << item.enabled;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, ShareMenuItem &item)
{
    argument.beginStructure();
    argument >> item.title >> item.enabled;
    argument.endStructure();
    return argument;
}

namespace {

// How long the editor may take to start.
constexpr int editorStartLimitMs = 30000;

// One blocking call, with the editor started first when it does not run, as a script addressed to it
// would; the reply, or the failure as a script error.
ScriptResult call(const QDBusConnection &connection, const QString &method, const QVariantList &arguments,
                  QDBusMessage *reply = nullptr)
{
    if (connection.isConnected())
        if (const std::optional<QString> error
            = Applications::launchAndWait(HostAutomationBus::serviceName(), editorStartLimitMs))
            return ScriptError{*error};
    QDBusMessage message = QDBusMessage::createMethodCall(HostAutomationBus::serviceName(),
                                                          HostAutomationBus::objectPath(),
                                                          HostAutomationBus::interfaceName(), method);
    message.setArguments(arguments);
    const QDBusMessage answer = connection.call(message);
    if (answer.type() == QDBusMessage::ErrorMessage) {
        const QString text = answer.errorMessage();
        return ScriptError{text.isEmpty() ? std::nullopt : std::optional<QString>(text)};
    }
    if (answer.type() != QDBusMessage::ReplyMessage)
        return ScriptError{QStringLiteral("The editor gave no answer.")};
    if (reply)
        *reply = answer;
    return std::nullopt;
}

} // namespace

HostAutomationOverDBus::HostAutomationOverDBus(const QDBusConnection &connection) : m_connection(connection)
{
    HostAutomationBus::registerTypes();
}

ScriptResult HostAutomationOverDBus::importDestinationFile(const QString &path)
{
    return call(m_connection, QStringLiteral("ImportDestination"), {path});
}

ScriptResult HostAutomationOverDBus::checkShareMenuItem(const QString &title)
{
    return call(m_connection, QStringLiteral("CheckShareMenuItem"), {title});
}

ScriptResult HostAutomationOverDBus::pickShareMenuItem(const QString &title)
{
    return call(m_connection, QStringLiteral("PickShareMenuItem"), {title});
}

ScriptResult HostAutomationOverDBus::listShareMenuItems(QList<ShareMenuItem> &items)
{
    QDBusMessage reply;
    if (ScriptResult failure = call(m_connection, QStringLiteral("ShareMenuItems"), {}, &reply))
        return failure;
    if (reply.signature() != QLatin1String("a(sb)"))
        return ScriptError{QStringLiteral("The editor's share menu could not be read.")};
    items = qdbus_cast<QList<ShareMenuItem>>(reply.arguments().at(0));
    return std::nullopt;
}

} // namespace Platform
