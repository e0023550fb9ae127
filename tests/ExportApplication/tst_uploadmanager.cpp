// The persisted upload list: what "uploads" holds after each change, in call order, and the failures
// that write nothing.
#include "ExportApplication/UploadManager.h"
#include "RecordingDomain.h"
#include "Support/StdoutCapture.h"

#include "Platform/IniSettingsStore.h"

#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <limits>

using Halvane::Upload;

namespace {

// The filename is the lowercased id plus ".mov", so "A" gives "a.mov". The timestamp is fixed, so
// the value built here matches entry() for the same id and progress.
Upload upload(const QString &id, double progress = 0)
{
    return {id, id.toLower() + QStringLiteral(".mov"), progress, 1700000000.25};
}

QByteArray entry(const QString &id, const QString &progress)
{
    // Progress is passed as text so each row states its exact spelling. For example, entry("B",
    // "7") yields {"id":"B","filename":"b.mov","progress":7,"timestamp":1700000000.25}.
    return QStringLiteral(R"({"id":"%1","filename":"%2.mov","progress":%3,"timestamp":1700000000.25})")
        .arg(id, id.toLower(), progress)
        .toUtf8();
}

// Member order is not significant: both sides are compared as the JSON they hold.
QByteArray normal(const QByteArray &json)
{
    const QJsonDocument document = QJsonDocument::fromJson(json);
    // Unparsable text keeps its raw bytes behind a "<not JSON> " tag. Two different bad writes
    // then stay unequal, and a failing comparison prints what was actually written.
    return document.isNull() ? "<not JSON> " + json : document.toJson(QJsonDocument::Compact);
}

QByteArray stored(const QByteArrayList &entries)
{
    // Builds one expected write: "uploads=" followed by the normalized array of the entries in the
    // given order. For example, stored({}) is "uploads=[]".
    return "uploads=" + normal('[' + entries.join(',') + ']');
}

QByteArrayList normal(const QByteArrayList &writes)
{
    QByteArrayList result;
    for (const QByteArray &write : writes)
        result.append(write.startsWith("uploads=") ? "uploads=" + normal(write.mid(8)) : write);
    return result;
}

} // namespace

class UploadManagerTest : public QObject
{
    Q_OBJECT

private slots:
    void writesTheWholeListAfterEachChange_data();
    void writesTheWholeListAfterEachChange();
    void appliesRapidCallsInCallOrder();
    void nonFiniteProgressWritesNothingUntilMended();
    void writesNothingWhenTheDomainCannotBeOpened();
    void staleEntriesAreClearedAtStart();
};

void UploadManagerTest::writesTheWholeListAfterEachChange_data()
{
    QTest::addColumn<QStringList>("calls");      // "add A", "update A 42.5", "remove A"
    QTest::addColumn<QByteArrayList>("expected"); // one stored value per write

    const QByteArray a0 = entry("A", "0"), b0 = entry("B", "0");
    QTest::newRow("add, progress, remove leaves the empty array")
        << QStringList{"add A", "update A 42.5", "remove A"}
        << QByteArrayList{stored({a0}), stored({entry("A", "42.5")}), stored({})};
    QTest::newRow("oldest first; removing the first moves the next up")
        << QStringList{"add A", "add B", "remove A", "update B 7"}
        << QByteArrayList{stored({a0}), stored({a0, b0}), stored({b0}), stored({entry("B", "7")})};
    // Only the first add writes. The update and remove of Z change nothing, and neither does
    // removing lowercase "a", so ids are matched case-sensitively.
    QTest::newRow("an unknown id changes and writes nothing")
        << QStringList{"add A", "update Z 5", "remove Z", "remove a"} << QByteArrayList{stored({a0})};
    QTest::newRow("an update after the removal writes nothing")
        << QStringList{"add A", "remove A", "update A 50", "remove A"} << QByteArrayList{stored({a0}), stored({})};
    // The list keeps a duplicate id. The update and the remove both act on the first matching
    // entry only, and the second copy is left untouched.
    QTest::newRow("two entries with one id: only the first is touched")
        << QStringList{"add A", "add A", "update A 10", "remove A"}
        << QByteArrayList{stored({a0}), stored({a0, a0}), stored({entry("A", "10"), a0}), stored({a0})};
}

