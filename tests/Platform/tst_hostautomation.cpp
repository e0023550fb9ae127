#include "Support/StandinHost.h"

#include "Platform/HostAutomationOverDBus.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace Platform;

namespace {

const QString quorvellaItem = QStringLiteral("Quorvella") + QChar(0x2026);

std::optional<QString> failureOf(const ScriptResult &result)
{
    return result ? result->message.value_or(QStringLiteral("<no message>")) : std::optional<QString>();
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
    const ScriptResult noEditor = m_automation.checkShareMenuItem(quorvellaItem);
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
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return {};
    return file.fileName();
}

void HostAutomationTest::importAddsOneItemPerDestination()
{
    const QString path = writeDestination("Quorvella.fcpxdest", R"({"name": "Quorvella", "program": "x.export"})");
    QVERIFY(m_host.addShareMenuItem("Apple Devices…", true));

    QCOMPARE(failureOf(m_automation.importDestinationFile(path)), std::nullopt);
    QCOMPARE(failureOf(m_automation.importDestinationFile(path)), std::nullopt);

    QList<ShareMenuItem> items;
    QCOMPARE(failureOf(m_automation.listShareMenuItems(items)), std::nullopt);
    QCOMPARE(items, QList<ShareMenuItem>({{"Apple Devices…", true}, {quorvellaItem, true}}));
}

void HostAutomationTest::pathsTravelUnchanged()
{
    const QString path = writeDestination(R"(My "best" dest'; rm -rf x.fcpxdest)",
                                          R"({"name": "Quorvella", "program": "x.export"})");
    QVERIFY(!path.isEmpty());
    QCOMPARE(failureOf(m_automation.importDestinationFile(path)), std::nullopt);
    QCOMPARE(failureOf(m_automation.checkShareMenuItem(quorvellaItem)), std::nullopt);
}

void HostAutomationTest::importReportsUnusableFiles_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("exists");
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

    const ScriptResult result = m_automation.importDestinationFile(path);

    QVERIFY(result.has_value());
    QVERIFY2(result->message && result->message->contains(path), qPrintable(failureOf(result).value()));
    QList<ShareMenuItem> items;
    m_automation.listShareMenuItems(items);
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
    const QStringList openedBefore = m_host.openedShareDialogs();
    for (const ShareMenuItem &item : std::as_const(menu))
        QVERIFY(m_host.addShareMenuItem(item.title, item.enabled));

    QCOMPARE(failureOf(m_automation.checkShareMenuItem(quorvellaItem)), checkFailure);
    QCOMPARE(failureOf(m_automation.pickShareMenuItem(quorvellaItem)), pickFailure);

    QCOMPARE(m_host.openedShareDialogs().mid(openedBefore.size()), opened);
}

void HostAutomationTest::anUnreachableEditorIsAFailure()
{
    // A bus that cannot be reached is as much a failure as an editor that does not answer.
    QDBusConnection unreachable = QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent"), "none");
    QVERIFY(!unreachable.isConnected());
    HostAutomationOverDBus automation(unreachable);
    QList<ShareMenuItem> items;
    QVERIFY(automation.importDestinationFile("/tmp/x.fcpxdest").has_value());
    QVERIFY(automation.checkShareMenuItem(quorvellaItem).has_value());
    QVERIFY(automation.pickShareMenuItem(quorvellaItem).has_value());
    QVERIFY(automation.listShareMenuItems(items).has_value());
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
    QTRY_VERIFY(!BusProgram::isOwned(editor));
    QTemporaryDir nothingInstalled;
    const QString folder = installed ? QFileInfo(QStringLiteral(STANDIN_HOST_PATH)).absolutePath()
                                     : nothingInstalled.path();
    qputenv("QUORVELLA_APPLICATION_PATH", folder.toUtf8());

    const ScriptResult check = m_automation.checkShareMenuItem(quorvellaItem);
    qunsetenv("QUORVELLA_APPLICATION_PATH");
    const bool started = BusProgram::isOwned(editor);
    if (started) // it runs on its own: end it here
        ::kill(pid_t(QDBusConnection::sessionBus().interface()->servicePid(editor).value()), SIGTERM);
    QTRY_VERIFY(!BusProgram::isOwned(editor));
    QVERIFY2(m_host.start(), qPrintable(m_host.output()));

    QCOMPARE(failureOf(check), checkFailure);
    QCOMPARE(started, installed);
}

QTEST_GUILESS_MAIN(HostAutomationTest)
#include "tst_hostautomation.moc"
