// The stand-in editor's share road when a step fails: each failure prints one "Error: " line and ends
// the road, and nothing is handed over after it.
#include "ExportApplication/ServedScriptingModel.h"
#include "Support/StdoutCapture.h"

#include "ShareMenu.h"
#include "ShareRoad.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// Drives the share road against an export program that is missing, that refuses, or that only half
// works, and checks that each failure ends the road with exactly one error line. initTestCase
// clears the environment so that no export program can be found, then writes a small movie into a
// temporary folder. failures starts a served scripting model in the row's working folder, if the
// row names one, shares the movie and waits for the road's finished signal. Each row gives the
// prefix of the error line and whether the rendered clip files should appear in the working
// folder.
class ShareRoadDriverTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The served scripting model registers on the session bus, so without a session bus every
        // row would fail for the wrong reason.
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "run under dbus-run-session");
        // No export program to be found anywhere.
        qputenv("QUORVELLA_APPLICATION_PATH", "");
        qputenv("PATH", "/nonexistent");
        QVERIFY(m_folder.isValid());
        m_movie = m_folder.filePath("movie.mov");
        QFile movie(m_movie);
        QVERIFY(movie.open(QIODevice::WriteOnly));
        movie.write("movie bytes");
    }

    void failures_data()
    {
        QTest::addColumn<QString>("workingFolder"); // empty: no export program runs
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("rendered");
        QTest::newRow("not installed") << "" << "Error: standin-host share: Quorvella Export is not installed." << false;
        QTest::newRow("make refused") << "blocked/exports"
                                      << "Error: standin-host share: make answered -10000 Cannot write into " << false;
        // The program answers the scripting model only: the hand-over finds nobody.
        QTest::newRow("hand-over refused") << "exports" << "Error: standin-host share: " << true;
    }

    void failures()
    {
        QFETCH(QString, workingFolder);
        QFETCH(QString, error);
        QFETCH(bool, rendered);
        // A plain file named blocked sits where the make row expects a folder, so making
        // blocked/exports cannot write there.
        QFile blocker(m_folder.filePath("blocked"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        std::unique_ptr<ServedScriptingModel> exportProgram;
        if (!workingFolder.isEmpty()) {
            exportProgram = std::make_unique<ServedScriptingModel>(m_folder.filePath(workingFolder));
            QVERIFY(exportProgram->registered());
        }

        ShareMenu menu;
        ShareRoad road(menu, {});
        QSignalSpy finished(&road, &ShareRoad::finished);
        StdoutCapture capture;
        road.share(QStringLiteral("clip"), m_movie);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 15000);
        const QStringList lines = capture.lines();
        QCOMPARE(finished.first().first().toBool(), false);
        QStringList errors = lines.filter(QStringLiteral("Error: "));
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.first().startsWith(error), qPrintable(errors.first()));
        QVERIFY(!lines.contains(QStringLiteral("standin-host: handed the export to Quorvella Export")));
        // With an empty working folder this becomes the temporary folder followed by two slashes,
        // where no clip files are expected.
        const QString location = m_folder.path() + u'/' + workingFolder + u'/';
        QCOMPARE(QFile::exists(location + "clip.mov"), rendered);
        QCOMPARE(QFile::exists(location + "clip.fcpxml"), rendered);
        if (rendered)
            QVERIFY(lines.contains("standin-host: export asset dataOptions: { quality = standard; }"));
    }

private:
    QTemporaryDir m_folder;
    QString m_movie;
};

QTEST_GUILESS_MAIN(ShareRoadDriverTest)
#include "tst_shareroaddriver.moc"
