/*
 * Drives the proof details card view model and the comment list view model against fake services,
 * checking that they follow the selected proof, the signed-in session and the app's readiness.
 * Each test gets fresh fakes and a fresh environment built on them, so no session, readiness or
 * fixture change carries over from one test to the next. Helpers sign a user in or out and select
 * a fixture proof by id. Some tests set up the state before making the card or list, to check the
 * values it starts with; others change the state afterwards, to check the change signals.
 */
#include "WorkflowExtension/Components/Comments/List/CommentsListViewModel.h"
#include "WorkflowExtension/Components/Comments/CommentsPanelViewModel.h"
#include "WorkflowExtension/Components/Comments/Details/ProofDetailsCardViewModel.h"
#include "WorkflowExtension/Controllers/Environment.h"
#include "WorkflowExtension/Models/MainAppState.h"
#include "WorkflowExtension/Models/SelectedProofModel.h"

#include "Support/FakeServices.h"

#include <QtTest>

using namespace Halvane;

// The details card and the list's banners follow the selection, the session and readiness.
class TestProofDetailsCardViewModel : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakeServices> fakes;
    std::unique_ptr<Environment> environment;

    // Passing nullopt clears the session; otherwise both the session's user id and its user's id
    // are set to the same value.
    void signIn(const std::optional<QString> &userId)
    {
        if (!userId) {
            fakes->sessionStore.setSession(std::nullopt);
            return;
        }
        Session session;
        session.userId = *userId;
        session.user.id = *userId;
        fakes->sessionStore.setSession(session);
    }

    void select(const QString &proofId)
    {
        // The proof is looked up in the fake proof service's fixtures, and the expected names,
        // values and roles in the tests below come from those.
        environment->selectedProofModel()->setProof(fakes->proofService.proof(proofId));
    }

