/*
 * Serves the scripting model's make, get, set and open over D-Bus. Each slot turns its node
 * arguments into descriptors through argument(), then hands a command to serve(). For a call that
 * came over the bus, serve() delays the reply and parks the message in m_waiting until the model
 * hands over its answer, which answerTo() turns into the reply. refuse() fails every parked call
 * and makes serve() turn later calls away, so a parked call gets one answer, from whichever comes
 * first.
 */
#include "ExportApplication/Scripting/ScriptingService.h"

#include "ExportApplication/Scripting/MakeCommand.h"
#include "ExportApplication/Scripting/ScriptingModel.h"
#include "Platform/Log.h"

#include <QDBusError>
#include <QPointer>

#include <utility>

namespace Scripting {

ScriptingService::ScriptingService(ScriptingModel &model, QObject *parent)
    : QObject(parent)
    , m_model(model)
{
    Bus::registerTypes();
}

bool ScriptingService::registerOn(QDBusConnection &bus, QString &error)
{
    if (!bus.registerObject(Bus::objectPath(), Bus::interfaceName(), this, QDBusConnection::ExportAllSlots)) {
        error = QStringLiteral("The object %1 cannot be registered.").arg(Bus::objectPath());
        return false;
    }
    return true;
}

void ScriptingService::refuse(const QString &reason)
{
    m_refusal = reason;
    // The map is emptied before the errors go out, so an answer the model hands over later finds
    // no entry under its call number and sends nothing.
    const auto waiting = std::exchange(m_waiting, {});
    for (auto it = waiting.cbegin(); it != waiting.cend(); ++it)
        QDBusConnection(it->first).send(it->second.createErrorReply(QDBusError::Failed, reason));
}

QDBusMessage ScriptingService::answerTo(const QDBusMessage &call, const ScriptReply &reply)
{
    // The editor shows the text to the user, and it may hold a file's name: one line, in the order
    // it was written.
    if (reply.failed())
        return call.createErrorReply(Bus::errorName(), Bus::errorMessage(reply.errorNumber, Platform::oneLine(reply.errorString)));
    // A set answers with nothing; the other commands with their result.
    if (call.member() == QLatin1String("Set"))
        return call.createReply();
    return call.createReply(QVariant::fromValue(Bus::flatten(reply.result)));
}

void ScriptingService::serve(const std::function<void(const ScriptingModel::Answer &answer)> &command)
{
    // A call made directly rather than over the bus still runs, but its answer is dropped.
    if (!calledFromDBus()) {
        command([](const ScriptReply &) {});
        return;
    }
    if (!m_refusal.isEmpty()) {
        sendErrorReply(QDBusError::Failed, m_refusal);
        return;
    }
    // With the reply delayed, the empty value the slot returns is not sent; the reply goes out
    // from the answer below.
    setDelayedReply(true);
    // Numbers start at 1 and rise, so m_waiting, a QMap, keeps the calls in arrival order.
    const quint64 call = ++m_calls;
    m_waiting.insert(call, {connection().name(), message()});
    command([self = QPointer<ScriptingService>(this), call](const ScriptReply &reply) {
        // Once only, and not after the program's end refused it.
        if (!self)
            return;
        auto waiting = self->m_waiting.take(call);
        // take() yields a default pair when the entry is gone, already answered or refused; its
        // message is no method call, so nothing is sent.
        if (waiting.second.type() == QDBusMessage::MethodCallMessage)
            QDBusConnection(waiting.first).send(answerTo(waiting.second, reply));
    });
}

std::optional<Descriptor> ScriptingService::argument(const Bus::Nodes &nodes)
{
    // Measured before it is read: reading and logging a tree grow with it, and the editor's requests are small.
    if (const std::optional<QString> refusal = Bus::overLimits(nodes)) {
        // A direct call gets no error reply, only the empty result.
        if (calledFromDBus())
            sendErrorReply(Bus::errorName(), Bus::errorMessage(ScriptError::eventFailed, *refusal));
        return std::nullopt;
    }
    std::optional<Descriptor> descriptor = Bus::unflatten(nodes);
    if (!descriptor && calledFromDBus())
        sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("The argument is not a descriptor."));
    return descriptor;
}

Bus::Nodes ScriptingService::Make(const Bus::Nodes &parameters, const Bus::Nodes &attributes)
{
    const auto madeOf = argument(parameters);
    // The attributes are read only when the parameters were, so at most one error reply goes out
    // for a call.
    const auto event = madeOf ? argument(attributes) : std::nullopt;
    if (madeOf && event)
        serve([&](const ScriptingModel::Answer &answer) { answer(m_model.make(*madeOf, *event)); });
    return {};
}

Bus::Nodes ScriptingService::Get(const Bus::Nodes &specifier)
{
    if (const auto object = argument(specifier))
        serve([&](const ScriptingModel::Answer &answer) { m_model.get(*object, answer); });
    return {};
}

void ScriptingService::Set(const Bus::Nodes &specifier, const Bus::Nodes &value)
{
    const auto object = argument(specifier);
    const auto newValue = object ? argument(value) : std::nullopt;
    if (object && newValue)
        serve([&](const ScriptingModel::Answer &answer) { answer(m_model.set(*object, *newValue)); });
}

Bus::Nodes ScriptingService::Open(const Bus::Nodes &file)
{
    if (const auto url = argument(file))
        serve([&](const ScriptingModel::Answer &answer) { m_model.open(*url, answer); });
    return {};
}

} // namespace Scripting
