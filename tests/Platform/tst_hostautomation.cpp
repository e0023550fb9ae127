#include "Support/StandinHost.h"

#include "Platform/HostAutomationOverDBus.h"

#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace Platform;

namespace {

// The title ends in the single ellipsis character U+2026, which differs from three dots. One test
// row relies on that difference.
const QString quorvellaItem = QStringLiteral("Quorvella") + QChar(0x2026);

std::optional<QString> failureOf(const ScriptResult &result)
{
    // A failure without a message becomes "<no message>", so it can never compare equal to
    // nullopt, which means success.
    return result ? result->message.value_or(QStringLiteral("<no message>")) : std::optional<QString>();
}

// Waits for the answer of one run that `start` begins with a context of its own.
ScriptResult answerOf(const std::function<void(QObject *context, HostAutomation::Completion done)> &start)
{
    // The context lives only until answerOf returns. The caller-gone test shows that an answer
    // arriving after its context is destroyed reaches nobody.
    QObject context;
    std::optional<ScriptResult> result;
    start(&context, [&](const ScriptResult &answer) { result = answer; });
    // qWaitFor keeps the event loop running, which is how answers arrive. A timeout is turned into
    // its own failure text.
    if (!QTest::qWaitFor([&] { return result.has_value(); }, 60000))
        return ScriptError{QStringLiteral("<no answer>")};
    return *result;
}

ScriptResult importFile(HostAutomation &automation, const QString &path)
{
    return answerOf([&](QObject *context, auto done) { automation.importDestinationFile(path, context, done); });
}

ScriptResult check(HostAutomation &automation)
{
    return answerOf([&](QObject *context, auto done) { automation.checkShareMenuItem(quorvellaItem, context, done); });
}

ScriptResult pick(HostAutomation &automation)
{
    return answerOf([&](QObject *context, auto done) { automation.pickShareMenuItem(quorvellaItem, context, done); });
}

ScriptResult list(HostAutomation &automation, QList<ShareMenuItem> &items)
{
    return answerOf([&](QObject *context, auto done) {
        // The listing arrives as a second argument. It is copied into the caller's list before
        // completing, which is safe because answerOf waits for it.
        automation.listShareMenuItems(context, [&items, done](const ScriptResult &result, const QList<ShareMenuItem> &listed) {
            items = listed;
            done(result);
        });
    });
}

} // namespace

// The automation the container uses, against the stand-in editor on a private bus.
class HostAutomationTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void importAddsOneItemPerDestination();
    void pathsTravelUnchanged();
    void importReportsUnusableFiles_data();
    void importReportsUnusableFiles();
    void checksAndPicksByTitle_data();
    void checksAndPicksByTitle();
    void anUnreachableEditorIsAFailure();
    void answersComeFromTheEventLoopToCallersStillThere();
    void startsTheEditorWhenItDoesNotRun_data();
    void startsTheEditorWhenItDoesNotRun();

private:
    QString writeDestination(const QString &fileName, const QByteArray &content);

    StandinHost m_host;
    HostAutomationOverDBus m_automation;
    QTemporaryDir m_folder;
};

void HostAutomationTest::initTestCase()
{
    QVERIFY(m_folder.isValid());
    const ScriptResult noEditor = check(m_automation);
    QVERIFY(noEditor.has_value() && noEditor->message.has_value());
    QVERIFY2(m_host.start(), qPrintable(m_host.output()));
}

void HostAutomationTest::init()
{
    QVERIFY(m_host.removeShareMenuItems());
}

QString HostAutomationTest::writeDestination(const QString &fileName, const QByteArray &content)
{
    QFile file(m_folder.filePath(fileName));
    // Returns an empty path when the file cannot be written in full, which pathsTravelUnchanged
    // checks for.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return {};
    return file.fileName();
}

void HostAutomationTest::importAddsOneItemPerDestination()
{
    const QString path = writeDestination("Quorvella.fcpxdest", R"({"name": "Quorvella", "program": "x.export"})");
    QVERIFY(m_host.addShareMenuItem("Apple Devices…", true));

    // Importing the same file twice must still leave a single item.
    QCOMPARE(failureOf(importFile(m_automation, path)), std::nullopt);
    QCOMPARE(failureOf(importFile(m_automation, path)), std::nullopt);

    QList<ShareMenuItem> items;
    QCOMPARE(failureOf(list(m_automation, items)), std::nullopt);
    // The new item is listed after the existing one, under the destination's name followed by the
    // ellipsis.
    QCOMPARE(items, QList<ShareMenuItem>({{"Apple Devices…", true}, {quorvellaItem, true}}));
}

