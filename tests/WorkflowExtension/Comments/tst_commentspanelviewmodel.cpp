/*
 * Drives CommentsPanelViewModel against FakeServices: init gives each test a fresh fake service,
 * Environment and panel, and tests select proofs through SelectedProofModel and check the panel's
 * content state, grouped and filtered lists, filter trigger, menus and the users shared through
 * UsersInComments. The fake service's per-call modes (Answer, Hold, Fail, Never), with
 * releaseHeld, failHeld, callCount and cancelCount, let a test set answers against later
 * selections to show that superseded loads and look-ups are cancelled or dropped. Helpers reduce
 * groups and mentions to short strings for comparison, and BusyPool occupies the global thread
 * pool so that work on long lists can be held back.
 */
#include "WorkflowExtension/Components/Comments/CommentsPanelViewModel.h"
#include "WorkflowExtension/Components/Comments/List/CommentGrouping.h"
#include "WorkflowExtension/Controllers/AppVersionChecker.h"
#include "WorkflowExtension/Controllers/Environment.h"
#include "WorkflowExtension/Models/SelectedProofModel.h"
#include "WorkflowExtension/Models/UsersInComments.h"

#include "CommentFixtures.h"

#include "Support/FakeServices.h"
#include "Support/StdoutCapture.h"

#include <QSemaphore>
#include <QThreadPool>
#include <QtTest>

using namespace Halvane;
using Content = CommentsPanelViewModel::Content;
using E = CommentFilterOptionEnum;

namespace {

QString ids(const QList<CommentGroup> &groups)
{
    // Writes each group as its main id, followed by its reply ids in brackets when it has any,
    // e.g. "c-101[c-102,c-103] c-104".
    QStringList parts;
    for (const CommentGroup &g : groups) {
        QStringList replies;
        for (const CommentEnvelope &r : g.replies)
            replies.append(r.id);
        parts.append(g.mainComment.id + (replies.isEmpty() ? QString() : u'[' + replies.join(u',') + u']'));
    }
    return parts.join(u' ');
}

QStringList mentions(const UsersInComments &users)
{
    // Each mention becomes "email@commentId", and sorting makes the comparison independent of the
    // order in which look-ups answer.
    QStringList out;
    for (const MentionedUser &m : users.mentionedUsers())
        out.append(m.email + u'@' + m.commentId);
    out.sort();
    return out;
}

QVariantMap menuEntry(const QVariantList &menu, E id)
{
    // Matches an entry on the integer value of its "id" key; when no entry matches, the empty map
    // makes every value() read false or empty.
    for (const QVariant &entry : menu)
        if (entry.toMap().value("id").toInt() == int(id))
            return entry.toMap();
    return {};
}

// The proof's comments among `fixtures`, copied until they are a list long enough to be made on a
// worker.
QList<CommentEnvelope> longList(const QList<CommentEnvelope> &fixtures, const QString &proofId)
{
    QList<CommentEnvelope> many;
    // Appends whole copies of the proof's comments until the count reaches prepareElsewhereFrom +
    // 10, so the panel takes its worker path.
    for (int copy = 0; many.size() < CommentsPanelViewModel::prepareElsewhereFrom + 10; ++copy)
        for (CommentEnvelope comment : fixtures) {
            if (comment.proofId != proofId)
                continue;
            // Suffixing the copy number keeps ids distinct, and suffixing the parent id too keeps
            // each reply attached to the main comment of its own copy.
            comment.id += QStringLiteral("-%1").arg(copy);
            if (comment.parentCommentId)
                *comment.parentCommentId += QStringLiteral("-%1").arg(copy);
            many.append(comment);
        }
    return many;
}

// Every worker of the global pool held until release() (or the end of the scope), so work started
// meanwhile waits for one.
class BusyPool
{
public:
    BusyPool()
    {
        // One blocking task per worker of the global pool, so none is free for later work.
        QThreadPool &pool = *QThreadPool::globalInstance();
        const int workers = pool.maxThreadCount();
        for (int i = 0; i < workers; ++i)
            pool.start([started = m_started, gate = m_gate] {
                started->release();
                gate->acquire();
            });
        // Waits up to 60 seconds for all tasks to be running before the test goes on; otherwise
        // the run is aborted.
        if (!m_started->tryAcquire(workers, 60000))
            qFatal("the pool's workers did not start");
        m_workers = workers;
    }
    ~BusyPool() { release(); }
    // Opens the gate once per held worker and zeroes the count, so the destructor after an
    // explicit release() frees nothing more.
    void release() { m_gate->release(std::exchange(m_workers, 0)); }

private:
    std::shared_ptr<QSemaphore> m_started = std::make_shared<QSemaphore>();
    std::shared_ptr<QSemaphore> m_gate = std::make_shared<QSemaphore>();
    int m_workers = 0;
};

} // namespace

