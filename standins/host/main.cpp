// The stand-in video editor: a window with a timeline and an extension panel area, the editor's
// automation (share-destination import, share menu) on the session bus under its bundle
// identifier, and controls for tests on the same name.
#include "AutomationService.h"
#include "ExportHandOver.h"
#include "HostControl.h"
#include "HostProxy.h"
#include "HostWindow.h"
#include "PanelArea.h"
#include "PanelWarnings.h"
#include "ShareMenu.h"
#include "ShareRoad.h"
#include "Walk.h"

#include "Platform/HostAutomationOverDBus.h"
#include "Platform/Log.h"
#include "Platform/ProExtension/ProExtension.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QTimer>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

// Returns 1 when the bus cannot be served, when the panel cannot be opened, or when a walk fails
// or drew QML warnings; otherwise it returns the event loop's status.
int main(int argc, char *argv[])
{
    // Before the application object: an extension may show web pages.
    QtWebEngineQuick::initialize();
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("standin-host"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Stand-in video editor that hosts the suite's extension."));
    parser.addHelpOption();
    // The default folder comes from the STANDIN_EXTENSIONS_DIR build macro.
    const QCommandLineOption extensions(QStringLiteral("extensions"), QStringLiteral("Folder of extension plug-ins."),
                                        QStringLiteral("dir"), QStringLiteral(STANDIN_EXTENSIONS_DIR));
    const QCommandLineOption openPanel(QStringLiteral("open-panel"), QStringLiteral("Open the extension's panel at start."));
    const QCommandLineOption noTimeline(QStringLiteral("no-timeline"), QStringLiteral("The editor has no timeline."));
    const QCommandLineOption noSequence(QStringLiteral("no-sequence"), QStringLiteral("The timeline has no active sequence."));
    const QCommandLineOption hostName(QStringLiteral("host-name"), QStringLiteral("The editor's name."),
                                      QStringLiteral("name"), QStringLiteral("Stand-in Editor"));
    const QCommandLineOption hostVersion(QStringLiteral("host-version"), QStringLiteral("The editor's version text."),
                                         QStringLiteral("text"), QStringLiteral("10.8"));
    const QCommandLineOption panelSize(QStringLiteral("panel-size"), QStringLiteral("The panel's size."),
                                       QStringLiteral("WxH"), QStringLiteral("1100x720"));
    const QCommandLineOption walk(QStringLiteral("walk"),
                                  QStringLiteral("Walk landing page -> sign-in -> split view -> dashboard menus, saving screenshots in dir."),
                                  QStringLiteral("dir"));
    const QCommandLineOption walkReply(QStringLiteral("walk-reply"),
                                       QStringLiteral("After the comments the walk replies with the files the open panel picks and downloads them back."));
    const QCommandLineOption exitAfterWalk(QStringLiteral("exit-after-walk"),
                                           QStringLiteral("Close the panel and quit when the walk ends."));
    const QCommandLineOption openInExport(QStringLiteral("open-in-export"),
                                          QStringLiteral("Hand the files given to the export program, as after an export."));
    parser.addPositionalArgument(QStringLiteral("files"), QStringLiteral("The files for --open-in-export."));
    parser.addOptions({extensions, openPanel, noTimeline, noSequence, hostName, hostVersion, panelSize, walk,
                       walkReply, exitAfterWalk, openInExport});
    parser.process(app);

    // For example, "1100x720" splits into 1100 and 720. "1100", "0x720" or "axb" leave
    // options.panelSize as it was.
    const QStringList size = parser.value(panelSize).split(u'x');
    HostWindow::Options options;
    options.extensionsFolder = parser.value(extensions);
    if (size.size() == 2 && size[0].toInt() > 0 && size[1].toInt() > 0)
        options.panelSize = QSize(size[0].toInt(), size[1].toInt());

    // Stays null with --no-timeline; --no-sequence keeps the timeline but gives it no active
    // sequence.
    StandinTimeline *timeline = nullptr;
    if (!parser.isSet(noTimeline)) {
        std::optional<ProExtension::FCPXSequence> sequence;
        if (!parser.isSet(noSequence))
            sequence = ProExtension::FCPXSequence{QStringLiteral("Launch teaser edit")};
        // Owned by the application object, so it outlives the window and the host object below.
        timeline = new StandinTimeline(sequence, &app);
    }
    options.timeline = timeline;
    StandinHostProxy host(parser.value(hostName), parser.value(hostVersion), timeline);
    // The host object is registered as the singleton; it is cleared after the event loop, once the
    // panel is closed.
    ProExtensionSetHostSingleton(&host);

    ShareMenu shareMenu;
    AutomationService automation(shareMenu);
    HostWindow window(options);
    HostControl control(window);
    // The timeline is read at every share, so the current active sequence's name is used; with no
    // timeline or sequence the text is empty.
    ShareRoad shareRoad(shareMenu, [timeline] {
        const auto sequence = timeline ? timeline->activeSequence() : std::nullopt;
        return sequence ? sequence->name : QString();
    });

    QDBusConnection bus = QDBusConnection::sessionBus();
    namespace HostBus = Platform::HostAutomationBus;
    // Both objects are registered before the service name is claimed, so whoever sees the name can
    // reach both paths. Any failure ends the run before the window is shown.
    if (!bus.registerObject(HostBus::objectPath(), HostBus::interfaceName(), &automation,
                            QDBusConnection::ExportAllSlots)
        || !bus.registerObject(HostControl::objectPath(), HostControl::interfaceName(), &control,
                               QDBusConnection::ExportAllSlots)
        || !bus.registerService(HostBus::serviceName())) {
        Platform::printLine(QStringLiteral("Error: standin-host cannot serve on the session bus: ")
                            + bus.lastError().message());
        return 1;
    }

    // A walk fails on any warning from the panel's QML files, also one given while the panel closes.
    if (parser.isSet(walk))
        PanelWarnings::watch();
    window.show();
    if (parser.isSet(openInExport))
        ExportHandOver::handOver(parser.positionalArguments());
    // --walk opens the panel even without --open-panel; a panel that fails to open ends the run
    // with 1.
    if ((parser.isSet(openPanel) || parser.isSet(walk)) && !window.panelArea()->openPanel())
        return 1;

    if (parser.isSet(walk)) {
        // Parented to the application, so it lives until the process ends.
        auto *walker = new Walk(window, parser.value(walk), &app);
        if (parser.isSet(walkReply))
            walker->addReplyRoad();
        const bool exitAfter = parser.isSet(exitAfterWalk);
        // Without --exit-after-walk a successful walk leaves the editor running and a failed one
        // quits with 1; with it the panel is closed and the exit comes 200 ms later.
        QObject::connect(walker, &Walk::finished, &app, [&window, exitAfter](bool ok) {
            if (!exitAfter) {
                if (!ok)
                    QCoreApplication::exit(1);
                return;
            }
            window.panelArea()->closePanel();
            // One more turn so the notifications of the release leave before the process does.
            QTimer::singleShot(200, qApp, [ok] { QCoreApplication::exit(ok ? 0 : 1); });
        });
        walker->start();
    }
    const int status = app.exec();
    // The panel is closed before the host singleton is cleared.
    window.panelArea()->closePanel();
    ProExtensionSetHostSingleton(nullptr);
    // One blocking call: the release's notifications have left before the process does.
    bus.interface()->call(QStringLiteral("GetId"));
    // QML warnings turn an otherwise successful walk into exit status 1.
    if (parser.isSet(walk) && PanelWarnings::count() > 0) {
        Platform::printLine(QStringLiteral("walk: the panel's QML files gave %1 warning(s)").arg(PanelWarnings::count()));
        return 1;
    }
    return status;
}
