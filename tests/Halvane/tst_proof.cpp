/*
 * Checks that the bridge's JSON coders turn the service's proof objects into Proof values and
 * back, and how Proof compares, hashes and names its status. goodProof is a complete, valid
 * service object and expectedProof is the model it must decode to. The decode table starts from
 * goodProof and spoils one field per row, checking whether decoding still succeeds and which path
 * the error names. main sets a local zone away from UTC before the application starts, and
 * initTestCase refuses to run without it, so the date checks can tell local time from UTC.
 */
#include "DecodeTable.h"

#include "Halvane/Models/Proof.h"

#include <QCoreApplication>
#include <QSet>

using namespace Halvane;

namespace {

// The bridge reads the service's dates.
const JsonDecoder bridgeDecoder(DateCoding::Iso8601Full);
// The encoder uses the same date coding as the decoder, so an encoded date comes out in the form
// the decoder reads, such as createdDate written back as "2024-02-29T23:59:59.999Z".
const JsonEncoder bridgeEncoder(DateCoding::Iso8601Full);

// Every field is present and valid, and each decode row and list case starts from this object.
// Both dates carry milliseconds and a Z suffix, and createdDate is the last millisecond of a leap
// day.
QJsonObject goodProof()
{
    return QJsonObject{
        {"id", "p1"},
        {"name", "Spot 30s"},
        {"status", 10},
        {"fileExtension", "mov"},
        {"fileCategory", "video"},
        {"fileId", "f1"},
        {"isOverdue", false},
        {"commentCount", 3},
        {"dueDate", "2024-03-05T14:07:09.042Z"},
        {"createdDate", "2024-02-29T23:59:59.999Z"},
        {"canHavePrivateComments", true},
        {"teamId", "t1"},
        {"canAddCommentReplies", false},
        {"version", "2"},
        {"messageToEditor", "tighten it"},
        {"messageToOwners", "for review"},
        {"canDownload", true},
        {"workflowId", "w1"},
        {"editorUserIds", QJsonArray{"u1", "u2"}},
        {"ownerUserIds", QJsonArray{"u3"}},
    };
}

// The arguments follow Proof's field order. The ".042Z" in goodProof becomes QTime(14, 7, 9, 42)
// in UTC, and the plain QString arguments fill the fields that can be absent.
Proof expectedProof()
{
    return Proof{"p1", "Spot 30s", 10, "mov", "video", "f1", false, 3,
                 QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9, 42), Qt::UTC),
                 QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59, 999), Qt::UTC), true, "t1", false, "2",
                 QString("tighten it"), QString("for review"), true, QString("w1"), {"u1", "u2"}, {"u3"}};
}

} // namespace

class TestProof : public QObject
{
    Q_OBJECT

private slots:
    // If the zone were UTC, localTimeDatesWriteAsUtc would pass even if the encoder wrote local
    // wall-clock time.
    void initTestCase()
    {
        // The date checks below only mean something away from UTC.
        QVERIFY(QDateTime::currentDateTime().offsetFromUtc() != 0);
    }

    void decode_data()
    {
        using DecodeTable::Field;
        // The table columns come from DecodeTable. Each Field row names a field of goodProof and
        // gives a value of the wrong type to put in its place.
        DecodeTable::addColumns();
        DecodeTable::addFieldRows({
            {"id", true, 1},
            {"name", true, QJsonArray{}},
            {"status", true, "10"},
            {"fileExtension", true, 1},
            {"fileCategory", true, true},
            {"fileId", false, 5},
            {"isOverdue", true, 1},
            {"commentCount", true, "3"},
            {"dueDate", false, "2024-03-05T14:07:09Z"},
            {"createdDate", false, 730000000.5},
            {"canHavePrivateComments", false, "true"},
            {"teamId", true, QJsonObject{}},
            {"canAddCommentReplies", false, 0},
            {"version", true, 2},
            {"messageToEditor", false, false},
            {"messageToOwners", false, QJsonArray{"x"}},
            {"canDownload", true, "yes"},
            {"workflowId", false, 7},
            {"editorUserIds", true, "u1"},
            {"ownerUserIds", true, QJsonObject{}},
        });
        using DecodeTable::addRow;
        // A fractional status and one too large for 64 bits fail at "status", while -1 decodes.
        // The value must therefore be integral and in range, but it may be negative.
        addRow("status with a fraction", "status", 10.5, false, "status");
        addRow("status beyond 64 bits", "status", 1e19, false, "status");
        addRow("status negative", "status", -1, true);
        // QJsonValue(1e1) is the double 10. An integral double is accepted where an integer is
        // expected.
        addRow("status written with exponent", "status", QJsonValue(1e1), true);
        // The offset names a valid instant, but the full ISO coding takes only the Z form, so
        // decoding fails at "dueDate".
        addRow("dueDate with an offset", "dueDate", "2024-03-05T14:07:09.042+01:00", false, "dueDate");
        // An empty list decodes. A bad element makes the error path name its index, here
        // "editorUserIds[1]" for the number 2.
        addRow("editorUserIds empty", "editorUserIds", QJsonArray{}, true);
        addRow("editorUserIds one bad element", "editorUserIds", QJsonArray{"u1", 2}, false, "editorUserIds[1]");
    }

