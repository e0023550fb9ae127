/*
 * Carries a share from the menu to the export program. When a share dialog opens for the program
 * whose identifier equals the deployment's export identifier, it waits until that program runs. It
 * then asks the program over the scripting bus to make an asset and reads the asset's properties.
 * Next it writes the bundled movie and a description file into the location the program names, and
 * opens both documents there. Every failure prints a reason and emits finished(false); only the
 * final hand-over emits finished(true).
 */
#include "ShareRoad.h"

#include "ExportHandOver.h"
#include "ShareMenu.h"

#include "ExportApplication/Scripting/DescriptorConversions.h"
#include "ExportApplication/Scripting/ObjectSpecifier.h"
#include "ExportApplication/Scripting/ScriptingBus.h"
#include "ExportApplication/Scripting/ScriptingDictionary.h"
#include "ExportApplication/Scripting/SystemLog.h"
#include "Platform/Bundle.h"
#include "Platform/Deployment.h"
#include "Platform/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

using namespace Scripting;

namespace {

const QString shareIdKey = QStringLiteral("com.apple.proapps.share.id");

// A description file naming the shared project and its share id.
QByteArray description(const QString &name, const QString &shareId)
{
    // Both values are HTML-escaped so that a project name like A&B becomes A&amp;B and the XML
    // stays well formed.
    QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<fcpxml version=\"1.10\">\n"
                                  "  <project name=\"%1\" uid=\"%2\"/>\n</fcpxml>\n");
    return text.arg(name.toHtmlEscaped(), shareId.toHtmlEscaped()).toUtf8();
}

bool replaceFile(const QString &path, const QByteArray &contents)
{
    QFile file(path);
    // Truncate replaces an older file, and a short write counts as failure.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(contents) == contents.size();
}

} // namespace

ShareRoad::ShareRoad(ShareMenu &menu, std::function<QString()> projectName, QObject *parent)
    : QObject(parent)
    , m_projectName(std::move(projectName))
{
    connect(&menu, &ShareMenu::shareDialogOpened, this, [this](const QString &, const QString &program) {
        // Test items carry an empty program, so they never start a share.
        if (program != Platform::Deployment::exportIdentifier())
            return;
        // A missing callback or an empty name falls back to "Untitled Project".
        const QString name = m_projectName ? m_projectName() : QString();
        share(name.isEmpty() ? QStringLiteral("Untitled Project") : name,
              Platform::Bundle::main().pathForResource(QStringLiteral("ExportedMovie"), QStringLiteral("mov")));
    });
}

void ShareRoad::fail(const QString &reason)
{
    Platform::printLine(QStringLiteral("Error: standin-host share: ") + reason);
    // Callers return right after calling this, which ends the road at that step.
    emit finished(false);
}

void ShareRoad::share(const QString &name, const QString &moviePath)
{
    Platform::printLine(QStringLiteral("standin-host: sharing ") + name);
    // Making and rendering wait in this callback until the export program runs; otherwise its
    // error goes to fail.
    ExportHandOver::whenRunning([this, name, moviePath](const std::optional<QString> &error) {
        if (error)
            return fail(*error);
        makeAndRender(name, moviePath);
    });
}

void ShareRoad::makeAndRender(const QString &name, const QString &moviePath)
{
    Bus::Client exportProgram;
    // A fresh uppercase UUID without braces is stored both in the asset's metadata and as the
    // description's uid, so the two can be matched.
    const QString shareId = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const ScriptReply made = exportProgram.make(Bus::makeParameters(
        Dictionary::assetClass, {{QStringLiteral("name"), name},
                                 {QStringLiteral("metadata"), QVariantMap{{shareIdKey, shareId}}},
                                 {QStringLiteral("dataOptions"), QVariantMap{{QStringLiteral("quality"), QStringLiteral("standard")}}}}));
    // A failed reply and a result that is not an object specifier both end here, with the reply's
    // error number and string.
    const std::optional<ObjectSpecifier> asset = made.failed() ? std::nullopt : specifierFromDescriptor(made.result);
    if (!asset)
        return fail(QStringLiteral("make answered %1 %2").arg(made.errorNumber).arg(made.errorString));
    Platform::printLine(QStringLiteral("standin-host: export asset made: ") + asset->value.toString());

    QVariantMap location;
    for (const QString &key : {QStringLiteral("locationInfo"), QStringLiteral("libraryInfo"), QStringLiteral("metadata"),
                               QStringLiteral("dataOptions")}) {
        // Each property is fetched through a property specifier on the asset. A missing value
        // becomes a null variant. Only locationInfo is kept; the others are just logged.
        const ScriptReply reply = exportProgram.get(specifierDescriptor(propertySpecifier(*asset, key)));
        if (reply.failed())
            return fail(QStringLiteral("get %1 answered %2 %3").arg(key).arg(reply.errorNumber).arg(reply.errorString));
        const QVariant value = reply.result.type() == DescType::missingValue ? QVariant() : objectValue(reply.result);
        Platform::printLine(QStringLiteral("standin-host: export asset %1: %2").arg(key, SystemLog::describe(value)));
        if (key == QLatin1String("locationInfo"))
            location = value.toMap();
    }

    // The folder and base name come from the export program: they must name a file in that folder.
    const QUrl folderURL(location.value(QStringLiteral("folder")).toString());
    const QString basename = location.value(QStringLiteral("basename")).toString();
    if (!folderURL.isLocalFile() || basename.isEmpty() || basename.contains(u'/') || basename == QLatin1String(".")
        || basename == QLatin1String(".."))
        return fail(QStringLiteral("the asset's location is not a file in a folder: ") + SystemLog::describe(location));
    const QDir folder(folderURL.toLocalFile());
    const QString movie = folder.filePath(basename + QStringLiteral(".mov"));
    const QString descriptionFile = folder.filePath(basename + QStringLiteral(".fcpxml"));

    QFile source(moviePath);
    if (moviePath.isEmpty() || !source.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("no movie to render at ") + moviePath);
    // The movie is written first; if the description then cannot be written, the movie stays.
    if (!replaceFile(movie, source.readAll()) || !replaceFile(descriptionFile, description(name, shareId)))
        return fail(QStringLiteral("cannot write into ") + folder.path());
    Platform::printLine(QStringLiteral("standin-host: movie written to ") + movie);

    // Both files go over in one call, and finished(true) comes only when that call reports no
    // error.
    ExportHandOver::openDocuments({QUrl::fromLocalFile(movie), QUrl::fromLocalFile(descriptionFile)},
                                  [this](const std::optional<QString> &error) {
                                      if (error)
                                          return fail(*error);
                                      Platform::printLine(QStringLiteral("standin-host: handed the export to Quorvella Export"));
                                      emit finished(true);
                                  });
}
