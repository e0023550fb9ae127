/*
 * Tests the reply composer, the reply attachments sheet and the reply rows, each built on fake
 * services rather than real ones. LoadedPanel loads proof p1, holding main comment c1 and the
 * given replies, into a panel and list. ReplyFixture adds a card and composer for c1. SheetFixture
 * hosts an attachments sheet and captures each download's callbacks so the test can drive start,
 * progress, success and failure itself. Sending is checked as the ordered calls sendReply,
 * uploadAttachments and loadProofComments, with each of them failing in turn. Drafts held in the
 * environment's ReplyDrafts are checked across composers that are destroyed and made again.
 */
#include "CommentFixtures.h"

#include "WorkflowExtension/Components/Comments/Attachments/AttachmentsListViewModel.h"
#include "WorkflowExtension/Components/Comments/Card/CommentViewModel.h"
#include "WorkflowExtension/Components/Comments/List/CommentsListViewModel.h"
#include "WorkflowExtension/Components/Comments/CommentsPanelViewModel.h"
#include "WorkflowExtension/Components/Comments/Reply/ReplyCommentViewModel.h"
#include "WorkflowExtension/Components/Comments/Reply/ReplyDrafts.h"
#include "WorkflowExtension/Components/Comments/Reply/ReplyViewModel.h"
#include "WorkflowExtension/Controllers/Environment.h"
#include "WorkflowExtension/Models/SelectedProofModel.h"

#include "Support/FakeServices.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using namespace CommentFixtures;
using Halvane::QVFile;
using Mode = FakeProofService::Mode;

namespace {

// Builds a file record with only id, name and optional size set; a missing size lets the download
// tests check which sizes are handed on.
QVFile file(const QString &id, const QString &name, std::optional<qint64> size = std::nullopt)
{
    QVFile f;
    f.id = id;
    f.name = name;
    f.size = size;
    return f;
}

// Builds a signed-in session whose user belongs to the given team; canTogglePrivate compares this
// team id against the proof's team id.
Halvane::Session sessionOf(const QString &teamId)
{
    Halvane::Session s;
    s.userId = QStringLiteral("u-alice");
    s.user.id = QStringLiteral("u-alice");
    s.user.email = QStringLiteral("alice@northwind.example");
    s.user.teamId = teamId;
    return s;
}

// The proof p1 with a main comment c1 (page 1) and its replies, loaded into a panel.
struct LoadedPanel
{
    // Declaration order matters: environment is built on fakes.services, the panel on the
    // environment and the list on the panel, so members initialise top to bottom in that order.
    FakeServices fakes;
    Environment environment{fakes.services};
    CommentsPanelViewModel panel{environment};
    CommentsListViewModel list{panel};

    LoadedPanel(CommentEnvelope main, const QList<CommentEnvelope> &replies)
    {
        // The state option "All" is set before the proof is chosen, so the load that setProof
        // starts already runs with it.
        panel.setSelectedStateOption(QStringLiteral("All"));
        // Clearing the fake's list leaves exactly the main comment and the given replies for the
        // load to return.
        fakes.proofService.comments.clear();
        // Page 1 is why the sendReply calls below carry "1" as their page argument.
        main.proofId = QStringLiteral("p1");
        main.pageNumber = 1;
        fakes.proofService.comments.append(main);
        for (auto r : replies) {
            r.proofId = QStringLiteral("p1");
            fakes.proofService.comments.append(r);
        }
        Halvane::Proof proof;
        proof.id = QStringLiteral("p1");
        proof.teamId = QStringLiteral("t1");
        // Selecting the proof starts the load; its team t1 is the team that sessionOf("t1") must
        // match to offer privacy.
        environment.selectedProofModel()->setProof(proof);
        // The load is asynchronous, so the fixture waits until at least one group is listed before
        // any test runs.
        QTRY_VERIFY(panel.groups()->count() > 0);
    }
};

// ... with one card for c1 and its composer.
struct ReplyFixture : LoadedPanel
{
    // The card is declared before the composer, so it exists when the composer is built from its
    // address.
    CommentViewModel card;
    ReplyCommentViewModel composer{&card};
    // Gives picked files real-looking local paths; only their names reach the upload call, and the
    // files are not created here.
    QTemporaryDir folder;

    explicit ReplyFixture(const CommentEnvelope &main = comment(QStringLiteral("c1")), const QList<CommentEnvelope> &replies = {})
        : LoadedPanel(main, replies), card(&panel, &list, main.id)
    {
    }

    // Picks files named as given, as the open panel would hand them over.
    void pick(const QStringList &names)
    {
        // Each name becomes a local file URL in the temporary folder; an empty list queues an
        // empty answer, which stands for a cancelled panel.
        QList<QUrl> urls;
        for (const QString &name : names)
            urls.append(QUrl::fromLocalFile(folder.filePath(name)));
        // The answer is queued first because addFilesToUpload opens the fake panel and takes the
        // next queued answer.
        fakes.filePanels.addFilesAnswer(urls);
        composer.addFilesToUpload();
    }

    QStringList pickedIds() const
    {
        // Renders each pending file as "id=name", for example "0=a.pdf", so tests can check both
        // the counter and the order.
        QStringList ids;
        for (const auto &a : composer.attachmentsToUpload())
            ids.append(a.id + u'=' + a.name);
        return ids;
    }

    // Reads the replies the panel lists under c1, which is what a user would see after a send or
    // reload.
    QList<CommentEnvelope> listedReplies() const { return panel.groups()->group(QStringLiteral("c1"))->replies; }

    QStringList alerts() const
    {
        // Joins each alert as "message|informative" so one string check covers both texts.
        QStringList texts;
        for (const auto &alert : fakes.alerts.alerts())
            texts.append(alert.messageText + u'|' + alert.informativeText);
        return texts;
    }
};

// A reply with files, the view that hosts its sheet, and the sheet's list, on fakes; the
// download's reports are made by the test.
struct SheetFixture
{
    // As in LoadedPanel, order is significant: host must exist before the sheet, which is built
    // with its address and the environment.
    FakeServices fakes;
    Environment environment{fakes.services};
    ReplyViewModel host;
    AttachmentsListViewModel sheet{&environment, &host};
    // Every download started by the sheet is captured here instead of running, so the tests fire
    // its callbacks by hand.
    QList<FakeProofService::DownloadCallbacks> presses;