    // Each table row is run against goodProof with the bridge decoder.
    void decode() { DecodeTable::check<Proof>(goodProof(), bridgeDecoder); }

    void decodesEveryField()
    {
        const auto decoded = bridgeDecoder.decodeValue<Proof>(goodProof());
        QVERIFY(decoded);
        QCOMPARE(*decoded.value, expectedProof());
        // Proof equality compares instants (see localTimeDatesWriteAsUtc), so this line also pins
        // the UTC wall-clock time, milliseconds included.
        QCOMPARE(decoded.value->dueDate->toUTC().time(), QTime(14, 7, 9, 42));
    }

    void oneBadProofFailsTheWholeResult()
    {
        // Removing teamId makes the middle element fail with KeyNotFound.
        QJsonObject bad = goodProof();
        bad.remove("teamId");
        const QJsonArray list{goodProof(), bad, goodProof()};
        const auto proofs = bridgeDecoder.decodeValue<QList<Proof>>(list);
        QVERIFY(!proofs);
        // The path puts the list index in front of the key, so the second element gives
        // "[1].teamId".
        QCOMPARE(proofs.error.path, QStringLiteral("[1].teamId"));
        QCOMPARE(proofs.error.kind, DecodingError::Kind::KeyNotFound);

        const QJsonArray folders{QJsonArray{goodProof()}, QJsonArray{}, QJsonArray{goodProof(), bad}};
        const auto lists = bridgeDecoder.decodeValue<QList<QList<Proof>>>(folders);
        QVERIFY(!lists);
        // With nested lists the indices stack, outer first: the second item of the third inner
        // list gives "[2][1].teamId".
        QCOMPARE(lists.error.path, QStringLiteral("[2][1].teamId"));
        // An empty inner list is valid; only the bad element made the previous decode fail.
        QVERIFY(bridgeDecoder.decodeValue<QList<QList<Proof>>>(QJsonArray{QJsonArray{goodProof()}, QJsonArray{}}));

        // From text, as the bridge reads results, the same rules hold.
        const auto fromText = bridgeDecoder.decode<QList<Proof>>(QJsonDocument(list).toJson());
        QVERIFY(!fromText);
        QCOMPARE(fromText.error.path, QStringLiteral("[1].teamId"));
        const auto good = bridgeDecoder.decode<QList<QList<Proof>>>(
            QJsonDocument(QJsonArray{QJsonArray{goodProof(), goodProof()}, QJsonArray{}, QJsonArray{goodProof()}}).toJson());
        QVERIFY(good);
        QCOMPARE(*good.value, (QList<QList<Proof>>{{expectedProof(), expectedProof()}, {}, {expectedProof()}}));
        // A single object where a list is expected fails when decoding from text.
        QVERIFY(!bridgeDecoder.decode<QList<Proof>>(R"({"id":"p1"})"));
    }

    void encodingLeavesAbsentFieldsOut()
    {
        Proof proof = expectedProof();
        proof.messageToEditor.reset();
        proof.dueDate.reset();
        const auto json = bridgeEncoder.encodeValue(proof);
        QVERIFY(json);
        const QJsonObject object = json->toObject();
        // goodProof has 20 keys. With two optional fields reset, 18 remain, so absent values are
        // left out rather than written as null.
        QCOMPARE(object.size(), 18);
        QVERIFY(!object.contains("messageToEditor"));
        QVERIFY(!object.contains("dueDate"));
        QCOMPARE(object.value("createdDate"), QJsonValue("2024-02-29T23:59:59.999Z"));
        // Decoding the encoded form gives back the same Proof, so absence survives the round trip.
        QCOMPARE(bridgeDecoder.decodeValue<Proof>(*json).value, proof);
        // The stored form round-trips as well, dates as points in time.
        QCOMPARE(fromJSONData<Proof>(*toJSONData(proof)), proof);
    }

    void localTimeDatesWriteAsUtc()
    {
        Proof proof = expectedProof();
        // The value now holds +05:30 local time, which is 19:37:09.042 on the same day.
        proof.dueDate = proof.dueDate->toLocalTime();
        QCOMPARE(proof, expectedProof()); // the same point in time
        // The encoder converts to UTC and writes the Z form, giving the same text goodProof
        // started with.
        QCOMPARE(bridgeEncoder.encodeValue(proof)->toObject().value("dueDate"), QJsonValue("2024-03-05T14:07:09.042Z"));
    }

    // Equality covers every field, but the hash covers only the id. A changed status gives an
    // equal hash and unequal values, and QSet keeps both because it checks equality after the
    // hash.
    void equalityComparesEveryFieldAndHashesTheId()
    {
        const Proof proof = expectedProof();
        Proof other = proof;
        QCOMPARE(other, proof);
        other.status = 50;
        QVERIFY(other != proof);
        QCOMPARE(qHash(other), qHash(proof));
        QCOMPARE(QSet<Proof>({proof, other}).size(), 2);

        other = proof;
        // A reset optional differs from one holding false.
        other.canHavePrivateComments.reset(); // absent is not false
        QVERIFY(other != proof);
        other = proof;
        // The same ids in another order are unequal, so the lists are compared in order.
        other.editorUserIds = {"u2", "u1"};
        QVERIFY(other != proof);
        other = proof;
        other.id = "p2";
        // Changing only the id changes the hash.
        QVERIFY(qHash(other) != qHash(proof));
    }

