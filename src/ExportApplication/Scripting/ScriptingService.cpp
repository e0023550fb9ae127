#include "ExportApplication/Scripting/ScriptingService.h"

#include "ExportApplication/Scripting/MakeCommand.h"
#include "ExportApplication/Scripting/ScriptingModel.h"
#include "Platform/Log.h"

#include <QDBusError>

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

Bus::Nodes ScriptingService::answer(const ScriptReply &reply)
{
    if (!reply.failed())
        return Bus::flatten(reply.result);
    // The editor shows the text to the user, and it may hold a file's name: one line, in the order
    // it was written.
    if (calledFromDBus())
        sendErrorReply(Bus::errorName(), Bus::errorMessage(reply.errorNumber, Platform::oneLine(reply.errorString)));
    return {};
}

std::optional<Descriptor> ScriptingService::argument(const Bus::Nodes &nodes)
{
    // Measured before it is read: reading and logging a tree grow with it, and the editor's requests are small.
    if (const std::optional<QString> refusal = Bus::overLimits(nodes)) {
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
    const auto event = madeOf ? argument(attributes) : std::nullopt;
    if (!madeOf || !event)
        return {};
    return answer(m_model.make(*madeOf, *event));
}

Bus::Nodes ScriptingService::Get(const Bus::Nodes &specifier)
{
    const auto object = argument(specifier);
    return object ? answer(m_model.get(*object)) : Bus::Nodes();
}

void ScriptingService::Set(const Bus::Nodes &specifier, const Bus::Nodes &value)
{
    const auto object = argument(specifier);
    const auto newValue = object ? argument(value) : std::nullopt;
    if (object && newValue)
        answer(m_model.set(*object, *newValue));
}

Bus::Nodes ScriptingService::Open(const Bus::Nodes &file)
{
    const auto url = argument(file);
    return url ? answer(m_model.open(*url)) : Bus::Nodes();
}

} // namespace Scripting
