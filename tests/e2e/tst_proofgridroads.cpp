// The proof grid in the stand-in editor, all real: the stand-in service, the editor loading the
// built plug-in, the web engine, a private bus and keyring. After the sign-in walk the grid fills
// from the service, thumbnails come in (one only after the tile has polled for it), a click
// selects a proof, and a large file downloads into the chosen folder with its ring moving.
// Pictures: build/screenshots/proof-grid-road/.
#include "Support/BusProgram.h"
#include "Support/HostControlCalls.h"
#include "Support/SuiteOnService.h"
#include "standins/ServiceProcess.h"

#include "Platform/HostAutomationOverDBus.h"

#include <QDBusInterface>
#include <QDBusReply>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString screenshots = QStringLiteral(SCREENSHOTS_DIR "/proof-grid-road");

QString itemProperty(const QString &objectName, const QString &name)
{
    return call<QString>(QStringLiteral("ItemProperty"), objectName, name);
}

bool screenshot(const QString &name)
{
    return call<bool>(QStringLiteral("Screenshot"), QDir(screenshots).filePath(name));
}

} // namespace

class ProofGridRoadsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_downloads.isValid() && m_configuration.isValid() && m_caches.isValid());
        QVERIFY2(m_service.start(), qPrintable(m_service.errorString()));
        // Settings and caches of its own: other panel roads may run beside it, and every
        // thumbnail is fetched afresh.
        pointSuiteAtService(m_service.url(), QStringLiteral(CONTAINER_PATH), &m_configuration);
        qputenv("XDG_CACHE_HOME", m_caches.path().toUtf8());
        // The save panel answers with this folder.
        qputenv("QUORVELLA_FILE_PANEL_TEST_FOLDER", m_downloads.path().toUtf8());
        QDir(screenshots).removeRecursively();
        QDir().mkpath(screenshots);
    }

    void browsesSelectsAndDownloads()
    {
        BusProgram host(QStringLiteral(STANDIN_HOST_PATH), Platform::HostAutomationBus::serviceName());
        host.process().setArguments({"--walk", screenshots, "--extensions", QStringLiteral(EXTENSIONS_DIR)});
        QVERIFY2(host.start(), qPrintable(host.output()));
        QTRY_VERIFY2_WITH_TIMEOUT(host.output().contains("walk: screenshots in"), qPrintable(host.output()), 90000);

        // The inbox fills from the service; thumbnails are fetched, and the late one is found by
        // its tile's poll; a file without a thumbnail leaves its tile empty.
        QTRY_VERIFY_WITH_TIMEOUT(call<bool>("HasItem", QStringLiteral("proof p-1001")), 30000);
        for (const char *tile : {"proof p-1001", "proof p-1007"})
            QTRY_VERIFY2_WITH_TIMEOUT(itemProperty(QLatin1StringView(tile), "thumbnailShown") == u"true",
                                      qPrintable(tile + host.output().right(6000)), 30000);
        QCOMPARE(itemProperty("proof p-1008", "thumbnailShown"), QStringLiteral("false"));
        QString output = host.output();
        QVERIFY2(output.contains("Caches directory: "), qPrintable(output));
        QVERIFY(output.contains("Downloading thumbnail for Feature trailer master"));
        QVERIFY(screenshot("grid.png"));

        // A click selects the proof and keeps it selected after its reload.
        QVERIFY(call<bool>("ClickItem", QStringLiteral("proof p-1009")));
        QTRY_COMPARE(itemProperty("proofGrid", "selectedProofId"), QStringLiteral("p-1009"));
        QVERIFY(screenshot("selected.png"));

        // The pointer over another tile marks it too; the selection keeps its mark.
        QVERIFY(call<bool>("HoverItem", QStringLiteral("proof p-1002")));
        QTRY_COMPARE(itemProperty("proof p-1002", "isHovering"), QStringLiteral("true"));
        QCOMPARE(itemProperty("proof p-1009", "isSelected"), QStringLiteral("true"));
        QVERIFY(screenshot("hovered-and-selected.png"));
        // Back on the selected tile, so its action row is the only one shown.
        QVERIFY(call<bool>("HoverItem", QStringLiteral("proof p-1009")));
        QTRY_COMPARE(itemProperty("proof p-1002", "isHovering"), QStringLiteral("false"));

        // The selected tile's download: the ring moves, the file lands in the chosen folder whole.
        QVERIFY(call<bool>("ClickItem", QStringLiteral("downloadButton")));
        QElapsedTimer clock;
        clock.start();
        double seen = -1;
        bool pictured = false, half = false;
        while (clock.elapsed() < 60000) {
            const QString progress = itemProperty("downloadRing", "progress");
            if (!progress.isEmpty()) {
                seen = std::max(seen, progress.toDouble());
                // A picture as soon as the ring shows, and again once the drawn arc (which follows
                // the value) is about half way.
                if (!pictured)
                    pictured = screenshot("downloading.png");
                else if (!half && itemProperty("downloadRing", "arc").toDouble() >= 0.4)
                    half = screenshot("downloading.png");
            }
            if (host.output().contains("Downloaded file to: "))
                break;
            QTest::qWait(5);
        }
        output = host.output();
        QVERIFY2(output.contains("Downloaded file to: "), qPrintable(output));
        QVERIFY2(seen >= 0 && pictured, "the ring never showed");
        // The file comes slowly (its fixture paces it): the ring is seen on its way.
        QVERIFY2(half, qPrintable(QStringLiteral("the ring got to %1").arg(seen)));
        const QFileInfo saved(QDir(m_downloads.path()).filePath(QStringLiteral("feature_trailer_master.mov")));
        QVERIFY(saved.exists());
        QCOMPARE(saved.size(), 25165824);
        QTRY_VERIFY(!call<bool>("HasItem", QStringLiteral("downloadRing")));
        QVERIFY(!output.contains(QString::fromLatin1(m_service.token())));

        for (const char *name : {"grid.png", "selected.png"})
            QVERIFY2(!QImage(QDir(screenshots).filePath(name)).isNull(), name);
        call("ClosePanel");
    }

private:
    StandinTesting::ServiceProcess m_service;
    QTemporaryDir m_downloads;
    QTemporaryDir m_configuration;
    QTemporaryDir m_caches;
};

QTEST_MAIN(ProofGridRoadsTest)
#include "tst_proofgridroads.moc"
