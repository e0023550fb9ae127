// The proof service's promises, on the fake (which shares the real adapter's call guard): callbacks
// of a destroyed context are dropped, every call ends once, a silent service hits the deadline.
#include "Support/FakeProofService.h"

#include "Halvane/Models/CommentOptions.h"

#include <QtTest>

using namespace Halvane;

class TestProofService : public QObject
{
    Q_OBJECT

private slots:
    // Loads every folder and expects three lists of video proofs, p-1001 first. The fake logs
    // exactly one operation name for the call.
    void servesTheFixtures()
    {
        FakeProofService service;
        QObject context;
        QList<QList<Proof>> lists;
        service.loadAllProofs(&context, [&](const QList<QList<Proof>> &l) { lists = l; }, {});
        // The answer comes through the event loop, which QTRY_COMPARE then spins until three lists
        // arrive.
        QVERIFY(lists.isEmpty()); // never inside the call
        QTRY_COMPARE(lists.size(), 3);
        for (const auto &list : lists)
            for (const Proof &p : list)
                QCOMPARE(p.fileCategory, QStringLiteral("video"));
        QCOMPARE(lists[0].first().id, QStringLiteral("p-1001"));
        QCOMPARE(service.operations(), QStringList{"loadAllProofs"});
    }

    void unknownIdsFail()
    {
        FakeProofService service;
        QObject context;
        std::optional<Error> error;
        // An unknown id reaches only the failure callback, since the success callback fails the
        // test. The error's text is in userInfo under "message".
        service.loadProof(&context, "p-none", [](const Proof &) { QFAIL("no such proof"); },
                          [&](const Error &e) { error = e; });
        QTRY_VERIFY(error);
        QCOMPARE(error->userInfo.value("message").toString(), QStringLiteral("Invalid proofId"));
    }

    void scriptedModes_data()
    {
        QTest::addColumn<FakeProofService::Mode>("mode");
        QTest::addColumn<QString>("expected");
        QTest::newRow("answer") << FakeProofService::Mode::Answer << "done";
        // Failures are recorded as "failed " followed by the error's message.
        QTest::newRow("fail") << FakeProofService::Mode::Fail << "failed Scripted failure";
        QTest::newRow("never answers: the deadline ends it")
            << FakeProofService::Mode::Never << "failed The service did not answer in time";
    }
    void scriptedModes()
    {
        QFETCH(FakeProofService::Mode, mode);
        QFETCH(QString, expected);
        FakeProofService service;
        // Short deadlines let the Never row end by deadline within QTRY_COMPARE's wait.
        service.setDeadlines({100, 100});
        service.setMode("markCommentAs", mode);
        QObject context;
        QStringList ends;
        service.markCommentAs(&context, "c-101", CommentState::done, [&](CommentState) { ends.append("done"); },
                              [&](const Error &e) { ends.append("failed " + e.userInfo.value("message").toString()); });
        QTRY_COMPARE(ends.size(), 1);
        QCOMPARE(ends.first(), expected);
        // Waiting past the deadline shows that a call ended by answer or failure gets no second
        // end from the deadline.
        QTest::qWait(200); // and nothing after it
        QCOMPARE(ends.size(), 1);
    }

    void heldAnswersComeWhenReleased()
    {
        FakeProofService service;
        // Hold keeps the answer until it is released.
        service.setMode("loadProofComments", FakeProofService::Mode::Hold);
        QObject context;
        int answers = 0;
        service.loadProofComments(&context, "p-1001", [&](const QList<CommentEnvelope> &c) { answers += c.size(); }, {});
        QTest::qWait(20);
        QCOMPARE(answers, 0);
        QCOMPARE(service.heldCount(), 1);
        // releaseHeld returns how many held calls it released and delivers them at once, since
        // answers is checked with no wait after it.
        QCOMPARE(service.releaseHeld("loadProofComments"), 1);
        QVERIFY(answers > 0);
    }

    // A view-model that goes away while its call runs must not be called back.
    void destroyedContextDropsEveryCallback_data()
    {
        QTest::addColumn<FakeProofService::Mode>("mode");
        QTest::newRow("answer") << FakeProofService::Mode::Answer;
        QTest::newRow("fail") << FakeProofService::Mode::Fail;
        QTest::newRow("never (deadline)") << FakeProofService::Mode::Never;
        QTest::newRow("held, released later") << FakeProofService::Mode::Hold;
    }
    void destroyedContextDropsEveryCallback()
    {
        QFETCH(FakeProofService::Mode, mode);
        FakeProofService service;
        service.setDeadlines({50, 50});
        // The empty operation name sets the mode that loadProof runs under in each row.
        service.setMode("", mode);
        bool called = false;
        {
            QObject context;
            service.loadProof(&context, "p-1001", [&](const Proof &) { called = true; },
                              [&](const Error &) { called = true; });
        }
        QTest::qWait(100);
        service.releaseHeld();
        QVERIFY(!called);
    }

    void lateAnswerAfterDeadlineIsDropped()
    {
        FakeProofService service;
        service.setDeadlines({50, 50});
        service.setMode("loadWorkflow", FakeProofService::Mode::Hold);
        QObject context;
        QStringList ends;
        service.loadWorkflow(&context, "wf-standard", [&](const Workflow &) { ends.append("done"); },
                             [&](const Error &) { ends.append("failed"); });
        // The deadline fails the held call first, and releasing it afterwards must not add a
        // success.
        QTRY_COMPARE(ends, QStringList{"failed"});
        service.releaseHeld();
        QCOMPARE(ends, QStringList{"failed"});
    }

    void downloadReportsProgressThenSuccess()
    {
        FakeProofService service;
        QObject context;
        QStringList events;
        QUrl saved;
        service.downloadFile(&context, *service.proof("p-1001"), [&] { events.append("start"); },
                             [&](double p) { events.append(QString::number(p)); },
                             [&](const QUrl &url) { events.append("success"); saved = url; },
                             [&](const Error &) { events.append("failure"); });
        // Progress values go through QString::number, so 50.0 is recorded as "50". The order is
        // start, progress, then success.
        QTRY_COMPARE(events, (QStringList{"start", "50", "100", "success"}));
        QVERIFY(QFile::exists(saved.toLocalFile()));
        QCOMPARE(saved.fileName(), QStringLiteral("launch_teaser_v3.mov"));
    }

    void sessionHandOversAreRecorded()
    {
        FakeProofService service;
        Session session;
        session.userId = "u-alice";
        QVERIFY(service.setSession(session));
        service.logout();
        // sessionCalls records each hand-over as text, with the user id for set.
        QCOMPARE(service.sessionCalls, (QStringList{"set u-alice", "logout"}));
    }
};

QTEST_MAIN(TestProofService)
#include "tst_proofservice.moc"
