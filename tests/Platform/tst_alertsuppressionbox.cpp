/*
 * Tests how alerts with a suppression box are answered: scripted answers that keep, tick or clear
 * the box, and the QMessageBox presenter. The presenter tests cover showing the box, showing
 * outside text as plain text, and treating a box closed by the program's end as no answer. Each
 * message-box test posts a zero-delay timer before presenting. The timer runs inside the box's
 * modal loop, finds the box as the active modal widget, inspects it, and closes it by clicking or
 * by ending the loop.
 */
#include "Platform/MessageBoxAlertPresenter.h"
#include "Platform/ScriptedAlertPresenter.h"

#include "Support/WatchedFiles.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <optional>

using Platform::Alert;
using Platform::ScriptedAlertPresenter;

namespace {

// An alert whose box has a title of its own and opens ticked, as the update offer does.
Alert offer(bool ticked)
{
    Alert alert;
    alert.messageText = QStringLiteral("Update?");
    alert.buttons = {QStringLiteral("Download"), QStringLiteral("Cancel")};
    alert.defaultButton = 0;
    alert.showsSuppressionButton = true;
    alert.suppressionButtonTitle = QStringLiteral("Reveal update package in Finder");
    // The box's starting state; an answer without "+suppress" or "+clear" keeps it.
    alert.suppressionButtonChecked = ticked;
    return alert;
}

} // namespace

class AlertSuppressionBoxTest : public QObject
{
    Q_OBJECT

private slots:
    void scriptedAnswersKeepOrChangeTheBox_data();
    void scriptedAnswersKeepOrChangeTheBox();
    void messageBoxShowsTheBoxAsAsked();
    void messageBoxShowsOutsideTextAsItCame();
    void messageBoxClosedByTheProgramsEndIsNoAnswer_data();
    void messageBoxClosedByTheProgramsEndIsNoAnswer();
};

// Each row pairs the box's opening state and an answer script with the expected button index and
// final tick.
void AlertSuppressionBoxTest::scriptedAnswersKeepOrChangeTheBox_data()
{
    QTest::addColumn<bool>("opensTicked");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("ticked");

    QTest::newRow("ticked, left alone") << true << "Download" << 0 << true;
    QTest::newRow("ticked, default") << true << "default" << 0 << true;
    // "+clear" unticks a box that opened ticked.
    QTest::newRow("ticked, cleared") << true << "Download+clear" << 0 << false;
    QTest::newRow("clear, left alone") << false << "Cancel" << 1 << false;
    QTest::newRow("clear, ticked") << false << "Cancel+suppress" << 1 << true;
    // "default" presses Download, index 0, and "+clear" on an unticked box leaves it unticked.
    QTest::newRow("clear, cleared") << false << "default+clear" << 0 << false;
}

void AlertSuppressionBoxTest::scriptedAnswersKeepOrChangeTheBox()
{
    QFETCH(bool, opensTicked);
    QFETCH(QString, answer);
    QFETCH(int, button);
    QFETCH(bool, ticked);

    ScriptedAlertPresenter presenter(ScriptedAlertPresenter::parseAnswers(answer));
    const Platform::AlertAnswer given = presenter.present(offer(opensTicked));

    QCOMPARE(given.button, button);
    QCOMPARE(given.suppressionChecked, ticked);
}

void AlertSuppressionBoxTest::messageBoxShowsTheBoxAsAsked()
{
    QString title;
    bool openedTicked = false;
    // Runs once the box's modal loop takes events: reads the check box's text and state, then
    // clicks a button to close the box.
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->checkBox())
            return;
        title = box->checkBox()->text();
        openedTicked = box->checkBox()->isChecked();
        box->buttons().constFirst()->click();
    });
    Platform::MessageBoxAlertPresenter presenter;
    const Platform::AlertAnswer given = presenter.present(offer(true));

    QCOMPARE(title, QStringLiteral("Reveal update package in Finder"));
    QVERIFY(openedTicked);
    // A ticked box that is left alone comes back checked.
    QVERIFY(given.suppressionChecked);
}

