/*
 * Tests how small state objects signal changes: SelectedProofModel, UsersInComments and
 * MainAppState. Each test attaches QSignalSpy objects before setting any values, then counts
 * emissions to show which setters announce every call and which announce only real changes.
 */
#include "WorkflowExtension/Models/MainAppState.h"
#include "WorkflowExtension/Models/SelectedProofModel.h"
#include "WorkflowExtension/Models/UsersInComments.h"

#include <QtTest>

using namespace Halvane;

class TestStateObjects : public QObject
{
    Q_OBJECT

private slots:
    // Every store is delivered, the same proof again included (a tile click, then the reloaded
    // record); the value's change only when it changed.
    void selectedProofAnnouncesEveryStore()
    {
        SelectedProofModel model;
        QVERIFY(!model.hasProof());
        QSignalSpy stored(&model, &SelectedProofModel::proofStored);
        QSignalSpy changed(&model, &SelectedProofModel::proofChanged);
        Proof proof;
        proof.id = "p-1";
        model.setProof(proof);
        // Storing the same proof again emits proofStored but not proofChanged.
        model.setProof(proof);
        QCOMPARE(stored.count(), 2);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(model.proofId(), QStringLiteral("p-1"));

        proof.commentCount = 4; // the reloaded proof replaces the clicked one
        model.setProof(proof);
        QCOMPARE(stored.count(), 3);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(model.proof()->commentCount, 4);

        // Two empty stores in a row both count as stores (5 in total), but only the first is a
        // change (3 in total).
        model.setProof(std::nullopt);
        model.setProof(std::nullopt);
        QCOMPARE(stored.count(), 5);
        QCOMPARE(changed.count(), 3);
    }

    void workflowStoresAreAnnounced()
    {
        SelectedProofModel model;
        QSignalSpy changed(&model, &SelectedProofModel::proofWorkflowChanged);
        model.setProofWorkflow(Workflow{});
        model.setProofWorkflow(std::nullopt);
        // Two different values give two announcements.
        QCOMPARE(changed.count(), 2);
        QVERIFY(!model.hasProofWorkflow());
    }

    void userListsAnnounceOnlyChanges()
    {
        UsersInComments users;
        QSignalSpy mentioned(&users, &UsersInComments::mentionedUsersChanged);
        QSignalSpy authors(&users, &UsersInComments::commentsUsersChanged);
        users.setMentionedUsers({{"u-1", "a@example", "c-1"}});
        // An identical list does not announce again.
        users.setMentionedUsers({{"u-1", "a@example", "c-1"}});
        users.setCommentsUsers({{"u-2", "b@example"}});
        // An empty list differs from the one-entry list, so authors reaches 2.
        users.setCommentsUsers({});
        QCOMPARE(mentioned.count(), 1);
        QCOMPARE(authors.count(), 2);
    }

    void readinessGoesTrueOnce()
    {
        MainAppState state;
        QSignalSpy ready(&state, &MainAppState::isReadyChanged);
        QVERIFY(!state.isReady());
        state.setIsReady(true);
        // A repeated true does not emit again.
        state.setIsReady(true);
        QCOMPARE(ready.count(), 1);
    }
};

QTEST_MAIN(TestStateObjects)
#include "tst_stateobjects.moc"