void UploadManagerTest::writesTheWholeListAfterEachChange()
{
    QFETCH(QStringList, calls);
    QFETCH(QByteArrayList, expected);

    DomainLog log;
    // recordingOpener(log) hands the manager a domain that records every write into log.
    // waitForDone() comes before the snapshot so the log holds every write the calls caused.
    UploadManager manager(recordingOpener(log));
    for (const QString &call : calls) {
        const QStringList words = call.split(u' ');
        if (words[0] == "add")
            manager.addUpload(upload(words[1]));
        else if (words[0] == "update")
            manager.updateProgress(words[1], words[2].toDouble());
        else
            manager.removeUpload(words[1]);
    }
    manager.waitForDone();
    QCOMPARE(normal(log.snapshot()), expected);
}

void UploadManagerTest::appliesRapidCallsInCallOrder()
{
    // The real store on a file: what a reader finds after a burst of calls from the main thread.
    QTemporaryDir folder;
    const QString file = folder.filePath("group.ini");
    // The opener builds a new store on the same file each time it is called. The reader below
    // opens that file the same way, with ForeignWrites::ignored.
    UploadManager manager([file] {
        return std::make_unique<Platform::IniSettingsStore>(file, Platform::IniSettingsStore::ForeignWrites::ignored);
    });
    for (int i = 0; i < 50; ++i)
        manager.addUpload(upload(QString::number(i)));
    for (int i = 0; i < 50; ++i)
        manager.updateProgress(QString::number(i), i + 0.5);
    // After 50 adds and 50 updates, every even id is removed. The expected result is ids 1, 3, …,
    // 49 in add order, each with progress i + 0.5.
    for (int i = 0; i < 50; i += 2)
        manager.removeUpload(QString::number(i));
    manager.waitForDone();

    const QVariant value = Platform::IniSettingsStore(file, Platform::IniSettingsStore::ForeignWrites::ignored)
                               .value(QStringLiteral("uploads"));
    // The stored value must come back as raw bytes, not as a parsed list or a string.
    QCOMPARE(value.typeId(), QMetaType::QByteArray);
    QByteArrayList remaining;
    for (int i = 1; i < 50; i += 2)
        remaining.append(entry(QString::number(i), QString::number(i + 0.5)));
    QCOMPARE("uploads=" + normal(value.toByteArray()), stored(remaining));
}

void UploadManagerTest::nonFiniteProgressWritesNothingUntilMended()
{
    // Runs once with NaN and once with infinity, each pass with a fresh log, output capture and
    // manager.
    for (const double bad : {std::nan(""), std::numeric_limits<double>::infinity()}) {
        DomainLog log;
        StdoutCapture output;
        UploadManager manager(recordingOpener(log));
        manager.addUpload(upload("A"));
        manager.updateProgress("A", bad);
        manager.addUpload(upload("B")); // fails too while A holds the value
        manager.updateProgress("A", 60);
        manager.waitForDone();

        // Only two writes are expected: the first add, then the list after A is mended to 60. B's
        // add appears in that list, so it was kept although its own write failed.
        QCOMPARE(normal(log.snapshot()), (QByteArrayList{stored({entry("A", "0")}), stored({entry("A", "60"), entry("B", "0")})}));
        const QStringList lines = output.lines();
        // Exactly two lines are expected on stdout, both starting with "Error: ": one for the bad
        // update and one for the add that followed it.
        QCOMPARE(lines.size(), 2);
        for (const QString &line : lines)
            QVERIFY2(line.startsWith("Error: "), qPrintable(line));
    }
}

void UploadManagerTest::writesNothingWhenTheDomainCannotBeOpened()
{
    DomainLog log;
    // With opens set to false the domain cannot be opened. Unlike the non-finite case, nothing is
    // written and nothing is printed.
    log.opens = false;
    StdoutCapture output;
    UploadManager manager(recordingOpener(log));
    manager.addUpload(upload("A"));
    manager.waitForDone();
    QVERIFY(log.snapshot().isEmpty());
    QVERIFY(output.lines().isEmpty());
}

void UploadManagerTest::staleEntriesAreClearedAtStart()
{
    // An earlier process ended mid-upload and left its entry behind.
    QTemporaryDir folder;
    const QString file = folder.filePath("group.ini");
    Platform::IniSettingsStore reader(file, Platform::IniSettingsStore::ForeignWrites::ignored);
    // Seeds the file with one leftover entry at progress 40. After clearStaleEntries the stored
    // value must be exactly the text "[]".
    reader.setValue(QStringLiteral("uploads"), QByteArray("[") + entry("OLD", "40") + ']');

    UploadManager manager(appGroupDomainOpener(reader));
    manager.clearStaleEntries();
    manager.waitForDone();
    QCOMPARE(reader.value(QStringLiteral("uploads")).toByteArray(), QByteArray("[]"));
}

QTEST_GUILESS_MAIN(UploadManagerTest)
#include "tst_uploadmanager.moc"
