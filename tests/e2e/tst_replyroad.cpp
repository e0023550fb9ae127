// A reply with attachments in the stand-in editor, all real: the stand-in service, the editor
// loading the built plug-in, the web engine, a private bus and keyring. The editor's walk signs in
// and opens the first proof's comments; the test replies to a comment with files picked in the
// open panel, and downloads them back into a folder picked in the folder panel (both panels in
// their test mode, answering with the test's folder). Pictures: build/screenshots/reply-road/.
#include "Support/BusProgram.h"
#include "Support/HostControlCalls.h"
#include "Support/SuiteOnService.h"
#include "standins/ServiceProcess.h"

#include "Platform/Deployment.h"
#include "Platform/HostAutomationOverDBus.h"
#include "Platform/SecretServiceKeychain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString screenshots = QStringLiteral(SCREENSHOTS_DIR "/reply-road");
const QString replyText = QStringLiteral("Held it two more seconds, see the frames attached.");

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class ReplyRoadTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(m_service.start(), qPrintable(m_service.errorString()));
        // Settings of its own: the other panel roads may run beside it.
        pointSuiteAtService(m_service.url(), QStringLiteral(CONTAINER_PATH), &m_configuration);
        QDir(screenshots).removeRecursively();

        // The files to pick (one is removed again before sending), one with a space in its name
        // and one with bytes that are not text. The open panel answers with them all, the folder
        // panel with their folder, where the downloads come as new files beside them.
        QVERIFY(m_folder.isValid() && m_bin.isValid());
        m_files = {{QStringLiteral("cut notes.txt"), QByteArray("Hold the logo until 14.5 s.\n")},
                   {QStringLiteral("dropped.txt"), QByteArray("not sent")},
                   {QStringLiteral("frame.bin"), QByteArray("\x00\x01\xfe\xff frame", 10)}};
        for (const auto &[name, content] : m_files)
            QVERIFY(writeFile(m_folder.filePath(name), content));
        qputenv("QUORVELLA_FILE_PANEL_TEST_FOLDER", m_folder.path().toUtf8());
        // The desktop's opener, in place: it only tells which folder it was asked to show.
        const QString opener = m_bin.filePath(QStringLiteral("xdg-open"));
        QVERIFY(writeFile(opener, "#!/bin/sh\necho \"Opened: $1\"\n"));
        QVERIFY(QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        qputenv("PATH", m_bin.path().toUtf8() + ':' + qgetenv("PATH"));
    }

    void aReplyWithAttachmentsIsSentAndDownloadedBack()
    {
        BusProgram host(QStringLiteral(STANDIN_HOST_PATH), Platform::HostAutomationBus::serviceName());
        host.process().setArguments({"--walk", QDir(screenshots).filePath("walk"), "--extensions",
                                     QStringLiteral(EXTENSIONS_DIR)});
        QVERIFY2(host.start(), qPrintable(host.output()));
        QTRY_VERIFY2_WITH_TIMEOUT(host.output().contains("walk: screenshots in"), qPrintable(host.output()), 120000);
        QVERIFY2(host.output().contains("walk: comments of every state"), qPrintable(host.output()));
        const QString card = QStringLiteral("commentCard_c-101/");
        QCOMPARE(call<QString>("ItemProperty", card.chopped(1), "replyCount"), QStringLiteral("2"));

        // The composer opens at the card's foot; the text is typed; the open panel's three files
        // become chips, and one is removed again.
        QVERIFY(!call<bool>("HasItem", card + "composerBox"));
        QVERIFY(call<bool>("ScrollIntoView", card + "replyButton"));
        QVERIFY(call<bool>("ClickItem", card + "replyButton"));
        QTRY_VERIFY(call<bool>("HasItem", card + "composerBox"));
        QVERIFY(call<bool>("ScrollIntoView", card + "composerBox"));
        QVERIFY(call<bool>("HasItem", card + "replyPlaceholder"));
        QCOMPARE(call<QString>("ItemProperty", card + "sendButton", "enabled"), QStringLiteral("false"));
        QVERIFY(call<bool>("TypeText", card + "replyEditor", replyText));
        QTRY_COMPARE(call<QString>("ItemProperty", card + "replyEditor", "text"), replyText);
        QVERIFY(!call<bool>("HasItem", card + "replyPlaceholder"));
        QCOMPARE(call<QString>("ItemProperty", card + "sendButton", "enabled"), QStringLiteral("true"));
        QVERIFY(call<bool>("ClickItem", card + "addAttachmentsButton"));
        QTRY_VERIFY(call<bool>("HasItem", card + "chip_2"));
        // The chips are made at once and placed when the row is laid out for the next frame:
        // until then each lies on the first, and a click meant for the second would hit it.
        QTRY_VERIFY(call<QString>("ItemProperty", card + "chip_1", "x") != QLatin1String("0")
                    || call<QString>("ItemProperty", card + "chip_1", "y") != QLatin1String("0"));
        // The chips grew the composer, maybe past the list's foot.
        QVERIFY(call<bool>("ScrollIntoView", card + "removeAttachment_1"));
        QVERIFY(call<bool>("ClickItem", card + "removeAttachment_1"));
        QTRY_VERIFY(!call<bool>("HasItem", card + "chip_1"));
        QVERIFY(call<bool>("HasItem", card + "chip_0"));
        QVERIFY(call<bool>("ScrollIntoView", card + "composerBox"));
        QVERIFY(call<bool>("Screenshot", QDir(screenshots).filePath("composer.png")));

        // Sent: the service holds the reply under c-101 with the two files; the card shows it and
        // the composer is closed and empty again.
        QVERIFY(call<bool>("ClickItem", card + "sendButton"));
        QJsonObject reply;
        QTRY_VERIFY_WITH_TIMEOUT((reply = sentReply()).value("attachments").toArray().size() == 2, 20000);
        QCOMPARE(reply.value("text").toString(), replyText);
        QCOMPARE(reply.value("user").toObject().value("id").toString(), QStringLiteral("u-alice"));
        QCOMPARE(reply.value("isPrivate").toBool(), false);
        const QJsonArray attachments = reply.value("attachments").toArray();
        QCOMPARE(attachments.at(0).toObject().value("name").toString(), m_files.at(0).first);
        QCOMPARE(attachments.at(0).toObject().value("size").toInt(), m_files.at(0).second.size());
        QCOMPARE(attachments.at(1).toObject().value("name").toString(), m_files.at(2).first);
        QCOMPARE(attachments.at(1).toObject().value("size").toInt(), m_files.at(2).second.size());

        const QString shown = QStringLiteral("reply_%1/").arg(reply.value("id").toString());
        QTRY_COMPARE_WITH_TIMEOUT(call<QString>("ItemProperty", card.chopped(1), "replyCount"), QStringLiteral("3"), 20000);
        QTRY_VERIFY(call<bool>("HasItem", card + shown + "attachmentsButton"));
        QCOMPARE(call<QString>("ItemProperty", card + shown + "replyText", "text"), replyText);
        QVERIFY(!call<bool>("HasItem", card + "composerBox"));
        QVERIFY(!call<bool>("HasItem", card + "sendingLayer"));

        // The reply's attachments sheet lists both files; Download with both checked asks for a
        // folder, writes both there, and shows the folder.
        QVERIFY(call<bool>("ScrollIntoView", card + shown.chopped(1)));
        QVERIFY(call<bool>("Screenshot", QDir(screenshots).filePath("reply.png")));
        QVERIFY(call<bool>("ClickItem", card + shown + "attachmentsButton"));
        QTRY_VERIFY(call<bool>("HasItem", "attachmentsSheet"));
        QCOMPARE(call<QString>("ItemProperty", "attachmentsSheet/attachmentsTable", "count"), QStringLiteral("2"));
        QVERIFY(call<bool>("ClickItem", "attachmentsSheet/selectAllButton"));
        QTRY_COMPARE(call<QString>("ItemProperty", "attachmentsSheet/downloadButton", "enabled"), QStringLiteral("true"));
        QVERIFY(call<bool>("ScreenshotWindow", "attachmentsSheet", QDir(screenshots).filePath("sheet.png")));
        QVERIFY(call<bool>("ClickItem", "attachmentsSheet/downloadButton"));
        QTRY_VERIFY(!call<bool>("HasItem", "attachmentsSheet"));
        QTRY_VERIFY2(host.output().contains("Opened: " + QUrl::fromLocalFile(m_folder.path()).toString()),
                     qPrintable(host.output()));
        QMap<QString, QByteArray> downloaded;
        for (const QFileInfo &file : QDir(m_folder.path()).entryInfoList(QDir::Files | QDir::Hidden))
            downloaded.insert(file.fileName(), readFile(file.filePath()));
        for (const auto &[name, content] : m_files)
            QCOMPARE(downloaded.take(name), content); // the picked files stay as they were
        QCOMPARE(downloaded.size(), 2);
        QCOMPARE(QSet<QByteArray>(downloaded.cbegin(), downloaded.cend()),
                 (QSet<QByteArray>{m_files.at(0).second, m_files.at(2).second}));
        QCOMPARE(call<QString>("ItemProperty", card + shown + "attachmentsButton", "downloading"), QStringLiteral("false"));
        QVERIFY(!QFileInfo::exists(QDir(screenshots).filePath("walk/failure.png")));

        call("ClosePanel");
        QTRY_VERIFY_WITH_TIMEOUT(!BusProgram::isOwned(Platform::Deployment::suiteIdentifier()), 10000);
    }

    // Headless scripts/run walks the same road: the walk replies with the folder's two files and
    // downloads them back beside them.
    void theWalkRepliesAndDownloadsBack()
    {
        // Signed out, a fresh service and settings: the walk starts where a first run does.
        Platform::SecretServiceKeychain(Platform::Deployment::keychainAccessGroup()).deleteItem(Platform::Deployment::keychainKey());
        Platform::SecretServiceKeychain::waitForPendingJobs();
        QVERIFY(m_service.reset());
        QTemporaryDir configuration;
        qputenv("XDG_CONFIG_HOME", configuration.path().toUtf8());
        QTemporaryDir folder;
        QVERIFY(writeFile(folder.filePath("notes.txt"), "Two more seconds.\n"));
        QVERIFY(writeFile(folder.filePath("frame.bin"), QByteArray("\xff\x00 frame", 8)));
        qputenv("QUORVELLA_FILE_PANEL_TEST_FOLDER", folder.path().toUtf8());
        const QString pictures = QDir(screenshots).filePath("walk-reply");
        BusProgram host(QStringLiteral(STANDIN_HOST_PATH), Platform::HostAutomationBus::serviceName());
        host.process().setArguments({"--walk", pictures, "--walk-reply", "--exit-after-walk", "--extensions",
                                     QStringLiteral(EXTENSIONS_DIR)});
        QVERIFY2(host.start(), qPrintable(host.output()));
        QVERIFY2(host.waitForExit(120000), qPrintable(host.output()));
        QVERIFY2(host.process().exitCode() == 0 && host.output().contains("walk: reply's attachments downloaded"),
                 qPrintable(host.output()));
        for (const char *name : {"reply-composer.png", "reply.png", "reply-attachments.png"})
            QVERIFY2(QFileInfo::exists(QDir(pictures).filePath(name)), name);

        const QStringList files = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
        QCOMPARE(files, (QStringList{"frame(1).bin", "frame.bin", "notes(1).txt", "notes.txt"}));
        QCOMPARE(readFile(folder.filePath("frame(1).bin")), readFile(folder.filePath("frame.bin")));
        QCOMPARE(readFile(folder.filePath("notes(1).txt")), readFile(folder.filePath("notes.txt")));
    }

private:
    // The reply to c-101 the test sent, as the service holds it; empty until there is one.
    QJsonObject sentReply()
    {
        const auto answer = m_service.request("GET", QStringLiteral("/api/proofs/p-1001/comments"), {}, m_service.token());
        for (const QJsonValue &comment : QJsonDocument::fromJson(answer.body).array())
            if (comment[u"parentCommentId"].toString() == u"c-101" && comment[u"text"].toString() == replyText)
                return comment.toObject();
        return {};
    }

    QTemporaryDir m_configuration;
    QTemporaryDir m_folder;
    QTemporaryDir m_bin;
    QList<std::pair<QString, QByteArray>> m_files;
    StandinTesting::ServiceProcess m_service;
};

QTEST_MAIN(ReplyRoadTest)
#include "tst_replyroad.moc"
