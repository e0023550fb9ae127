// Proofs with long lists of comments chosen in the stand-in editor, all real: the stand-in service
// making the comments up (5,000 of about 0.9 KB; 20,000 and 2,000 of about 2.3 KB with HTML, in
// threads of ten), the editor loading the built plug-in, a private bus and keyring. Meanwhile a bus
// connection of its own, on a thread of its own, asks the editor something every 50 ms: a wait
// longer than a busy machine explains means the editor's thread was held. The checks hold under any
// load: each choice ends with the chosen proof's first card, and quick choices with the last one's,
// which nothing superseded replaces. The tight figures are the benchmark bench_commentsroad's.
#include "Support/BusPinger.h"
#include "Support/BusProgram.h"
#include "Support/HostControlCalls.h"
#include "Support/SuiteKeychain.h"
#include "Support/SuiteOnService.h"
#include "standins/ServiceProcess.h"

#include "Platform/Deployment.h"
#include "Platform/HostAutomationOverDBus.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QStyleHints>
#include <QTest>

namespace {

// Well above the longest turn of the editor's loop on a machine with every core busy (about 1.6 s
// measured); far below a load done on its thread.
constexpr qint64 heldMs = 5000;
constexpr int firstCardMs = 180000;

QString firstCard(const QString &proofId)
{
    return QStringLiteral("commentCard_%1-m-0").arg(proofId);
}

} // namespace

class BigCommentsRoadTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(m_service.start(), qPrintable(m_service.errorString()));
        // Settings of its own: the other panel roads may run beside it.
        pointSuiteAtService(m_service.url(), QStringLiteral(CONTAINER_PATH), &m_configuration);
        storeSuiteSession(m_service.sessionJson());
        QVERIFY(m_service.setManyComments({"p-1001", "p-1002"}, 5000, 1, 280));
        QVERIFY(m_service.setManyComments({"p-1004"}, 20000, 9, 1560));

        m_host = std::make_unique<BusProgram>(QStringLiteral(STANDIN_HOST_PATH),
                                              Platform::HostAutomationBus::serviceName());
        m_host->process().setArguments({"--open-panel", "--extensions", QStringLiteral(EXTENSIONS_DIR)});
        QVERIFY2(m_host->start(), qPrintable(m_host->output()));
        QTRY_VERIFY2_WITH_TIMEOUT(call<bool>("HasItem", QStringLiteral("proof p-1001")), qPrintable(m_host->output()),
                                  120000);
    }

    void cleanupTestCase()
    {
        if (!m_host)
            return;
        QVERIFY2(!m_host->output().contains(QLatin1String(".qml:")), qPrintable(m_host->output()));
        call("ClosePanel");
        QTRY_VERIFY_WITH_TIMEOUT(!BusProgram::isOwned(Platform::Deployment::suiteIdentifier()), 10000);
    }

    // The first load after start, then another proof.
    void fiveThousandCommentsKeepTheEditorAnswering()
    {
        BusPinger pinger(10 * heldMs);
        pinger.start();
        for (const QString &proofId : {QStringLiteral("p-1001"), QStringLiteral("p-1002")}) {
            choose(proofId);
            QTRY_VERIFY2_WITH_TIMEOUT(call<bool>("HasItem", firstCard(proofId)), qPrintable(m_host->output()),
                                      firstCardMs);
        }
        expectAnswering(pinger);
    }

    void twentyThousandCommentsWithHtmlKeepTheEditorAnswering()
    {
        BusPinger pinger(10 * heldMs);
        pinger.start();
        choose(QStringLiteral("p-1004"));
        QTRY_VERIFY2_WITH_TIMEOUT(call<bool>("HasItem", firstCard("p-1004")), qPrintable(m_host->output()),
                                  firstCardMs);
        expectAnswering(pinger);
    }

    // Ten choices one right after another, each of 2,000 comments (long enough to be decoded and
    // grouped off the editor's thread), ending on a proof not chosen before: the list of the last one
    // shows, and no superseded answer replaces it.
    void tenQuickChoicesEndWithTheLastOnesList()
    {
        const QStringList proofs{"p-1006", "p-1007", "p-1008", "p-1009", "p-1010",
                                 "p-1001", "p-1002", "p-1004", "p-1007", "p-1011"};
        QVERIFY(m_service.setManyComments(proofs, 2000, 9, 1560));
        BusPinger pinger(10 * heldMs);
        pinger.start();
        // A click at the spot of the click before, within the double-click time, would be the second
        // half of a double click: each choice comes as soon as it is a click of its own.
        const int doubleClickMs = QGuiApplication::styleHints()->mouseDoubleClickInterval();
        QElapsedTimer clock;
        clock.start();
        QElapsedTimer sinceClick;
        for (const QString &proofId : proofs) {
            if (sinceClick.isValid())
                QTRY_VERIFY(sinceClick.hasExpired(doubleClickMs + 50));
            choose(proofId);
            sinceClick.start();
            QCOMPARE(call<QString>("ItemProperty", QStringLiteral("proof ") + proofId, "isSelected"),
                     QStringLiteral("true"));
        }
        qInfo("ten choices in %lld ms", qint64(clock.elapsed()));
        QTRY_VERIFY2_WITH_TIMEOUT(call<bool>("HasItem", firstCard(proofs.last())), qPrintable(m_host->output()),
                                  firstCardMs);
        expectAnswering(pinger);
        // Nothing superseded replaced it meanwhile, and nothing of the choices before it shows.
        QVERIFY(call<bool>("HasItem", firstCard(proofs.last())));
        for (const QString &superseded : proofs.first(proofs.size() - 1))
            QVERIFY2(!call<bool>("HasItem", firstCard(superseded)), qPrintable(superseded));
    }

private:
    void choose(const QString &proofId)
    {
        const QString tile = QStringLiteral("proof ") + proofId;
        QVERIFY(call<bool>("ScrollIntoView", tile));
        QVERIFY(call<bool>("ClickItem", tile));
    }

    void expectAnswering(BusPinger &pinger)
    {
        pinger.stop();
        pinger.wait();
        qInfo("the editor answered %d calls, the longest after %lld ms", pinger.answers(), qint64(pinger.longestMs()));
        QVERIFY2(pinger.answers() > 0, "the editor answered nothing");
        QVERIFY2(pinger.longestMs() <= heldMs,
                 qPrintable(QStringLiteral("the editor took %1 ms to answer").arg(pinger.longestMs())));
    }

    QTemporaryDir m_configuration;
    StandinTesting::ServiceProcess m_service;
    std::unique_ptr<BusProgram> m_host;
};

QTEST_MAIN(BigCommentsRoadTest)
#include "tst_bigcommentsroad.moc"
