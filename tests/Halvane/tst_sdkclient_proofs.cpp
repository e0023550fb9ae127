// Proof and workflow queries against the real stand-in service and web engine.

#include "ServiceTestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace Halvane;
using namespace OperationTesting;

namespace {

// Runs SDKClient's proof and workflow queries against a local service and checks each one's
// callbacks and printed lines. Each Operation built here calls one client method with completion
// and failure callbacks from Recorder, which log lines such as "completion p-1001" or "failure
// Invalid proofs". queries hands a Fault, an Operation, the expected callback lines and the
// printed prefixes to ServiceClient::runPrinted. proof builds one record in which only id,
// category and creation time vary, so rows can supply hand-made lists through text faults. The
// service starts once for the class and stops after the last row.
QJsonObject proof(const QString &id, const QString &category, const QString &created = "2024-03-01T08:30:12.250Z")
{
    return {{"id", id},
            {"name", id},
            {"status", 10},
            {"fileExtension", "mov"},
            {"fileCategory", category},
            {"isOverdue", false},
            {"commentCount", 0},
            {"createdDate", created},
            {"teamId", "t-1"},
            {"version", "1"},
            {"canDownload", true},
            {"editorUserIds", QJsonArray{}},
            {"ownerUserIds", QJsonArray{}}};
}

// Compact JSON for rows that hand text faults an exact list of records.
QString json(const QJsonArray &array) { return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact)); }

// Ids expected from the service with no fault, per folder, after the video filter, in the
// bracketed comma-joined form of a completion line.
const QString inboxVideos = "[p-1001,p-1002,p-1009,p-1004,p-1006,p-1007,p-1008,p-1010,p-1011]";
const QString outboxVideos = "[p-2001,p-2003]";
const QString sentVideos = "[p-3001,p-3002,p-3004]";
// Prefix of the two lines printed when a script call fails. The failure callback then logs
// WebEngineScript.
const QString scriptError = "Error: Error Domain=WebEngineScript";

// The rows show that 0, 1 and 2 select inbox, outbox and sent. Any other number runs neither
// callback.
Operation folder(int number)
{
    return [number](SDKClient &c, Recorder &r) {
        c.fetchProofsInFolder(number, r.record<const QList<Proof> &>("completion"), r.record<const Error &>("failure"));
    };
}

// Completion receives a nested list with one inner list per service list. The rows show that four
// lists are accepted and two are rejected.
Operation allProofs()
{
    return [](SDKClient &c, Recorder &r) {
        c.loadAllProofs(r.record<const QList<QList<Proof>> &>("completion"), r.record<const Error &>("failure"));
    };
}

Operation oneProof(const QString &id)
{
    return [id](SDKClient &c, Recorder &r) {
        c.loadProof(id, r.record<const Proof &>("completion"), r.record<const Error &>("failure"));
    };
}

Operation workflow(const QString &id)
{
    return [id](SDKClient &c, Recorder &r) {
        c.loadWorkflow(id, r.record<const Workflow &>("completion"), r.record<const Error &>("failure"));
    };
}

} // namespace

class TestSDKClientProofs : public QObject
{
    Q_OBJECT

private:
    // One service and client serve all rows. Each row brings its own fault, and an empty Fault
    // leaves the default data in place.
    ServiceClient m_service;

private slots:
    void initTestCase() { QVERIFY(m_service.start()); }
    void cleanupTestCase() { m_service.stop(); }

    // Columns: the fault to set before the call, the operation, the expected callback lines in
    // order, and prefixes of the printed lines in order.
    void queries_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<QStringList>("callbacks");
        QTest::addColumn<QStringList>("printed"); // prefixes

        // Only the exact category "video" passes. "Video" and "video " with a trailing space are
        // dropped, so inbox completes with [v,v2].
        const QJsonArray mixedCase{proof("v", "video"), proof("V", "Video"), proof("blank", "video "),
                                   proof("i", "image"), proof("v2", "video")};

