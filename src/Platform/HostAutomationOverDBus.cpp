#include "Platform/HostAutomationOverDBus.h"

#include "Platform/Applications.h"

#include <QDBusArgument>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QPointer>
#include <QTimer>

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

using Answer = std::function<void(const ScriptResult &result, const QDBusMessage &reply)>;

ScriptResult resultOf(const QDBusMessage &answer)
{
    if (answer.type() == QDBusMessage::ErrorMessage) {
        const QString text = answer.errorMessage();
        return ScriptError{text.isEmpty() ? std::nullopt : std::optional<QString>(text)};
    }
    if (answer.type() != QDBusMessage::ReplyMessage)
        return ScriptError{QStringLiteral("The editor gave no answer.")};
    return std::nullopt;
}

// Sends the call and hands its answer, or its failure as a script error, to `answer` from the event
// loop unless `context` has gone.
void send(const QDBusConnection &connection, const QString &method, const QVariantList &arguments, QObject *context,
          Answer answer)
{
    QDBusMessage message = QDBusMessage::createMethodCall(HostAutomationBus::serviceName(),
                                                          HostAutomationBus::objectPath(),
                                                          HostAutomationBus::interfaceName(), method);
    message.setArguments(arguments);
    if (!connection.isConnected()) {
        // A call on it would never end.
        const QDBusError error = connection.lastError();
        const QString text = error.isValid() ? error.message() : QStringLiteral("Not connected to D-Bus server");
        QTimer::singleShot(0, context, [text, answer = std::move(answer)] { answer(ScriptError{text}, QDBusMessage()); });
        return;
    }
    // Not the context's child: an end that takes the context away inside the answer's own handling
    // (an alert's modal loop) must not delete the watcher under it.
    auto *watcher = new QDBusPendingCallWatcher(connection.asyncCall(message));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [watcher, connection, caller = QPointer<QObject>(context), answer = std::move(answer)] {
                         watcher->deleteLater();
                         // A lost bus fails the call just before it tells of its loss: the loss
                         // ends whoever waits, and must find nothing done on a failure it caused.
                         if (!caller || !connection.isConnected())
                             return;
                         const QDBusMessage reply = watcher->reply();
                         answer(resultOf(reply), reply);
                     });
}

// One call, with the editor started first when it does not run, as a script addressed to it would.
void call(const QDBusConnection &connection, const QString &method, const QVariantList &arguments, QObject *context,
          Answer answer)
{
    if (!connection.isConnected())
        return send(connection, method, arguments, context, std::move(answer));
    // launch() answers only while `context` lives.
    Applications::launch(
        connection, HostAutomationBus::serviceName(), context,
        [connection, method, arguments, context,
         answer = std::move(answer)](const std::optional<QString> &error) mutable {
            if (error)
                answer(ScriptError{*error}, QDBusMessage());
            else
                send(connection, method, arguments, context, std::move(answer));
        },
        editorStartLimitMs);
}

} // namespace

HostAutomationOverDBus::HostAutomationOverDBus(const QDBusConnection &connection) : m_connection(connection)
{
    HostAutomationBus::registerTypes();
}

void HostAutomationOverDBus::importDestinationFile(const QString &path, QObject *context, Completion done)
{
    call(m_connection, QStringLiteral("ImportDestination"), {path}, context,
         [done = std::move(done)](const ScriptResult &result, const QDBusMessage &) { done(result); });
}

void HostAutomationOverDBus::checkShareMenuItem(const QString &title, QObject *context, Completion done)
{
    call(m_connection, QStringLiteral("CheckShareMenuItem"), {title}, context,
         [done = std::move(done)](const ScriptResult &result, const QDBusMessage &) { done(result); });
}

void HostAutomationOverDBus::pickShareMenuItem(const QString &title, QObject *context, Completion done)
{
    call(m_connection, QStringLiteral("PickShareMenuItem"), {title}, context,
         [done = std::move(done)](const ScriptResult &result, const QDBusMessage &) { done(result); });
}

void HostAutomationOverDBus::listShareMenuItems(QObject *context, ListCompletion done)
{
    call(m_connection, QStringLiteral("ShareMenuItems"), {}, context,
         [done = std::move(done)](const ScriptResult &result, const QDBusMessage &reply) {
             if (result)
                 return done(result, {});
             if (reply.signature() != QLatin1String("a(sb)"))
                 return done(ScriptError{QStringLiteral("The editor's share menu could not be read.")}, {});
             done(std::nullopt, qdbus_cast<QList<ShareMenuItem>>(reply.arguments().at(0)));
         });
}

} // namespace Platform
