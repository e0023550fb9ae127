/*
 * Tests the JSON-in-settings helpers of UserDefaults with Upload records. setEncoded writes a
 * value as compact JSON bytes into an INI-backed store, and getEncoded<T> reads it back as an
 * optional. Each test function gets a fresh store: init deletes the file in the shared temporary
 * folder before building the store, so no test sees another's data. The cases cover a round trip
 * through a second store on the same file, the empty list, each kind of stored value that must
 * read as nothing, and an unencodable write that must leave the old bytes in place.
 */
#include "Halvane/Extensions/UserDefaults.h"
#include "Halvane/Models/Upload.h"
#include "Platform/IniSettingsStore.h"

#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <memory>

using namespace Halvane;

class TestUserDefaults : public QObject
{
    Q_OBJECT

private:
    // One folder lives for the whole test object; init deletes only the file inside it.
    QTemporaryDir m_dir;
    std::unique_ptr<Platform::IniSettingsStore> m_defaults;

    // The first record has a fractional progress and timestamp, the second a zero progress and a
    // whole timestamp, so both number shapes go through encoding.
    const QList<Upload> m_uploads{{"6F9619FF-8B86-D011-B42D-00CF4FC964FF", "clip.mov", 42.5, 1709647629.042},
                                  {"7F9619FF-8B86-D011-B42D-00CF4FC964FF", "b.mov", 0, 1709647630}};

    // Checks the sizes first, then compares each record field by field in order.
    static void compareUploads(const QList<Upload> &actual, const QList<Upload> &expected)
    {
        QCOMPARE(actual.size(), expected.size());
        for (qsizetype i = 0; i < actual.size(); ++i) {
            QCOMPARE(actual[i].id, expected[i].id);
            QCOMPARE(actual[i].filename, expected[i].filename);
            QCOMPARE(actual[i].progress, expected[i].progress);
            QCOMPARE(actual[i].timestamp, expected[i].timestamp);
        }
    }

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        // Deleting the file before the store is built gives every test function an empty store,
        // even though the folder persists.
        QFile::remove(m_dir.filePath(QStringLiteral("defaults.ini")));
        m_defaults = std::make_unique<Platform::IniSettingsStore>(m_dir.filePath(QStringLiteral("defaults.ini")),
                                                                  Platform::IniSettingsStore::ForeignWrites::ignored);
    }

    void roundTrip()
    {
        UserDefaults::setEncoded(*m_defaults, m_uploads, QStringLiteral("uploads"));
        const auto read = UserDefaults::getEncoded<QList<Upload>>(*m_defaults, QStringLiteral("uploads"));
        QVERIFY(read);
        compareUploads(*read, m_uploads);

        // Stored as data holding the compact JSON array, and read back by another store on the same file.
        const QVariant stored = m_defaults->value(QStringLiteral("uploads"));
        QCOMPARE(stored.typeId(), QMetaType::QByteArray);
        QVERIFY(stored.toByteArray().startsWith("[{\""));
        Platform::IniSettingsStore again(m_defaults->filePath(), Platform::IniSettingsStore::ForeignWrites::ignored);
        compareUploads(*UserDefaults::getEncoded<QList<Upload>>(again, QStringLiteral("uploads")), m_uploads);
    }

    void emptyListIsAnEmptyArray()
    {
        UserDefaults::setEncoded(*m_defaults, QList<Upload>{}, QStringLiteral("uploads"));
        // An empty list is still written, as the two bytes [], and reads back as a present but
        // empty list rather than as nothing.
        QCOMPARE(m_defaults->value(QStringLiteral("uploads")).toByteArray(), QByteArray("[]"));
        const auto read = UserDefaults::getEncoded<QList<Upload>>(*m_defaults, QStringLiteral("uploads"));
        QVERIFY(read && read->isEmpty());
    }

    void nothingUsableReadsAsNone_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::newRow("absent") << QVariant();
        // The same JSON held as text rather than as bytes is rejected: only a byte-array value is
        // decoded.
        QTest::newRow("text holding the JSON") << QVariant(QStringLiteral(R"([{"id":"a","filename":"b","progress":1,"timestamp":2}])"));
        QTest::newRow("number") << QVariant(5);
        QTest::newRow("not JSON") << QVariant(QByteArray("[{"));
        // One bad element fails the whole list; there is no partial result.
        QTest::newRow("element without timestamp")
            << QVariant(QByteArray(R"([{"id":"a","filename":"b","progress":1,"timestamp":2},{"id":"a","filename":"b","progress":1}])"));
        // There is no type coercion: a progress given as the string "1" fails.
        QTest::newRow("progress as text") << QVariant(QByteArray(R"([{"id":"a","filename":"b","progress":"1","timestamp":2}])"));
    }

    void nothingUsableReadsAsNone()
    {
        QFETCH(QVariant, stored);
        // The absent row writes nothing, so the key is simply missing.
        if (stored.isValid())
            m_defaults->setValue(QStringLiteral("uploads"), stored);
        QVERIFY(!UserDefaults::getEncoded<QList<Upload>>(*m_defaults, QStringLiteral("uploads")));
    }

    void unencodableValueKeepsThePreviousData()
    {
        UserDefaults::setEncoded(*m_defaults, m_uploads, QStringLiteral("uploads"));
        const QByteArray before = m_defaults->value(QStringLiteral("uploads")).toByteArray();
        QList<Upload> broken = m_uploads;
        // NaN has no JSON form, so encoding fails, and setEncoded must keep the earlier bytes
        // untouched.
        broken[1].progress = std::nan("");
        UserDefaults::setEncoded(*m_defaults, broken, QStringLiteral("uploads"));
        QCOMPARE(m_defaults->value(QStringLiteral("uploads")).toByteArray(), before);
    }

    void uploadRecord()
    {
        const auto json = JSON::encoder().encodeValue(m_uploads[0]);
        QVERIFY(json);
        // QJsonObject returns its keys sorted, so this checks the set of field names, not the
        // order in which they were written.
        QCOMPARE(json->toObject().keys(), (QStringList{"filename", "id", "progress", "timestamp"}));
        // The unknown extra key is ignored, and the integer progress becomes 100.0.
        const auto whole = fromJSONString<Upload>(R"({"id":"a","filename":"b.mov","progress":100,"timestamp":5,"x":1})");
        QVERIFY(whole);
        QCOMPARE(whole->progress, 100.0);
        // A null progress does not stand in for zero or for a missing value; decoding fails.
        QVERIFY(!fromJSONString<Upload>(R"({"id":"a","filename":"b.mov","progress":null,"timestamp":5})"));
        // An infinite timestamp cannot be written as JSON, so toJSONData gives nothing.
        QVERIFY(!toJSONData(Upload{"a", "b", 1, HUGE_VAL}));
    }
};

QTEST_GUILESS_MAIN(TestUserDefaults)
#include "tst_userdefaults.moc"
