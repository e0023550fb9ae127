// The extension's panel in the stand-in editor, all real: the stand-in service, the editor loading
// the built plug-in, the container it launches, the web engine, a private bus and keyring. The
// editor walks landing page -> sign-in sheet -> split view and saves a picture at each stop.
#include "Support/BusProgram.h"
#include "Support/HostControlCalls.h"
#include "Support/SuiteKeychain.h"
#include "Support/SuiteOnService.h"
#include "standins/ServiceProcess.h"

#include "Platform/Deployment.h"
#include "Platform/DistributedNotificationCenter.h"
#include "Platform/HostAutomationOverDBus.h"
#include "Platform/SettingsStore.h"

#include <QDBusInterface>
#include <QDBusReply>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRect>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString screenshots = QStringLiteral(SCREENSHOTS_DIR "/panel-signin");

QString extensionOpen()
{
    return Platform::appGroupSettings().value(QStringLiteral("extensionOpen")).toString();
}

} // namespace

class PanelRoadsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(m_service.start(), qPrintable(m_service.errorString()));
        // Settings of its own: the other roads may run beside it, and a panel they open or close
        // writes "extensionOpen" too.
        pointSuiteAtService(m_service.url(), QStringLiteral(CONTAINER_PATH), &m_configuration);
        QDir(screenshots).removeRecursively();

        auto &center = Platform::DistributedNotificationCenter::defaultCenter();
        for (const QString &name : {QStringLiteral("userLogout"), QStringLiteral("extensionWillClose")})
            QVERIFY(center.addObserver(this, name, [this](const Platform::DistributedNotification &n) {
                m_notifications.append(n.name);
            }));
    }

    void signsInClosesAndLetsTheContainerGo()
    {
        BusProgram host(QStringLiteral(STANDIN_HOST_PATH), Platform::HostAutomationBus::serviceName());
        host.process().setArguments({"--walk", screenshots, "--extensions", QStringLiteral(EXTENSIONS_DIR)});
        QVERIFY2(host.start(), qPrintable(host.output()));

        // Loading -> landing -> sheet -> split view -> the dashboard with the service's proofs and its
        // two menus open, each with its picture.
        QTRY_VERIFY2_WITH_TIMEOUT(host.output().contains("walk: screenshots in"), qPrintable(host.output()), 90000);
        for (const char *name : {"landing.png", "sheet.png", "splitview.png", "dashboard.png", "profile-menu.png",
                                 "filters-menu.png"}) {
            const QImage picture(QDir(screenshots).filePath(name));
            QVERIFY2(!picture.isNull(), name);
            QVERIFY(picture.width() >= 450 && picture.height() >= 500);
        }
        QVERIFY(!QFileInfo::exists(QDir(screenshots).filePath("failure.png")));

        const QString output = host.output();
        QVERIFY2(output.contains("Received message: \n"), qPrintable(output));
        QVERIFY(!output.contains(QString::fromLatin1(m_service.token())));
        // The panel launched the container, which now runs.
        QVERIFY2(output.contains("Opened Quorvella for Final Cut Pro"), qPrintable(output));
        QTRY_VERIFY(BusProgram::isOwned(Platform::Deployment::suiteIdentifier()));

        // The URL scheme was registered in the editor's process, in time.
        QVERIFY(call<bool>("IsUrlSchemeRegistered", QStringLiteral("quorvella-file")));
        QCOMPARE(call<QString>("HostInfoString"), QStringLiteral("Stand-in Editor 10.8"));

        // The split view's version check ran against the service, and error reporting started.
        QVERIFY2(output.contains("Host version: 1.0.0"), qPrintable(output));
        const auto reports = QJsonDocument::fromJson(m_service.request("GET", "/_control/error-reports").body).array();
        QVERIFY(std::any_of(reports.begin(), reports.end(), [](const QJsonValue &report) {
            return report.toObject().value("body").toString().contains("\"kind\":\"session\"");
        }));

        // Shown and hidden: "extensionOpen" follows as text.
        QCOMPARE(extensionOpen(), QStringLiteral("true"));
        call("HidePanel");
        QTRY_COMPARE(extensionOpen(), QStringLiteral("false"));
        call("ShowPanel");
        QTRY_COMPARE(extensionOpen(), QStringLiteral("true"));

        // Logout: the landing page comes back and the other programs hear "userLogout".
        QVERIFY(call<bool>("InvokeMethod", QStringLiteral("rootViewModel"), QStringLiteral("logout")));
        QTRY_COMPARE(m_notifications, QStringList{"userLogout"});
        QTRY_VERIFY(call<bool>("HasItem", QStringLiteral("landingPage")));

        // Closing the panel: "false", then "extensionWillClose", and the container quits.
        call("ClosePanel");
        QTRY_COMPARE(m_notifications, (QStringList{"userLogout", "extensionWillClose"}));
        QCOMPARE(extensionOpen(), QStringLiteral("false"));
        QTRY_VERIFY_WITH_TIMEOUT(!BusProgram::isOwned(Platform::Deployment::suiteIdentifier()), 10000);
    }

    // A panel that is never signed in still ends cleanly: LOGIN, Cancel, landing page again. The
    // sheet belongs to the editor's window.
    void theSheetCanBeCancelled()
    {
        BusProgram host(QStringLiteral(STANDIN_HOST_PATH), Platform::HostAutomationBus::serviceName());
        host.process().setArguments({"--open-panel", "--extensions", QStringLiteral(EXTENSIONS_DIR)});
        QVERIFY2(host.start(), qPrintable(host.output()));
        QTRY_VERIFY_WITH_TIMEOUT(call<bool>("HasItem", QStringLiteral("loginButton")), 30000);
        QVERIFY(call<bool>("ClickItem", QStringLiteral("loginButton")));
        QTRY_VERIFY_WITH_TIMEOUT(call<bool>("HasItem", QStringLiteral("authSheet")), 30000);

        // A dialog of the editor's window, centred on it.
        const QString placementText = call<QString>("WindowPlacement", QStringLiteral("authSheet"));
        const QJsonObject placement = QJsonDocument::fromJson(placementText.toUtf8()).object();
        QVERIFY2(placement.value("transientForEditor").toBool(), qPrintable(placementText));
        QVERIFY(placement.value("dialog").toBool());
        const auto rect = [](const QJsonValue &value) {
            const QJsonArray r = value.toArray();
            return QRect(r[0].toInt(), r[1].toInt(), r[2].toInt(), r[3].toInt());
        };
        const QRect sheet = rect(placement.value("geometry")), editor = rect(placement.value("editor"));
        QVERIFY(editor.contains(sheet.center()));
        QVERIFY2((sheet.center() - editor.center()).manhattanLength() <= 2, qPrintable(placementText));

        QVERIFY(call<bool>("ClickItem", QStringLiteral("authCancelButton")));
        QTRY_VERIFY(!call<bool>("HasItem", QStringLiteral("authSheet")));
        QVERIFY(call<bool>("HasItem", QStringLiteral("landingPage")));
        call("ClosePanel");
        QTRY_VERIFY_WITH_TIMEOUT(!BusProgram::isOwned(Platform::Deployment::suiteIdentifier()), 10000);
    }

    // Every opening shows on the same Qt Quick widget, which waits hidden between openings: Qt's
    // software scene graph keeps a closed widget's pictures for good. Signed in twice (the
    // dashboard with its thumbnails), then signed out; each opening whole, without a QML warning.
    void everyOpeningShowsOnOneQuickWidget()
    {
        BusProgram host(QStringLiteral(STANDIN_HOST_PATH), Platform::HostAutomationBus::serviceName());
        host.process().setArguments({"--extensions", QStringLiteral(EXTENSIONS_DIR)});
        QVERIFY2(host.start(), qPrintable(host.output()));

        QString widget;
        for (const char *whole : {"proof p-1001", "proof p-1001", "loginButton"}) {
            storeSuiteSession(whole == QLatin1StringView("loginButton") ? QByteArray() : m_service.sessionJson());
            QVERIFY(callAndWait<bool>("OpenPanel"));
            QTRY_VERIFY2_WITH_TIMEOUT(call<bool>("HasItem", QLatin1StringView(whole)), qPrintable(host.output()), 60000);
            const QStringList shown = call<QStringList>("QuickWidgets");
            QCOMPARE(shown.size(), 1);
            if (widget.isEmpty())
                widget = shown.first().section(u' ', 0, 0);
            QCOMPARE(shown, QStringList{widget + " shown"});

            callAndWait("ClosePanel");
            QCOMPARE(call<QStringList>("QuickWidgets"), QStringList{widget + " hidden"});
            QVERIFY(!call<bool>("HasItem", QLatin1StringView(whole)));
        }
        QVERIFY2(!host.output().contains(".qml:"), qPrintable(host.output()));
    }

private:
    QTemporaryDir m_configuration;
    StandinTesting::ServiceProcess m_service;
    QStringList m_notifications;
};

QTEST_MAIN(PanelRoadsTest)
#include "tst_panelroads.moc"
