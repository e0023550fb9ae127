/*
 * Carries out the scripting make command. It reads the class and the properties from the evaluated
 * arguments and makes a document for the document class. For the asset class it picks a document,
 * checks the name and the working folder, and asks Document::addAssetAtLocation for the asset.
 * Every failure goes through fail(), which records the script error number and text that
 * scriptErrorNumber() and scriptErrorString() report, and answers with no specifier.
 */
#include "ExportApplication/Scripting/MakeCommand.h"

#include "ExportApplication/DocumentController/DocumentController.h"
#include "ExportApplication/Scripting/ScriptingDictionary.h"
#include "ExportApplication/Scripting/SystemLog.h"

#include <QDir>
#include <QFileInfo>

namespace Scripting {

MakeCommand::MakeCommand(DocumentController &controller, QString workingFolder, QVariant directParameter,
                         QVariantMap evaluatedArguments, std::optional<Descriptor> currentEvent)
    : m_controller(controller)
    , m_workingFolder(std::move(workingFolder))
    , m_directParameter(std::move(directParameter))
    , m_evaluatedArguments(std::move(evaluatedArguments))
    , m_currentEvent(std::move(currentEvent))
{
}

// Keeps the latest failure; it is meaningful only when no specifier came back.
std::optional<ObjectSpecifier> MakeCommand::fail(int number, const QString &text)
{
    m_errorNumber = number;
    m_errorString = text;
    return std::nullopt;
}

std::optional<ObjectSpecifier> MakeCommand::performDefaultImplementation()
{
    SystemLog::info(QStringLiteral("MakeCommand performDefaultImplementation"));
    SystemLog::info(QStringLiteral("The direct parameter is: '%1'").arg(SystemLog::logged(m_directParameter)));
    SystemLog::info(QStringLiteral("The other parameters are: '%1'").arg(SystemLog::logged(m_evaluatedArguments)));

    // ObjectClass holds the class code as a number; KeyDictionary, when valid, holds the map of
    // properties.
    const QVariant objectClass = m_evaluatedArguments.value(QStringLiteral("ObjectClass"));
    const QVariant keyDictionary = m_evaluatedArguments.value(QStringLiteral("KeyDictionary"));
    if (!objectClass.isValid()) {
        SystemLog::info(QStringLiteral("No object class specified, so aborting!"));
        return fail(ScriptError::parameterMissing, QStringLiteral("No object class specified."));
    }

    // Any class but the asset goes to makeDocument, which itself refuses everything but the
    // document class.
    if (FourCharCode(objectClass.toULongLong()) != Dictionary::assetClass) {
        const std::optional<ObjectSpecifier> result = makeDocument();
        SystemLog::info(QStringLiteral("Invoke the standard implementation by the super class"));
        return result;
    }

    SystemLog::info(QStringLiteral("classes match"));
    // The document to add to is the current one, else the controller's first, else a new untitled
    // one that is displayed.
    Document *document = m_controller.currentDocument();
    if (!document && !m_controller.documents().isEmpty()) {
        SystemLog::info(QStringLiteral("Picking the first document..."));
        document = m_controller.documents().first();
    }
    if (!document) {
        SystemLog::info(QStringLiteral("Creating a new document..."));
        std::optional<DocumentError> error;
        document = m_controller.openUntitledDocumentAndDisplay(true, error);
        // Without a document, the controller's error text, or an empty one, is reported.
        if (!document)
            return fail(ScriptError::eventFailed, error ? error->localizedDescription() : QString());
    }

    QVariant name;
    QVariantMap metadata;
    QVariantMap dataOptions;
    if (keyDictionary.isValid()) {
        SystemLog::info(QStringLiteral("properties aren't nil"));
        // Properties other than name, metadata and dataOptions are ignored; a metadata or
        // dataOptions value that is not a map becomes an empty map through toMap.
        const QVariantMap properties = keyDictionary.toMap();
        name = properties.value(QStringLiteral("name"));
        const QVariant metadataParameter = properties.value(QStringLiteral("metadata"));
        const QVariant dataOptionsParameter = properties.value(QStringLiteral("dataOptions"));
        SystemLog::info(QStringLiteral("nameParameter: ") + SystemLog::logged(name));
        SystemLog::info(QStringLiteral("metadataParameter: ") + SystemLog::logged(metadataParameter));
        SystemLog::info(QStringLiteral("dataOptionsParameter: ") + SystemLog::logged(dataOptionsParameter));
        metadata = metadataParameter.toMap();
        dataOptions = dataOptionsParameter.toMap();
    }
    // Without a name the asset would have no files to point at.
    if (name.toString().isEmpty()) {
        SystemLog::info(QStringLiteral("No name specified, so aborting!"));
        return fail(ScriptError::parameterMissing, QStringLiteral("The asset needs a name."));
    }

    // The name becomes the files' name inside the working folder, and nothing else.
    const QString baseName = name.toString();
    // Rejects a slash, a NUL character, "." and "..", so the name is a single component inside the
    // working folder: "../x" or "a/b" fails with wrongDataType.
    if (baseName.contains(u'/') || baseName.contains(QChar(0)) || baseName == QLatin1String(".")
        || baseName == QLatin1String("..")) {
        SystemLog::info(QStringLiteral("The name is no file name, so aborting!"));
        return fail(ScriptError::wrongDataType, QStringLiteral("The asset's name cannot name a file: %1").arg(SystemLog::logged(baseName)));
    }

    // The level is only logged; nothing below depends on it.
    const qint32 level = appleEventUserInteractionLevel();
    SystemLog::info(QStringLiteral("User interaction level: %1 (no user interface is shown)").arg(level));

    // The program's own export folder, never whatever the working directory happens to be.
    SystemLog::info(QStringLiteral("Writing files to current directory: ") + m_workingFolder);
    // Fails when no folder is set, when it cannot be made (mkpath also makes missing parents) or
    // when it is not writable.
    if (m_workingFolder.isEmpty() || !QDir().mkpath(m_workingFolder) || !QFileInfo(m_workingFolder).isWritable()) {
        SystemLog::error(QStringLiteral("performDefaultImplementation: cannot write into ") + m_workingFolder);
        return fail(ScriptError::eventFailed, QStringLiteral("Cannot write into %1.").arg(m_workingFolder));
    }

    // The folder URL ends in a slash so that it names the folder itself; the asset is to have both
    // a media and a description file under the base name.
    const QVariantMap location{
        {QStringLiteral("folder"), QUrl::fromLocalFile(QDir(m_workingFolder).absolutePath() + u'/')},
        {QStringLiteral("basename"), baseName},
        {QStringLiteral("hasMedia"), true},
        {QStringLiteral("hasDescription"), true},
    };
    std::optional<DocumentError> error;
    // No mediaLater is passed, so any media loading the document does happens within this call.
    const Document::Position position = document->addAssetAtLocation(location, false, metadata, dataOptions, &error);
    const QList<std::shared_ptr<Asset>> assets = document->assets();
    // notFound is the largest Position, so it fails here like any position past the list; the
    // document's error text is used when it gave one.
    if (position >= Document::Position(assets.size()))
        return fail(ScriptError::eventFailed, error ? error->localizedDescription() : QStringLiteral("The asset could not be made."));
    // The list is taken after the add, so the position indexes the asset just found or made.
    return assets.at(qsizetype(position))->objectSpecifier();
}

std::optional<ObjectSpecifier> MakeCommand::makeDocument()
{
    // The standard make knows one other class of the dictionary: the document.
    if (FourCharCode(m_evaluatedArguments.value(QStringLiteral("ObjectClass")).toULongLong()) != Dictionary::documentClass)
        return fail(ScriptError::cannotMakeClass, QStringLiteral("Can\u2019t make this class."));
    // The same as the untitled document made for an asset: it is made and displayed, and a failure
    // carries the controller's text.
    std::optional<DocumentError> error;
    Document *document = m_controller.openUntitledDocumentAndDisplay(true, error);
    if (!document)
        return fail(ScriptError::eventFailed, error ? error->localizedDescription() : QString());
    return document->objectSpecifier();
}

qint32 MakeCommand::appleEventUserInteractionLevel() const
{
    SystemLog::info(QStringLiteral("appleEventUserInteractionLevel triggered"));
    if (!m_currentEvent)
        return 0;
    const std::optional<Descriptor> level = m_currentEvent->field(Keyword::interactionLevel);
    return level ? level->int32Value() : 0;
}

} // namespace Scripting
