/*
 * Tests UploadsInProgress, a list model that decodes a JSON array of upload records stored under
 * the "uploads" key of an IniSettingsStore and shows one row per record, with id, tooltip and
 * progress roles. It also tests the free functions that make the tooltip text and the ring value.
 * init gives each test function and data row its own ini file. The store watches foreign writes,
 * so the model follows the entry when it is rewritten in this process or from another process.
 */
#include "WorkflowExtension/Components/Dashboard/UploadsInProgress.h"

#include "Platform/IniSettingsStore.h"

#include "../Support/SettingsWriter.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using Platform::IniSettingsStore;

namespace {

const QString key = QStringLiteral("uploads");

// Reads one role across all rows, finding the role number by its name. An unknown name gives role
// 0.
QStringList column(const UploadsInProgress &model, const QByteArray &role)
{
    QStringList values;
    for (int i = 0; i < model.rowCount(); ++i)
        values.append(model.data(model.index(i), model.roleNames().key(role)).toString());
    return values;
}

} // namespace

class UploadsInProgressTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<IniSettingsStore> m_store;

private slots:
    void init()
    {
        // The file path includes the function name and data tag, so no two rows share a file. The
        // temporary directory holds them all.
        m_store = std::make_unique<IniSettingsStore>(
            m_dir.filePath(QString::fromUtf8(QTest::currentTestFunction()) + QLatin1String(QTest::currentDataTag()) +
                           QStringLiteral("/group.com.quorvella.fcp.ini")),
            IniSettingsStore::ForeignWrites::watched);
    }

    void tooltip_data()
    {
        QTest::addColumn<double>("progress");
        QTest::addColumn<QString>("tooltip");
        QTest::addColumn<double>("ring");
        QTest::newRow("start") << 0.0 << "Upload progress 0%" << 0.0;
        QTest::newRow("done") << 100.0 << "Upload progress 100%" << 100.0;
        // The tooltip truncates 42.9 to 42 while the ring keeps 42.9.
        QTest::newRow("truncated, not rounded") << 42.9 << "Upload progress 42%" << 42.9;
        QTest::newRow("almost done") << 99.99 << "Upload progress 99%" << 99.99;
        // -0.5 truncates toward zero, giving 0%, and the ring is clamped at 0.
        QTest::newRow("below zero goes toward zero") << -0.5 << "Upload progress 0%" << 0.0;
        // The tooltip is not clamped, but the ring is clamped at 100.
        QTest::newRow("past the end") << 250.0 << "Upload progress 250%" << 100.0;
        // A value beyond the qint64 range shows as the largest qint64 value.
        QTest::newRow("beyond whole numbers") << 1e300 << "Upload progress 9223372036854775807%" << 100.0;
    }

    void tooltip()
    {
        QFETCH(double, progress);
        QFETCH(QString, tooltip);
        QFETCH(double, ring);
        QCOMPARE(uploadProgressTooltip(progress), tooltip);
        QCOMPARE(uploadRingValue(progress), ring);
    }

    // What the stored entry holds decides the rings; what does not decode gives none and stays
    // in the store untouched.
    void decoding_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QStringList>("tooltips");
        QTest::newRow("absent") << QVariant() << QStringList{} << QStringList{};
        QTest::newRow("empty list") << QVariant(QByteArray("[]")) << QStringList{} << QStringList{};
        // Rows keep the stored order, not the order of ids or timestamps.
        QTest::newRow("two, in stored order")
            << QVariant(QByteArray(R"([{"id":"b","filename":"b.mov","progress":42.9,"timestamp":1},)"
                                   R"({"id":"a","filename":"a.mov","progress":100,"timestamp":0}])"))
            << QStringList{"b", "a"} << QStringList{"Upload progress 42%", "Upload progress 100%"};
        // Repeated and finished records are neither merged nor dropped.
        QTest::newRow("finished and repeated uploads all show")
            << QVariant(QByteArray(R"([{"id":"a","filename":"a.mov","progress":100,"timestamp":0},)"
                                   R"({"id":"a","filename":"a.mov","progress":100,"timestamp":0}])"))
            << QStringList{"a", "a"} << QStringList{"Upload progress 100%", "Upload progress 100%"};
        QTest::newRow("not JSON") << QVariant(QByteArray("[{")) << QStringList{} << QStringList{};
        // One bad record drops the whole list, not just that record.
        QTest::newRow("a record misses a field")
            << QVariant(QByteArray(R"([{"id":"a","filename":"a.mov","progress":5,"timestamp":0},)"
                                   R"({"id":"b","filename":"b.mov","timestamp":0}])"))
            << QStringList{} << QStringList{};
        QTest::newRow("progress as text")
            << QVariant(QByteArray(R"([{"id":"a","filename":"a.mov","progress":"5","timestamp":0}])"))
            << QStringList{} << QStringList{};
        QTest::newRow("an object, not a list")
            << QVariant(QByteArray(R"({"id":"a","filename":"a.mov","progress":5,"timestamp":0})"))
            << QStringList{} << QStringList{};
        // A QString value is rejected even when its text is a valid empty array, because only byte
        // data is decoded.
        QTest::newRow("text, not data") << QVariant(QStringLiteral("[]")) << QStringList{} << QStringList{};
    }

    void decoding()
    {
        QFETCH(QVariant, stored);
        QFETCH(QStringList, ids);
        QFETCH(QStringList, tooltips);
        // The "absent" row writes nothing, so the key stays missing.
        if (stored.isValid())
            m_store->setValue(key, stored);
        UploadsInProgress uploads(*m_store);
        QCOMPARE(column(uploads, "uploadId"), ids);
        QCOMPARE(column(uploads, "tooltip"), tooltips);
        // Decoding never rewrites what is stored, even when it fails.
        QCOMPARE(m_store->value(key), stored);
    }

    // A list rewritten in place: the first record goes, the second's ring stays the same row.
    void rewrittenList()
    {
        m_store->setValue(key, QByteArray(R"([{"id":"a","filename":"a.mov","progress":10,"timestamp":0},)"
                                          R"({"id":"b","filename":"b.mov","progress":20,"timestamp":0}])"));
        UploadsInProgress uploads(*m_store);
        // Checks the model's signals and indexes for consistency throughout the rewrites below.
        QAbstractItemModelTester tester(&uploads, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Tracks record "b". After "a" goes it must move to row 0 with the new progress, which
        // shows the row was removed rather than the model rebuilt.
        const QPersistentModelIndex second(uploads.index(1));
        // The model is never reset; changes arrive as row and data updates.
        QSignalSpy resets(&uploads, &QAbstractItemModel::modelAboutToBeReset);

        m_store->setValue(key, QByteArray(R"([{"id":"b","filename":"b.mov","progress":30.5,"timestamp":0}])"));
        QCOMPARE(column(uploads, "uploadId"), QStringList{"b"});
        QCOMPARE(second.row(), 0);
        QCOMPARE(second.data(uploads.roleNames().key("progress")).toDouble(), 30.5);

        // An undecodable value empties the model, and so does removing the key.
        m_store->setValue(key, QByteArray("broken"));
        QCOMPARE(uploads.rowCount(), 0);
        m_store->remove(key);
        QCOMPARE(uploads.rowCount(), 0);
        QCOMPARE(resets.size(), 0);
    }

    // The export program writes the entry from its own process; the rings follow with nothing
    // done here.
    void anotherProcessWrites()
    {
        UploadsInProgress uploads(*m_store);
        QCOMPARE(uploads.rowCount(), 0);
        // The helper changes the entry from a separate process, giving the file path, key, the
        // kind of write and the JSON text.
        QVERIFY(writeFromAnotherProcess(
            {m_store->filePath(), key, QStringLiteral("data"),
             QStringLiteral(R"([{"id":"x","filename":"x.mov","progress":7.5,"timestamp":3}])")}));
        // The change reaches the model through the file watch, so this polls.
        QTRY_COMPARE(column(uploads, "uploadId"), QStringList{"x"});
        // 7.5 is truncated to 7%.
        QCOMPARE(column(uploads, "tooltip"), QStringList{"Upload progress 7%"});

        // A removal from another process also empties the rows.
        QVERIFY(writeFromAnotherProcess({m_store->filePath(), key, QStringLiteral("remove")}));
        QTRY_COMPARE(uploads.rowCount(), 0);
    }
};

// No GUI application object is needed.
QTEST_GUILESS_MAIN(UploadsInProgressTest)
#include "tst_uploadsinprogress.moc"
