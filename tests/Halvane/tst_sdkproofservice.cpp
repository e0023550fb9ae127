// The proof service over the real client and the stand-in service: answers pass through, failures
// end the call, a script that never settles meets the deadline, a gone context hears nothing.
#include "ServiceTestSupport.h"

#include "Halvane/Models/CommentFiles.h"
#include "Halvane/Models/Proof.h"
#include "Halvane/SDKProofService.h"
#include "Platform/ScriptedFilePanels.h"

#include <QScopeGuard>
#include <QTimer>

using namespace OperationTesting;
using namespace Halvane;

class TestSDKProofService : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_service.start()); }
    void cleanupTestCase() { m_service.stop(); }

    void loadProof_data()
    {
        QTest::addColumn<QJsonObject>("fault");
        QTest::addColumn<QString>("expected");
        QTest::newRow("answer") << QJsonObject() << "proof p-1001";
        QTest::newRow("server error") << QJsonObject{{"fault", "status"}, {"status", 500}} << "failure WebEngineScript";
        QTest::newRow("never answers") << QJsonObject{{"fault", "hang"}} << "failure ProofService";
    }
    void loadProof()
    {
        QFETCH(QJsonObject, fault);
        QFETCH(QString, expected);
        QVERIFY(m_service.prepare(fault.isEmpty() ? Fault{} : Fault{"loadProof", fault}));
        SDKProofService service(m_service.client());
        // A short deadline only where it is what ends the call: an answer on a busy machine may
        // take longer.
        if (fault.value("fault").toString() == u"hang")
            service.setDeadlines({1500, 1500});
        QObject context;
        QStringList ends;
        service.loadProof(&context, "p-1001", [&](const Proof &p) { ends.append("proof " + p.id); },
                          [&](const Error &e) { ends.append("failure " + e.domain); });
        QVERIFY(ends.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(ends.size(), 1, 10000);
        QCOMPARE(ends.first(), expected);
        QTest::qWait(200);
        QCOMPARE(ends.size(), 1);
    }

    void goneContextHearsNothing()
    {
        QVERIFY(m_service.prepare({"loadProof", {{"fault", "delay"}, {"ms", 300}}}));
        SDKProofService service(m_service.client());
        bool called = false;
        {
            QObject context;
            service.loadProof(&context, "p-1001", [&](const Proof &) { called = true; },
                              [&](const Error &) { called = true; });
        }
        QTest::qWait(800);
        QVERIFY(!called);
    }

    // The client does nothing for an unknown folder; the service still ends the call.
    void unknownFolderFails()
    {
        SDKProofService service(m_service.client());
        QObject context;
        std::optional<Error> error;
        service.fetchProofsInFolder(&context, 5, [](const QList<Proof> &) { QFAIL("no such folder"); },
                                    [&](const Error &e) { error = e; });
        QVERIFY(!error);
        QTRY_VERIFY(error);
        QCOMPARE(error->userInfo.value("message").toString(), QStringLiteral("Invalid folder 5"));
    }

    void getUserFailureIsAnError()
    {
        QVERIFY(m_service.prepare({"getUser", {{"fault", "status"}, {"status", 404}}}));
        SDKProofService service(m_service.client());
        QObject context;
        std::optional<Error> error;
        service.getUser(&context, "u-bruno", [](const SpecialUser &) { QFAIL("failed on purpose"); },
                        [&](const Error &e) { error = e; });
        QTRY_VERIFY_WITH_TIMEOUT(error, 10000);
        QCOMPARE(error->domain, QStringLiteral("SDKClient"));
        QVERIFY(error->userInfo.value("message").toString().startsWith("Error: "));
    }

    // A cancelled save panel tells the caller nothing, but ends the call: its deadline goes with it,
    // instead of living as long as the caller.
    void cancelledSavePanelEndsTheCall()
    {
        QVERIFY(m_service.prepare());
        Platform::ScriptedFilePanels panels;
        Platform::FilePanels::setProcessPanels(&panels);
        const auto restore = qScopeGuard([] { Platform::FilePanels::setProcessPanels(nullptr); });
        panels.addAnswer(std::nullopt);
        SDKProofService service(m_service.client());
        QObject context;
        QStringList calls;
        Proof proof;
        proof.fileId = "f-1001";
        service.downloadFile(
            &context, proof, [&] { calls.append("start"); }, [&](double) { calls.append("progress"); },
            [&](const QUrl &) { calls.append("success"); }, [&](const Error &) { calls.append("failure"); });
        QCOMPARE(context.findChildren<QTimer *>().size(), 1); // the deadline, waiting for the panel's answer
        QTRY_VERIFY_WITH_TIMEOUT(!panels.requests().isEmpty(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(context.findChildren<QTimer *>().size(), 0, 10000);
        QCOMPARE(calls, QStringList{});
    }

private:
    ServiceClient m_service;
};

QTEST_MAIN(TestSDKProofService)
#include "tst_sdkproofservice.moc"
