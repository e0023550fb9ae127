/*
 * Tests the alert presenter layer: the process-wide presenter in its environment-driven test mode,
 * replacing and restoring that presenter, parsing answer scripts, and an alert left unanswered. In
 * test mode each alert prints one "Alert: " line of JSON, which parsed() turns back into an object
 * for checking. The last test ends the process's event loops, so it has to run last.
 */
#include "Platform/AlertPresenter.h"
#include "Platform/ScriptedAlertPresenter.h"

#include "../Support/StdoutCapture.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QTimer>

using Platform::Alert;
using Platform::AlertPresenter;
using Platform::AlertStyle;

namespace {

// Builds a critical alert whose message contains double quotes, so the printed JSON must escape
// them; defaultButton is an index into buttons, with -1 meaning none.
Alert alert(QStringList buttons, int defaultButton, bool suppression = false)
{
    Alert made;
    made.messageText = QStringLiteral("Message \"quoted\"");
    made.informativeText = QStringLiteral("Details");
    made.style = AlertStyle::critical;
    made.buttons = std::move(buttons);
    made.defaultButton = defaultButton;
    made.showsSuppressionButton = suppression;
    return made;
}

// Returns the JSON object after the "Alert: " prefix; any other line, or text that isn't a JSON
// object, gives an empty object, so the checks then fail on missing keys.
QJsonObject parsed(const QString &line)
{
    const QString prefix = QStringLiteral("Alert: ");
    if (!line.startsWith(prefix))
        return {};
    return QJsonDocument::fromJson(line.mid(prefix.size()).toUtf8()).object();
}

} // namespace

class AlertPresenterTest : public QObject
{
    Q_OBJECT

private slots:
    // End-to-end tests switch the process's presenter to the test mode with an environment
    // variable: each alert prints one JSON line and is answered from the variable's list.
    void testModeAnswersAndPrints()
    {
        // Three answers used in order: a button title, the default button with the box ticked, and
        // a title no alert has.
        qputenv("QUORVELLA_ALERT_TEST_ANSWERS", "Install|default+suppress|Nope");
        AlertPresenter &presenter = AlertPresenter::processPresenter();
        const QString open = QStringLiteral("Open System Preferences");

        StdoutCapture capture;
        const auto byTitle = presenter.present(alert({"Install", "Cancel"}, 1));
        const auto ticked = presenter.present(alert({"Cancel", open}, 1, true));
        // "Nope" matches no button, so the default, index 1, is pressed.
        const auto unknownTitle = presenter.present(alert({"Cancel", open}, 1));
        // The list is used up and the alert has no buttons and no default; it comes back as button
        // 0, printed as "OK", with the box unticked.
        const auto listRunOut = presenter.present(alert({}, -1, true));
        const QStringList lines = capture.lines();

        QCOMPARE(byTitle.button, 0);
        QCOMPARE(byTitle.suppressionChecked, false);
        QCOMPARE(ticked.button, 1);
        QCOMPARE(ticked.suppressionChecked, true);
        QCOMPARE(unknownTitle.button, 1);
        QCOMPARE(listRunOut.button, 0);
        QCOMPARE(listRunOut.suppressionChecked, false);

        QCOMPARE(lines.size(), 4);
        const QJsonObject first = parsed(lines.at(0));
        QCOMPARE(first.value("style").toString(), QStringLiteral("critical"));
        QCOMPARE(first.value("messageText").toString(), QStringLiteral("Message \"quoted\""));
        QCOMPARE(first.value("informativeText").toString(), QStringLiteral("Details"));
        QCOMPARE(first.value("buttons").toVariant().toStringList(), (QStringList{"Install", "Cancel"}));
        // The printed default is the button's title, not its index.
        QCOMPARE(first.value("defaultButton").toString(), QStringLiteral("Cancel"));
        QCOMPARE(first.value("showsSuppressionButton").toBool(), false);
        QCOMPARE(first.value("pressed").toString(), QStringLiteral("Install"));
        const QJsonObject second = parsed(lines.at(1));
        QCOMPARE(second.value("pressed").toString(), open);
        QCOMPARE(second.value("suppressed").toBool(), true);
        QCOMPARE(parsed(lines.at(2)).value("pressed").toString(), open);
        const QJsonObject last = parsed(lines.at(3));
        // A default of -1 prints as an empty title.
        QCOMPARE(last.value("defaultButton").toString(), QString());
        QCOMPARE(last.value("pressed").toString(), QStringLiteral("OK"));
    }

