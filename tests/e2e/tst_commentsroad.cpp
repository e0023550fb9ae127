// The comments panel in the stand-in editor, all real: the stand-in service, the editor loading the
// built plug-in, the web engine, a private bus and keyring. The editor's walk signs in, selects
// the first proof, and pictures its comments, a search and every state.
#include "Support/BusProgram.h"
#include "Support/SuiteOnService.h"
#include "standins/ServiceProcess.h"

#include "Platform/Deployment.h"
#include "Platform/HostAutomationOverDBus.h"

#include <QDBusInterface>
#include <QDBusReply>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTest>

namespace {

const QString screenshots = QStringLiteral(SCREENSHOTS_DIR "/comments-panel");

template <class T>
T call(const QString &method, const QString &a, const QString &b = {})
{
    QDBusInterface control(Platform::HostAutomationBus::serviceName(), QStringLiteral("/com/quorvella/standin/host/control"),
                           QStringLiteral("com.quorvella.standin.HostControl"));
    QList<QVariant> arguments{a};
    if (!b.isEmpty())
        arguments.append(b);
    return QDBusReply<T>(control.callWithArgumentList(QDBus::Block, method, arguments)).value();
}

} // namespace

class CommentsRoadTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(m_service.start(), qPrintable(m_service.errorString()));
        // Settings of its own: the other panel roads may run beside it.
        pointSuiteAtService(m_service.url(), QStringLiteral(CONTAINER_PATH), &m_configuration);
        QDir(screenshots).removeRecursively();
    }

    void aSelectedProofShowsItsCommentsFromTheService()
    {
        BusProgram host(QStringLiteral(STANDIN_HOST_PATH), Platform::HostAutomationBus::serviceName());
        host.process().setArguments({"--walk", screenshots, "--extensions", QStringLiteral(EXTENSIONS_DIR)});
        QVERIFY2(host.start(), qPrintable(host.output()));
        QTRY_VERIFY2_WITH_TIMEOUT(host.output().contains("walk: screenshots in"), qPrintable(host.output()), 120000);
        const QString output = host.output();
        for (const char *stop : {"walk: comments of the proof", "walk: comments found by the search",
                                 "walk: comments of every state"})
            QVERIFY2(output.contains(QLatin1String(stop)), qPrintable(output));
        for (const char *name : {"comments.png", "comments-search.png", "comments-all.png"}) {
            const QImage picture(QDir(screenshots).filePath(name));
            QVERIFY2(!picture.isNull(), name);
        }
        QVERIFY(!QFileInfo::exists(QDir(screenshots).filePath("failure.png")));

        // Where the walk left the panel: every state of the first proof, the search empty again,
        // every main comment of the service's list listed, replies in their cards.
        QCOMPARE(call<QString>("ItemProperty", "statePicker", "currentText"), QStringLiteral("All"));
        QCOMPARE(call<QString>("ItemProperty", "commentSearch", "text"), QString());
        // The list builds the cards near its view: the first is there, the four are listed.
        QVERIFY(call<bool>("HasItem", "commentCard_c-101"));
        QCOMPARE(call<QString>("ItemProperty", "commentCards", "count"), QStringLiteral("4"));
        QCOMPARE(call<QString>("ItemProperty", "commentCard_c-101", "replyCount"), QStringLiteral("2"));
        QVERIFY(!call<bool>("HasItem", "commentCard_c-102"));
        QCOMPARE(call<QString>("ItemProperty", "value0", "text"), QStringLiteral("In proofing"));

        // The owner's message closes; the editor's stays.
        QVERIFY(call<bool>("ClickItem", "closeButton"));
        QTRY_VERIFY(!call<bool>("HasItem", "ownerMessage"));
        QVERIFY(call<bool>("HasItem", "editorMessage"));

        // A click on a comment's card selects it and sends the editor's playhead to the comment's time.
        QCOMPARE(call<QString>("ItemProperty", "commentCard_c-101", "selected"), QStringLiteral("false"));
        QVERIFY(call<bool>("ScrollIntoView", "timeLine_c-101")); // the walk left the list at its foot
        QVERIFY(call<bool>("ClickItem", "timeLine_c-101"));
        QTRY_VERIFY2(host.output().contains("movePlayheadTo 7500/600"), qPrintable(host.output()));
        QCOMPARE(call<QString>("ItemProperty", "commentCard_c-101", "selected"), QStringLiteral("true"));

        // Ticking Done shows the mark at once; the service records the new state.
        QCOMPARE(m_service.comment("p-1001", "c-101").value("state").toString(), QStringLiteral("todo"));
        QVERIFY(call<bool>("ScrollIntoView", "doneCheckBox_c-101"));
        QVERIFY(call<bool>("ClickItem", "doneCheckBox_c-101"));
        QTRY_COMPARE(m_service.comment("p-1001", "c-101").value("state").toString(), QStringLiteral("done"));
        QCOMPARE(call<QString>("ItemProperty", "doneCheckBox_c-101", "shownChecked"), QStringLiteral("true"));
        QVERIFY(call<bool>("Screenshot", QDir(screenshots).filePath("comment-card.png")));

        QDBusInterface(Platform::HostAutomationBus::serviceName(), QStringLiteral("/com/quorvella/standin/host/control"),
                       QStringLiteral("com.quorvella.standin.HostControl"))
            .call(QStringLiteral("ClosePanel"));
        QTRY_VERIFY_WITH_TIMEOUT(!BusProgram::isOwned(Platform::Deployment::suiteIdentifier()), 10000);
    }

private:
    QTemporaryDir m_configuration;
    StandinTesting::ServiceProcess m_service;
};

QTEST_MAIN(CommentsRoadTest)
#include "tst_commentsroad.moc"