// An alert that quotes markup from outside shows it as it came, and reads nothing it names.
void AlertSuppressionBoxTest::messageBoxShowsOutsideTextAsItCame()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // The test expects takeOpens() to report no opens, so the image source naming this pipe must
    // never be read.
    WatchedPipe pipe(folder.filePath(QStringLiteral("pipe")));
    QVERIFY(pipe.isMade());
    Alert alert;
    // Both texts carry HTML whose img source is the pipe's URL.
    alert.messageText = "Could not open Launch teaser<img src=\"" + pipe.url().toString() + "\">";
    alert.informativeText = "<b>Error</b><img src=\"" + pipe.url().toString() + "\">";
    alert.buttons = {QStringLiteral("OK")};

    QStringList shown;
    QList<Qt::TextFormat> formats;
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        // The object names of the QMessageBox's main and informative labels.
        for (const char *name : {"qt_msgbox_label", "qt_msgbox_informativelabel"}) {
            if (auto *label = box->findChild<QLabel *>(QLatin1String(name))) {
                shown.append(label->text());
                formats.append(label->textFormat());
            }
        }
        QVERIFY(!box->grab().isNull()); // laid out and painted
        box->buttons().constFirst()->click();
    });
    Platform::MessageBoxAlertPresenter().present(alert);

    QCOMPARE(shown, (QStringList{alert.messageText, alert.informativeText}));
    // PlainText keeps the labels from treating the markup as rich text and loading its image.
    QCOMPARE(formats, (QList<Qt::TextFormat>{Qt::PlainText, Qt::PlainText}));
    QCOMPARE(pipe.takeOpens(), 0);
}

void AlertSuppressionBoxTest::messageBoxClosedByTheProgramsEndIsNoAnswer_data()
{
    QTest::addColumn<QString>("end"); // "quit" as the export program ends, "exit" as the container does,
                                      // "escape": the user presses Escape, and the program goes on
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<int>("button");
    const QStringList install{"Install", "Cancel"};
    const QStringList ok{"OK"};
    // Ending the program gives -1 whatever the buttons, even where a close would otherwise count
    // as Cancel or as a lone OK.
    QTest::newRow("quit, Install or Cancel") << "quit" << install << -1;
    QTest::newRow("quit, OK alone") << "quit" << ok << -1;
    QTest::newRow("quit, no buttons") << "quit" << QStringList() << -1;
    QTest::newRow("quit, the update offer") << "quit" << QStringList{"Download", "Cancel"} << -1;
    QTest::newRow("exit, Install or Cancel") << "exit" << install << -1;
    // Escape still picks the escape button: Cancel, or OK when it is the only button.
    QTest::newRow("Escape chooses Cancel") << "escape" << install << 1;
    QTest::newRow("Escape chooses OK alone") << "escape" << ok << 0;
}

// QCoreApplication::quit() closes every window, and a QMessageBox takes that for its escape button:
// an alert the program's end closes must still come back with no button pressed.
void AlertSuppressionBoxTest::messageBoxClosedByTheProgramsEndIsNoAnswer()
{
    QFETCH(QString, end);
    QFETCH(QStringList, buttons);
    QFETCH(int, button);
    Alert alert = offer(true);
    alert.buttons = buttons;
    // An alert with no buttons has no default either.
    alert.defaultButton = buttons.isEmpty() ? -1 : 0;

    std::optional<Platform::AlertAnswer> given;
    bool shown = false;
    // Both run in the program's own event loop, the second inside the alert's modal loop.
    QTimer::singleShot(0, [&] {
        // present() blocks in the alert's modal loop; the exit(0) after it ends the exec() below.
        given = Platform::MessageBoxAlertPresenter().present(alert);
        QCoreApplication::exit(0);
    });
    // A std::function lets the lambda reschedule itself by name; it retries on a zero timer until
    // the box is the active modal widget.
    std::function<void()> endInsideTheAlert = [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box) // not shown yet
            return QTimer::singleShot(0, endInsideTheAlert);
        shown = true;
        // quit() and exit(0) end the event loops, while Escape closes only the box.
        if (end == u"quit")
            QCoreApplication::quit();
        else if (end == u"exit")
            QCoreApplication::exit(0);
        else
            QTest::keyClick(box, Qt::Key_Escape);
    };
    QTimer::singleShot(0, endInsideTheAlert);
    // Runs the loop that fires both timers; it must end with code 0.
    QCOMPARE(QCoreApplication::exec(), 0);

    QVERIFY(shown);
    QVERIFY(given);
    QCOMPARE(given->button, button);
    // answered() holds exactly when a button index came back.
    QCOMPARE(given->answered(), button >= 0);
}

QTEST_MAIN(AlertSuppressionBoxTest)
#include "tst_alertsuppressionbox.moc"
