// A proof with thousands of comments in the stand-in editor, all real: the stand-in service (which
// answers the proof's comments with 5,000 of them, copied from its own), the editor loading the
// built plug-in, a private bus and keyring. While the proof is chosen and its comments come, a
// bus connection of its own, on a thread of its own, asks the editor something every 50 ms: the
// editor must keep answering, show the first card, and the down arrow must build and focus the cards
// it reaches. A reply written there, the panel hidden and shown from the editor's Window menu: the
// keys, as the keyboard sends them to the editor's window, go on in it. Pictures:
// build/screenshots/many-comments/.
#include "Support/BusPinger.h"
#include "Support/BusProgram.h"
#include "Support/HostControlCalls.h"
#include "Support/SuiteKeychain.h"
#include "Support/SuiteOnService.h"
#include "standins/ServiceProcess.h"

#include "Platform/Deployment.h"
#include "Platform/HostAutomationOverDBus.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QTest>

namespace {

const QString screenshots = QStringLiteral(SCREENSHOTS_DIR "/many-comments");
constexpr int mainComments = 2000; // and 3,000 replies
// An idle machine answers within half a second (the comments view benchmark holds the load's frame to
// that); tests share a busy machine, so the bound is what a held thread crosses, never a slow one:
// building every card at once held the editor for tens of seconds.
constexpr qint64 heldMs = 3000;

// The proof's comments: `mainComments` to-dos copied from the service's first main comment (ids
// m-0, m-1, ... in timecode order), each but every third with a copy of its first reply.
QByteArray manyComments(const QJsonArray &own)
{
    QJsonObject main, reply;
    for (const QJsonValue &value : own) {
        const QJsonObject comment = value.toObject();
        if (comment.value("parentCommentId").toString().isEmpty() && main.isEmpty())
            main = comment;
        else if (!comment.value("parentCommentId").toString().isEmpty() && reply.isEmpty())
            reply = comment;
    }
    QJsonArray all;
    for (int i = 0; i < mainComments; ++i) {
        QJsonObject copy = main;
        const QString id = QStringLiteral("m-%1").arg(i);
        copy["id"] = id;
        copy["state"] = QStringLiteral("todo");
        copy["mediaTime"] = 100.0 + i;
        copy["pins"] = QJsonArray{QJsonObject{{"x", 0.5}, {"y", 0.5}, {"time", 100.0 + i}}};
        copy["text"] = QStringLiteral("Copy %1: ").arg(i) + main.value("text").toString();
        all.append(copy);
        for (int r = 0; i % 3 != 0 && r < 2 && !reply.isEmpty(); ++r) {
            QJsonObject answer = reply;
            answer["id"] = QStringLiteral("m-%1-r%2").arg(i).arg(r);
            answer["parentCommentId"] = id;
            all.append(answer);
        }
    }
    return QJsonDocument(all).toJson(QJsonDocument::Compact);
}

} // namespace

class ManyCommentsRoadTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(m_service.start(), qPrintable(m_service.errorString()));
        // Settings of its own: the other panel roads may run beside it.
        pointSuiteAtService(m_service.url(), QStringLiteral(CONTAINER_PATH), &m_configuration);
        QDir(screenshots).removeRecursively();
        QDir().mkpath(screenshots);

        const auto own = m_service.request("GET", QStringLiteral("/api/proofs/p-1001/comments"), {}, m_service.token());
        QCOMPARE(own.status, 200);
        const QByteArray comments = manyComments(QJsonDocument::fromJson(own.body).array());
        QVERIFY(QJsonDocument::fromJson(comments).array().size() > 4000);
        QVERIFY(m_service.setFault(QStringLiteral("loadProofComments"),
                                   {{"fault", "text"}, {"text", QString::fromUtf8(comments)}}));
        storeSuiteSession(m_service.sessionJson());
    }

    void theEditorAnswersWhileThousandsOfCommentsLoad()
    {
        BusProgram host(QStringLiteral(STANDIN_HOST_PATH), Platform::HostAutomationBus::serviceName());
        host.process().setArguments({"--open-panel", "--extensions", QStringLiteral(EXTENSIONS_DIR)});
        QVERIFY2(host.start(), qPrintable(host.output()));
        QTRY_VERIFY2_WITH_TIMEOUT(call<bool>("HasItem", QStringLiteral("proof p-1001")), qPrintable(host.output()),
                                  120000);

        BusPinger pinger(2 * heldMs);
        pinger.start();
        QVERIFY(call<bool>("ClickItem", QStringLiteral("proof p-1001")));
        QTRY_VERIFY2_WITH_TIMEOUT(call<bool>("HasItem", QStringLiteral("commentCard_m-0")), qPrintable(host.output()),
                                  60000);
        QVERIFY(call<bool>("Screenshot", QDir(screenshots).filePath("first-cards.png")));

        // The down arrow from the first card: each card it reaches is built and has the focus.
        constexpr int far = 60;
        QVERIFY(!call<bool>("HasItem", QStringLiteral("commentCard_m-%1").arg(far)));
        QVERIFY(call<bool>("KeyClick", QStringLiteral("commentCard_m-0"), int(Qt::Key_Down)));
        for (int i = 2; i <= far; ++i)
            QVERIFY(call<bool>("KeyClick", QString(), int(Qt::Key_Down)));
        QTRY_COMPARE(call<QString>("ItemProperty", QStringLiteral("commentCard_m-%1").arg(far), "activeFocus"),
                     QStringLiteral("true"));
        QVERIFY(call<bool>("Screenshot", QDir(screenshots).filePath("far-card.png")));

        pinger.stop();
        pinger.wait();
        qInfo("the editor answered %d calls, the longest after %lld ms", pinger.answers(), qint64(pinger.longestMs()));
        QVERIFY2(pinger.answers() > 10, qPrintable(QString::number(pinger.answers())));
        QVERIFY2(pinger.longestMs() <= heldMs,
                 qPrintable(QStringLiteral("the editor took %1 ms to answer").arg(pinger.longestMs())));
        QVERIFY2(!host.output().contains(QLatin1String(".qml:")), qPrintable(host.output()));

        call("ClosePanel");
        QTRY_VERIFY_WITH_TIMEOUT(!BusProgram::isOwned(Platform::Deployment::suiteIdentifier()), 10000);
    }

    // Written in a card's composer, the panel hidden and shown again from the editor's Window menu:
    // the draft is there and the typing goes on in it, as it did before.
    void theKeysComeBackWhenThePanelIsShownAgain()
    {
        BusProgram host(QStringLiteral(STANDIN_HOST_PATH), Platform::HostAutomationBus::serviceName());
        host.process().setArguments({"--open-panel", "--extensions", QStringLiteral(EXTENSIONS_DIR)});
        QVERIFY2(host.start(), qPrintable(host.output()));
        QTRY_VERIFY2_WITH_TIMEOUT(call<bool>("HasItem", QStringLiteral("proof p-1001")), qPrintable(host.output()),
                                  120000);
        QVERIFY(call<bool>("ClickItem", QStringLiteral("proof p-1001")));
        const QString card = QStringLiteral("commentCard_m-1/");
        QTRY_VERIFY2_WITH_TIMEOUT(call<bool>("HasItem", card + "replyButton"), qPrintable(host.output()), 60000);
        QVERIFY(call<bool>("ScrollIntoView", card + "replyButton"));
        QVERIFY(call<bool>("ClickItem", card + "replyButton"));
        QTRY_COMPARE(call<QString>("ItemProperty", card + "replyEditor", "activeFocus"), QStringLiteral("true"));
        QVERIFY(call<bool>("PressKeys", QStringLiteral("Hold the logo")));
        QTRY_COMPARE(call<QString>("ItemProperty", card + "replyEditor", "text"), QStringLiteral("Hold the logo"));

        QVERIFY(call<bool>("ChooseMenuItem", QStringLiteral("Window"), QStringLiteral("Hide Extension")));
        QTRY_VERIFY(!call<bool>("HasItem", card + "replyEditor"));
        QVERIFY(call<bool>("ChooseMenuItem", QStringLiteral("Window"), QStringLiteral("Show Extension")));
        QTRY_VERIFY(call<bool>("HasItem", card + "replyEditor"));
        QCOMPARE(call<QString>("ItemProperty", card + "replyEditor", "text"), QStringLiteral("Hold the logo"));
        QVERIFY(call<bool>("PressKeys", QStringLiteral(" longer")));
        QTRY_COMPARE(call<QString>("ItemProperty", card + "replyEditor", "text"),
                     QStringLiteral("Hold the logo longer"));
        QVERIFY(call<bool>("Screenshot", QDir(screenshots).filePath("shown-again.png")));
        QVERIFY2(!host.output().contains(QLatin1String(".qml:")), qPrintable(host.output()));

        call("ClosePanel");
        QTRY_VERIFY_WITH_TIMEOUT(!BusProgram::isOwned(Platform::Deployment::suiteIdentifier()), 10000);
    }

private:
    QTemporaryDir m_configuration;
    StandinTesting::ServiceProcess m_service;
};

QTEST_MAIN(ManyCommentsRoadTest)
#include "tst_manycommentsroad.moc"