        // fetchProofsInFolder
        QTest::newRow("inbox: videos only") << Fault{} << folder(0) << QStringList{"completion " + inboxVideos}
                                            << QStringList{};
        QTest::newRow("outbox") << Fault{} << folder(1) << QStringList{"completion " + outboxVideos} << QStringList{};
        QTest::newRow("sent") << Fault{} << folder(2) << QStringList{"completion " + sentVideos} << QStringList{};
        // Out-of-range folders neither complete nor fail, and print nothing.
        QTest::newRow("folder 3 names none") << Fault{} << folder(3) << QStringList{} << QStringList{};
        QTest::newRow("folder -1 names none") << Fault{} << folder(-1) << QStringList{} << QStringList{};
        QTest::newRow("filter: exact letters and case") << text("inbox", json(mixedCase)) << folder(0)
                                                        << QStringList{"completion [v,v2]"} << QStringList{};
        QTest::newRow("empty folder") << text("outbox", "[]") << folder(1) << QStringList{"completion []"}
                                      << QStringList{};
        QTest::newRow("folder without videos") << text("sent", json({proof("i", "image")})) << folder(2)
                                               << QStringList{"completion []"} << QStringList{};
        // A failing service prints the script error twice and reaches failure as WebEngineScript.
        QTest::newRow("inbox: service fails") << status("inbox") << folder(0)
                                              << QStringList{"failure WebEngineScript"}
                                              << QStringList{scriptError, scriptError};
        // One bad record fails the whole list: a parse Error line comes first, then Invalid
        // proofs.
        QTest::newRow("inbox: a proof without id") << malformed("inbox") << folder(0)
                                                   << QStringList{"failure Invalid proofs"}
                                                   << QStringList{"Error: ", "Error: Invalid proofs"};
        // Creation dates need milliseconds, so one record without them fails the whole list.
        QTest::newRow("inbox: date without milliseconds")
            << text("inbox", json({proof("v", "video"), proof("w", "video", "2024-03-01T08:30:12Z")})) << folder(0)
            << QStringList{"failure Invalid proofs"} << QStringList{"Error: ", "Error: Invalid proofs"};
        // A no-result reply or a non-string reply fails with the Invalid proofs line alone,
        // without the parse error line.
        QTest::newRow("inbox: no-result text") << sentinel("inbox") << folder(0)
                                               << QStringList{"failure Invalid proofs"}
                                               << QStringList{"Error: Invalid proofs"};
        QTest::newRow("inbox: not a string") << nonString("inbox", QJsonArray{}) << folder(0)
                                             << QStringList{"failure Invalid proofs"}
                                             << QStringList{"Error: Invalid proofs"};

        // loadAllProofs
        QTest::newRow("all: counted before the filter")
            << Fault{} << allProofs()
            << QStringList{"completion [" + inboxVideos + u',' + outboxVideos + u',' + sentVideos + u']'}
            << QStringList{"Proofs: 11 - 3 - 4"};
        // The Proofs line counts records before filtering. Without a fault it shows 11 - 3 - 4
        // against 9, 2 and 3 videos. Here it shows 5 - 0 - 0, so only the first three lists are
        // counted, while the fourth still completes filtered.
        QTest::newRow("all: four lists") << text("loadAllProofs", json({mixedCase, QJsonArray{}, QJsonArray{},
                                                                        mixedCase}))
                                         << allProofs() << QStringList{"completion [[v,v2],[],[],[v,v2]]"}
                                         << QStringList{"Proofs: 5 - 0 - 0"};
        // Two lists are rejected as Invalid proofs.
        QTest::newRow("all: two lists") << text("loadAllProofs", "[[],[]]") << allProofs()
                                        << QStringList{"failure Invalid proofs"} << QStringList{"Error: Invalid proofs"};
        // The 503 status follows the same failure path as the folder query.
        QTest::newRow("all: service fails") << status("loadAllProofs", 503) << allProofs()
                                            << QStringList{"failure WebEngineScript"}
                                            << QStringList{scriptError, scriptError};
        QTest::newRow("all: a proof without id") << malformed("loadAllProofs") << allProofs()
                                                 << QStringList{"failure Invalid proofs"}
                                                 << QStringList{"Error: ", "Error: Invalid proofs"};
        QTest::newRow("all: no-result text") << sentinel("loadAllProofs") << allProofs()
                                             << QStringList{"failure Invalid proofs"}
                                             << QStringList{"Error: Invalid proofs"};

