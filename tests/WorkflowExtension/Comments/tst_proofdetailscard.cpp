/*
 * Checks the pure functions behind the proof details card and the comment list: the card's four
 * value texts, its labels and colours, the due-date text for each locale and zone, when uploading
 * a new version is allowed, when the owner and editor banners show, and how a changed comment
 * group is written back into a list. Proof rows come from one local helper, so one fixed set of
 * owner and editor ids serves every row. Nothing here needs a window, so the test runs without a
 * GUI application.
 */
#include "CommentFixtures.h"
#include "WorkflowExtension/Components/Comments/List/CommentsListRules.h"
#include "WorkflowExtension/Components/Comments/Details/ProofDetailsCard.h"
#include "WorkflowExtension/Components/UploadNewVersion.h"

#include <QTest>

using namespace Halvane;
using namespace CommentFixtures;
using Comments::DetailsValueColour;

namespace {

// Builds a proof with the given status and overdue flag and no due date; u-both sits in both the
// editor and the owner list, so rows can check a user who holds both roles.
Proof proof(qint64 status, bool overdue = false)
{
    Proof p;
    p.id = "p-1";
    p.name = "Teaser";
    p.status = status;
    p.isOverdue = overdue;
    p.fileExtension = "mov";
    p.editorUserIds = {"u-editor", "u-both"};
    p.ownerUserIds = {"u-owner", "u-both"};
    return p;
}

} // namespace

class TestProofDetailsCard : public QObject
{
    Q_OBJECT

private slots:
    void values_data()
    {
        QTest::addColumn<Proof>("proof");
        QTest::addColumn<QStringList>("values");

        // Due 17:05 UTC reads 7:05 PM because values() passes a zone two hours ahead; 1234 shows
        // without a thousands separator even though the locale is US English.
        Proof p = proof(30);
        p.commentCount = 1234;
        p.dueDate = QDateTime(QDate(2031, 6, 30), QTime(17, 5), QTimeZone::utc());
        QTest::newRow("in proofing, due, no digit grouping")
            << p << QStringList{"In proofing", "1234", "June 30, 2031 7:05 PM", "MOV"};
        // The mixed-case extension comes out upper-cased, and the comment count is left unset on
        // this fresh proof, so it shows 0.
        p = proof(50);
        p.fileExtension = "Mp4";
        QTest::newRow("no due date, count 0") << p << QStringList{"To-dos requested", "0", "No due date", "MP4"};
        // The same proof is now due 23:30 UTC on the last day of 2031; two hours ahead that is
        // 01:30 on the next day of the next year, so the date follows the user's zone rather than
        // the service's.
        p.dueDate = QDateTime(QDate(2031, 12, 31), QTime(23, 30), QTimeZone::utc());
        QTest::newRow("the local day, not the service's") << p
                                                         << QStringList{"To-dos requested", "0",
                                                                        "January 1, 2032 1:30 AM", "MP4"};
    }

    void values()
    {
        QFETCH(Proof, proof);
        QFETCH(QStringList, values);
        // A zone two hours ahead of UTC stands for the user's.
        const QTimeZone fixed(2 * 3600);
        QCOMPARE(Comments::proofDetailsValues(proof, QLocale(QLocale::English, QLocale::UnitedStates), fixed), values);
        // The labels do not depend on the proof, so every row checks the same four, in the same
        // order as the values.
        QCOMPARE(Comments::proofDetailsLabels(), (QStringList{"Status", "Comments", "Due Date", "Format"}));
    }

