// The Qt Quick Test runner of the dashboard's views and the shared controls (qml-dashboard/tst_*.qml),
// on fakes. `Shots.save(item, name)` writes the item's window to build/screenshots/dashboard/<name>.png
// for people to look at.
#include "WorkflowExtension/Controllers/Environment.h"

#include "Support/QmlTestSetup.h"

#include <QDir>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQuickTest>

class Setup : public QmlTestSetup
{
    Q_OBJECT

public:
    Setup()
    {
        addFactory("Environment", [](FakeServices &fakes, QObject *parent) -> QObject * {
            return new Environment(fakes.services, parent);
        });
        // Two uploads in progress in the app group, as the export program leaves them.
        addFactory("EnvironmentWithUploads", [](FakeServices &fakes, QObject *parent) -> QObject * {
            fakes.appGroupDefaults.setValue(
                QStringLiteral("uploads"),
                QByteArray(R"([{"id":"a","filename":"first.mov","progress":42.9,"timestamp":0},)"
                           R"({"id":"b","filename":"second.mov","progress":100,"timestamp":1}])"));
            return new Environment(fakes.services, parent);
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