// The panel on the fake service: the stand-in's fixtures, answers in a later turn of the loop.
class TestCommentsPanelViewModel : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakeServices> fakes;
    std::unique_ptr<Environment> environment;
    std::unique_ptr<CommentsPanelViewModel> panel;

    // Accessors over the objects rebuilt by init(); they are valid only between init() and
    // cleanup().
    FakeProofService &service() { return fakes->proofService; }
    SelectedProofModel &selection() { return *environment->selectedProofModel(); }
    UsersInComments &users() { return *environment->usersInComments(); }

    void select(const QString &proofId)
    {
        // A failed QVERIFY here returns from select() alone, and the calling test then goes on.
        const std::optional<Proof> proof = service().proof(proofId);
        QVERIFY(proof);
        selection().setProof(proof);
    }

    // Selects the proof and waits for its comments and look-ups.
    void load(const QString &proofId)
    {
        select(proofId);
        // Polls until loading ends, then qWait(0) runs the event loop once more so that answers
        // queued during the load are delivered.
        QTRY_COMPARE(panel->isLoading(), false);
        QTest::qWait(0);
    }

private slots:
    void init()
    {
        // Built in dependency order: the environment uses the fake services, and the panel uses
        // the environment.
        fakes = std::make_unique<FakeServices>();
        environment = std::make_unique<Environment>(fakes->services);
        panel = std::make_unique<CommentsPanelViewModel>(*environment);
    }

    void cleanup()
    {
        // Torn down in reverse order, so the panel is gone before the environment and fakes it
        // refers to.
        panel.reset();
        environment.reset();
        fakes.reset();
    }

    void beforeAnyProofNothingLoadsAndBothBarsAreOff()
    {
        QCOMPARE(panel->content(), Content::NoProof);
        QVERIFY(!panel->headerEnabled());
        QVERIFY(!panel->footerEnabled());
        QCOMPARE(panel->selectedStateOption(), QStringLiteral("To-do"));
        // The trigger joins state, search text, order, reversed flag and selected-option count
        // with '-'; the empty search gives the double dash.
        QCOMPARE(panel->filterTrigger(), QStringLiteral("To-do--timecode-false-0"));
        QCOMPARE(service().callCount("loadProofComments"), 0);
    }

    void aProofAlreadySelectedLoadsAtOnce()
    {
        select("p-1001");
        // A panel created after a proof is selected starts loading in its constructor, with no
        // selection change needed.
        CommentsPanelViewModel late(*environment);
        QCOMPARE(late.content(), Content::Loading);
        QTRY_COMPARE(late.content(), Content::List);
    }

    void selectingLoadsGroupsAndLists()
    {
        QList<Content> shown;
        // The context object ends the connection when this frame returns, so the lambda's
        // references to locals cannot outlive it.
        const QObject watching; // the panel outlives this frame
        connect(panel.get(), &CommentsPanelViewModel::contentChanged, &watching, [&] { shown.append(panel->content()); });
        select("p-1001");
        QCOMPARE(panel->content(), Content::Loading);
        QCOMPARE(shown, QList{Content::Loading}); // never the empty view of a proof not loaded yet
        QVERIFY(!panel->headerEnabled());
        // The footer is usable while loading, and the header stays off until the list is in.
        QVERIFY(panel->footerEnabled());
        QCOMPARE(service().calls().last().arguments, QStringList{"p-1001"});

        QTRY_COMPARE(panel->content(), Content::List);
        QCOMPARE(shown.last(), Content::List);
        QVERIFY(!shown.contains(Content::Empty));
        QVERIFY(panel->headerEnabled());
        QCOMPARE(panel->comments().size(), 7);
        // Seven comments form four groups; replies sit inside their main comment.
        QCOMPARE(ids(panel->groupedComments()), QStringLiteral("c-101[c-102,c-103] c-104 c-105 c-106[c-107]"));
        // To-do by timecode: 12.5 before 45.25.
        QCOMPARE(ids(panel->filteredComments()), QStringLiteral("c-101[c-102,c-103] c-106[c-107]"));
        // The groups model holds the filtered groups, two here, not all four.
        QCOMPARE(panel->groups()->rowCount(), 2);
    }

    void usersOfALoad()
    {
        load("p-1001");
        QList<CommentUser> expected{{"u-bruno", "bruno@northwind.example"}, {"u-alice", "alice@northwind.example"},
                                    {"u-eli", "eli@northwind.example"},     {"u-dana", "dana@harbour.example"},
                                    {"u-chen", "chen@northwind.example"}};
        // Compared as an ordered list, so the order of commenters is part of the expected result.
        QCOMPARE(users().commentsUsers(), expected);
        // One look-up per distinct mentioned id; one entry per mention.
        QCOMPARE(service().callCount("getUser"), 3);
        QTRY_COMPARE(users().mentionedUsers().size(), 3);
        QCOMPARE(mentions(users()), (QStringList{"alice@northwind.example@c-101", "bruno@northwind.example@c-107",
                                                "chen@northwind.example@c-103"}));
    }

    // A failed look-up adds nothing. A script failure's line is printed once more, once per look-up
    // (a user mentioned twice is looked up once); a user the client could not decode, or an answer
    // that never came, keeps the service's line alone.
    void failedLookUpIsPrintedOnce_data()
    {
        // An empty failure string means no failure is given: the look-up is held until its
        // deadline.
        QTest::addColumn<QString>("failure"); // the failure's text; none: the deadline ends the look-up
        QTest::addColumn<QStringList>("printed");
        const QString scriptFailure =
            QStringLiteral("Error: Error Domain=WKErrorDomain Code=4 UserInfo={WKJavaScriptExceptionMessage=404}");
        QTest::newRow("script failure") << scriptFailure << QStringList{scriptFailure};
        QTest::newRow("undecodable user") << QStringLiteral("Error: Invalid user") << QStringList{};
        QTest::newRow("no answer in time") << QString() << QStringList{"Error: The service did not answer in time"};
    }

    void failedLookUpIsPrintedOnce()
    {
        QFETCH(QString, failure);
        QFETCH(QStringList, printed);
        const auto mentioning = [](const QString &id) {
            // Both comments mention the same id, so one held look-up must serve both.
            return CommentFixtures::with(CommentFixtures::comment(id), [](CommentEnvelope &c) {
                c.proofId = QStringLiteral("p-1001");
                c.htmlText = QStringLiteral(R"(<p><span data-mention-user-id="u-gone">@Gone</span></p>)");
            });
        };
        service().comments = {mentioning("c-1"), mentioning("c-2")};
        // Held look-ups wait until the test answers or fails them.
        service().setMode("getUser", FakeProofService::Mode::Hold);
        // A short deadline only where it is what ends the look-up: elsewhere a busy machine could
        // let it pass before the failure is given.
        if (failure.isEmpty())
            service().setDeadlines({100, 300});
        // The environment's first version check prints its own line: it goes before the capture.
        QSignalSpy versionChecked(environment->appVersionChecker(), &AppVersionChecker::checked);
        QVERIFY(versionChecked.wait());

        // Output is captured from here, so only lines printed by the load and its look-up are
        // compared.
        StdoutCapture output;
        load("p-1001");
        // One look-up for the id mentioned in two comments.
        QCOMPARE(service().heldCount("getUser"), 1);
        if (failure.isEmpty())
            QTRY_VERIFY(!output.linesSoFar().isEmpty());
        else
            QCOMPARE(service().failHeld("getUser", Error::sdkClient(failure)), 1);
        QCOMPARE(output.lines(), printed);
        // A failed look-up leaves no mentioned user for either comment.
        QVERIFY(users().mentionedUsers().isEmpty());
        QCOMPARE(users().commentsUsers().size(), 2);
    }

    void replyListedBeforeItsCommentIsKept()
    {
        // Choosing All before the load keeps the state filter from hiding any group.
        panel->setSelectedStateOption("All");
        load("p-2001");
        // c-303 is listed before its main comment c-304, yet it still ends up in c-304's group.
        QCOMPARE(ids(panel->groupedComments()), QStringLiteral("c-301 c-304[c-303,c-306] c-305"));
    }

    void aProofWithoutComments()
    {
        load("p-1004");
        QCOMPARE(panel->content(), Content::Empty);
        // A proof with no comments shows Empty with the no-comments message, not the search
        // message.
        QCOMPARE(panel->message(), QStringLiteral("There are no comments."));
        QVERIFY(users().commentsUsers().isEmpty());
    }

    void anotherProofResetsOptionsAndOrderButNotStateOrSearch()
    {
        load("p-1001");
        panel->setSelectedStateOption("Done");
        panel->setSearchText("music");
        panel->toggleFilterOption(int(E::attachments));
        panel->pickOrder(int(CommentOrderingEnum::date));
        panel->toggleReverseOrder();
        // After the changes the trigger reads state Done, search music, order date, reversed, one
        // option.
        QCOMPARE(panel->filterTrigger(), QStringLiteral("Done-music-date-true-1"));

        select("p-1002");
        QCOMPARE(panel->content(), Content::Loading);
        // Selecting another proof resets order, reverse and options at once, before its comments
        // arrive, while state and search carry over.
        QCOMPARE(panel->filterTrigger(), QStringLiteral("Done-music-timecode-false-0"));
        QCOMPARE(panel->filters().filterOptions, Comments::defaultCommentFilterOptions());
        QTRY_VERIFY(!panel->isLoading());
        // One load for each proof selected.
        QCOMPARE(service().callCount("loadProofComments"), 2);
    }

    // The dashboard stores the clicked proof, then its reloaded record; a click on the selected
    // proof does the same. Every store, while the comments load and once they are in, restarts at
    // Loading, resets the filter options and the order, and loads; the load it replaces is
    // cancelled and nothing of it shows.
    void everyStoreOfTheSameProofLoadsAgain_data()
    {
        QTest::addColumn<bool>("waitForTheAnswer");
        QTest::newRow("while loading") << false;
        QTest::newRow("once loaded") << true;
    }

    void everyStoreOfTheSameProofLoadsAgain()
    {
        QFETCH(bool, waitForTheAnswer);
        // Holding the answers keeps the first load running when the same proof is stored again.
        if (!waitForTheAnswer)
            service().setMode("loadProofComments", FakeProofService::Mode::Hold);
        select("p-1001");
        if (waitForTheAnswer)
            QTRY_COMPARE(panel->content(), Content::List);
        panel->setSelectedStateOption("All");
        panel->toggleFilterOption(int(E::attachments));
        panel->pickOrder(int(CommentOrderingEnum::date));
        QCOMPARE(panel->filterTrigger(), QStringLiteral("All--date-false-1"));

        std::optional<Proof> reloaded = service().proof("p-1001");
        reloaded->commentCount = 99;
        // Each store must restart at Loading and reset order and options; toggling attachments
        // again after each store makes the next reset visible.
        for (int store = 0; store < 2; ++store) {
            selection().setProof(reloaded);
            QCOMPARE(panel->content(), Content::Loading);
            QVERIFY(!panel->headerEnabled());
            QCOMPARE(panel->filterTrigger(), QStringLiteral("All--timecode-false-0"));
            panel->toggleFilterOption(int(E::attachments));
        }
        // The first selection plus two stores make three loads.
        QCOMPARE(service().callCount("loadProofComments"), 3);
        // Once the first answer is in, only the first store's load is replaced while still
        // running; while loading, both stores replace a running load.
        QCOMPARE(service().cancelCount("loadProofComments"), waitForTheAnswer ? 1 : 2);
        if (!waitForTheAnswer) {
            service().setMode("loadProofComments", FakeProofService::Mode::Answer);
            // All three held answers are released, but the panel must show the answer of the
            // latest store.
            QCOMPARE(service().releaseHeld("loadProofComments"), 3);
        }
        QTRY_VERIFY(!panel->isLoading());
        QCOMPARE(panel->comments().size(), 7);
        // The attachments option toggled after the last store survives the arrival of that store's
        // answer.
        QCOMPARE(panel->filterTrigger(), QStringLiteral("All--timecode-false-1"));
    }

    // The load still running when another proof is chosen, or when the panel goes (closed, or the
    // user signed out), is cancelled: nothing of its answer shows.
    void aLoadNobodyWaitsForIsCancelled()
    {
        service().setMode("loadProofComments", FakeProofService::Mode::Hold);
        select("p-1001");
        select("p-1002");
        // Selecting p-1002 cancels the running p-1001 load.
        QCOMPARE(service().cancelCount("loadProofComments"), 1);
        // Both held answers are released; only p-1002's groups must show.
        QCOMPARE(service().releaseHeld("loadProofComments"), 2);
        QTRY_VERIFY(!panel->isLoading());
        QCOMPARE(ids(panel->groupedComments()), QStringLiteral("c-201[c-202]"));

        // Still in Hold mode, this starts a new held load of p-1001 without cancelling the
        // finished one.
        select("p-1001"); // the finished load is not cancelled again
        QCOMPARE(service().cancelCount("loadProofComments"), 1);
        panel.reset();
        // Destroying the panel cancels its running load, and its held answer is then released with
        // nobody listening.
        QCOMPARE(service().cancelCount("loadProofComments"), 2);
        QCOMPARE(service().releaseHeld("loadProofComments"), 1);
    }

    // A long list's users and groups are made on a worker; what shows is the same.
    void aLongListShowsAsAShortOneWould()
    {
        // Replaces the service's comments with the long copy of p-1001's comments.
        const QList<CommentEnvelope> many = longList(service().comments, "p-1001");
        service().comments = many;
        panel->setSelectedStateOption("All");
        load("p-1001");
        QCOMPARE(panel->content(), Content::List);
        QCOMPARE(panel->comments().size(), many.size());
        // The worker's result must equal grouping and user finding done directly on the same list.
        QCOMPARE(ids(panel->groupedComments()), ids(Comments::groupComments(many)));
        QCOMPARE(users().commentsUsers(), Comments::findCommentUsers(many).commenters);
        // Look-ups for mentions still run after the worker's result is applied.
        QTRY_VERIFY(!users().mentionedUsers().isEmpty());
    }

    // A proof chosen while the long list of the one before waits for its worker shows, and stays:
    // the long list, made afterwards, never replaces it.
    void aLongListOfAProofLeftNeverShows()
    {
        const QList<CommentEnvelope> fixtures = service().comments;
        // The original comments are appended so that p-1002 still has its own short list.
        service().comments = longList(fixtures, "p-1001") + fixtures;
        panel->setSelectedStateOption("All");
        // With every worker blocked, the preparation of p-1001's long list has to queue.
        BusyPool busy;
        service().setMode("loadProofComments", FakeProofService::Mode::Hold);
        select("p-1001");
        QCOMPARE(service().releaseHeld("loadProofComments"), 1); // the answer: its list waits for a worker
        // The answer is in but its list is not made yet, so the panel still shows Loading.
        QCOMPARE(panel->content(), Content::Loading);

        service().setMode("loadProofComments", FakeProofService::Mode::Answer);
        select("p-1002");
        // p-1002's short list is ready without a worker and shows.
        QTRY_COMPARE(panel->content(), Content::List);
        busy.release();
        // Unblocks the pool and waits for the queued preparation to finish.
        QVERIFY(QThreadPool::globalInstance()->waitForDone(60000));
        // Delivers the worker's queued result to this thread, so the checks below see its effect
        // if it were applied.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        QCOMPARE(ids(panel->groupedComments()), QStringLiteral("c-201[c-202]"));
        QCOMPARE(panel->comments().size(), 2);
        QCOMPARE(users().commentsUsers().size(), 2);
    }

    // An absent selection keeps the lists and cancels the load it had running: nothing of it is
    // shown or fills the users later.
    void anAbsentSelectionKeepsTheListsAndEndsTheLoad()
    {
        load("p-1001");
        service().setMode("loadProofComments", FakeProofService::Mode::Hold);
        select("p-1002");
        // An absent selection ends loading and turns off the footer.
        selection().setProof(std::nullopt);
        QCOMPARE(panel->content(), Content::NoProof);
        QVERIFY(!panel->isLoading());
        QVERIFY(!panel->footerEnabled());
        QCOMPARE(service().cancelCount("loadProofComments"), 1);
        // The cancelled load's answer is released; the qWait(0) below lets it arrive before the
        // checks.
        QCOMPARE(service().releaseHeld("loadProofComments"), 1);
        QTest::qWait(0);
        // The previous proof's comments, groups and five commenters stay as they were.
        QCOMPARE(panel->comments().size(), 7);
        QCOMPARE(ids(panel->groupedComments()), QStringLiteral("c-101[c-102,c-103] c-104 c-105 c-106[c-107]"));
        QCOMPARE(users().commentsUsers().size(), 5);
        QCOMPARE(service().callCount("loadProofComments"), 2);
    }

    void lateLoadOfALeftProofIsDropped()
    {
        service().setMode("loadProofComments", FakeProofService::Mode::Hold);
        select("p-1001");
        // p-1001's answer is held while p-1002 is answered normally.
        QCOMPARE(service().heldCount("loadProofComments"), 1);
        service().setMode("loadProofComments", FakeProofService::Mode::Answer);
        select("p-1002");
        QTRY_COMPARE(panel->isLoading(), false);
        QCOMPARE(ids(panel->groupedComments()), QStringLiteral("c-201[c-202]"));
        QCOMPARE(service().releaseHeld("loadProofComments"), 1); // p-1001's answer arrives now, and is dropped
        QTest::qWait(0);
        QCOMPARE(ids(panel->groupedComments()), QStringLiteral("c-201[c-202]"));
        // p-1001's late answer does not touch the shared commenters either.
        QCOMPARE(users().commentsUsers().size(), 2);
    }

    void lateLookUpOfALeftProofIsDropped()
    {
        service().setMode("getUser", FakeProofService::Mode::Hold);
        load("p-1001");
        // Load waits only for the comments, so p-1001's three look-ups are still held.
        QCOMPARE(service().heldCount("getUser"), 3);
        load("p-1002"); // mentions u-eli in c-202
        // Three look-ups from p-1001 and one from p-1002; only p-1002's answer may add a mention.
        QCOMPARE(service().releaseHeld("getUser"), 4);
        QTest::qWait(0);
        QCOMPARE(mentions(users()), QStringList{"eli@northwind.example@c-202"});
    }

    void failedLoadEndsLoadingAndSaysSo()
    {
        load("p-1001");
        service().setMode("loadProofComments", FakeProofService::Mode::Fail);
        select("p-1002");
        // The service is set to fail, so p-1002's load ends in LoadFailed.
        QTRY_COMPARE(panel->content(), Content::LoadFailed);
        // Unlike Loading, a failed load keeps the header enabled.
        QVERIFY(panel->headerEnabled());
        QCOMPARE(panel->message(), QStringLiteral("The comments could not be loaded. Choose the proof again to retry."));
        // Nothing of the proof left before stays on show.
        QVERIFY(panel->comments().isEmpty());
        QCOMPARE(panel->groups()->rowCount(), 0);
        QVERIFY(users().commentsUsers().isEmpty());

        service().setMode("loadProofComments", FakeProofService::Mode::Answer);
        select("p-1002"); // a click on its tile
        QCOMPARE(panel->content(), Content::Loading);
        QTRY_COMPARE(panel->content(), Content::List);
        // Loads of p-1001, the failed p-1002 and the retry.
        QCOMPARE(service().callCount("loadProofComments"), 3);
    }

    void unansweredLoadEndsAtTheDeadline()
    {
        // Short deadlines so that the Never mode ends within QTRY's default timeout.
        service().setDeadlines({100, 300});
        service().setMode("loadProofComments", FakeProofService::Mode::Never);
        select("p-1001");
        QCOMPARE(panel->content(), Content::Loading);
        QTRY_COMPARE(panel->content(), Content::LoadFailed);
    }

    void filteringMovesBetweenListAndEmpty_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("listed");
        QTest::addColumn<QString>("message");

        // All groups by timecode come out in the order c-105, c-101, c-104, c-106.
        QTest::newRow("all by timecode") << "All" << "" << "c-105 c-101 c-104 c-106" << "";
        // A match in a reply lists its main comment.
        QTest::newRow("search in a reply") << "All" << "VERSION 4" << "c-101" << "";
        // An empty result from a search shows the search message, not the no-comments one.
        QTest::newRow("not in the markup") << "All" << "span" << "" << "No comments match your search.";
        QTest::newRow("done") << "Done" << "" << "c-104" << "";
        QTest::newRow("no unmarked match") << "Unmarked" << "logo" << "" << "No comments match your search.";
    }

    void filteringMovesBetweenListAndEmpty()
    {
        QFETCH(QString, state);
        QFETCH(QString, search);
        QFETCH(QString, listed);
        QFETCH(QString, message);
        load("p-1001");
        panel->setSelectedStateOption(state);
        panel->setSearchText(search);
        // The expected row count is the number of space-separated ids, or 0 when none are listed.
        QCOMPARE(panel->groups()->rowCount(), listed.isEmpty() ? 0 : listed.count(u' ') + 1);
        QStringList shown;
        for (const CommentGroup &g : panel->filteredComments())
            shown.append(g.mainComment.id);
        QCOMPARE(shown.join(u' '), listed);
        QCOMPARE(panel->content(), listed.isEmpty() ? Content::Empty : Content::List);
        if (!message.isEmpty())
            QCOMPARE(panel->message(), message);
    }

    void unknownStateTextChangesNothing()
    {
        panel->setSelectedStateOption("todo");
        QCOMPARE(panel->selectedStateOption(), QStringLiteral("To-do"));
    }

    void triggerChangesScrollBackButUserPicksDoNot()
    {
        load("p-1001");
        panel->setSelectedStateOption("All");
        // Counted from here, after the load and the state change.
        QSignalSpy scroll(panel.get(), &CommentsPanelViewModel::scrollToTopRequested);
        panel->setSearchText("o");
        panel->pickOrder(int(CommentOrderingEnum::date));
        panel->toggleReverseOrder();
        panel->toggleFilterOption(int(E::agrees));
        // Search, order, reverse and one toggled option each change the trigger, so each asks for
        // a scroll.
        QCOMPARE(scroll.count(), 4);

        // The first pick selects commentedBy, raising the trigger's option count to one.
        panel->pickFilterUser(int(E::commentedBy), "bruno@northwind.example"); // selects it: one more option
        QCOMPARE(scroll.count(), 5);
        // The second pick changes only the picked users, not the option count in the trigger.
        panel->pickFilterUser(int(E::commentedBy), "dana@harbour.example"); // still one option selected
        QCOMPARE(scroll.count(), 5);
        panel->pickOrder(int(CommentOrderingEnum::date)); // in force already
        QCOMPARE(scroll.count(), 5);

        // The trigger changes but no group is listed, so no scroll is asked for.
        panel->setSearchText("nothing like this"); // nothing listed: nothing to scroll
        QCOMPARE(scroll.count(), 5);
    }

    void usersPickedFilterAtOnce()
    {
        load("p-1001");
        panel->setSelectedStateOption("All");
        // Look-ups must be answered before mentioned users can filter.
        QTRY_COMPARE(users().mentionedUsers().size(), 3);
        panel->pickFilterUser(int(E::mentions), "chen@northwind.example"); // mentioned in reply c-103
        // The Mentions filter keeps a group when one of its replies mentions the picked user.
        QCOMPARE(ids(panel->filteredComments()), QStringLiteral("c-101[c-102,c-103]"));
        panel->pickFilterUser(int(E::mentions), "bruno@northwind.example");
        // A second pick adds c-106's group, so the picked users widen the result.
        QCOMPARE(ids(panel->filteredComments()), QStringLiteral("c-101[c-102,c-103] c-106[c-107]"));
        panel->clearFilters();
        // Clearing brings back all four groups under All.
        QCOMPARE(panel->groups()->rowCount(), 4);
    }

    void footerMenu()
    {
        // Holding look-ups keeps Mentions without users.
        service().setMode("getUser", FakeProofService::Mode::Hold);
        load("p-1001");
        QVariantMap mentionsEntry = menuEntry(panel->filterMenu(), E::mentions);
        // Until a look-up answers, Mentions offers nobody.
        QCOMPARE(mentionsEntry.value("enabled").toBool(), false);
        QCOMPARE(mentionsEntry.value("marked").toBool(), false);
        // Commented by is filled from the comments themselves and lists five users at once.
        QCOMPARE(menuEntry(panel->filterMenu(), E::commentedBy).value("users").toList().size(), 5);

        QSignalSpy footer(panel.get(), &CommentsPanelViewModel::footerChanged);
        // Releasing the look-ups fills Mentions, and footerChanged tells the menu to rebuild.
        service().releaseHeld("getUser");
        QTRY_VERIFY(footer.count() > 0);
        mentionsEntry = menuEntry(panel->filterMenu(), E::mentions);
        QCOMPARE(mentionsEntry.value("kind").toString(), QStringLiteral("users"));
        QCOMPARE(mentionsEntry.value("users").toList().size(), 3);

        QStringList names;
        for (const QVariant &entry : panel->filterMenu())
            names.append(entry.toMap().value("name").toString());
        // The menu lists the options in this fixed order.
        QCOMPARE(names, (QStringList{"Attachments", "Replies", "Private comments", "Mentions", "Commented by",
                                     "Agrees"}));

        QVERIFY(!panel->showsFilterDot());
        panel->pickFilterUser(int(E::commentedBy), "eli@northwind.example");
        const QVariantMap commentedBy = menuEntry(panel->filterMenu(), E::commentedBy);
        QVERIFY(commentedBy.value("marked").toBool());
        // A picked user marks Commented by and shows the dot.
        QVERIFY(panel->showsFilterDot());
        panel->clearFilters();
        QVERIFY(!panel->showsFilterDot());
        panel->pickOrder(int(CommentOrderingEnum::latestReply));
        // A non-default order alone shows the dot.
        QVERIFY(panel->showsFilterDot());
        QStringList marked;
        for (const QVariant &entry : panel->orderMenu())
            if (entry.toMap().value("marked").toBool())
                marked.append(entry.toMap().value("name").toString());
        // Only the order in force is marked.
        QCOMPARE(marked, QStringList{"Latest reply"});
        panel->resetOrder();
        QVERIFY(!panel->showsFilterDot());
    }

    void noDotWhileLoading()
    {
        load("p-1001");
        panel->toggleReverseOrder();
        // A reversed order shows the dot once loaded.
        QVERIFY(panel->showsFilterDot());
        service().setMode("loadProofComments", FakeProofService::Mode::Hold);
        // Storing the proof again resets the order and starts a held load, so reverse is set again
        // while loading.
        select("p-1001");
        panel->toggleReverseOrder();
        // The dot stays hidden while loading, despite the reversed order.
        QVERIFY(!panel->showsFilterDot());
    }

    void writeBackFiltersAgain()
    {
        load("p-1001");
        QModelIndex first = panel->groups()->index(0);
        // Under To-do by timecode the first row is c-101.
        QCOMPARE(first.data(CommentGroupsModel::GroupIdRole).toString(), QStringLiteral("c-101"));
        QSignalSpy reset(panel->groups(), &QAbstractItemModel::modelReset);
        QSignalSpy removed(panel->groups(), &QAbstractItemModel::rowsRemoved);

        CommentGroup changed = panel->filteredComments().first();
        // Marking the group done moves it out of the To-do filter.
        changed.mainComment.state = CommentState::done; // ticked Done on the card
        QVERIFY(panel->writeBackGroup(changed));
        // The written-back group is replaced by its main id, and the filter is applied again at
        // once.
        QCOMPARE(ids(panel->filteredComments()), QStringLiteral("c-106[c-107]"));
        QCOMPARE(panel->groupedComments().first().mainComment.state, CommentState::done);
        // The model drops the one row instead of resetting.
        QCOMPARE(removed.count(), 1);
        QCOMPARE(reset.count(), 0);

        CommentGroup gone = changed;
        gone.mainComment.id = "c-gone";
        const QList<CommentGroup> before = panel->groupedComments();
        // An id that matches no group is refused and changes nothing.
        QVERIFY(!panel->writeBackGroup(gone));
        QCOMPARE(panel->groupedComments(), before);
    }

    void reorderMovesRowsWithoutReset()
    {
        load("p-1001");
        panel->setSelectedStateOption("All");
        QSignalSpy reset(panel->groups(), &QAbstractItemModel::modelReset);
        // Reordering must move existing rows rather than rebuild the model.
        QSignalSpy moved(panel->groups(), &QAbstractItemModel::rowsMoved);
        panel->toggleReverseOrder();
        QCOMPARE(reset.count(), 0);
        QVERIFY(moved.count() > 0);
        // Reversing c-105, c-101, c-104, c-106 puts c-106 first.
        QCOMPARE(panel->groups()->data(panel->groups()->index(0), CommentGroupsModel::GroupIdRole).toString(),
                 QStringLiteral("c-106"));
    }
};

// Generates a main() that creates the application object and runs every slot.
QTEST_MAIN(TestCommentsPanelViewModel)
#include "tst_commentspanelviewmodel.moc"