void HostAutomationTest::pathsTravelUnchanged()
{
    // A file name with quotes, an apostrophe, a semicolon and shell text must reach the editor as
    // written. The import and the check both succeed only if the path arrives intact.
    const QString path = writeDestination(R"(My "best" dest'; rm -rf x.fcpxdest)",
                                          R"({"name": "Quorvella", "program": "x.export"})");
    QVERIFY(!path.isEmpty());
    QCOMPARE(failureOf(importFile(m_automation, path)), std::nullopt);
    QCOMPARE(failureOf(check(m_automation)), std::nullopt);
}

void HostAutomationTest::importReportsUnusableFiles_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("exists");
    // The missing row uses a path in the folder that is never created.
    QTest::newRow("missing file") << QByteArray() << false;
    QTest::newRow("not JSON") << QByteArray("Quorvella") << true;
    QTest::newRow("no program") << QByteArray(R"({"name": "Quorvella"})") << true;
    QTest::newRow("empty name") << QByteArray(R"({"name": "", "program": "x"})") << true;
}

void HostAutomationTest::importReportsUnusableFiles()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, exists);
    const QString path = exists ? writeDestination("bad.fcpxdest", content) : m_folder.filePath("absent.fcpxdest");

    const ScriptResult result = importFile(m_automation, path);

    QVERIFY(result.has_value());
    // The failure message must name the path. The message text is shown if the check fails.
    QVERIFY2(result->message && result->message->contains(path), qPrintable(failureOf(result).value()));
    QList<ShareMenuItem> items;
    list(m_automation, items);
    // A rejected file must add nothing to the menu.
    QVERIFY(items.isEmpty());
}

void HostAutomationTest::checksAndPicksByTitle_data()
{
    QTest::addColumn<QList<ShareMenuItem>>("menu");
    QTest::addColumn<std::optional<QString>>("checkFailure");
    QTest::addColumn<std::optional<QString>>("pickFailure");
    QTest::addColumn<QStringList>("opened");

    const ShareMenuItem enabled{quorvellaItem, true};
    const ShareMenuItem disabled{quorvellaItem, false};
    const ShareMenuItem threeDots{"Quorvella...", true};
    const ShareMenuItem other{"YouTube…", true};
    // Rows trace the rules. "Quorvella..." with three dots does not match. With several matches,
    // check reports Multiple while pick uses the first match: it opens that item when enabled and
    // fails with Not_Exportable when disabled.
    QTest::newRow("none") << QList<ShareMenuItem>{other, threeDots} << std::optional<QString>("No share destination")
                          << std::optional<QString>("No_Share_Destination") << QStringList();
    QTest::newRow("one") << QList<ShareMenuItem>{other, enabled} << std::optional<QString>()
                         << std::optional<QString>() << QStringList{quorvellaItem};
    QTest::newRow("several, first enabled") << QList<ShareMenuItem>{enabled, disabled}
                                            << std::optional<QString>("Multiple") << std::optional<QString>()
                                            << QStringList{quorvellaItem};
    QTest::newRow("several, first disabled") << QList<ShareMenuItem>{disabled, enabled}
                                             << std::optional<QString>("Multiple")
                                             << std::optional<QString>("Not_Exportable") << QStringList();
    QTest::newRow("present, not enabled") << QList<ShareMenuItem>{disabled} << std::optional<QString>()
                                          << std::optional<QString>("Not_Exportable") << QStringList();
}

void HostAutomationTest::checksAndPicksByTitle()
{
    QFETCH(QList<ShareMenuItem>, menu);
    QFETCH(std::optional<QString>, checkFailure);
    QFETCH(std::optional<QString>, pickFailure);
    QFETCH(QStringList, opened);
    // Opened dialogs add up across rows, so only the ones opened by this row are compared.
    const QStringList openedBefore = m_host.openedShareDialogs();
    for (const ShareMenuItem &item : std::as_const(menu))
        QVERIFY(m_host.addShareMenuItem(item.title, item.enabled));

    QCOMPARE(failureOf(check(m_automation)), checkFailure);
    QCOMPARE(failureOf(pick(m_automation)), pickFailure);

    QCOMPARE(m_host.openedShareDialogs().mid(openedBefore.size()), opened);
}