    static CommentEnvelope replyWith(const QList<QVFile> &files)
    {
        // A reply r1 under c1 whose attachments are the sheet's files; the host view is built from
        // it.
        CommentEnvelope reply = comment(QStringLiteral("r1"), QStringLiteral("c1"));
        reply.attachments = files;
        return reply;
    }

    explicit SheetFixture(const QList<QVFile> &files) : host(replyWith(files))
    {
        // The sheet starts open, so tests can check when a download closes it.
        host.setShowAttachmentsSheet(true);
        // Replaces the fake's download with a capture: no file is fetched and no report arrives
        // until a test calls the stored callbacks.
        fakes.proofService.downloadHandler = [this](const FakeProofService::DownloadCallbacks &callbacks) {
            presses.append(callbacks);
        };
    }

    // Checks every file and presses Download; waits for the client's callbacks.
    FakeProofService::DownloadCallbacks press()
    {
        // Checks all rows so the download covers every file, in listed order.
        sheet.selectAll();
        // The count before pressing lets the wait spot exactly one new download even when earlier
        // presses were captured.
        const auto before = presses.size();
        sheet.download();
        // QTRY_COMPARE leaves its function with a bare return on failure, which cannot compile in
        // a function returning callbacks, so it runs inside a void lambda.
        [&] { QTRY_COMPARE(presses.size(), before + 1); }();
        return presses.last();
    }

    // An invalid QVariant means no progress value is shown.
    QVariant progress() const { return host.downloadProgress(); }
};

} // namespace