    void replacedProcessPresenter()
    {
        // Answers the first alert by pressing the button titled B, which is index 1 of the alert
        // below.
        Platform::ScriptedAlertPresenter fake({{QStringLiteral("B"), false}});
        AlertPresenter &builtIn = AlertPresenter::processPresenter();
        AlertPresenter::setProcessPresenter(&fake);
        QCOMPARE(AlertPresenter::processPresenter().present(alert({"A", "B"}, 0)).button, 1);
        QCOMPARE(fake.alerts().size(), 1);
        // Passing nullptr restores the built-in presenter that processPresenter() returned before.
        AlertPresenter::setProcessPresenter(nullptr);
        QCOMPARE(&AlertPresenter::processPresenter(), &builtIn);
    }

    void parsesAnswerLists_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<QList<bool>>("ticks");
        QTest::addColumn<QList<bool>>("waits");
        // An empty script gives no answers at all.
        QTest::newRow("empty") << "" << QStringList{} << QList<bool>{} << QList<bool>{};
        // An empty entry between bars leaves the button title empty, just as "default" does.
        QTest::newRow("titles and defaults") << "Install|default||Open System Preferences"
                                             << QStringList{"Install", "", "", "Open System Preferences"}
                                             << QList<bool>{false, false, false, false}
                                             << QList<bool>{false, false, false, false};
        QTest::newRow("suppression") << "OK+suppress|default+suppress" << QStringList{"OK", ""}
                                     << QList<bool>{true, true} << QList<bool>{false, false};
        // "wait" gives an answer with no title that leaves the alert unanswered.
        QTest::newRow("left unanswered") << "wait|OK" << QStringList{"", "OK"} << QList<bool>{false, false}
                                         << QList<bool>{true, false};
    }

    void parsesAnswerLists()
    {
        QFETCH(QString, script);
        QStringList buttons;
        QList<bool> ticks, waits;
        for (const auto &answer : Platform::ScriptedAlertPresenter::parseAnswers(script)) {
            buttons.append(answer.button);
            ticks.append(answer.tickSuppression);
            waits.append(answer.unanswered);
        }
        QTEST(buttons, "buttons");
        QTEST(ticks, "ticks");
        QTEST(waits, "waits");
    }

    // An alert left unanswered is printed as it opens and stays in its modal loop until the program
    // ends; it comes back with no button pressed. Ends this process's loops: the last test.
    void unansweredAlertLastsUntilTheProgramEnds()
    {
        // A single scripted answer that leaves the alert unanswered, as the result below shows.
        Platform::ScriptedAlertPresenter presenter({{QString(), false, false, true}}, true);
        QStringList printedWhileOpen;
        StdoutCapture capture;
        // This zero-delay timer runs inside present()'s modal loop. It records what was printed
        // while the alert is open, then ends the loop the way a program's end would.
        QTimer::singleShot(0, QCoreApplication::instance(), [&] {
            printedWhileOpen = capture.linesSoFar();
            QCoreApplication::exit(0);
        });
        const Platform::AlertAnswer answer = presenter.present(alert({"Download", "Cancel"}, 0, true));

        // -1 means no button was pressed.
        QCOMPARE(answer.button, -1);
        QCOMPARE(answer.suppressionChecked, false);
        QCOMPARE(printedWhileOpen.size(), 1);
        QCOMPARE(parsed(printedWhileOpen.first()).value("pressed").toString(), QString());
        // Nothing more is printed once the alert closes.
        QCOMPARE(capture.lines(), printedWhileOpen);
    }
};

QTEST_GUILESS_MAIN(AlertPresenterTest)
#include "tst_alertpresenter.moc"
