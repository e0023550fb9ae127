#include "Platform/IniSettingsStore.h"

#include "../Support/SettingsWriter.h"

#include <QDir>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using Platform::IniSettingsStore;

class SettingsStoreTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }

private slots:
    // Data stays data and text stays text, across processes too; removal leaves nothing.
    void keepsKindsOfValues()
    {
        const QString file = path(QStringLiteral("kinds.ini"));
        IniSettingsStore store(file, IniSettingsStore::ForeignWrites::ignored);
        QSignalSpy changes(&store, &IniSettingsStore::valueChanged);
        store.setValue(QStringLiteral("data"), QByteArray("[1,2]"));
        store.setValue(QStringLiteral("empty"), QByteArray());
        store.setValue(QStringLiteral("text"), QStringLiteral("[1,2]"));
        store.setValue(QStringLiteral("flag"), true);
        store.setValue(QStringLiteral("gone"), 1);
        store.remove(QStringLiteral("gone"));
        QCOMPARE(changes.size(), 6);
        QCOMPARE(changes.last().first().toString(), QStringLiteral("gone"));

        IniSettingsStore reopened(file, IniSettingsStore::ForeignWrites::ignored);
        for (IniSettingsStore *reader : {&store, &reopened}) {
            QCOMPARE(reader->value(QStringLiteral("data")).typeId(), QMetaType::QByteArray);
            QCOMPARE(reader->value(QStringLiteral("data")).toByteArray(), QByteArray("[1,2]"));
            QCOMPARE(reader->value(QStringLiteral("empty")).typeId(), QMetaType::QByteArray);
            QVERIFY(reader->value(QStringLiteral("empty")).toByteArray().isEmpty());
            QCOMPARE(reader->value(QStringLiteral("text")).typeId(), QMetaType::QString);
            QVERIFY(reader->value(QStringLiteral("flag")).toBool());
            QVERIFY(!reader->value(QStringLiteral("gone")).isValid());
            QVERIFY(!reader->value(QStringLiteral("never")).isValid());
        }
    }

    // Every write of another process is read at once and announced for the keys it changed,
    // also after the writer has replaced the file and when the file did not exist at first.
    void seesAndAnnouncesForeignWrites()
    {
        const QString file = path(QStringLiteral("group/group.ini"));
        IniSettingsStore store(file, IniSettingsStore::ForeignWrites::watched);
        QSignalSpy changes(&store, &IniSettingsStore::valueChanged);

        QVERIFY(writeFromAnotherProcess({file, QStringLiteral("first"), QStringLiteral("data"), QStringLiteral("1")}));
        QCOMPARE(store.value(QStringLiteral("first")).toByteArray(), QByteArray("1"));
        QTRY_COMPARE(changes.size(), 1);
        QCOMPARE(changes.takeFirst().first().toString(), QStringLiteral("first"));

        QVERIFY(writeFromAnotherProcess({file, QStringLiteral("second"), QStringLiteral("text"), QStringLiteral("2")}));
        QTRY_COMPARE(changes.size(), 1);
        QCOMPARE(changes.takeFirst().first().toString(), QStringLiteral("second"));

        QVERIFY(writeFromAnotherProcess({file, QStringLiteral("first"), QStringLiteral("remove")}));
        QTRY_COMPARE(changes.size(), 1);
        QCOMPARE(changes.takeFirst().first().toString(), QStringLiteral("first"));
        QVERIFY(!store.value(QStringLiteral("first")).isValid());
        QCOMPARE(store.value(QStringLiteral("second")).toString(), QStringLiteral("2"));

        // A write of this store is announced once, when it is made, and not again when its own
        // file change comes in (which arrives before the next foreign one).
        store.setValue(QStringLiteral("own"), QByteArray("3"));
        QCOMPARE(changes.size(), 1);
        QVERIFY(writeFromAnotherProcess({file, QStringLiteral("third"), QStringLiteral("data"), QStringLiteral("3")}));
        QTRY_COMPARE(changes.size(), 2);
        QCOMPARE(changes.at(0).first().toString(), QStringLiteral("own"));
        QCOMPARE(changes.at(1).first().toString(), QStringLiteral("third"));
    }

    // A change that cannot reach the file (its folder is gone, a file in its place) is reported,
    // announced to nobody and forgotten: it is not written later by another write either.
    void aChangeThatCannotBeSavedIsReportedAndForgotten_data()
    {
        QTest::addColumn<bool>("removing");
        QTest::newRow("set") << false;
        QTest::newRow("remove") << true;
    }
    void aChangeThatCannotBeSavedIsReportedAndForgotten()
    {
        QFETCH(bool, removing);
        const QString folder = path(removing ? QStringLiteral("blocked-remove") : QStringLiteral("blocked-set"));
        const QString file = folder + QStringLiteral("/store.ini");
        const QString key = QStringLiteral("previousProofId");
        IniSettingsStore store(file, IniSettingsStore::ForeignWrites::ignored);
        QVERIFY(store.setValue(key, QStringLiteral("old")));
        QSignalSpy changes(&store, &IniSettingsStore::valueChanged);

        QVERIFY(QDir().rename(folder, folder + QStringLiteral(".away")));
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QVERIFY(!(removing ? store.remove(key) : store.setValue(key, QStringLiteral("new"))));
        QVERIFY(changes.isEmpty());

        QVERIFY(blocker.remove());
        QVERIFY(QDir().rename(folder + QStringLiteral(".away"), folder));
        QCOMPARE(store.value(key).toString(), QStringLiteral("old"));
        QVERIFY(store.setValue(QStringLiteral("other"), 1)); // saves whatever is pending
        QCOMPARE(IniSettingsStore(file, IniSettingsStore::ForeignWrites::ignored).value(key).toString(),
                 QStringLiteral("old"));
        QCOMPARE(changes.size(), 1);
    }

    // The process-wide stores: each program its own file, the app group one shared file.
    void processStoresLiveInTheirFiles()
    {
        auto &standard = static_cast<IniSettingsStore &>(Platform::standardSettings());
        auto &group = static_cast<IniSettingsStore &>(Platform::appGroupSettings());
        QVERIFY(standard.filePath().endsWith(QLatin1String("/tst_settingsstore.ini")));
        QVERIFY(group.filePath().endsWith(QLatin1String("/group.com.quorvella.fcp/group.com.quorvella.fcp.ini")));
        QCOMPARE(&Platform::appGroupSettings(), &group);
    }

    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
};

QTEST_GUILESS_MAIN(SettingsStoreTest)
#include "tst_settingsstore.moc"