        // loadProof
        QTest::newRow("proof: a video") << Fault{} << oneProof("p-1001") << QStringList{"completion p-1001"}
                                        << QStringList{};
        // loadProof applies no category filter, so p-1003 completes even though it is not among
        // inbox videos.
        QTest::newRow("proof: any category") << Fault{} << oneProof("p-1003") << QStringList{"completion p-1003"}
                                             << QStringList{};
        QTest::newRow("proof: unknown id") << Fault{} << oneProof("p-none") << QStringList{"failure WebEngineScript"}
                                           << QStringList{scriptError, scriptError};
        // The slash does not split the id. The whole string names no proof and fails like an
        // unknown id.
        QTest::newRow("proof: an id with a slash stays one id") << Fault{} << oneProof("p-1001/comments")
                                                                << QStringList{"failure WebEngineScript"}
                                                                << QStringList{scriptError, scriptError};
        QTest::newRow("proof: service fails") << status("loadProof") << oneProof("p-1001")
                                              << QStringList{"failure WebEngineScript"}
                                              << QStringList{scriptError, scriptError};
        // Single-record errors name their parameter: Invalid proofId here, and Invalid workflowId
        // for workflows.
        QTest::newRow("proof: without id") << malformed("loadProof") << oneProof("p-1001")
                                           << QStringList{"failure Invalid proofId"}
                                           << QStringList{"Error: ", "Error: Invalid proofId"};
        QTest::newRow("proof: no-result text") << sentinel("loadProof") << oneProof("p-1001")
                                               << QStringList{"failure Invalid proofId"}
                                               << QStringList{"Error: Invalid proofId"};
        QTest::newRow("proof: not a string") << nonString("loadProof", QJsonObject{}) << oneProof("p-1001")
                                             << QStringList{"failure Invalid proofId"}
                                             << QStringList{"Error: Invalid proofId"};

        // loadWorkflow
        QTest::newRow("workflow") << Fault{} << workflow("wf-standard") << QStringList{"completion wf-standard"}
                                  << QStringList{};
        // An unknown workflow fails through the script, like an unknown proof.
        QTest::newRow("workflow: unknown id") << Fault{} << workflow("wf-none")
                                              << QStringList{"failure WebEngineScript"}
                                              << QStringList{scriptError, scriptError};
        QTest::newRow("workflow: without id") << malformed("loadWorkflow") << workflow("wf-quick")
                                              << QStringList{"failure Invalid workflowId"}
                                              << QStringList{"Error: ", "Error: Invalid workflowId"};
        QTest::newRow("workflow: no-result text") << sentinel("loadWorkflow") << workflow("wf-quick")
                                                  << QStringList{"failure Invalid workflowId"}
                                                  << QStringList{"Error: Invalid workflowId"};
    }

    void queries()
    {
        QFETCH(Fault, fault);
        QFETCH(Operation, operation);
        QFETCH(QStringList, callbacks);
        QFETCH(QStringList, printed);

        // A fresh Recorder per row keeps earlier rows' callback lines out of the comparison.
        Recorder recorder;
        m_service.runPrinted(fault, operation, callbacks, printed, recorder);
    }

    // Delaying loadProof by 300 ms makes the workflow finish first. Both calls start inside
    // recorder.call, and the lines must follow finish order, not call order.
    void proofAndWorkflowCompleteInEitherOrder()
    {
        QVERIFY(m_service.prepare({"loadProof", {{"fault", "delay"}, {"ms", 300}}}));
        Recorder recorder;
        recorder.call([&] {
            oneProof("p-1001")(m_service.client(), recorder);
            workflow("wf-standard")(m_service.client(), recorder);
        });
        // Both callbacks must arrive before the order is compared.
        QVERIFY(recorder.waitFor(2));
        QCOMPARE(recorder.lines(), (QStringList{"completion wf-standard", "completion p-1001"}));
    }
};

QUORVELLA_WEBENGINE_TEST_MAIN(TestSDKClientProofs)
#include "tst_sdkclient_proofs.moc"