void HostAutomationTest::anUnreachableEditorIsAFailure()
{
    // A bus that cannot be reached is as much a failure as an editor that does not answer.
    QDBusConnection unreachable = QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent"), "none");
    QVERIFY(!unreachable.isConnected());
    HostAutomationOverDBus automation(unreachable);
    QList<ShareMenuItem> items;
    // Every kind of call returns a failure rather than hanging or succeeding.
    QVERIFY(importFile(automation, "/tmp/x.fcpxdest").has_value());
    QVERIFY(check(automation).has_value());
    QVERIFY(pick(automation).has_value());
    QVERIFY(list(automation, items).has_value());
}

// A slow editor does not hold the caller: the call returns at once, and its answer comes through the
// event loop, to no one when the caller has gone meanwhile.
void HostAutomationTest::answersComeFromTheEventLoopToCallersStillThere()
{
    QVERIFY(m_host.addShareMenuItem(quorvellaItem, true));
    QVERIFY(m_host.holdAnswers("CheckShareMenuItem", true));
    // The scope guard releases held answers even when a check below fails early, so later tests
    // are not blocked.
    const auto answerAtOnce = qScopeGuard([this] { m_host.holdAnswers("CheckShareMenuItem", false); });
    const qsizetype heldBefore = m_host.heldCalls("CheckShareMenuItem");
    int answersToTheGone = 0;
    auto *gone = new QObject;
    m_automation.checkShareMenuItem(quorvellaItem, gone, [&](const ScriptResult &) { ++answersToTheGone; });
    std::optional<ScriptResult> answer;
    QObject caller;
    m_automation.checkShareMenuItem(quorvellaItem, &caller, [&](const ScriptResult &result) { answer = result; });
    // The call returns before the editor answers.
    QVERIFY(!answer.has_value());

    // Both reached the editor, which answers them in order.
    QTRY_COMPARE(m_host.heldCalls("CheckShareMenuItem"), heldBefore + 2);
    // Destroyed after its call reached the editor but before the answer, so the answer must find
    // no one.
    delete gone;
    QVERIFY(m_host.answerHeldCalls());
    QTRY_VERIFY(answer.has_value());
    QCOMPARE(failureOf(*answer), std::nullopt);
    QCOMPARE(answersToTheGone, 0);
}

void HostAutomationTest::startsTheEditorWhenItDoesNotRun_data()
{
    QTest::addColumn<bool>("installed");
    QTest::addColumn<std::optional<QString>>("checkFailure");
    QTest::newRow("installed") << true << std::optional<QString>("No share destination");
    QTest::newRow("not installed")
        << false << std::optional<QString>("The application com.quorvella.standin.host is not installed.");
}

// As a script addressed to it would, a call starts the editor first and then runs in it.
void HostAutomationTest::startsTheEditorWhenItDoesNotRun()
{
    QFETCH(bool, installed);
    QFETCH(std::optional<QString>, checkFailure);
    const QString editor = HostAutomationBus::serviceName();
    m_host.stop();
    // Waits until the bus name is free, so the check below must start the editor itself.
    QTRY_VERIFY(!BusProgram::isOwned(editor));
    QTemporaryDir nothingInstalled;
    const QString folder = installed ? QFileInfo(QStringLiteral(STANDIN_HOST_PATH)).absolutePath()
                                     : nothingInstalled.path();
    // Set only for the one check and removed right after, so later tests see no such variable.
    qputenv("QUORVELLA_APPLICATION_PATH", folder.toUtf8());

    const ScriptResult checked = check(m_automation);
    qunsetenv("QUORVELLA_APPLICATION_PATH");
    const bool started = BusProgram::isOwned(editor);
    if (started) // it runs on its own: end it here
        ::kill(pid_t(QDBusConnection::sessionBus().interface()->servicePid(editor).value()), SIGTERM);
    QTRY_VERIFY(!BusProgram::isOwned(editor));
    // Restarted before the comparisons, so a failing comparison cannot leave later tests without
    // an editor.
    QVERIFY2(m_host.start(), qPrintable(m_host.output()));

    QCOMPARE(failureOf(checked), checkFailure);
    // The editor is started exactly when it is installed.
    QCOMPARE(started, installed);
}

QTEST_GUILESS_MAIN(HostAutomationTest)
#include "tst_hostautomation.moc"