class TestReplies : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives the inputs of ReplyRules::canTogglePrivate and its expected answer.
    void canTogglePrivate_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("hasProof");
        QTest::addColumn<QString>("userTeam");
        QTest::addColumn<QString>("proofTeam");
        QTest::addColumn<std::optional<bool>>("allowsPrivate");
        QTest::addColumn<bool>("expected");

        // An absent canHavePrivateComments counts as allowed when the teams match.
        QTest::newRow("same team, absent allows") << true << true << "t1" << "t1" << std::optional<bool>() << true;
        QTest::newRow("same team, allowed") << true << true << "t1" << "t1" << std::optional<bool>(true) << true;
        QTest::newRow("same team, not allowed") << true << true << "t1" << "t1" << std::optional<bool>(false) << false;
        // Team ids must match exactly: "t1" against "T1" gives false.
        QTest::newRow("team differs in case") << true << true << "t1" << "T1" << std::optional<bool>() << false;
        QTest::newRow("no session") << false << true << "t1" << "t1" << std::optional<bool>() << false;
        QTest::newRow("no proof") << true << false << "t1" << "t1" << std::optional<bool>() << false;
    }

    void canTogglePrivate()
    {
        QFETCH(bool, signedIn);
        QFETCH(bool, hasProof);
        QFETCH(QString, userTeam);
        QFETCH(QString, proofTeam);
        QFETCH(std::optional<bool>, allowsPrivate);
        QFETCH(bool, expected);

        // Leaving the session or the proof empty exercises the rows where either is missing; both
        // give false.
        std::optional<Halvane::Session> session;
        if (signedIn)
            session = sessionOf(userTeam);
        std::optional<Halvane::Proof> proof;
        if (hasProof) {
            proof = Halvane::Proof();
            proof->teamId = proofTeam;
            proof->canHavePrivateComments = allowsPrivate;
        }
        QCOMPARE(ReplyRules::canTogglePrivate(session, proof), expected);
    }

    // The composer follows the session and the proof it runs under.
    void composerOffersPrivacyToTheTeam()
    {
        // No session is stored yet, so privacy is not offered and the email is empty.
        ReplyFixture f;
        QCOMPARE(f.composer.canTogglePrivate(), false);
        QCOMPARE(f.composer.userEmail(), QString());
        // Storing a session is enough: the same composer reflects it without being made again.
        f.fakes.sessionStore.setSession(sessionOf(QStringLiteral("t1")));
        QCOMPARE(f.composer.canTogglePrivate(), true);
        QCOMPARE(f.composer.userEmail(), QStringLiteral("alice@northwind.example"));
    }

    void privacyButton_data()
    {
        QTest::addColumn<bool>("mainPrivate");
        QTest::addColumn<int>("toggles");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("help");
        QTest::addColumn<QString>("sent");

        // The symbol and help describe the reply's current state and the action a press would
        // take, so they flip with each toggle.
        QTest::newRow("public") << false << 0 << "eye.fill" << "Make private" << "public";
        QTest::newRow("made private") << false << 1 << "eye.slash.fill" << "Make public" << "private";
        QTest::newRow("made public again") << false << 2 << "eye.fill" << "Make private" << "public";
        // A reply to a private comment is private whatever the choice.
        QTest::newRow("private main") << true << 0 << "eye.slash.fill" << "Make public" << "private";
        // With a private main comment, the symbol stays private and "private" is sent even after
        // one toggle.
        QTest::newRow("private main, toggled") << true << 1 << "eye.slash.fill" << "Make public" << "private";
    }

    void privacyButton()
    {
        QFETCH(bool, mainPrivate);
        QFETCH(int, toggles);
        QFETCH(QString, symbol);
        QFETCH(QString, help);
        QFETCH(QString, sent);

        // The main comment c1 is copied with only isPrivate changed, then loaded into the fixture.
        ReplyFixture f(with(comment(QStringLiteral("c1")), [&](auto &c) { c.isPrivate = mainPrivate; }));
        // Each toggle flips the user's choice; an even number of toggles returns to public.
        for (int i = 0; i < toggles; ++i)
            f.composer.togglePrivate();
        QCOMPARE(f.composer.isMainCommentPrivate(), mainPrivate);
        QCOMPARE(f.composer.privateSymbol(), symbol);
        QCOMPARE(f.composer.privateHelp(), help);

        // Clearing recorded calls makes the send below the first call, so first() is the sendReply
        // call.
        f.fakes.proofService.clearCalls();
        f.composer.open();
        f.composer.setReplyText(QStringLiteral("Thanks"));
        f.composer.send();
        QTRY_COMPARE(f.composer.isReplying(), false);
        // The last argument of sendReply is "public" or "private", the effective privacy after the
        // main comment's rule.
        QCOMPARE(f.fakes.proofService.calls().first().arguments.last(), sent);
        // The choice outlives the send.
        QCOMPARE(f.composer.replyIsPrivate(), toggles % 2 == 1);
    }

    void sendEnabled_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("enabled");
        // Only an empty text disables sending; whitespace-only text such as " " or "\n" counts as
        // content.
        QTest::newRow("empty") << "" << false;
        QTest::newRow("one space") << " " << true;
        QTest::newRow("a line break") << "\n" << true;
        QTest::newRow("text") << "Thanks" << true;
    }

    void sendEnabled()
    {
        QFETCH(QString, text);
        QFETCH(bool, enabled);
        ReplyFixture f;
        f.composer.setReplyText(text);
        QCOMPARE(f.composer.sendEnabled(), enabled);
    }

    void pickingAndRemovingFiles()
    {
        ReplyFixture f;
        // Three files picked at once get consecutive ids from a per-composer counter that starts
        // at 0.
        f.pick({QStringLiteral("a.pdf"), QStringLiteral("b.png"), QStringLiteral("c.txt")});
        QCOMPARE(f.pickedIds(), QStringList({"0=a.pdf", "1=b.png", "2=c.txt"}));
        // Removing id 1 drops b.png; an unknown id such as 9 leaves the list unchanged.
        f.composer.removeFileFromUpload(QStringLiteral("1"));
        f.composer.removeFileFromUpload(QStringLiteral("9")); // not picked: nothing changes
        // The same file twice makes two chips; the counter never goes back.
        f.pick({QStringLiteral("a.pdf")});
        // Two picks of the same name give ids 3 and 4, since ids are never reused after removal.
        f.pick({QStringLiteral("a.pdf")});
        QCOMPARE(f.pickedIds(), QStringList({"0=a.pdf", "2=c.txt", "3=a.pdf", "4=a.pdf"}));
        // A cancelled panel changes nothing.
        f.pick({});
        // The empty answer keeps all four files, yet counts as a fourth panel request, as the next
        // check shows.
        QCOMPARE(f.composer.attachmentsToUpload().size(), 4);
        QCOMPARE(f.fakes.filePanels.requests().size(), 4);

        // Close empties the files; the next file still continues the count.
        f.composer.open();
        // The draft text is set so close() can be seen to clear it along with the files.
        f.composer.setReplyText(QStringLiteral("draft"));
        f.composer.close();
        QCOMPARE(f.composer.showReply(), false);
        QCOMPARE(f.composer.replyText(), QString());
        QCOMPARE(f.composer.attachmentsToUpload().size(), 0);
        // After close the counter carries on: ids 0 to 4 were used, so the next file gets 5.
        f.pick({QStringLiteral("d.mov")});
        QCOMPARE(f.pickedIds(), QStringList({"5=d.mov"}));
    }

    void sendWithoutFiles_data()
    {
        QTest::addColumn<std::optional<QString>>("serviceDate");
        // An empty date means the fake's reply comes back without one; the second row has the
        // service supply its own.
        QTest::newRow("date filled by the composer") << std::optional<QString>();
        QTest::newRow("service's date kept") << std::optional<QString>(QStringLiteral("2024-05-06T07:08:09.123Z"));
    }

    void sendWithoutFiles()
    {
        QFETCH(std::optional<QString>, serviceDate);
        ReplyFixture f(comment(QStringLiteral("c1")), {comment(QStringLiteral("r0"), QStringLiteral("c1"))});
        // A fixed clock makes the filled-in creation date predictable: the composer formats it as
        // UTC ISO text with milliseconds.
        f.composer.setClock([] { return QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 67), Qt::UTC); });
        // replyCreatedDate controls whether the fake's created reply carries a date.
        f.fakes.proofService.replyCreatedDate = serviceDate;
        f.fakes.proofService.clearCalls();
        f.composer.open();
        // Three spaces are sent as they are, which also shows the text is never trimmed.
        f.composer.setReplyText(QStringLiteral("   "));
        f.composer.send();
        // Right after send() the composer is already replying and sending is disabled, which
        // blocks a second press.
        QVERIFY(f.composer.isReplying());
        QVERIFY(!f.composer.sendEnabled());
        // A reply answers the main comment even when other replies exist; the text is not trimmed.
        QCOMPARE(f.fakes.proofService.calls().size(), 1);
        // Arguments are text, proof id, parent id, page and privacy; the parent is c1 rather than
        // the existing reply r0.
        QCOMPARE(f.fakes.proofService.calls().first().arguments, QStringList({"   ", "p1", "c1", "1", "public"}));

        QTRY_VERIFY(!f.composer.isReplying());
        const auto replies = f.listedReplies();
        QCOMPARE(replies.size(), 2);
        QCOMPARE(replies.last().text, QStringLiteral("   "));
        // When the service gives a date it is kept; otherwise the composer fills one in from its
        // clock.
        QCOMPARE(replies.last().createdDate,
                 std::optional<QString>(serviceDate.value_or(QStringLiteral("2026-01-02T03:04:05.067Z"))));
        QCOMPARE(f.composer.showReply(), false);
        QCOMPARE(f.composer.replyText(), QString());
        // With no files there is no upload, and no reload either: the created reply is appended to
        // the list directly.
        QCOMPARE(f.fakes.proofService.operations(), QStringList({"sendReply"}));
        QVERIFY(f.fakes.alerts.alerts().isEmpty());
    }

    // Files: the reply first, then its files, then the comments again; the loaded record (with its
    // files) is appended, or the created copy when the list lacks it.
    void sendWithFiles_data()
    {
        // Chooses whether the reload after the upload still finds the new reply in the service's
        // list.
        QTest::addColumn<bool>("listedAfterUpload");
        QTest::newRow("loaded record") << true;
        QTest::newRow("not in the list: the copy") << false;
    }

    void sendWithFiles()
    {
        QFETCH(bool, listedAfterUpload);
        ReplyFixture f;
        f.fakes.proofService.clearCalls();
        f.composer.open();
        f.composer.togglePrivate();
        f.pick({QStringLiteral("cut.mov"), QStringLiteral("notes.pdf")});
        f.composer.setReplyText(QStringLiteral("See files"));
        if (!listedAfterUpload)
            f.fakes.proofService.setMode(QStringLiteral("uploadAttachments"), Mode::Hold);
        f.composer.send();
        if (!listedAfterUpload) {
            QTRY_COMPARE(f.fakes.proofService.heldCount(), 1);
            // sendReply has added the reply as the list's last entry; removing it makes the reload
            // miss it, so the composer falls back to the created copy.
            f.fakes.proofService.comments.removeLast(); // the service's list lacks the new reply
            f.fakes.proofService.releaseHeld();
        }
        QTRY_VERIFY(!f.composer.isReplying());

        QCOMPARE(f.fakes.proofService.operations(),
                 QStringList({"sendReply", "uploadAttachments", "loadProofComments"}));
        const auto &calls = f.fakes.proofService.calls();
        QCOMPARE(calls.at(0).arguments, QStringList({"See files", "p1", "c1", "1", "private"}));
        // The upload is keyed by the id sendReply returned, followed by the picked file names in
        // order.
        const QString replyId = calls.at(1).arguments.first();
        QCOMPARE(calls.at(1).arguments, QStringList({replyId, "cut.mov", "notes.pdf"}));
        QCOMPARE(calls.at(2).arguments, QStringList({"p1"}));

        const auto replies = f.listedReplies();
        QCOMPARE(replies.size(), 1);
        QCOMPARE(replies.first().id, replyId);
        // The reloaded record carries the two uploaded files; the created copy has none.
        QCOMPARE(replies.first().attachments.size(), listedAfterUpload ? 2 : 0);
        // The loaded record is appended as loaded; the copy carries a creation date.
        QCOMPARE(replies.first().createdDate.has_value(), !listedAfterUpload);
        QCOMPARE(f.composer.attachmentsToUpload().size(), 0);
        QCOMPARE(f.composer.showReply(), false);
        QCOMPARE(f.composer.replyIsPrivate(), true);
    }

    // Every failure ends "Sending...", keeps the text, the files and the choice, and is told.
    void sendFailures_data()
    {
        QTest::addColumn<QString>("failing");
        // "fail" makes the call fail, "never" leaves it unanswered until the deadline, and
        // "unreadable" makes the upload fail with a given client error.
        QTest::addColumn<QString>("how"); // "fail", "never", "unreadable"
        QTest::addColumn<QString>("alert"); // how the informative text begins
        QTest::addColumn<QString>("cause"); // what it carries of the failure
        QTest::addColumn<QStringList>("calls");

        // Each row lists the calls made up to and including the failing one, for example mid(0, 2)
        // for an upload failure.
        const QStringList all{"sendReply", "uploadAttachments", "loadProofComments"};
        QTest::newRow("reply fails") << "sendReply" << "fail" << "Sending the reply failed: " << "Scripted failure"
                                     << all.mid(0, 1);
        QTest::newRow("reply never answers") << "sendReply" << "never" << "Sending the reply failed: "
                                             << "did not answer in time" << all.mid(0, 1);
        QTest::newRow("upload fails") << "uploadAttachments" << "fail" << "Uploading the attachments failed: "
                                      << "Scripted failure" << all.mid(0, 2);
        // The error message has a line break and a non-printing character; the alert shows both as
        // backslash escapes rather than raw characters.
        QTest::newRow("upload finds a file it cannot read") << "uploadAttachments" << "unreadable"
                                                            << "Uploading the attachments failed: " << "Invalid file\\n\\x1B[2J"
                                                            << all.mid(0, 2);
        QTest::newRow("reload fails") << "loadProofComments" << "fail" << "Loading the comments failed: "
                                      << "Scripted failure" << all;
    }

    void sendFailures()
    {
        QFETCH(QString, failing);
        QFETCH(QString, how);
        QFETCH(QString, alert);
        QFETCH(QString, cause);
        QFETCH(QStringList, calls);

        ReplyFixture f;
        auto &service = f.fakes.proofService;
        // Short deadlines let the "never" row end with a timeout within the QTRY wait.
        service.setDeadlines({50, 50});
        if (how == "fail")
            service.setMode(failing, Mode::Fail);
        else if (how == "never")
            service.setMode(failing, Mode::Never);
        else
            service.uploadFailure = Halvane::Error::sdkClient(QStringLiteral("Invalid file\n\x1B[2J"));
        // Calls are cleared after setup so operations() lists only what the send makes.
        service.clearCalls();
        f.composer.open();
        f.composer.togglePrivate();
        f.pick({QStringLiteral("a.pdf"), QStringLiteral("b.pdf")});
        f.composer.setReplyText(QStringLiteral("Hello"));
        f.composer.send();
        // Every failure path must end the replying state, or this wait times out.
        QTRY_VERIFY(!f.composer.isReplying());

        QCOMPARE(service.operations(), calls);
        QCOMPARE(f.alerts().size(), 1);
        // The alert's message text is "Error" and its informative text begins with the step that
        // failed.
        QVERIFY2(f.alerts().first().startsWith(QStringLiteral("Error|") + alert), qPrintable(f.alerts().first()));
        QVERIFY2(f.alerts().first().contains(cause), qPrintable(f.alerts().first()));
        QCOMPARE(f.fakes.alerts.alerts().first().style, Platform::AlertStyle::warning);
        QCOMPARE(f.composer.showReply(), true);
        QCOMPARE(f.composer.replyText(), QStringLiteral("Hello"));
        // The files keep their ids 0 and 1, so a retry sends the same picks.
        QCOMPARE(f.pickedIds(), QStringList({"0=a.pdf", "1=b.pdf"}));
        QCOMPARE(f.composer.replyIsPrivate(), true);
        QVERIFY(f.composer.sendEnabled());
        QCOMPARE(f.listedReplies().size(), 0);

        // Sent again once the service works: a reply the service already holds is not made twice.
        service.setMode(failing, Mode::Answer);
        // Everything now answers, including the upload that had the scripted client error.
        service.uploadFailure.reset();
        service.clearCalls();
        f.composer.send();
        QTRY_VERIFY(!f.composer.isReplying());
        // sendReply is called again only if it was the step that failed; otherwise the composer
        // keeps the created reply's id and goes on from the upload.
        QCOMPARE(service.callCount(QStringLiteral("sendReply")), failing == "sendReply" ? 1 : 0);
        QCOMPARE(f.listedReplies().size(), 1);
        QCOMPARE(f.listedReplies().first().attachments.size(), 2);
        // Counting c1's replies held by the service shows the retry made no duplicate.
        int repliesHeld = 0;
        for (const auto &c : service.comments)
            repliesHeld += c.parentCommentId == QStringLiteral("c1") ? 1 : 0;
        QCOMPARE(repliesHeld, 1);
        QCOMPARE(f.composer.showReply(), false);
    }

    // Closing after a partly failed send shows the reply the service holds.
    void closeAfterFailedUpload()
    {
        ReplyFixture f;
        // sendReply succeeds and the upload fails, so the service holds a reply the list does not
        // show yet.
        f.fakes.proofService.setMode(QStringLiteral("uploadAttachments"), Mode::Fail);
        f.composer.open();
        f.pick({QStringLiteral("a.pdf")});
        f.composer.setReplyText(QStringLiteral("Hello"));
        f.composer.send();
        QTRY_VERIFY(!f.composer.isReplying());
        QCOMPARE(f.listedReplies().size(), 0);
        // Closing ends the attempt, and the reply the service created, with its text, becomes
        // listed.
        f.composer.close();
        QCOMPARE(f.listedReplies().size(), 1);
        QCOMPARE(f.listedReplies().first().text, QStringLiteral("Hello"));
    }

    // What a composer holds when it goes (its card made again) comes back in the card's next composer,
    // closed, while the proof stays selected, a reloaded copy of it included; another proof leaves
    // nothing. "Close reply", a sent reply and a reply the service created in a failed send leave
    // no text and no files, but the privacy choice stays the user's.
    void draftOutlivesTheComposer_data()
    {
        // "then" picks what happens before a new composer is built on the same card; kept and
        // privacyKept give what that composer should still hold.
        QTest::addColumn<QString>("then");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<bool>("privacyKept");
        QTest::newRow("put away") << "put away" << true << true;
        QTest::newRow("same proof stored again") << "same proof" << true << true;
        QTest::newRow("another proof") << "other proof" << false << false;
        QTest::newRow("closed") << "close" << false << true;
        QTest::newRow("sent") << "send" << false << true;
        QTest::newRow("created, files failed") << "upload fails" << false << true;
    }
    void draftOutlivesTheComposer()
    {
        QFETCH(QString, then);
        QFETCH(bool, kept);
        QFETCH(bool, privacyKept);
        ReplyFixture f;
        f.composer.open();
        f.composer.setReplyText(QStringLiteral("draft"));
        f.pick({QStringLiteral("a.pdf"), QStringLiteral("b.pdf")});
        // Of ids 0 and 1, only 1 (b.pdf) remains, so a kept draft holds one file and a counter
        // already at 2.
        f.composer.removeFileFromUpload(QStringLiteral("0"));
        f.composer.togglePrivate();
        SelectedProofModel &selection = *f.environment.selectedProofModel();
        // A copy of the selected proof; storing it again, renamed, tests a reload of the same
        // proof id.
        Halvane::Proof proof = *selection.proof();
        if (then == "put away") {
            f.composer.setShowReply(false);
        } else if (then == "same proof" || then == "other proof") {
            proof.name = QStringLiteral("reloaded");
            if (then == "other proof")
                proof.id = QStringLiteral("p2");
            // Same id keeps the draft; id p2 clears it, and the privacy choice goes with it.
            selection.setProof(proof);
        } else if (then == "close") {
            f.composer.close();
        } else {
            if (then == "upload fails")
                f.fakes.proofService.setMode(QStringLiteral("uploadAttachments"), Mode::Fail);
            f.composer.send();
            QTRY_VERIFY(!f.composer.isReplying());
        }

        // A second composer on the same card stands for the card being made again; it reads the
        // draft that the first left behind.
        ReplyCommentViewModel next(&f.card);
        QVERIFY(!next.showReply());
        QCOMPARE(next.replyText(), kept ? QStringLiteral("draft") : QString());
        QCOMPARE(next.attachmentsToUpload().size(), kept ? 1 : 0);
        QCOMPARE(next.replyIsPrivate(), privacyKept);
        if (kept) {
            // The files' numbering goes on where it stood.
            next.addFiles({QUrl::fromLocalFile(f.folder.filePath(QStringLiteral("c.pdf")))});
            // The ids 0 and 1 were used, so the kept counter gives the new file id 2.
            QCOMPARE(next.attachmentsToUpload().last().id, QStringLiteral("2"));
        }
    }

    // The card is made again while its reply is sent (the proof chosen again reloads the comments):
    // the new composer shows the send under way and cannot send the text again; when the send ends
    // the reply is listed once, and its text comes back only when the service never got the reply,
    // also when no composer is there at the end.
    void cardMadeAgainDuringTheSend_data()
    {
        // Names the fake call held while the card and composer are destroyed and made again.
        QTest::addColumn<QString>("held"); // the call under way while the card is made again
        QTest::addColumn<bool>("fails");
        QTest::addColumn<bool>("composerAtTheEnd");

        QTest::newRow("created") << "sendReply" << false << true;
        QTest::newRow("created, no composer at the end") << "sendReply" << false << false;
        QTest::newRow("files uploaded after the reload listed the reply") << "uploadAttachments" << false << true;
        QTest::newRow("creation fails") << "sendReply" << true << true;
        QTest::newRow("creation fails, no composer at the end") << "sendReply" << true << false;
        QTest::newRow("files fail after creation") << "uploadAttachments" << true << true;
        QTest::newRow("files fail after creation, no composer at the end") << "uploadAttachments" << true << false;
    }

    void cardMadeAgainDuringTheSend()
    {
        QFETCH(QString, held);
        QFETCH(bool, fails);
        QFETCH(bool, composerAtTheEnd);
        // Only a failing sendReply leaves the reply uncreated; in every other row the service
        // holds it.
        const bool created = !(fails && held == "sendReply");
        // Parsed as (held is the upload, or fails) ? 2 : 0, so the upload rows and both failing
        // rows pick two files, and "created" picks none.
        const int files = held == "uploadAttachments" || fails ? 2 : 0;

        LoadedPanel f(comment(QStringLiteral("c1")), {});
        FakeProofService &service = f.fakes.proofService;
        QTemporaryDir folder;
        // Each call builds a fresh card for c1 on the same panel and list, as the list would after
        // a reload.
        const auto makeCard = [&] { return std::make_unique<CommentViewModel>(&f.panel, &f.list, QStringLiteral("c1")); };
        auto card = makeCard();
        auto composer = std::make_unique<ReplyCommentViewModel>(card.get());
        composer->open();
        composer->togglePrivate();
        composer->setReplyText(QStringLiteral("Hello"));
        if (files > 0)
            composer->addFiles({QUrl::fromLocalFile(folder.filePath(QStringLiteral("a.pdf"))),
                                QUrl::fromLocalFile(folder.filePath(QStringLiteral("b.pdf")))});
        // The held call stays pending until the test releases or fails it, keeping the send in
        // progress.
        service.setMode(held, Mode::Hold);
        composer->send();
        // Waiting for the hold makes sure the send has reached the chosen step before the card
        // goes.
        QTRY_COMPARE(service.heldCount(held), 1);

        // Chosen again: the cards go with the list and come back from the reload.
        composer.reset();
        // The composer is destroyed before its card, the reverse of the order they were made in.
        card.reset();
        service.clearCalls();
        const Halvane::Proof chosen = *f.environment.selectedProofModel()->proof();
        // Clearing and then choosing the same proof again makes the panel reload the comments
        // while the send is held.
        f.environment.selectedProofModel()->setProof(std::nullopt);
        f.environment.selectedProofModel()->setProof(chosen);
        QTRY_VERIFY(!f.panel.isLoading());
        QCOMPARE(service.operations(), QStringList({"loadProofComments"}));
        card = makeCard();
        composer = std::make_unique<ReplyCommentViewModel>(card.get());
        // The new composer picks up the send still under way for c1 and shows it open with the
        // text and files.
        QVERIFY(composer->isReplying());
        QVERIFY(composer->showReply());
        QCOMPARE(composer->replyText(), QStringLiteral("Hello"));
        QCOMPARE(composer->attachmentsToUpload().size(), files);
        QVERIFY(!composer->sendEnabled());
        // While a send is under way no draft is stored for c1; the send's own state carries the
        // text.
        QVERIFY(!f.environment.replyDrafts()->draft(QStringLiteral("c1")));
        // A second send from the new composer is ignored, so no sendReply call is made.
        composer->send();
        QCOMPARE(service.callCount(QStringLiteral("sendReply")), 0);

        if (!composerAtTheEnd) {
            composer.reset();
            card.reset();
        }
        // Failing or releasing the held call ends the send, with no composer present in the "no
        // composer at the end" rows.
        if (fails)
            service.failHeld(held, Halvane::Error::sdkClient(QStringLiteral("Scripted failure")));
        else
            service.releaseHeld(held);
        // The send is tracked per comment in ReplyDrafts, so its end can be seen without any
        // composer.
        QTRY_VERIFY(!f.environment.replyDrafts()->sending(QStringLiteral("c1")));
        QCOMPARE(f.fakes.alerts.alerts().size(), fails ? 1 : 0);
        // Rows with no composer at the end build one only now, to read what the send left behind.
        if (!composerAtTheEnd) {
            card = makeCard();
            composer = std::make_unique<ReplyCommentViewModel>(card.get());
        }

        QVERIFY(!composer->isReplying());
        // Open with the text again only where the text is the user's again and this composer showed the send.
        QCOMPARE(composer->showReply(), composerAtTheEnd && !created);
        // A created reply is listed once, from the send or the reload but not both.
        const auto listed = f.panel.groups()->group(QStringLiteral("c1"))->replies;
        QCOMPARE(listed.size(), created ? 1 : 0);
        if (created)
            QCOMPARE(listed.first().attachments.size(), fails ? 0 : files);
        if (created) {
            // The service holds the reply: nothing of it is offered again, only the privacy choice.
            QCOMPARE(composer->replyText(), QString());
            QCOMPARE(composer->attachmentsToUpload().size(), 0);
            QVERIFY(composer->replyIsPrivate());
            const auto draft = f.environment.replyDrafts()->draft(QStringLiteral("c1"));
            // Any remaining draft must be empty of text and files, so the held reply cannot be
            // offered again.
            QVERIFY(!draft || (draft->replyText.isEmpty() && draft->attachmentsToUpload.isEmpty()));
        } else {
            QCOMPARE(composer->replyText(), QStringLiteral("Hello"));
            QCOMPARE(composer->attachmentsToUpload().size(), files);
            QVERIFY(composer->replyIsPrivate());
            QVERIFY(f.environment.replyDrafts()->draft(QStringLiteral("c1")));
            // When the reply was never created the text is the user's again, and a new send must
            // create it exactly once.
            service.setMode(held, Mode::Answer);
            composer->send();
            QTRY_VERIFY(!composer->isReplying());
            QCOMPARE(f.panel.groups()->group(QStringLiteral("c1"))->replies.size(), 1);
        }
        // Whatever the path, the service ends with exactly one reply under c1.
        int repliesHeld = 0;
        for (const auto &c : service.comments)
            repliesHeld += c.parentCommentId == QStringLiteral("c1") ? 1 : 0;
        QCOMPARE(repliesHeld, 1);
    }

    void overallProgress_data()
    {
        QTest::addColumn<double>("percent");
        QTest::addColumn<int>("completed");
        QTest::addColumn<int>("files");
        QTest::addColumn<qint64>("expected"); // -1: no value

        // The rows fit floor((completed × 100 + percent) / files): here (0 + 50.7) / 3 = 16.9
        // gives 16.
        QTest::newRow("first of three at 50.7") << 50.7 << 0 << 3 << qint64(16);
        QTest::newRow("second of three at 20") << 20.0 << 1 << 3 << qint64(40);
        // (100 + 10) / 3 = 36.67 gives 36; the function itself does not keep the highest value,
        // the view does.
        QTest::newRow("third of three at 10") << 10.0 << 1 << 3 << qint64(36);
        QTest::newRow("one file, rounded down") << 99.9 << 0 << 1 << qint64(99);
        QTest::newRow("one file done") << 100.0 << 0 << 1 << qint64(100);
        // A NaN, infinite or too large percent gives no value, shown here as -1 through value_or.
        QTest::newRow("not a number") << qQNaN() << 0 << 1 << qint64(-1);
        QTest::newRow("infinite") << qInf() << 0 << 1 << qint64(-1);
        QTest::newRow("beyond the integers") << 1e300 << 0 << 1 << qint64(-1);
        // With no files there is nothing to divide by, so no value is returned.
        QTest::newRow("no files") << 50.0 << 0 << 0 << qint64(-1);
    }

    void overallProgress()
    {
        QFETCH(double, percent);
        QFETCH(int, completed);
        QFETCH(int, files);
        QFETCH(qint64, expected);
        // The rule is a free function, so it is checked directly without a sheet.
        const auto overall = AttachmentsRules::overallProgress(percent, completed, files);
        QCOMPARE(overall.value_or(-1), expected);
    }

    void checking()
    {
        // f1 is listed twice to check that rows of one file are checked together.
        SheetFixture f({file("f1", "report.final.pdf"), file("f2", "cut"), file("f1", "report.final.pdf"),
                        file("f3", "notes.txt")});
        QCOMPARE(f.sheet.rowCount(), 4);
        const auto at = [&](int row, int role) { return f.sheet.data(f.sheet.index(row), role); };
        // The name drops only the last extension, and the extension is shown in capitals; "cut"
        // has none and shows empty.
        QCOMPARE(at(0, AttachmentsListViewModel::FileNameRole).toString(), QStringLiteral("report.final"));
        QCOMPARE(at(0, AttachmentsListViewModel::FileExtentionRole).toString(), QStringLiteral("PDF"));
        QCOMPARE(at(1, AttachmentsListViewModel::FileExtentionRole).toString(), QString());
        QVERIFY(!f.sheet.downloadEnabled());

        // A tap on either row of a file that is listed twice toggles both.
        f.sheet.toggle(2);
        // Toggling row 2 checks both f1 rows, so f1 appears once per row.
        QCOMPARE(f.sheet.checkedIds(), QStringList({"f1", "f1"}));
        QVERIFY(f.sheet.downloadEnabled());
        // Toggling row 0 then unchecks both, because the two rows share one checked state.
        f.sheet.toggle(0);
        QCOMPARE(f.sheet.checkedIds(), QStringList());
        // The check box reaches the first item of its file.
        f.sheet.setChecked(3, true);
        // setChecked sets the state of row 3's file, and the row's CheckedRole reflects it.
        QCOMPARE(f.sheet.checkedIds(), QStringList({"f3"}));
        QCOMPARE(at(3, AttachmentsListViewModel::CheckedRole).toBool(), true);

        // Select all checks every row, so four ids are listed, f1 twice.
        f.sheet.selectAll();
        QCOMPARE(f.sheet.checkedIds().size(), 4);
        f.sheet.unselectAll();
        QCOMPARE(f.sheet.checkedIds(), QStringList());
        QVERIFY(!f.sheet.downloadEnabled());

        // Cancel closes the host's sheet.
        f.sheet.cancel();
        QCOMPARE(f.host.showAttachmentsSheet(), false);
    }

    void downloadShowsTheHighestProgress()
    {
        // Three files make each completed file worth a third of the ring.
        SheetFixture f({file("f1", "a.pdf"), file("f2", "b.pdf"), file("f3", "c.pdf")});
        // The press hands the checked ids in listed order to the fake download.
        const auto press = f.press();
        QCOMPARE(f.fakes.proofService.calls().last().arguments, QStringList({"f1", "f2", "f3"}));
        QVERIFY(f.host.isDownloadingAttachments());
        // The sheet stays open while the folder panel would be showing; start() stands for a
        // folder being chosen.
        QVERIFY(f.host.showAttachmentsSheet()); // open until a folder is chosen
        press.start();
        QVERIFY(!f.host.showAttachmentsSheet());
        // After the start no progress is shown until the first report.
        QVERIFY(!f.progress().isValid());

        // 50.7% of the first of three files gives floor(50.7 / 3) = 16.
        press.progress(50.7);
        QCOMPARE(f.progress().toDouble(), 16.0);
        press.success(QUrl::fromLocalFile(QStringLiteral("/tmp/out")));
        // One file is done: (100 + 20) / 3 = 40.
        press.progress(20);
        QCOMPARE(f.progress().toDouble(), 40.0);
        // (100 + 10) / 3 = 36 is lower than the 40 already shown, so 40 stays.
        press.progress(10);
        QCOMPARE(f.progress().toDouble(), 40.0);
        // After two successes the download is still running, so nothing is opened yet.
        press.success(QUrl::fromLocalFile(QStringLiteral("/tmp/out")));
        QVERIFY(f.fakes.workspace.calls.isEmpty());
        // The third success completes all files: progress clears and the folder is opened once.
        press.success(QUrl::fromLocalFile(QStringLiteral("/tmp/out")));

        QVERIFY(!f.host.isDownloadingAttachments());
        QVERIFY(!f.progress().isValid());
        QCOMPARE(f.fakes.workspace.calls, QStringList({"open file:///tmp/out"}));
        QVERIFY(f.fakes.alerts.alerts().isEmpty());
    }

    // The client checks each checked file against the size its record gives; a record without a
    // size, or with one below zero, gives none.
    void downloadHandsOnTheCheckedFilesSizes()
    {
        // Sizes of 10, none, 0, -1 and 50 cover a positive size, a missing one, zero, a negative
        // one and an unchecked file.
        SheetFixture f({file("f1", "a.pdf", 10), file("f2", "b.pdf"), file("f3", "c.pdf", 0),
                        file("f4", "d.pdf", -1), file("f5", "e.pdf", 50)});
        // Rows 0 to 3 are checked; f5 stays out of the download.
        f.sheet.toggle(0);
        f.sheet.toggle(1);
        f.sheet.toggle(2);
        f.sheet.toggle(3);
        f.sheet.download();
        QTRY_COMPARE(f.presses.size(), 1);
        QCOMPARE(f.fakes.proofService.calls().last().arguments, QStringList({"f1", "f2", "f3", "f4"}));
        // Only f1 (10) and f3 (0) are handed on: f2 has no size and f4's -1 is below zero.
        QCOMPARE(f.presses.last().sizes, (Halvane::ProofService::FileSizes{{"f1", 10}, {"f3", 0}}));
    }

    // A failure ends the press; its late reports, and those of an earlier press, never move the
    // ring of a later one.
    void failureEndsThePress()
    {
        // Two files, so a report of 10% gives a shown value of floor(10 / 2) = 5 in the second
        // press.
        SheetFixture f({file("f1", "a.pdf"), file("f2", "b.pdf")});
        const auto first = f.press();
        first.start();
        first.progress(30);
        // The failure ends the press at once, clears progress and raises one warning alert.
        first.failure(Halvane::Error::sdkClient(QStringLiteral("disk\nfull")));
        QVERIFY(!f.host.isDownloadingAttachments());
        QVERIFY(!f.progress().isValid());
        QCOMPARE(f.fakes.alerts.alerts().size(), 1);
        const auto alert = f.fakes.alerts.alerts().first();
        QCOMPARE(alert.messageText, QStringLiteral("Error"));
        QVERIFY(alert.informativeText.startsWith(QStringLiteral("Download failed: ")));
        // The line break in the error shows escaped in the alert text.
        QVERIFY(alert.informativeText.contains(QStringLiteral("disk\\nfull")));
        QCOMPARE(alert.style, Platform::AlertStyle::warning);

        // A late report from the ended press changes neither the ring nor the downloading state.
        first.progress(90);
        QVERIFY(!f.progress().isValid());
        QVERIFY(!f.host.isDownloadingAttachments());

        f.host.setShowAttachmentsSheet(true);
        // The sheet closed when the first press started, so it is opened again before pressing.
        const auto second = f.press();
        second.start();
        second.progress(10);
        QCOMPARE(f.progress().toDouble(), 5.0);
        // Reports and successes from the first press are ignored while the second runs: the ring
        // stays at 5 and nothing is opened.
        first.progress(100);
        first.success(QUrl::fromLocalFile(QStringLiteral("/tmp/out")));
        first.success(QUrl::fromLocalFile(QStringLiteral("/tmp/out")));
        QCOMPARE(f.progress().toDouble(), 5.0);
        QVERIFY(f.host.isDownloadingAttachments());
        QVERIFY(f.fakes.workspace.calls.isEmpty());
        // A second failure of the first press is still told, and changes nothing else.
        first.failure(Halvane::Error::sdkClient(QStringLiteral("gone")));
        // The second failure of the old press adds an alert but does not end the running press.
        QCOMPARE(f.fakes.alerts.alerts().size(), 2);
        QVERIFY(f.host.isDownloadingAttachments());

        // Two successes complete the second press's two files, opening the folder once.
        second.success(QUrl::fromLocalFile(QStringLiteral("/tmp/out")));
        second.success(QUrl::fromLocalFile(QStringLiteral("/tmp/out")));
        QVERIFY(!f.host.isDownloadingAttachments());
        QCOMPARE(f.fakes.workspace.calls.size(), 1);
    }

    void downloadThatNeverAnswersEnds()
    {
        SheetFixture f({file("f1", "a.pdf")});
        // Short deadlines end a download that stops reporting.
        f.fakes.proofService.setDeadlines({50, 50});
        const auto press = f.press();
        press.start();
        // 40% of the only file shows 40 before the deadline passes.
        press.progress(40);
        QCOMPARE(f.progress().toDouble(), 40.0);
        // The deadline ends the download with a "Download failed" alert and no progress value.
        QTRY_VERIFY(!f.host.isDownloadingAttachments());
        QVERIFY(!f.progress().isValid());
        QCOMPARE(f.fakes.alerts.alerts().size(), 1);
        QVERIFY(f.fakes.alerts.alerts().first().informativeText.startsWith(QStringLiteral("Download failed: ")));
    }

    void cancelledFolderPanelKeepsTheSheet()
    {
        SheetFixture f({file("f1", "a.pdf"), file("f2", "b.pdf")});
        // The fake's folder panel gets no queued answer, so the panel is cancelled.
        f.fakes.proofService.setFilePanels(&f.fakes.filePanels); // no answer: the panel is cancelled
        f.sheet.toggle(1);
        f.sheet.download();
        // The downloading flag is set at once and cleared when the cancelled panel returns.
        QVERIFY(f.host.isDownloadingAttachments());
        QTRY_VERIFY(!f.host.isDownloadingAttachments());
        QVERIFY(f.host.showAttachmentsSheet());
        // The sheet stays open with f2 still checked, no alert is raised and no download is
        // started.
        QCOMPARE(f.sheet.checkedIds(), QStringList({"f2"}));
        QVERIFY(f.fakes.alerts.alerts().isEmpty());
        QVERIFY(f.presses.isEmpty());
    }

    // Rows are the whole reply records: an appended reply leaves the other rows (and their
    // views' state) in place; a changed reply gets a new row.
    void replyRowsKeepTheirState()
    {
        // c1 starts with two replies, r1 and r2, so the rows model begins with two rows.
        ReplyFixture f(comment(QStringLiteral("c1")),
                       {comment(QStringLiteral("r1"), QStringLiteral("c1")), comment(QStringLiteral("r2"), QStringLiteral("c1"))});
        // The rows model belongs to the card and tracks the card's group.
        const ReplyRowsModel &rows = *f.card.replyRows();
        QCOMPARE(rows.rowCount(), 2);
        const auto replyAt = [&](int row) {
            return rows.data(rows.index(row), ReplyRowsModel::ReplyRole).value<CommentEnvelope>();
        };
        QCOMPARE(replyAt(0).id, QStringLiteral("r1"));

        // The spies record row removals and insertions, showing whether rows were kept or
        // replaced.
        QSignalSpy removed(&rows, &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserted(&rows, &QAbstractItemModel::rowsInserted);
        auto group = f.card.group();
        // writeBack stores an edited copy of the group; appending r3 adds one row without touching
        // r1 and r2.
        group.replies.append(comment(QStringLiteral("r3"), QStringLiteral("c1")));
        f.card.writeBack(group);
        QTRY_COMPARE(rows.rowCount(), 3);
        QCOMPARE(removed.size(), 0);
        QCOMPARE(inserted.size(), 1);
        // Argument 1 of rowsInserted is the first new row: r3 goes in at row 2.
        QCOMPARE(inserted.first().at(1).toInt(), 2);

        group = f.card.group();
        // Changing any field of r1 counts as a changed record, so its row is removed and replaced.
        group.replies[0].agreeCount = 4;
        f.card.writeBack(group);
        QTRY_COMPARE(removed.size(), 1);
        // Row 0 is removed, and the row now at 0 carries the new agree count 4.
        QCOMPARE(removed.first().at(1).toInt(), 0);
        QCOMPARE(replyAt(0).agreeCount, 4);
    }

    void replyView()
    {
        // A reply with two files and no creation date is enough to check the view's texts.
        CommentEnvelope reply = comment(QStringLiteral("r1"), QStringLiteral("c1"));
        reply.attachments = {file("f1", "a.pdf"), file("f2", "b.pdf")};
        ReplyViewModel view(reply);
        QCOMPARE(view.attachmentsLabel(), QStringLiteral("Attachments (2)"));
        // Both widths are fixed values the view returns for this reply.
        QCOMPARE(view.attachmentsLabelWidth(), 115);
        QCOMPARE(view.attachmentsSheetWidth(), 505);
        QCOMPARE(view.ageText(), QString()); // no date: an empty age
        QVERIFY(view.showReply());
        QCOMPARE(view.foldSymbol(), QStringLiteral("chevron.down"));
        QCOMPARE(view.foldHelp(), QStringLiteral("Hide reply"));
        // Folding flips both the chevron and its help text.
        view.toggleReply();
        QCOMPARE(view.foldSymbol(), QStringLiteral("chevron.up"));
        QCOMPARE(view.foldHelp(), QStringLiteral("Show reply"));
        QCOMPARE(view.attachmentFiles().size(), 2);
    }
};

// QTEST_MAIN builds the application and runs every private slot of TestReplies as a test.
QTEST_MAIN(TestReplies)
#include "tst_replies.moc"