    void statusName_data()
    {
        // Every row names a Proof status value and the statusName text it must give.
        QTest::addColumn<qint64>("status");
        QTest::addColumn<QString>("name");
        // The values 20, 40, -1 and 1000 are not in the table and read "Unknown", while 10 and 30
        // share "In proofing".
        const QList<std::pair<qint64, const char *>> table{
            {0, "Not started"},        {10, "In proofing"},     {30, "In proofing"},
            {50, "To-dos requested"},  {60, "Awaiting new version"}, {66, "Has new version"},
            {70, "Approved"},          {100, "Archived"},       {20, "Unknown"},
            {40, "Unknown"},           {-1, "Unknown"},         {1000, "Unknown"},
        };
        // Each row is named by its status number, for example "-1".
        for (const auto &[status, name] : table)
            QTest::addRow("%lld", status) << status << QString::fromLatin1(name);
    }

    void statusName()
    {
        QFETCH(qint64, status);
        QFETCH(QString, name);
        Proof proof;
        proof.status = status;
        QCOMPARE(proof.statusName(), name);
    }

    void proofStatusesAreTheFilterTable()
    {
        // The filter table has five entries, and its names differ from statusName: 0 is "New"
        // here, and 30 has its own name.
        const QList<ProofStatus> expected{{0, "New"},
                                          {10, "In proofing"},
                                          {30, "With gatekeeper or approver"},
                                          {50, "To-dos requested"},
                                          {60, "Awaiting new version"}};
        QCOMPARE(proofStatuses(), expected);
        // The same address on every call shows that proofStatuses returns a reference to a single
        // table.
        QCOMPARE(&proofStatuses(), &proofStatuses()); // built once
    }

    void proofStatusAndFileDetails()
    {
        // The unknown key "more" is ignored, while a fractional id fails.
        const auto status = fromJSONString<ProofStatus>(R"({"id":30,"name":"x","more":1})");
        QCOMPARE(status, (ProofStatus{30, "x"}));
        QVERIFY(!fromJSONString<ProofStatus>(R"({"id":30.5,"name":"x"})"));
        // ProofStatus follows the same rule as Proof: equality compares both fields, the hash uses
        // only the id. FileDetails follows it too.
        QVERIFY((ProofStatus{30, "x"}) != (ProofStatus{30, "y"}));
        QCOMPARE(qHash(ProofStatus{30, "x"}), qHash(ProofStatus{30, "y"}));

        const auto details = bridgeDecoder.decode<FileDetails>(R"({"id":"f1","name":"clip.mov"})");
        QCOMPARE(details.value, (FileDetails{"f1", "clip.mov"}));
        // A FileDetails without "name" fails to decode.
        QVERIFY(!bridgeDecoder.decode<FileDetails>(R"({"id":"f1"})"));
        QVERIFY((FileDetails{"f1", "a"}) != (FileDetails{"f1", "b"}));
        QCOMPARE(qHash(FileDetails{"f1", "a"}), qHash(FileDetails{"f1", "b"}));
        // The encoded text is compact, with keys in the order id, name.
        QCOMPARE(toJSONString(FileDetails{"f1", "a"}), QString(R"({"id":"f1","name":"a"})"));
    }

    void orderingCases()
    {
        const QList<ProofOrderingEnum> cases = allCases<ProofOrderingEnum>();
        // There are seven cases, beginning with priority and ending with status.
        QCOMPARE(cases.size(), 7);
        QCOMPARE(cases.first(), ProofOrderingEnum::priority);
        QCOMPARE(cases.last(), ProofOrderingEnum::status);
        QCOMPARE(rawValue(ProofOrderingEnum::nComments), QStringLiteral("No. of comments"));
        // Raw values are the display texts and are matched exactly. A case difference, a missing
        // suffix or an empty text all give nullopt.
        QCOMPARE(fromRawValue<ProofOrderingEnum>(u"Priority (default)"), ProofOrderingEnum::priority);
        QCOMPARE(fromRawValue<ProofOrderingEnum>(u"priority (default)"), std::nullopt);
        QCOMPARE(fromRawValue<ProofOrderingEnum>(u"Priority"), std::nullopt);
        QCOMPARE(fromRawValue<ProofOrderingEnum>(u""), std::nullopt);
        // A set of seven shows that all seven cases are distinct.
        QCOMPARE(QSet<ProofOrderingEnum>(cases.begin(), cases.end()).size(), 7);
    }
};

// The POSIX TZ value names a zone 5 h 30 min ahead of UTC, so offsetFromUtc in initTestCase is
// 19800 seconds.
int main(int argc, char **argv)
{
    // A zone away from UTC, set before anything reads the local zone.
    qputenv("TZ", "<+0530>-5:30");
    QCoreApplication app(argc, argv);
    TestProof test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_proof.moc"
