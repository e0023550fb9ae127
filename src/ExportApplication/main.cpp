// Quorvella Export: the program the editor starts when it shares to the suite's destination. No main
// window; it uploads the movies handed to it and keeps running until "extensionWillClose" or
// "userLogout".
#include "ExportApplication/AppDelegate.h"
#include "ExportApplication/DocumentController/DocumentController.h"
#include "ExportApplication/ExportBus.h"
#include "ExportApplication/ExportServices.h"
#include "Platform/NotificationCenter.h"
#include "ExportApplication/Scripting/MovieReaders.h"
#include "ExportApplication/Scripting/ScriptingModel.h"
#include "ExportApplication/Scripting/ScriptingService.h"
#include "MainApplication/ExportApp.h"
#include "ExportApplication/SystemLog.h"

#include "Platform/BusLossWatch.h"
#include "Platform/Deployment.h"
#include "Platform/EndSignals.h"
#include "Platform/ErrorReporting.h"
#include "Platform/DistributedNotificationCenter.h"
#include "Platform/Log.h"
#include "Platform/SettingsStore.h"
#include "Platform/Workspace.h"

#include <QStandardPaths>
#include <QTimer>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

#include <functional>

int main(int argc, char *argv[])
{
    // The client's page and the progress window's scene share one graphics context. This only sets
    // the application's attributes: the web engine starts with the client's page, at start-up.
    QtWebEngineQuick::initialize();
    ExportApp app(argc, argv);
    ExportApp::setApplicationName(Platform::Deployment::exportIdentifier());

    QDBusConnection bus = QDBusConnection::sessionBus();
    const auto refuse = [](const QString &reason) {
        Platform::printLine(QStringLiteral("Error: Quorvella Export cannot listen on the session bus: ") + reason);
        return 1;
    };

    // Set once the bus object exists: every end of the program gives up the name first.
    std::function<void()> withdraw = [] {};

    // A desktop's logout (SIGTERM), a terminal's ^C (SIGINT) or its closing (SIGHUP) end the program
    // as the extension's closing does: the uploads still running leave "uploads" without an alert.
    // Once the end has begun, more of them cannot cut it short.
    Platform::EndSignals endSignals;

    Platform::SystemWorkspace workspace;
    Platform::NotificationCenter localNotifications;
    Platform::SettingsStore &appGroup = Platform::appGroupSettings();
    const ExportServices services{
        appGroup,
        workspace,
        Platform::DistributedNotificationCenter::defaultCenter(),
        localNotifications,
        writeSystemLog,
        makeServiceClients,
        [opener = appGroupDomainOpener(appGroup)] { return std::make_unique<UploadManager>(opener); },
        [] {
            Platform::ErrorReporting::start(
                {Platform::Deployment::errorReportUrl(), false, {}, {}, {}, QCoreApplication::applicationVersion()});
        },
        [&withdraw, &endSignals] {
            endSignals.holdUntilExit();
            withdraw();
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        },
    };

    AppDelegate delegate(services);
    OpenDocumentsService openDocuments([&delegate](const QList<QUrl> &urls) { delegate.application(urls); });
    // The process's one document controller; the editor has the movie rendered into the program's own
    // export folder.
    Scripting::DocumentController documentController;
    Scripting::ScriptingModel scriptingModel(
        documentController, QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/Exports"));
    Scripting::ScriptingService scriptingService(scriptingModel);
    withdraw = [&bus, &openDocuments, &scriptingService, done = false]() mutable {
        if (std::exchange(done, true))
            return;
        // Movies still read or waiting their turn are given up, and their callers answered, so that
        // nothing holds the end.
        Scripting::MovieReaders::stop();
        scriptingService.refuse(QStringLiteral("Quorvella Export is quitting: the call was not served."));
        ExportBus::withdraw(bus, openDocuments, {&scriptingService});
    };

    // The scripting model's bus objects join here; each registers before the name is claimed.
    const QList<ExportBus::Registration> scripting{
        [&scriptingService](QDBusConnection &connection, QString &error) { return scriptingService.registerOn(connection, error); },
    };

    // Start-up runs in the event loop's first turn, before any call that the name lets in.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate, &AppDelegate::applicationWillTerminate);
    QTimer::singleShot(0, &delegate, [&delegate] { delegate.applicationDidFinishLaunching(); });
    QObject::connect(&endSignals, &Platform::EndSignals::received, &delegate,
                     [&delegate] { delegate.handleExtensionWillClose({}); });

    // Senders take the name as a sign that the program listens: a quit notification sent the moment
    // it appears must reach the program, though its start-up has not run yet.
    delegate.observeQuitNotifications();
    // The name before any start-up work, as the container claims its own: of two copies started
    // together, the one that does not get it ends here, before it starts the web engine, reads the
    // keychain or touches the app group's "uploads".
    QString error;
    if (!ExportBus::serve(bus, openDocuments, scripting, error))
        return refuse(error);
    // Without its bus no notification reaches the program, "extensionWillClose" included.
    Platform::BusLossWatch busLoss(bus);
    QObject::connect(&busLoss, &Platform::BusLossWatch::lost, &delegate, &AppDelegate::handleBusLost);
    const int status = app.run();
    // However the program came to end, the name goes before the keychain's last jobs are waited for.
    endSignals.holdUntilExit();
    withdraw();
    return status;
}
