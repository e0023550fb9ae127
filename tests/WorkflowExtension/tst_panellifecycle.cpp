/*
 * Checks that PanelLifecycle writes the extensionOpen flag and posts extensionWillClose in the
 * right order, and checks MainViewController's bundle metadata and version lookup. The order test
 * records settings writes, read back through the store's valueChanged signal, and posted
 * notifications into one list. That list shows how the two kinds of side effect interleave across
 * a sequence of lifecycle calls.
 */
#include "WorkflowExtension/Controllers/MainViewController.h"
#include "WorkflowExtension/Controllers/PanelLifecycle.h"

#include "Support/FakeServices.h"

#include <QtTest>

class TestPanelLifecycle : public QObject
{
    Q_OBJECT

private slots:
    // What the controller leaves behind, in order: app-group writes and notifications in one list.
    void order_data()
    {
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<bool>("groupOpens");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("show, hide, show, release")
            << QStringList{"appear", "disappear", "appear", "release"} << true
            << QStringList{"set extensionOpen=true", "set extensionOpen=false", "set extensionOpen=true",
                           "set extensionOpen=false", "post extensionWillClose"};
        // Releasing while shown still writes extensionOpen=false before the close notice, so
        // release does the hide step itself.
        QTest::newRow("released while shown") << QStringList{"appear", "release"} << true
                                              << QStringList{"set extensionOpen=true", "set extensionOpen=false",
                                                             "post extensionWillClose"};
        // With no store to write to, every write is skipped, but release still posts
        // extensionWillClose.
        QTest::newRow("app group cannot be opened") << QStringList{"appear", "disappear", "release"} << false
                                                    << QStringList{"post extensionWillClose"};
    }
    void order()
    {
        QFETCH(QStringList, events);
        QFETCH(bool, groupOpens);
        QFETCH(QStringList, expected);
        MemorySettingsStore group;
        RecordingNotificationCenter notifications;
        QStringList seen;
        // Each change is logged with the value read back from the store, so the string shows what
        // was actually stored.
        connect(&group, &Platform::SettingsStore::valueChanged, this, [&](const QString &key) {
            seen.append("set " + key + "=" + group.value(key).toString());
        });
        notifications.onPost = [&](const QString &name) { seen.append("post " + name); };
        // The factory reads groupOpens by reference and returns nullptr to stand for an app group
        // that fails to open.
        PanelLifecycle lifecycle([&]() -> Platform::SettingsStore * { return groupOpens ? &group : nullptr; },
                                 notifications);
        // Any event name other than appear or disappear is treated as release.
        for (const QString &event : events) {
            if (event == "appear")
                lifecycle.viewWillAppear();
            else if (event == "disappear")
                lifecycle.viewWillDisappear();
            else
                lifecycle.release();
        }
        QCOMPARE(seen, expected);
        // Stored as text, not as a Boolean.
        if (groupOpens)
            QCOMPARE(group.values.value("extensionOpen").typeId(), QMetaType::QString);
    }

    void shortVersion_data()
    {
        QTest::addColumn<QJsonObject>("bundleInfo");
        QTest::addColumn<QString>("expected");
        QTest::newRow("given") << QJsonObject{{"CFBundleShortVersionString", "2.3.1"}} << "2.3.1";
        // Both a missing key and a non-string value fall back to "1.0.0".
        QTest::newRow("missing") << QJsonObject{{"CFBundleIdentifier", "x"}} << "1.0.0";
        QTest::newRow("not text") << QJsonObject{{"CFBundleShortVersionString", 2}} << "1.0.0";
    }
    void shortVersion()
    {
        QFETCH(QJsonObject, bundleInfo);
        QFETCH(QString, expected);
        QCOMPARE(MainViewController::shortVersion(bundleInfo), expected);
    }

    // The plug-in's metadata names the principal controller and the extension's identity.
    void bundleInfoNamesThePrincipalController()
    {
        const QJsonObject info = MainViewController::bundleInfo();
        QCOMPARE(info.value("NSExtension").toObject().value("ProExtensionPrincipalViewControllerClass").toString(),
                 QStringLiteral("MainViewController"));
        QCOMPARE(info.value("CFBundleIdentifier").toString(), QStringLiteral("com.quorvella.fcp.extension"));
        // This only requires that some version text is present, not a particular value.
        QVERIFY(!info.value("CFBundleShortVersionString").toString().isEmpty());
    }
};

QTEST_MAIN(TestPanelLifecycle)
#include "tst_panellifecycle.moc"
