// How the screens' view-models come to life: the ones QML makes take their dependencies once, at
// creation, and the ones the split view's model makes cannot be made in QML at all.
#include "WorkflowExtension/Components/Comments/CommentsPanelViewModel.h"
#include "WorkflowExtension/Components/Dashboard/DashboardViewModel.h"
#include "WorkflowExtension/Controllers/Environment.h"

#include "Support/FakeServices.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QtTest>

#include <memory>

class tst_ViewModelCreation : public QObject
{
    Q_OBJECT

    FakeServices m_fakes;
    // Two of each dependency: the one given at creation and one written later.
    Environment m_environments[2]{Environment(m_fakes.services), Environment(m_fakes.services)};
    DashboardViewModel m_dashboards[2]{DashboardViewModel(m_environments[0]), DashboardViewModel(m_environments[1])};
    CommentsPanelViewModel m_panels[2]{CommentsPanelViewModel(m_environments[0]),
                                       CommentsPanelViewModel(m_environments[1])};
    QQmlEngine m_engine;

    QVariant dependency(const QString &property, int which)
    {
        if (property == u"dashboard")
            return QVariant::fromValue(&m_dashboards[which]);
        if (property == u"panel")
            return QVariant::fromValue(&m_panels[which]);
        return QVariant::fromValue(&m_environments[which]);
    }

    std::unique_ptr<QQmlComponent> component(const QString &body)
    {
        auto made = std::make_unique<QQmlComponent>(&m_engine);
        made->setData(("import Quorvella.Extension\n" + body).toUtf8(), QUrl(QStringLiteral("memory:/Made.qml")));
        // The module's imports may load in the background the first time.
        if (!QTest::qWaitFor([&] { return !made->isLoading(); }))
            qWarning("the component is still loading after 5 s: the checks below will say what is missing");
        return made;
    }

    // The view-models QML makes, with the dependency each takes and an action that reads it.
    static void qmlMadeRows()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("property");
        QTest::addColumn<QString>("action");
        QTest::newRow("proof grid") << "InboxViewModel" << "dashboard" << "appear";
        QTest::newRow("comments list") << "CommentsListViewModel" << "panel" << "closeOwnerMessage";
        QTest::newRow("proof details card") << "ProofDetailsCardViewModel" << "environment" << "uploadNewVersion";
        QTest::newRow("download dialog") << "DownloadProgressDialogModel" << "environment" << "appear";
    }

private slots:
    void initTestCase() { m_engine.addImportPath(QStringLiteral("qrc:/qt/qml")); }

    void missingDependencyIsAnError_data() { qmlMadeRows(); }
    void missingDependencyIsAnError()
    {
        QFETCH(QString, type);
        QFETCH(QString, property);
        const auto made = component(type + " {}");
        std::unique_ptr<QObject> object(made->create());
        QVERIFY(!object);
        QVERIFY2(made->errorString().contains("Required property " + property + " was not initialized"),
                 qPrintable(made->errorString()));
    }

    // A dependency written as null is said at completion; the model then does nothing, and
    // nothing crashes.
    void nullDependencyIsSaid_data() { qmlMadeRows(); }
    void nullDependencyIsSaid()
    {
        QFETCH(QString, type);
        QFETCH(QString, property);
        QFETCH(QString, action);
        const auto made = component(type + " { " + property + ": null }");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(" was made without its " + property + ":"));
        std::unique_ptr<QObject> object(made->create());
        QVERIFY2(object, qPrintable(made->errorString()));
        QVERIFY(QMetaObject::invokeMethod(object.get(), action.toLatin1().constData()));
        QCOMPARE(object->property(property.toLatin1().constData()).value<QObject *>(), nullptr);
    }

    // The dependency given at creation stays: a later write is refused with a warning, the
    // same value written again is no change.
    void dependencyIsTakenOnce_data() { qmlMadeRows(); }
    void dependencyIsTakenOnce()
    {
        QFETCH(QString, type);
        QFETCH(QString, property);
        const QByteArray name = property.toLatin1();
        const auto made = component(type + " {}");
        const QVariant given = dependency(property, 0);
        std::unique_ptr<QObject> object(made->createWithInitialProperties({{property, given}}));
        QVERIFY2(object, qPrintable(made->errorString()));
        QCOMPARE(object->property(name).value<QObject *>(), given.value<QObject *>());

        QSignalSpy changed(object.get(), QByteArray("2" + name + "Changed()").constData());
        QVERIFY(object->setProperty(name, given));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("\\." + property + " is given once"));
        object->setProperty(name, dependency(property, 1));
        QCOMPARE(object->property(name).value<QObject *>(), given.value<QObject *>());
        QCOMPARE(changed.size(), 0);
    }

    void madeByTheSplitViewOnly_data()
    {
        QTest::addColumn<QString>("type");
        QTest::newRow("dashboard") << "DashboardViewModel";
        QTest::newRow("comments panel") << "CommentsPanelViewModel";
    }
    void madeByTheSplitViewOnly()
    {
        QFETCH(QString, type);
        const auto made = component(type + " {}");
        std::unique_ptr<QObject> object(made->create());
        QVERIFY(!object);
        QVERIFY2(made->errorString().contains("Made by the split view's model"), qPrintable(made->errorString()));
    }
};

QTEST_MAIN(tst_ViewModelCreation)
#include "tst_viewmodelcreation.moc"
