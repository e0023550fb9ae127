/*
 * Checks file panels that answer without opening a window. The process panels are put in test mode
 * by an environment variable and print one "File panel: " JSON line per panel. ScriptedFilePanels
 * is built from a script string and prints nothing. The ask helper asks the panels in the order of
 * a letter string and turns each answer into comparable text.
 */
#include "Platform/FilePanels.h"
#include "Platform/ScriptedFilePanels.h"

#include "../Support/StdoutCapture.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using Platform::FilePanels;
using Platform::ScriptedFilePanels;

namespace {

// What each panel answered, as local paths ("-" for a cancelled save or folder panel), in order of asking.
QStringList ask(FilePanels &panels, const QString &order)
{
    QStringList answers;
    // 'o' asks for files to open, 'f' for a folder, and any other letter for a save location named
    // x.mov.
    for (const QChar kind : order) {
        if (kind == u'o') {
            QStringList files;
            for (const QUrl &url : panels.runOpenFilesPanel())
                files.append(url.toLocalFile());
            // Files are joined with ';' inside brackets, so an empty list shows as "[]" and stays
            // distinct from the "-" of a cancelled save or folder panel.
            answers.append(QStringLiteral("[") + files.join(u';') + u']');
        } else {
            const std::optional<QUrl> answer =
                kind == u'f' ? panels.runFolderPanel() : panels.runSavePanel(QStringLiteral("x.mov"));
            answers.append(answer ? answer->toLocalFile() : QStringLiteral("-"));
        }
    }
    return answers;
}

} // namespace

class FilePanelsTest : public QObject
{
    Q_OBJECT

private slots:
    // End-to-end tests switch the process's panels to the test mode with an environment variable:
    // no window opens, each panel prints one JSON line and takes its answer from the variable.
    void testModeAnswersAndPrints()
    {
        // Entries are separated by '|'. A "files:" entry answers the open-files panel with
        // ';'-separated paths, and a plain entry answers the folder panel. For "ofo", the second
        // open-files request finds no "files:" entry left and gets an empty list.
        qputenv("QUORVELLA_FILE_PANEL_TEST_ANSWERS", "files:/tmp/a b.txt;/tmp/c.png|/tmp/out");
        StdoutCapture capture;
        const QStringList answers = ask(FilePanels::processPanels(), QStringLiteral("ofo"));
        const QStringList lines = capture.lines();

        QCOMPARE(answers, (QStringList{"[/tmp/a b.txt;/tmp/c.png]", "/tmp/out", "[]"}));
        QCOMPARE(lines.size(), 3);
        const auto parsed = [](const QString &line) {
            const QString prefix = QStringLiteral("File panel: ");
            return line.startsWith(prefix) ? QJsonDocument::fromJson(line.mid(prefix.size()).toUtf8()).object()
                                           : QJsonObject();
        };
        QCOMPARE(parsed(lines.at(0)).value("panel").toString(), QStringLiteral("openFiles"));
        QCOMPARE(parsed(lines.at(0)).value("answer").toArray(), (QJsonArray{"/tmp/a b.txt", "/tmp/c.png"}));
        QCOMPARE(parsed(lines.at(1)).value("panel").toString(), QStringLiteral("folder"));
        QCOMPARE(parsed(lines.at(1)).value("answer").toArray(), QJsonArray{"/tmp/out"});
        // The exhausted open-files panel still prints a line, with an empty answer array.
        QCOMPARE(parsed(lines.at(2)).value("answer").toArray(), QJsonArray());
    }

    void scriptsAnswerEachKindInOrder_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("order"); // o: open files, f: folder, s: save
        QTest::addColumn<QStringList>("answers");
        QTest::newRow("empty: all cancelled") << "" << "ofs" << QStringList{"[]", "-", "-"};
        // Open-files requests take the "files:" entries in order, and folder and save requests
        // take the plain entries in order. Traced: f gets /tmp/one, o gets /tmp/a, s gets
        // /tmp/two, o gets /tmp/b and /tmp/c, and the last o finds nothing and gets "[]".
        QTest::newRow("kinds apart, each in order")
            << "/tmp/one|files:/tmp/a|/tmp/two|files:/tmp/b;/tmp/c" << "fosoo"
            << QStringList{"/tmp/one", "[/tmp/a]", "/tmp/two", "[/tmp/b;/tmp/c]", "[]"};
        // An empty entry cancels the folder panel ("-"), and "files:" with no paths answers an
        // empty list. The next f then takes /tmp/out.
        QTest::newRow("cancelling entries") << "|files:|/tmp/out" << "fof" << QStringList{"-", "[]", "/tmp/out"};
        // Relative script paths are resolved against the current directory.
        QTest::newRow("relative paths from here")
            << "files:rel.txt|rel" << "of"
            << QStringList{"[" + QDir::current().absoluteFilePath("rel.txt") + "]", QDir::current().absoluteFilePath("rel")};
    }

    void scriptsAnswerEachKindInOrder()
    {
        QFETCH(QString, script);
        QFETCH(QString, order);
        // Built with false as the second argument; the test expects these panels to print nothing.
        std::unique_ptr<ScriptedFilePanels> panels(ScriptedFilePanels::fromScript(script, false));
        StdoutCapture capture;
        QTEST(ask(*panels, order), "answers");
        QVERIFY(capture.lines().isEmpty());
        // One request is recorded for every question asked, cancelled ones included.
        QCOMPARE(panels->requests().size(), order.size());
    }
};

QTEST_GUILESS_MAIN(FilePanelsTest)
#include "tst_filepanels.moc"
