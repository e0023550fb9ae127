/*
 * Hands files to the export program over the session bus. handOver turns paths into absolute file
 * URLs. openDocuments waits until whenRunning reports the program running, then sendFiles calls
 * its open-documents method without blocking. Each step reports through one Completion, which
 * carries no value on success or the error text, and handOver prints the outcome.
 */
#include "ExportHandOver.h"

#include "Platform/Applications.h"
#include "Platform/ExportProgramBus.h"
#include "Platform/Log.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QFileInfo>

namespace ExportHandOver {

namespace {

void sendFiles(const QList<QUrl> &files, Completion completion)
{
    namespace Names = Platform::ExportProgramBus;
    QStringList addresses;
    for (const QUrl &file : files)
        addresses.append(file.toString(QUrl::FullyEncoded));
    QDBusMessage call = QDBusMessage::createMethodCall(Names::serviceName(), Names::objectPath(),
                                                       Names::interfaceName(), Names::openDocumentsMethod());
    call << addresses;
    // The watcher has no parent; its finished handler schedules its deletion with deleteLater,
    // which keeps it alive until the handler has read it.
    auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher, completion] {
        watcher->deleteLater();
        if (watcher->isError())
            completion(watcher->error().message());
        else
            completion(std::nullopt);
    });
}

} // namespace

void whenRunning(Completion completion)
{
    const QString identifier = Platform::ExportProgramBus::serviceName();
    // Already running: the completion runs at once, inside this call.
    if (Platform::Applications::isRunning(identifier))
        return completion(std::nullopt);
    const QString program = Platform::Applications::urlForApplication(identifier);
    // An empty location means no installed program was found, so the call ends with this error and
    // nothing is launched.
    if (program.isEmpty())
        return completion(QStringLiteral("Quorvella Export is not installed."));
    Platform::Applications::openApplication(program, identifier, std::move(completion));
}

void openDocuments(const QList<QUrl> &files, Completion completion)
{
    // The files and the completion are copied into the lambda, because the launch may finish after
    // this call has returned.
    whenRunning([files, completion](const std::optional<QString> &error) {
        if (error)
            return completion(error);
        sendFiles(files, completion);
    });
}

void handOver(const QStringList &paths)
{
    QList<QUrl> files;
    for (const QString &path : paths)
        files.append(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
    // Only the count is kept for the success line, e.g. two paths print "Handed 2 files to
    // Quorvella Export".
    openDocuments(files, [count = files.size()](const std::optional<QString> &error) {
        Platform::printLine(error ? QStringLiteral("Error: The files could not be handed to Quorvella Export: ") + *error
                                  : QStringLiteral("Handed %1 files to Quorvella Export").arg(count));
    });
}

} // namespace ExportHandOver
