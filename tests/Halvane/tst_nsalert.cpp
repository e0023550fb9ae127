/*
 * Tests showAlert: the table rows run it through a scripted presenter that records each alert and
 * replays a scripted answer, then check the alert that was built, whether the special action ran,
 * and what landed in a per-row ini store. Other tests use a presenter whose answer stands for the
 * program's end, or the real QMessageBox, which timers find as the active modal widget and drive
 * with keys. Suppression is stored only as true, and only after the action has run. The last test
 * ends the application's loops, so it has to stay last.
 */
#include "Halvane/Extensions/NSAlert.h"

#include "Platform/IniSettingsStore.h"
#include "Platform/ScriptedAlertPresenter.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using Halvane::NSAlert::Closed;
using Halvane::NSAlert::showAlert;
using Halvane::NSAlert::Style;
using Platform::ScriptedAlertPresenter;

namespace {

const QString logo = QStringLiteral(":/alertLogo.png");
// The key under which a ticked suppression box is recorded; each test writes it to its own ini
// file, so no test sees another's value.
const QString suppressionKey = QStringLiteral("UploadAlertSuppression");

using OptionalText = std::optional<QString>;

// The program ends under every alert it is shown, whose box the user had ticked by then.
class EndingUnderAlerts final : public Platform::AlertPresenter
{
public:
    // Counts the calls to present; the test that uses this presenter expects exactly one.
    int shown = 0;
    // Returns the same answer for every alert; showAlert must treat it as unanswered, run no
    // action and record no tick even though the answer carries one.
    Platform::AlertAnswer present(const Platform::Alert &) override
    {
        ++shown;
        return {-1, true};
    }
};

} // namespace

// Needed so the data table's addColumn and QFETCH can hold std::optional and Style values.
Q_DECLARE_METATYPE(OptionalText)
Q_DECLARE_METATYPE(std::optional<bool>)
Q_DECLARE_METATYPE(Style)

class NSAlertTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    // The first six columns are showAlert's inputs and the rest are expectations; defaultButton is
    // the index of the special button, or -1 when there is none (plain OK alone gives -1, Retry
    // alone gives 0).
    void alertTable_data()
    {
        QTest::addColumn<Style>("style");
        QTest::addColumn<OptionalText>("informativeText");
        QTest::addColumn<OptionalText>("buttonTitle");
        QTest::addColumn<OptionalText>("specialButtonTitle");
        QTest::addColumn<std::optional<bool>>("showsSuppressionButton");
        QTest::addColumn<OptionalText>("alertSuppressionKey");
        QTest::addColumn<QString>("answer"); // the test-mode form: title, "default", "+suppress"
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<int>("defaultButton");
        QTest::addColumn<bool>("suppressionBoxShown");
        QTest::addColumn<bool>("effectExpected");
        QTest::addColumn<bool>("suppressionStored");

        // An empty optional stands for an argument not given; an absent showsSuppressionButton
        // hides the box, as rows 72 and 108 show.
        const OptionalText none;
        const auto text = [](const char *value) { return OptionalText(QString::fromUtf8(value)); };
        const QString open = QStringLiteral("Open System Preferences");

        // The plain Cancel comes first and the special button second, at index 1, which is the
        // default, so the "default" answer chooses it and its action runs.
        QTest::newRow("permission request: Return chooses the special button")
            << Style::critical << text("Grant access.") << text("Cancel") << OptionalText(open)
            << std::optional<bool>() << none << "default"
            << QStringList{"Cancel", open} << 1 << false << true << false;
        QTest::newRow("permission request: Cancel runs nothing")
            << Style::critical << text("Grant access.") << text("Cancel") << OptionalText(open)
            << std::optional<bool>(false) << none << "Cancel"
            << QStringList{"Cancel", open} << 1 << false << false << false;
        // The special button's title is Cancel, yet choosing it runs the action: the action
        // follows the special button, not its title.
        QTest::newRow("confirmation: special Cancel runs its action")
            << Style::informational << text("Install it?") << text("Install") << text("Cancel")
            << std::optional<bool>(false) << none << "Cancel"
            << QStringList{"Install", "Cancel"} << 1 << false << true << false;
        QTest::newRow("confirmation: plain Install runs nothing")
            << Style::informational << text("Install it?") << text("Install") << text("Cancel")
            << std::optional<bool>(false) << none << "Install"
            << QStringList{"Install", "Cancel"} << 1 << false << false << false;
        // With neither title given the alert has no buttons and no default; the platform's single
        // button answers and runs nothing.
        QTest::newRow("failure: no buttons, the platform's single one")
            << Style::critical << text("It failed.") << none << none
            << std::optional<bool>(false) << none << "default"
            << QStringList{} << -1 << false << false << false;
        QTest::newRow("failed download: warning with OK")
            << Style::warning << text("The file could not be saved.") << text("OK") << none
            << std::optional<bool>(false) << none << "OK"
            << QStringList{"OK"} << -1 << false << false << false;
        // A value is stored only when the box is shown, ticked and given a key; each of the next
        // three rows drops one of these and stores nothing.
        QTest::newRow("notice: box ticked with a key stores true")
            << Style::informational << text("Preparing for upload") << text("OK") << none
            << std::optional<bool>(true) << OptionalText(suppressionKey) << "OK+suppress"
            << QStringList{"OK"} << -1 << true << false << true;
        QTest::newRow("notice: box shown, not ticked, stores nothing")
            << Style::informational << text("Preparing for upload") << text("OK") << none
            << std::optional<bool>(true) << OptionalText(suppressionKey) << "OK"
            << QStringList{"OK"} << -1 << true << false << false;
        QTest::newRow("notice: box ticked without a key stores nothing")
            << Style::informational << text("Preparing for upload") << text("OK") << none
            << std::optional<bool>(true) << none << "OK+suppress"
            << QStringList{"OK"} << -1 << true << false << false;
        QTest::newRow("notice: box hidden cannot be ticked")
            << Style::informational << none << text("OK") << none
            << std::optional<bool>() << OptionalText(suppressionKey) << "OK+suppress"
            << QStringList{"OK"} << -1 << false << false << false;
        // Retry alone sits at index 0 and is the default, so "default+suppress" runs the action
        // and stores true.
        QTest::newRow("special button alone is the default and runs its action")
            << Style::warning << none << none << text("Retry")
            << std::optional<bool>(true) << OptionalText(suppressionKey) << "default+suppress"
            << QStringList{"Retry"} << 0 << true << true << true;
    }

    void alertTable()
    {
        QFETCH(Style, style);
        QFETCH(OptionalText, informativeText);
        QFETCH(OptionalText, buttonTitle);
        QFETCH(OptionalText, specialButtonTitle);
        QFETCH(std::optional<bool>, showsSuppressionButton);
        QFETCH(OptionalText, alertSuppressionKey);
        QFETCH(QString, answer);

        // One ini file per row, named by its data tag, so a value stored by an earlier row cannot
        // make a later one pass.
        Platform::IniSettingsStore defaults(m_dir.filePath(QString::fromUtf8(QTest::currentDataTag()) + ".ini"),
                                            Platform::IniSettingsStore::ForeignWrites::ignored);
        ScriptedAlertPresenter presenter(ScriptedAlertPresenter::parseAnswers(answer));
        int effectRuns = 0;
        QVariant storedWhenEffectRan;
        const Closed closed =
            showAlert(QStringLiteral("Title"), informativeText, style, buttonTitle, specialButtonTitle,
                      [&] {
                          ++effectRuns;
                          storedWhenEffectRan = defaults.value(suppressionKey);
                      },
                      showsSuppressionButton, alertSuppressionKey, presenter, &defaults);

        QCOMPARE(closed, Closed::answered);
        QCOMPARE(presenter.alerts().size(), 1);
        const Platform::Alert &alert = presenter.alerts().first();
        QCOMPARE(alert.messageText, QStringLiteral("Title"));
        QCOMPARE(alert.informativeText, informativeText.value_or(QString()));
        QCOMPARE(alert.style, style);
        QTEST(alert.buttons, "buttons");
        QTEST(alert.defaultButton, "defaultButton");
        QTEST(alert.showsSuppressionButton, "suppressionBoxShown");
        // Only critical alerts carry the logo; the others have an empty icon file.
        QCOMPARE(alert.iconFile, style == Style::critical ? logo : QString());

        QFETCH(bool, effectExpected);
        QCOMPARE(effectRuns, effectExpected ? 1 : 0);
        QVERIFY(!storedWhenEffectRan.isValid()); // the choice is recorded after the action
        QFETCH(bool, suppressionStored);
        // isValid tells "never stored" apart from a stored false, which a toBool check alone could
        // not.
        QCOMPARE(defaults.value(suppressionKey).isValid(), suppressionStored);
        if (suppressionStored)
            QCOMPARE(defaults.value(suppressionKey).toBool(), true);
    }

    // An alert the program's end closed is no answer, whatever it offered: no action runs, a ticked
    // box is not recorded, and the caller learns that it stands unanswered.
    void anAlertClosedByTheProgramsEndIsNoAnswer_data()
    {
        QTest::addColumn<OptionalText>("buttonTitle");
        QTest::addColumn<OptionalText>("specialButtonTitle");
        const OptionalText none;
        QTest::newRow("no buttons") << none << none;
        QTest::newRow("plain button") << OptionalText("OK") << none;
        QTest::newRow("special button alone") << none << OptionalText("Retry");
        QTest::newRow("plain and special") << OptionalText("Install") << OptionalText("Cancel");
    }

    void anAlertClosedByTheProgramsEndIsNoAnswer()
    {
        QFETCH(OptionalText, buttonTitle);
        QFETCH(OptionalText, specialButtonTitle);
        Platform::IniSettingsStore defaults(m_dir.filePath(QStringLiteral("unanswered.ini")),
                                            Platform::IniSettingsStore::ForeignWrites::ignored);
        EndingUnderAlerts presenter;
        int effectRuns = 0;

        // The box is shown and keyed here, so only the unanswered result explains why nothing is
        // stored.
        const Closed closed = showAlert(QStringLiteral("Preparing for upload"), std::nullopt, Style::informational,
                                        buttonTitle, specialButtonTitle, [&] { ++effectRuns; }, true, suppressionKey,
                                        presenter, &defaults);

        QCOMPARE(presenter.shown, 1);
        QCOMPARE(closed, Closed::unanswered);
        QCOMPARE(effectRuns, 0);
        QVERIFY(!defaults.value(suppressionKey).isValid());
    }

    // An earlier true stays when the box is left unticked: false is never stored.
    void neverStoresFalse()
    {
        Platform::IniSettingsStore defaults(m_dir.filePath(QStringLiteral("never-false.ini")),
                                            Platform::IniSettingsStore::ForeignWrites::ignored);
        // An earlier true that an unticked answer must leave in place.
        defaults.setValue(suppressionKey, true);
        // One scripted answer: the OK button with the box left unticked.
        ScriptedAlertPresenter presenter({{QStringLiteral("OK"), false}});
        showAlert(QStringLiteral("Preparing for upload"), std::nullopt, Style::informational, QStringLiteral("OK"),
                  std::nullopt, {}, true, suppressionKey, presenter, &defaults);
        QCOMPARE(defaults.value(suppressionKey).toBool(), true);
    }

    // The real message box, offscreen: Return presses the special button, which is the default;
    // the box shows the logo, plain texts and the suppression check box.
    void messageBoxReturnPressesTheDefault()
    {
        Platform::IniSettingsStore defaults(m_dir.filePath(QStringLiteral("messagebox.ini")),
                                            Platform::IniSettingsStore::ForeignWrites::ignored);
        QStringList shownButtons;
        QString defaultTitle, informative;
        bool logoShown = false, plainText = false;
        // showAlert blocks inside the box's modal loop, so this timer, polling every 10 ms from
        // within that loop, is what sees and answers the box; it stops once it has found it so it
        // acts only once.
        QTimer answerer;
        answerer.setInterval(10);
        connect(&answerer, &QTimer::timeout, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            answerer.stop();
            for (QAbstractButton *button : box->buttons())
                shownButtons.append(button->text());
            defaultTitle = box->defaultButton() ? box->defaultButton()->text() : QString();
            // A cache key of zero means a null pixmap; beyond that, the shown icon is matched to
            // the logo by size only.
            logoShown = box->iconPixmap().cacheKey() != 0 && box->iconPixmap().size() == QPixmap(logo).size();
            informative = box->informativeText();
            const auto *title = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
            const auto *details = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel"));
            plainText = title && details && title->textFormat() == Qt::PlainText
                        && details->textFormat() == Qt::PlainText;
            box->checkBox()->setChecked(true);
            QTest::keyClick(box, Qt::Key_Return);
        });
        answerer.start();

        int effectRuns = 0;
        showAlert(QStringLiteral("Full Disk Access"), QStringLiteral("<b>Allow</b> access."), Style::critical,
                  QStringLiteral("Cancel"), QStringLiteral("Open System Preferences"), [&] { ++effectRuns; }, true,
                  suppressionKey, Platform::AlertPresenter::processPresenter(), &defaults);

        QCOMPARE(shownButtons, (QStringList{"Cancel", "Open System Preferences"}));
        QCOMPARE(defaultTitle, QStringLiteral("Open System Preferences"));
        QVERIFY(logoShown);
        QCOMPARE(informative, QStringLiteral("<b>Allow</b> access."));
        QVERIFY(plainText);
        QCOMPARE(effectRuns, 1);
        QCOMPARE(defaults.value(suppressionKey).toBool(), true);
    }

    // Escape chooses "Cancel": the special action does not run.
    void messageBoxEscapeChoosesCancel()
    {
        QTimer answerer;
        answerer.setInterval(10);
        connect(&answerer, &QTimer::timeout, this, [&] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                answerer.stop();
                QTest::keyClick(box, Qt::Key_Escape);
            }
        });
        answerer.start();
        int effectRuns = 0;
        showAlert(QStringLiteral("Install?"), std::nullopt, Style::informational, QStringLiteral("Cancel"),
                  QStringLiteral("Install"), [&] { ++effectRuns; });
        // A stopped timer proves the box was found and Escape was sent, not that showAlert
        // returned some other way.
        QVERIFY(!answerer.isActive());
        QCOMPARE(effectRuns, 0);
    }

    // With no button given the platform's single button answers, and no action runs.
    void messageBoxWithoutButtons()
    {
        QString shown;
        // A zero-delay single shot still runs inside the modal loop; QTRY_VERIFY waits there until
        // the box is the active modal widget.
        QTimer::singleShot(0, this, [&] {
            QTRY_VERIFY(QApplication::activeModalWidget());
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            shown = box->buttons().size() == 1 ? box->buttons().first()->text() : QString();
            QTest::keyClick(box, Qt::Key_Return);
        });
        int effectRuns = 0;
        showAlert(QStringLiteral("It failed."), std::nullopt, Style::warning, std::nullopt, std::nullopt,
                  [&] { ++effectRuns; });
        QVERIFY(!shown.isEmpty());
        QCOMPARE(effectRuns, 0);
    }

    // The real message box, left open with its box ticked until the program ends: it comes back
    // unanswered, also without buttons of its own (whose platform button must not count as
    // pressed), and nothing is recorded. A box opened while the program ends closes at once.
    // Ends this process's loops: the last test.
    void messageBoxClosedByTheProgramsEnd()
    {
        Platform::IniSettingsStore defaults(m_dir.filePath(QStringLiteral("messagebox-ended.ini")),
                                            Platform::IniSettingsStore::ForeignWrites::ignored);
        bool ticked = false;
        QTimer ender;
        ender.setInterval(10);
        connect(&ender, &QTimer::timeout, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            ender.stop();
            box->checkBox()->setChecked(true);
            ticked = true;
            QCoreApplication::exit(0);
        });
        ender.start();
        int effectRuns = 0;

        const Closed open = showAlert(QStringLiteral("Preparing for upload"), std::nullopt, Style::informational,
                                      std::nullopt, std::nullopt, {}, true, suppressionKey,
                                      Platform::AlertPresenter::processPresenter(), &defaults);
        // Opened after exit was requested, so its box closes at once and it comes back unanswered
        // without running the action.
        const Closed late = showAlert(QStringLiteral("Install?"), std::nullopt, Style::informational,
                                      QStringLiteral("Install"), QStringLiteral("Cancel"), [&] { ++effectRuns; },
                                      true, suppressionKey, Platform::AlertPresenter::processPresenter(), &defaults);

        QVERIFY(ticked);
        QCOMPARE(open, Closed::unanswered);
        QCOMPARE(late, Closed::unanswered);
        QCOMPARE(effectRuns, 0);
        QVERIFY(!defaults.value(suppressionKey).isValid());
    }
};

// Creates a QApplication, which the real message boxes in these tests need.
QTEST_MAIN(NSAlertTest)
#include "tst_nsalert.moc"