    // The locale's long date without its weekday (and whatever joined it to the date), then hours
    // and minutes.
    void dueDateFollowsTheLocale_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::newRow("en_US: weekday first, comma") << QStringLiteral("en_US")
            << QStringLiteral(u"June 30, 2031 5:05 PM");
        QTest::newRow("de_DE: comma, then a day with a point") << QStringLiteral("de_DE")
            << QStringLiteral(u"30. Juni 2031 17:05");
        QTest::newRow("fr_FR") << QStringLiteral("fr_FR") << QStringLiteral(u"30 juin 2031 17:05");
        QTest::newRow("es_ES: quoted words stay") << QStringLiteral("es_ES")
            << QStringLiteral(u"30 de junio de 2031 17:05");
        QTest::newRow("ar_EG: Arabic comma after the weekday") << QStringLiteral("ar_EG")
            << QStringLiteral(u"\u0663\u0660 \u064A\u0648\u0646\u064A\u0648 \u0662\u0660\u0663\u0661 \u0665:\u0660\u0665 \u0645");
        QTest::newRow("fa_IR") << QStringLiteral("fa_IR")
            << QStringLiteral(u"\u06F3\u06F0 \u0698\u0648\u0626\u0646 \u06F2\u06F0\u06F3\u06F1 \u06F1\u06F7:\u06F0\u06F5");
        QTest::newRow("he_IL") << QStringLiteral("he_IL")
            << QStringLiteral(u"30 \u05D1\u05D9\u05D5\u05E0\u05D9 2031 17:05");
        QTest::newRow("zh_CN: weekday last, no space") << QStringLiteral("zh_CN")
            << QStringLiteral(u"2031\u5E746\u670830\u65E5 17:05");
        QTest::newRow("ko_KR: weekday last, after a space") << QStringLiteral("ko_KR")
            << QStringLiteral(u"2031\uB144 6\uC6D4 30\uC77C \uC624\uD6C4 5:05");
        QTest::newRow("ru_RU") << QStringLiteral("ru_RU")
            << QStringLiteral(u"30 \u0438\u044E\u043D\u044F 2031 \u0433. 17:05");
        QTest::newRow("C: seconds dropped") << QStringLiteral("C") << QStringLiteral(u"30 June 2031 17:05");
    }
    void dueDateFollowsTheLocale()
    {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        // The time is given in UTC and read in UTC, so the clock time stays 17:05 and only the
        // locale's formatting differs between rows.
        const QDateTime due(QDate(2031, 6, 30), QTime(17, 5), QTimeZone::utc());
        QCOMPARE(Comments::dueDateText(due, QLocale(locale), QTimeZone::utc()), text);
    }

    void colours_data()
    {
        QTest::addColumn<Proof>("proof");
        QTest::addColumn<QList<DetailsValueColour>>("colours");

        const auto green = DetailsValueColour::quorvellaGreen;
        const auto red = DetailsValueColour::red;
        const auto grey = DetailsValueColour::secondary;
        // Status 10 and 30 colour the status value green, while 50 and 60 leave it grey; the
        // due-date value turns red whenever the proof is overdue, here even with no due date at
        // all.
        QTest::newRow("10") << proof(10) << QList{green, grey, grey, grey};
        QTest::newRow("30 overdue") << proof(30, true) << QList{green, grey, red, grey};
        QTest::newRow("50") << proof(50) << QList{grey, grey, grey, grey};
        QTest::newRow("overdue without a due date is red") << proof(60, true) << QList{grey, grey, red, grey};
    }

    void colours()
    {
        QFETCH(Proof, proof);
        QFETCH(QList<DetailsValueColour>, colours);
        QList<DetailsValueColour> seen;
        // Rows 0 to 3 are the same positions as the four values and labels.
        for (int row = 0; row < 4; ++row)
            seen.append(Comments::proofDetailsValueColour(proof, row));
        QCOMPARE(seen, colours);
    }

    void uploadNewVersion_data()
    {
        QTest::addColumn<bool>("ready");
        QTest::addColumn<qint64>("status");
        QTest::addColumn<std::optional<QString>>("user");
        QTest::addColumn<bool>("enabled");

        // Uploading needs all three of these: readiness, status 50 or 60, and a signed-in user
        // among the proof's editors or owners; each row here drops one of them.
        const std::optional<QString> nobody;
        for (qint64 status : {50, 60}) {
            const QByteArray s = QByteArray::number(status);
            QTest::newRow(s + " editor") << true << status << std::optional<QString>("u-editor") << true;
            QTest::newRow(s + " owner") << true << status << std::optional<QString>("u-owner") << true;
            QTest::newRow(s + " both") << true << status << std::optional<QString>("u-both") << true;
            QTest::newRow(s + " other user") << true << status << std::optional<QString>("u-other") << false;
            QTest::newRow(s + " nobody signed in") << true << status << nobody << false;
            QTest::newRow(s + " not ready") << false << status << std::optional<QString>("u-editor") << false;
        }
        // Every other status listed stays disabled, even for an editor when the app is ready.
        for (qint64 status : {0, 10, 30, 66, 70, 100})
            QTest::newRow(QByteArray::number(status) + " editor")
                << true << status << std::optional<QString>("u-editor") << false;
    }

    void uploadNewVersion()
    {
        QFETCH(bool, ready);
        QFETCH(qint64, status);
        QFETCH(std::optional<QString>, user);
        QFETCH(bool, enabled);
        QCOMPARE(uploadNewVersionEnabled(ready, proof(status), user), enabled);
        // canUploadNewVersion takes no readiness, so it is compared only on ready rows, where it
        // must agree with the full check.
        if (ready)
            QCOMPARE(canUploadNewVersion(proof(status), user), enabled);
    }

    void banners_data()
    {
        QTest::addColumn<std::optional<QString>>("user");
        QTest::addColumn<bool>("ownerBanner");
        QTest::addColumn<bool>("editorBanner");

        QTest::newRow("owner") << std::optional<QString>("u-owner") << true << false;
        QTest::newRow("editor") << std::optional<QString>("u-editor") << false << true;
        QTest::newRow("both, both banners") << std::optional<QString>("u-both") << true << true;
        QTest::newRow("another user") << std::optional<QString>("u-other") << false << false;
        QTest::newRow("nobody signed in") << std::optional<QString>() << false << false;
    }

    void banners()
    {
        QFETCH(std::optional<QString>, user);
        QFETCH(bool, ownerBanner);
        QFETCH(bool, editorBanner);
        Proof p = proof(10);
        p.messageToOwners = "to owners";
        p.messageToEditor = "to editors";
        // The first argument is whether the banner is open; a banner shows only when it is open,
        // the user holds the role, and the message is present and not empty.
        QCOMPARE(Comments::showsSpecialMessage(true, Comments::isOwner(p, user), p.messageToOwners), ownerBanner);
        QCOMPARE(Comments::showsSpecialMessage(true, Comments::isEditor(p, user), p.messageToEditor), editorBanner);
        // Closed, empty or missing: no banner for anyone.
        QVERIFY(!Comments::showsSpecialMessage(false, Comments::isOwner(p, user), p.messageToOwners));
        QVERIFY(!Comments::showsSpecialMessage(true, Comments::isOwner(p, user), QString()));
        QVERIFY(!Comments::showsSpecialMessage(true, Comments::isEditor(p, user), std::nullopt));
        // With no proof, no user holds either role.
        QVERIFY(!Comments::isOwner(std::nullopt, user));
        QVERIFY(!Comments::isEditor(std::nullopt, user));
    }

    void writeBack()
    {
        // Two groups share the id b, so the write-back has to pick one of them.
        QList<CommentGroup> grouped{group(comment("a")), group(comment("b")), group(comment("b"))};
        CommentGroup changed = group(with(comment("b"), [](auto &c) { c.state = CommentState::done; }),
                                     {comment("r", "b")});
        // The returned index is only required to be non-negative; the checks below show that the
        // first b group was replaced and the others were left as they were.
        QVERIFY(Comments::writeBackGroup(grouped, changed) >= 0);
        QCOMPARE(grouped[1], changed);
        QCOMPARE(grouped[2], group(comment("b"))); // only the first with that id
        QCOMPARE(grouped[0], group(comment("a")));

        const auto before = grouped;
        // A group whose id is not in the list returns -1 and changes nothing.
        QCOMPARE(Comments::writeBackGroup(grouped, group(comment("gone"))), -1);
        QCOMPARE(grouped, before);
    }
};

QTEST_GUILESS_MAIN(TestProofDetailsCard)
#include "tst_proofdetailscard.moc"
