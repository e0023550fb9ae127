// Quorvella for Final Cut Pro: the container program. No window; it serves the extension's
// notifications until "extensionWillClose".
#include "MainApplication/AppDelegate.h"
#include "WorkflowExtension/Controllers/ContainerServices.h"
#include "MainApplication/ExportApp.h"

#include "Platform/AccessibilityTrust.h"
#include "Platform/Deployment.h"
#include "Platform/DistributedNotificationCenter.h"
#include "Platform/HostAutomationOverDBus.h"
#include "Platform/SettingsStore.h"
#include "Platform/Workspace.h"

#include <QNetworkAccessManager>
#include <QStandardPaths>
#include <QTimer>

int main(int argc, char *argv[])
{
    ExportApp app(argc, argv);
    // The application name is the suite identifier, which Applications maps to the container
    // program.
    ExportApp::setApplicationName(Platform::Deployment::suiteIdentifier());

    Platform::HostAutomationOverDBus automation;
    const Platform::AccessibilityTrust trust;
    Platform::SystemWorkspace workspace;
    QNetworkAccessManager network;
    // The delegate keeps a reference to these services, so they must outlive it; being declared
    // earlier, they are destroyed after it.
    const ContainerServices services{
        Platform::Bundle::main(),
        automation,
        trust,
        workspace,
        Platform::standardSettings(),
        Platform::appGroupSettings(),
        Platform::DistributedNotificationCenter::defaultCenter(),
        network,
        QStandardPaths::writableLocation(QStandardPaths::DownloadLocation),
    };

    AppDelegate delegate(services);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate, &AppDelegate::applicationWillTerminate);
    // The exit code of quitRequested becomes the value that run() returns.
    QObject::connect(&delegate, &AppDelegate::quitRequested, &app, &QCoreApplication::exit);
    // Deferred to the first pass of the event loop, so the import and any alert it opens run with
    // the loop already going.
    QTimer::singleShot(0, &delegate, &AppDelegate::applicationDidFinishLaunching);
    return app.run();
}
