#pragma once

#include "ExportApplication/Scripting/Descriptor.h"
#include "ExportApplication/Scripting/ObjectSpecifier.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace Scripting {

class DocumentController;

// Script error numbers the model answers with.
namespace ScriptError {
inline constexpr int parameterMissing = -1715;  // a required parameter is missing
inline constexpr int wrongDataType = -1703;     // a parameter of the wrong kind
inline constexpr int cannotMakeClass = -2710;   // the class cannot be made
inline constexpr int eventFailed = -10000;
inline constexpr int noSuchObject = -1728;
inline constexpr int accessNotAllowed = -10003;
} // namespace ScriptError

// One make command: makes (or finds) an asset in the current document at a location in the working
// folder and answers with its specifier.
class MakeCommand
{
public:
    // `evaluatedArguments` holds "ObjectClass" (the class code as a number) and "KeyDictionary" (the
    // properties); `currentEvent` is the event's attribute record, when there is one. Assets are
    // made in `workingFolder`, which is made when missing.
    MakeCommand(DocumentController &controller, QString workingFolder, QVariant directParameter,
                QVariantMap evaluatedArguments, std::optional<Descriptor> currentEvent = std::nullopt);

    // The specifier of the made object; none on failure, with scriptErrorNumber() set.
    std::optional<ObjectSpecifier> performDefaultImplementation();
    // The event's 'inte' attribute, 0 without one.
    qint32 appleEventUserInteractionLevel() const;

    int scriptErrorNumber() const { return m_errorNumber; }
    QString scriptErrorString() const { return m_errorString; }

private:
    std::optional<ObjectSpecifier> fail(int number, const QString &text);
    std::optional<ObjectSpecifier> makeDocument();

    DocumentController &m_controller;
    QString m_workingFolder;
    QVariant m_directParameter;
    QVariantMap m_evaluatedArguments;
    std::optional<Descriptor> m_currentEvent;
    int m_errorNumber = 0;
    QString m_errorString;
};

} // namespace Scripting
