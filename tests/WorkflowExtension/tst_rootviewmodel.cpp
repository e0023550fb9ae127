/*
 * Tests RootViewModel, which picks a Loading, SignedOut or SignedIn phase from the fake proof
 * service's readiness and the session store, and holds a ContentViewModel only while signed in.
 * Each test sets up a fresh FakeServices bundle before it builds the root, because construction
 * already reads the session, starts error reporting and runs the container launch sequence. The
 * tests then change the fakes and check the phase, the content object, posted notifications,
 * launcher calls and printed lines. Reactions to session store writes arrive in a later event-loop
 * turn, so those checks poll with QTRY_ or wait with qWait.
 */
#include "WorkflowExtension/Controllers/ContentViewModel.h"
#include "WorkflowExtension/Controllers/RootViewModel.h"

#include "Support/FakeServices.h"
#include "Support/StdoutCapture.h"

#include "Platform/ErrorReporting.h"

#include <QtTest>

using namespace Halvane;
using Phase = RootViewModel::Phase;

namespace {

// Builds a Session whose userId and user.id are the given id and whose token is derived from it,
// so "u-alice" gives the token "token-u-alice".
Session session(const QString &userId)
{
    Session s;
    s.userId = userId;
    s.token = "token-" + userId;
    s.user.id = userId;
    return s;
}

} // namespace

class TestRootViewModel : public QObject
{
    Q_OBJECT

private slots:
    // Loading until the service is ready, whatever the stored session; then landing or split view.
    void phases_data()
    {
        QTest::addColumn<bool>("storedSession");
        QTest::newRow("no stored session") << false;
        QTest::newRow("stored session") << true;
    }
    void phases()
    {
        QFETCH(bool, storedSession);
        FakeServices fakes;
        // The service starts unready, so the root must stay in Loading even when a session is
        // already stored.
        fakes.proofService.setInitialized(false);
        if (storedSession)
            fakes.sessionStore.setSession(session("u-alice"));
        RootViewModel root(fakes.services);
        QCOMPARE(root.phase(), Phase::Loading);
        // There is no content object while loading.
        QVERIFY(!root.content());
        fakes.proofService.setInitialized(true);
        // This is checked without polling, so the phase follows readiness inside setInitialized
        // itself.
        QCOMPARE(root.phase(), storedSession ? Phase::SignedIn : Phase::SignedOut);
        QCOMPARE(root.content() != nullptr, storedSession);
    }

    void signInMakesAFreshSplitViewEachTime()
    {
        FakeServices fakes;
        RootViewModel root(fakes.services);
        QCOMPARE(root.phase(), Phase::SignedOut);
        fakes.sessionStore.setSession(session("u-alice"));
        // The root follows the store write in a later turn, so this polls.
        QTRY_COMPARE(root.phase(), Phase::SignedIn);
        // QPointer turns null once the first ContentViewModel is deleted, which the check at the
        // end relies on.
        QPointer<ContentViewModel> first = root.content();
        root.logout();
        QTRY_COMPARE(root.phase(), Phase::SignedOut);
        QVERIFY(!root.content());
        fakes.sessionStore.setSession(session("u-alice"));
        QTRY_COMPARE(root.phase(), Phase::SignedIn);
        // Deletion may happen in a later turn, so this polls. A non-null content together with a
        // null first proves that the second sign-in built a new object.
        QTRY_VERIFY(!first); // the first sign-in's state is gone
        QVERIFY(root.content());
    }

    // "userLogout" goes out on a real change to no session only.
    void userLogout_data()
    {
        QTest::addColumn<bool>("startSignedIn");
        QTest::addColumn<QStringList>("writes"); // user ids, "" for none
        QTest::addColumn<int>("posts");
        // A session seeded before construction is the starting value and not a change. Writing
        // "none" twice posts once, a switch from one user straight to another posts nothing, and
        // each of the two sign-outs in the last row posts once.
        QTest::newRow("logout once") << true << QStringList{""} << 1;
        QTest::newRow("logout written twice") << true << QStringList{"", ""} << 1;
        QTest::newRow("first value none") << false << QStringList{} << 0;
        QTest::newRow("none written again") << false << QStringList{""} << 0;
        QTest::newRow("sign in") << false << QStringList{"u-alice"} << 0;
        QTest::newRow("session A to B") << true << QStringList{"u-bruno"} << 0;
        QTest::newRow("A to B to none") << true << QStringList{"u-bruno", ""} << 1;
        QTest::newRow("in, out, in, out") << false << QStringList{"u-alice", "", "u-alice", ""} << 2;
    }
    void userLogout()
    {
        QFETCH(bool, startSignedIn);
        QFETCH(QStringList, writes);
        QFETCH(int, posts);
        FakeServices fakes;
        if (startSignedIn)
            fakes.sessionStore.setSession(session("u-alice"));
        RootViewModel root(fakes.services);
        for (const QString &userId : writes) {
            // An empty id writes no session, and any other id writes a session for that id.
            fakes.sessionStore.setSession(userId.isEmpty() ? std::nullopt : std::optional(session(userId)));
            QTest::qWait(1); // the root view follows in a later turn
        }
        // The final wait lets the reaction to the last write run before the posts are counted.
        QTest::qWait(10);
        QCOMPARE(fakes.notifications.posts.count("userLogout"), posts);
        // Matching the total as well shows that no notification other than "userLogout" was
        // posted.
        QCOMPARE(fakes.notifications.posts.size(), posts);
    }