private slots:
    void init()
    {
        fakes = std::make_unique<FakeServices>();
        environment = std::make_unique<Environment>(fakes->services);
    }

    void cleanup()
    {
        // The environment is built on the fakes' services, so it is destroyed first.
        environment.reset();
        fakes.reset();
    }

    void valuesFollowTheSelection()
    {
        select("p-1002");
        ProofDetailsCardViewModel card(*environment);
        QCOMPARE(card.name(), QStringLiteral("Brand film director's cut"));
        QCOMPARE(card.values().at(0), QStringLiteral("To-dos requested"));
        QCOMPARE(card.values().at(1), QStringLiteral("2"));
        QCOMPARE(card.values().at(3), QStringLiteral("MP4"));
        QCOMPARE(card.valueColours(), (QStringList{"secondary", "secondary", "red", "secondary"}));

        // Selecting another proof emits proofChanged exactly once and replaces the values.
        QSignalSpy changed(&card, &ProofDetailsCardViewModel::proofChanged);
        select("p-1004");
        QCOMPARE(changed.count(), 1);
        QCOMPARE(card.values(), (QStringList{"In proofing", "0", "No due date", "MOV"}));
        QCOMPARE(card.valueColours().at(0), QStringLiteral("quorvellaGreen"));
    }

    void uploadNewVersion_data()
    {
        QTest::addColumn<QString>("proof");
        QTest::addColumn<std::optional<QString>>("user");
        QTest::addColumn<bool>("ready");
        QTest::addColumn<bool>("enabled");

        QTest::newRow("status 50, editor") << "p-1002" << std::optional<QString>("u-eli") << true << true;
        QTest::newRow("status 50, owner") << "p-1002" << std::optional<QString>("u-chen") << true << true;
        QTest::newRow("status 50, not ready") << "p-1002" << std::optional<QString>("u-eli") << false << false;
        QTest::newRow("status 50, another user") << "p-1002" << std::optional<QString>("u-bruno") << true << false;
        QTest::newRow("status 50, nobody signed in") << "p-1002" << std::optional<QString>() << true << false;
        QTest::newRow("status 60, owner") << "p-2001" << std::optional<QString>("u-alice") << true << true;
        QTest::newRow("status 10, editor") << "p-1001" << std::optional<QString>("u-alice") << true << false;
    }

    void uploadNewVersion()
    {
        QFETCH(QString, proof);
        QFETCH(std::optional<QString>, user);
        QFETCH(bool, ready);
        QFETCH(bool, enabled);
        signIn(user);
        environment->mainAppState()->setIsReady(ready);
        select(proof);
        // The state is set before the card is made, so these rows check the value the card starts
        // with.
        ProofDetailsCardViewModel card(*environment);
        QStringList requests;
        // The request hook records the id it is given, or "none" when it gets no id;
        // uploadNewVersion is expected to call it with the selected proof only when upload is
        // enabled.
        card.setExportRequest([&](const std::optional<QString> &id) { requests.append(id.value_or("none")); });
        QCOMPARE(card.uploadEnabled(), enabled);
        card.uploadNewVersion();
        QCOMPARE(requests, enabled ? QStringList{proof} : QStringList{});
    }

    void uploadFollowsReadinessAndSession()
    {
        select("p-1002");
        ProofDetailsCardViewModel card(*environment);
        QSignalSpy changed(&card, &ProofDetailsCardViewModel::uploadEnabledChanged);
        signIn("u-eli");
        // Signed in as an editor but not yet ready, upload stays disabled; the three changes
        // together still emit uploadEnabledChanged three times, even though the first leaves the
        // value false.
        QVERIFY(!card.uploadEnabled());
        environment->mainAppState()->setIsReady(true);
        QVERIFY(card.uploadEnabled());
        signIn(std::nullopt);
        QVERIFY(!card.uploadEnabled());
        QCOMPARE(changed.count(), 3);
    }

    void collapse()
    {
        // This card is made with no environment; its collapse state is its own and starts shown.
        ProofDetailsCardViewModel card;
        QVERIFY(card.showProofDetails());
        QCOMPARE(card.collapseToolTip(), QStringLiteral("Hide proof details"));
        card.toggleProofDetails();
        QVERIFY(!card.showProofDetails());
        QCOMPARE(card.collapseToolTip(), QStringLiteral("Show proof details"));
        card.toggleProofDetails();
        QVERIFY(card.showProofDetails());
    }

    void banners_data()
    {
        QTest::addColumn<QString>("proof");
        QTest::addColumn<std::optional<QString>>("user");
        QTest::addColumn<bool>("owners");
        QTest::addColumn<bool>("editors");

        QTest::newRow("owner and editor: both") << "p-2001" << std::optional<QString>("u-alice") << true << true;
        QTest::newRow("owner only") << "p-2001" << std::optional<QString>("u-chen") << true << false;
        QTest::newRow("editor only") << "p-1001" << std::optional<QString>("u-editor") << false << true;
        QTest::newRow("neither") << "p-1001" << std::optional<QString>("u-eli") << false << false;
        QTest::newRow("nobody signed in") << "p-2001" << std::optional<QString>() << false << false;
        QTest::newRow("editor of a proof without a message") << "p-1002" << std::optional<QString>("u-eli") << false
                                                             << false;
    }

    void banners()
    {
        QFETCH(QString, proof);
        QFETCH(std::optional<QString>, user);
        QFETCH(bool, owners);
        QFETCH(bool, editors);
        // The loop takes each proof by reference, so it changes this test's fake fixtures only;
        // init makes new fakes for the next test.
        for (Proof &p : fakes->proofService.proofs)
            p.editorUserIds.append("u-editor"); // edits every proof, owns none
        signIn(user);
        select(proof);
        CommentsPanelViewModel panel(*environment);
        CommentsListViewModel list(panel);
        QCOMPARE(list.showsOwnerMessage(), owners);
        QCOMPARE(list.showsEditorMessage(), editors);
        // The owner message shown is the selected proof's own messageToOwners.
        if (owners)
            QCOMPARE(list.ownerMessage(), fakes->proofService.proof(proof)->messageToOwners.value());
    }

    void closingOneBannerLeavesTheOther()
    {
        signIn("u-alice");
        select("p-2001");
        CommentsPanelViewModel panel(*environment);
        CommentsListViewModel list(panel);
        QSignalSpy changed(&list, &CommentsListViewModel::bannersChanged);
        // The closed state is kept by the list object: reselecting the same proof keeps the banner
        // closed, a new list over the same panel starts with both banners open, and signing out
        // hides both.
        list.closeOwnerMessage();
        QVERIFY(!list.showsOwnerMessage());
        QVERIFY(list.showsEditorMessage());
        select("p-2001"); // stays closed while this list lives
        QVERIFY(!list.showsOwnerMessage());
        list.closeEditorMessage();
        QVERIFY(!list.showsEditorMessage());

        CommentsListViewModel next(panel); // the list made again starts with both open
        QVERIFY(next.showsOwnerMessage() && next.showsEditorMessage());
        signIn(std::nullopt);
        QVERIFY(!next.showsOwnerMessage() && !next.showsEditorMessage());
        // The two closes must each signal; any further emissions from reselecting or signing out
        // are not pinned down.
        QVERIFY(changed.count() >= 2);
    }

    void oneSelectedCommentPerList()
    {
        select("p-1001");
        CommentsPanelViewModel panel(*environment);
        CommentsListViewModel list(panel);
        QSignalSpy selected(&list, &CommentsListViewModel::selectedCommentChanged);
        CommentEnvelope comment;
        comment.id = "c-101";
        // Selecting the same comment twice emits only once, and a different id emits again, for
        // two signals in all.
        list.setSelectedComment(comment);
        list.setSelectedComment(comment);
        QCOMPARE(list.selectedCommentId(), QStringLiteral("c-101"));
        comment.id = "c-106";
        list.setSelectedComment(comment);
        QCOMPARE(list.selectedCommentId(), QStringLiteral("c-106"));
        QCOMPARE(selected.count(), 2);
    }
};

QTEST_MAIN(TestProofDetailsCardViewModel)
#include "tst_proofdetailscardviewmodel.moc"
