// The Qt Quick Test runner of the dashboard's views and the shared controls (qml-dashboard/tst_*.qml),
// on fakes. `Shots.save(item, name)` writes the item's window to build/screenshots/dashboard/<name>.png
// for people to look at. `Fakes.make("ServedFolders")` changes what the fake service serves.
#include "WorkflowExtension/Components/Dashboard/DashboardViewModel.h"
#include "WorkflowExtension/Controllers/Environment.h"
#include "WorkflowExtension/Models/MainAppState.h"

#include "Support/QmlTestSetup.h"

#include <QDir>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQuickTest>

// The folders as the fake service serves them, changed between a first load and a later fetch.
class ServedFolders : public QObject
{
    Q_OBJECT

public:
    ServedFolders(FakeProofService &service, QObject *parent) : QObject(parent), m_service(service) {}

    // Folder 0 Inbox, 1 Outbox, 2 Sent serves one proof fewer: its first.
    Q_INVOKABLE void dropFirst(int folder)
    {
        static const QStringList names{QStringLiteral("inbox"), QStringLiteral("outbox"), QStringLiteral("sent")};
        const QList<Halvane::Proof> served = m_service.folder(folder);
        if (!served.isEmpty())
            m_service.folders[names.value(folder)].removeOne(served.constFirst().id);
    }

private:
    FakeProofService &m_service;
};

// The dashboard's model over a fresh environment, as the split view's model makes it.
DashboardViewModel *dashboardOn(Environment *environment)
{
    return new DashboardViewModel(*environment, environment);
}

class Setup : public QmlTestSetup
{
    Q_OBJECT

public:
    Setup()
    {
        addFactory("Dashboard", [](FakeServices &fakes, QObject *parent) -> QObject * {
            return dashboardOn(new Environment(fakes.services, parent));
        });
        // Two uploads in progress in the app group, as the export program leaves them.
        addFactory("DashboardWithUploads", [](FakeServices &fakes, QObject *parent) -> QObject * {
            fakes.appGroupDefaults.setValue(
                QStringLiteral("uploads"),
                QByteArray(R"([{"id":"a","filename":"first.mov","progress":42.9,"timestamp":0},)"
                           R"({"id":"b","filename":"second.mov","progress":100,"timestamp":1}])"));
            return dashboardOn(new Environment(fakes.services, parent));
        });
        // The container ready: with a session, every footer button is enabled.
        addFactory("ReadyDashboard", [](FakeServices &fakes, QObject *parent) -> QObject * {
            auto *environment = new Environment(fakes.services, parent);
            environment->mainAppState()->setIsReady(true);
            return dashboardOn(environment);
        });
        addFactory("ServedFolders", [](FakeServices &fakes, QObject *parent) -> QObject * {
            return new ServedFolders(fakes.proofService, parent);
        });
    }

public slots:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        QmlTestSetup::qmlEngineAvailable(engine);
        qmlRegisterSingletonInstance("QuorvellaTest.Shots", 1, 0, "Shots",
                                     new QmlScreenshots(QStringLiteral(QUORVELLA_SCREENSHOTS "/dashboard"), engine));
    }
};

QUORVELLA_QUICK_TEST_MAIN(tst_dashboardviews, Setup)
#include "tst_dashboardviews.moc"