    void containerLaunch_data()
    {
        QTest::addColumn<std::optional<QString>>("endingError");
        QTest::addColumn<bool>("running");
        QTest::addColumn<QString>("installed");
        QTest::addColumn<std::optional<QString>>("openError");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QStringList>("lines");
        // The text the fake launcher records for the first two steps of the launch sequence.
        const QString ending = "afterEnding com.quorvella.fcp";
        const QString id = "isRunning com.quorvella.fcp";
        const std::optional<QString> none;
        // The launch order is: wait for the ending step, ask whether the program runs, look up its
        // url, then open the installed path. Each row stops at the first step that ends the
        // sequence, and only an open attempt prints a line.
        QTest::newRow("running") << none << true << "/opt/q/quorvella-container" << none << QStringList{ending, id}
                                 << QStringList();
        QTest::newRow("not installed") << none << false << QString() << none
                                       << QStringList{ending, id, "url com.quorvella.fcp"} << QStringList();
        QTest::newRow("installed, opens")
            << none << false << "/opt/q/quorvella-container" << none
            << QStringList{ending, id, "url com.quorvella.fcp", "open /opt/q/quorvella-container"}
            << QStringList{"Opened Quorvella for Final Cut Pro"};
        QTest::newRow("installed, fails to open")
            << none << false << "/opt/q/quorvella-container" << std::optional<QString>("it crashed")
            << QStringList{ending, id, "url com.quorvella.fcp", "open /opt/q/quorvella-container"}
            << QStringList{"Error opening Quorvella for Final Cut Pro: it crashed"};
        // An error from the ending step stops the sequence right after it and is printed with the
        // same wording as a failed open.
        QTest::newRow("the closed panel's container keeps its name")
            << std::optional<QString>("it did not end") << true << "/opt/q/quorvella-container" << none
            << QStringList{ending} << QStringList{"Error opening Quorvella for Final Cut Pro: it did not end"};
    }
    void containerLaunch()
    {
        QFETCH(std::optional<QString>, endingError);
        QFETCH(bool, running);
        QFETCH(QString, installed);
        QFETCH(std::optional<QString>, openError);
        QFETCH(QStringList, calls);
        QFETCH(QStringList, lines);
        FakeServices fakes;
        // The fakes are set before the root exists, because the launch starts from its
        // constructor.
        fakes.launcher.endingError = endingError;
        fakes.launcher.running = running;
        fakes.launcher.installedProgram = installed;
        fakes.launcher.openError = openError;
        // Capture starts before construction, so lines printed while the root is being built are
        // kept.
        StdoutCapture output;
        RootViewModel root(fakes.services);
        QTRY_COMPARE(fakes.launcher.calls, calls);
        QTRY_COMPARE(output.linesSoFar(), lines);
        QCOMPARE(output.lines(), lines);
    }

    void errorReportingStartsWithTheSettings()
    {
        FakeServices fakes;
        QList<Platform::ErrorReporting::Options> started;
        // The start function is replaced with one that records its options, so the test can see
        // what construction passes in.
        fakes.services.startErrorReporting = [&](const Platform::ErrorReporting::Options &o) { started.append(o); };
        RootViewModel root(fakes.services);
        // Construction starts error reporting exactly once, with a valid dsn, debug off, hang
        // tracking set to false, and both sample rates set to 1.0.
        QCOMPARE(started.size(), 1);
        QVERIFY(started[0].dsn.isValid());
        QCOMPARE(started[0].debug, false);
        QCOMPARE(started[0].enableAppHangTracking, std::optional(false));
        QCOMPARE(started[0].tracesSampleRate, std::optional(1.0));
        QCOMPARE(started[0].profilesSampleRate, std::optional(1.0));
    }
};

QTEST_MAIN(TestRootViewModel)
#include "tst_rootviewmodel.moc"
