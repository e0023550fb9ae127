// The stand-in video editor: answers the suite's automation (share-destination import, share menu)
// on the session bus under its bundle identifier.
#include "AutomationService.h"
#include "ExportHandOver.h"
#include "ShareMenu.h"
#include "ShareRoad.h"

#include "Platform/HostAutomationOverDBus.h"
#include "Platform/Log.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusError>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);

    ShareMenu shareMenu;
    AutomationService automation(shareMenu);
    ShareRoad shareRoad(shareMenu);

    QDBusConnection bus = QDBusConnection::sessionBus();
    namespace HostBus = Platform::HostAutomationBus;
    if (!bus.registerObject(HostBus::objectPath(), HostBus::interfaceName(), &automation,
                            QDBusConnection::ExportAllSlots)
        || !bus.registerService(HostBus::serviceName())) {
        Platform::printLine(QStringLiteral("Error: standin-host cannot serve on the session bus: ")
                            + bus.lastError().message());
        return 1;
    }
    ExportHandOver::handOverFromArguments(app.arguments());
    return app.exec();
}
