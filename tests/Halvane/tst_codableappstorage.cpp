#include "Halvane/Extensions/CodableAppStorage.h"

#include "Platform/IniSettingsStore.h"

#include "../Support/SettingsWriter.h"
#include "../Support/StdoutCapture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using Halvane::CodableAppStorage;
using Platform::IniSettingsStore;

namespace {

struct Transfer
{
    QString id;
    QString filename;
    double progress = 0;

    static void describe(auto &self, auto &fields)
    {
        fields("id", self.id);
        fields("filename", self.filename);
        fields("progress", self.progress);
    }
    friend bool operator==(const Transfer &, const Transfer &) = default;
};

using Transfers = QList<Transfer>;

const QString key = QStringLiteral("uploads");

} // namespace

class CodableAppStorageTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<IniSettingsStore> m_store;
    const Transfers two{{"a", "first.mov", 12.5}, {"b", "second \"cut\".mov", 100}};

private slots:
    void init()
    {
        m_store = std::make_unique<IniSettingsStore>(
            m_dir.filePath(QString::fromUtf8(QTest::currentTestFunction()) + QStringLiteral("/group.ini")),
            IniSettingsStore::ForeignWrites::watched);
    }

    void freshKeyGivesTheDefaultAndWritesNothing()
    {
        const Transfers defaultValue{{"d", "default.mov", 0}};
        CodableAppStorage<Transfers> storage(key, defaultValue, m_store.get());
        QCOMPARE(storage.wrappedValue(), defaultValue);
        QCOMPARE(storage.defaultValue(), defaultValue);
        QVERIFY(!m_store->value(key).isValid());
    }

    // The store holds the JSON array as data; the saved line quotes it.
    void roundTrip()
    {
        CodableAppStorage<Transfers> storage(key, {}, m_store.get());
        QSignalSpy changes(storage.cell(), &Halvane::AppStorageCell::valueChanged);
        StdoutCapture capture;
        storage.setWrappedValue(two);
        const QStringList printed = capture.lines();

        QCOMPARE(storage.wrappedValue(), two);
        const QVariant stored = m_store->value(key);
        QCOMPARE(stored.typeId(), QMetaType::QByteArray);
        const QJsonArray array = QJsonDocument::fromJson(stored.toByteArray()).array();
        QCOMPARE(array.size(), 2);
        QCOMPARE(array.at(1).toObject().value("filename").toString(), QStringLiteral("second \"cut\".mov"));
        QCOMPARE(changes.size(), 1);

        QCOMPARE(printed.size(), 1);
        // Quoted and escaped: backslashes doubled, quotation marks preceded by a backslash.
        const QString escaped = QString::fromUtf8(stored.toByteArray())
                                    .replace(u'\\', QLatin1String("\\\\"))
                                    .replace(u'"', QLatin1String("\\\""));
        QCOMPARE(printed.first(), u'"' + escaped + QStringLiteral(" saved\""));
    }

    // Nothing is cached: another writer's value is what the next read sees.
    void readsWhatTheStoreHoldsNow()
    {
        CodableAppStorage<Transfers> first(key, {}, m_store.get());
        CodableAppStorage<Transfers> second(key, {}, m_store.get());
        first.setWrappedValue(two);
        QCOMPARE(second.wrappedValue(), two);
    }

    void undecodableDataReadsAsTheDefault_data()
    {
        QTest::addColumn<QVariant>("foreign");
        QTest::newRow("bytes that are not JSON") << QVariant(QByteArray("\xff\x00 not json", 11));
        QTest::newRow("JSON of another shape") << QVariant(QByteArray("[{\"id\":\"a\"}]"));
        QTest::newRow("text, not data") << QVariant(QStringLiteral("[]"));
        QTest::newRow("a number") << QVariant(7);
    }

    void undecodableDataReadsAsTheDefault()
    {
        QFETCH(QVariant, foreign);
        const Transfers defaultValue{{"d", "default.mov", 0}};
        CodableAppStorage<Transfers> storage(key, defaultValue, m_store.get());
        m_store->setValue(key, foreign);
        QCOMPARE(storage.wrappedValue(), defaultValue);
        QCOMPARE(m_store->value(key), foreign); // left in place until the next write
        storage.setWrappedValue(two);
        QCOMPARE(storage.wrappedValue(), two);
    }

    void removeValueLeavesEmptyData()
    {
        CodableAppStorage<Transfers> storage(key, {}, m_store.get());
        storage.setWrappedValue(two);
        storage.removeValue();
        const QVariant stored = m_store->value(key);
        QCOMPARE(stored.typeId(), QMetaType::QByteArray);
        QVERIFY(stored.toByteArray().isEmpty());
        QCOMPARE(storage.wrappedValue(), Transfers());
    }

    // A change in place reads once and stores the longer list once.
    void modifyInPlaceWritesOnce()
    {
        CodableAppStorage<Transfers> storage(key, {}, m_store.get());
        storage.setWrappedValue({two.first()});
        QSignalSpy changes(storage.cell(), &Halvane::AppStorageCell::valueChanged);
        StdoutCapture capture;
        storage.modify([&](Transfers &list) { list.append(two.last()); });
        const QStringList printed = capture.lines();
        QCOMPARE(storage.wrappedValue(), two);
        QCOMPARE(changes.size(), 1);
        QCOMPARE(printed.size(), 1);
    }

    void projectedValueReadsAndWritesTheValue()
    {
        CodableAppStorage<Transfers> storage(key, {}, m_store.get());
        Halvane::Binding<Transfers> binding = storage.projectedValue();
        binding.set(two);
        QCOMPARE(storage.wrappedValue(), two);
        QCOMPARE(binding.get(), two);
    }

    // A value that cannot be encoded is not stored and says so; a default that cannot be encoded
    // still reads as itself.
    void unencodableValues()
    {
        CodableAppStorage<Transfers> storage(key, {}, m_store.get());
        storage.setWrappedValue(two);
        const QVariant before = m_store->value(key);
        StdoutCapture capture;
        storage.setWrappedValue({{"n", "nan.mov", std::nan("")}});
        const QStringList printed = capture.lines();
        QCOMPARE(m_store->value(key), before);
        QCOMPARE(printed.size(), 1);
        QVERIFY2(printed.first().startsWith(QLatin1String("\"Could not encode ")), qPrintable(printed.first()));
        QVERIFY(printed.first().endsWith(u'"'));

        CodableAppStorage<Transfer> odd(QStringLiteral("odd"), {"i", "inf.mov", INFINITY}, m_store.get());
        QVERIFY(std::isinf(odd.wrappedValue().progress));
        QVERIFY(!m_store->value(QStringLiteral("odd")).isValid());
    }

    // The footer follows the uploads that the export program writes.
    void announcesWritesOfAnotherProcess()
    {
        CodableAppStorage<Transfers> storage(key, {}, m_store.get());
        QSignalSpy changes(storage.cell(), &Halvane::AppStorageCell::valueChanged);
        const QByteArray json = QJsonDocument(QJsonArray{QJsonObject{
                                                  {"id", "x"}, {"filename", "other.mov"}, {"progress", 50}}})
                                    .toJson(QJsonDocument::Compact);
        QVERIFY(writeFromAnotherProcess({m_store->filePath(), QStringLiteral("elsewhere"), QStringLiteral("data"),
                                         QStringLiteral("1")}));
        QVERIFY(writeFromAnotherProcess({m_store->filePath(), key, QStringLiteral("data"), QString::fromUtf8(json)}));
        QTRY_COMPARE(changes.size(), 1);
        QCOMPARE(storage.wrappedValue(), (Transfers{{"x", "other.mov", 50}}));
    }
};

QTEST_GUILESS_MAIN(CodableAppStorageTest)
#include "tst_codableappstorage.moc"
