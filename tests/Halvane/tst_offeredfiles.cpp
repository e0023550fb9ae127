// Files offered to the hidden page: the page reads each one once, as the Base64 text of the bytes
// the offer named, at its own address, in its own profile only, and never a shorter text. The
// engine under the page keeps its standard settings.

#include "SDKClientTestSupport.h"

#include "Halvane/Bridge/ScriptPage.h"
#include "Halvane/WebEngineSetup.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

using namespace Halvane;

namespace {

// The text the page's call of `body` with `arguments` settled with, "<failed>" when it settled
// otherwise, or "<no answer>" after two minutes (a large file on a busy machine takes a while).
QString answerOf(Bridge::ScriptPage &page, const QString &body, const QVariantMap &arguments = {})
{
    std::optional<ScriptOutcome> outcome;
    const FrameGuard guard;
    page.call(body, arguments, guard([&](const ScriptOutcome &settled) { outcome = settled; }));
    if (!spinUntil([&] { return outcome.has_value(); }, 120000))
        return QStringLiteral("<no answer>");
    if (const auto *text = std::get_if<QString>(&*outcome))
        return *text;
    return QStringLiteral("<failed>");
}

// What the page got when it read `address` with `method`: "text:" and the text, or "refused". A
// GET goes through the bridge's reader unless `raw`, which sends one request to the address as it is.
QString readInPage(Bridge::ScriptPage &page, const QUrl &address, const QString &method = QStringLiteral("GET"),
                   bool raw = false)
{
    const QString body = method == u"GET" && !raw
                             ? QStringLiteral("return __quorvellaBridge.textOfOffered(address)"
                                              "    .then(text => 'text:' + text, () => 'refused');")
                             : QStringLiteral("return new Promise(resolve => {"
                                              "    const request = new XMLHttpRequest();"
                                              "    request.open(method, address);"
                                              "    request.onload = () => resolve(request.status === 200 ? 'text:' + request.responseText : 'refused');"
                                              "    request.onerror = () => resolve('refused');"
                                              "    request.send(method === 'GET' ? null : 'x');"
                                              "});");
    return answerOf(page, body, {{QStringLiteral("address"), address.toString()}, {QStringLiteral("method"), method}});
}

// The file at `path`, open for reading, as the operations offer it.
std::unique_ptr<QFile> opened(const QString &path)
{
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly))
        qFatal("cannot open a test file");
    return file;
}

bool loadPage(Bridge::ScriptPage &page)
{
    bool ready = false;
    const QObject waiting; // the connection ends with the wait
    QObject::connect(&page, &Bridge::ScriptPage::ready, &waiting, [&] { ready = true; });
    page.load(QString(), QString(), QUrl(QStringLiteral("http://127.0.0.1:9/")));
    return spinUntil([&] { return ready; });
}

// The environment a child started now sees, as "name=value" entries; none when it did not run.
std::optional<QStringList> environmentOfChild()
{
    QProcess child;
    child.start(QStringLiteral("/usr/bin/env"), {QStringLiteral("-0")});
    if (!child.waitForFinished(60000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return std::nullopt;
    return QString::fromLocal8Bit(child.readAllStandardOutput()).split(u'\0', Qt::SkipEmptyParts);
}

// How `environment` differs from `before`: "+entry" for each entry added, "-entry" for each one gone.
QStringList changes(const QStringList &before, const QStringList &environment)
{
    QStringList changed;
    for (const QString &entry : environment)
        if (!before.contains(entry))
            changed.append(u'+' + entry);
    for (const QString &entry : before)
        if (!environment.contains(entry))
            changed.append(u'-' + entry);
    return changed;
}

QByteArray bytesOfLength(qsizetype length)
{
    QByteArray bytes(length, Qt::Uninitialized);
    for (qsizetype i = 0; i < length; ++i)
        bytes[i] = char((i * 2654435761u) >> 24);
    return bytes;
}

} // namespace

class TestOfferedFiles : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<Bridge::ScriptPage> m_page;
    QTemporaryDir m_folder;
    QStringList m_environmentBefore; // before the process made any web-engine object
    QStringList m_changedByPreparing;

    QString file(const QString &name, const QByteArray &bytes) { return writeTestFile(m_folder, name, bytes); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        m_environmentBefore = QProcessEnvironment::systemEnvironment().toStringList();
        // Taken before the engine starts: when it does, it sets a graphics driver switch of its own.
        prepareWebEngine();
        m_changedByPreparing = changes(m_environmentBefore, QProcessEnvironment::systemEnvironment().toStringList());
        m_page = std::make_unique<Bridge::ScriptPage>(QStringList{});
        QVERIFY(loadPage(*m_page));
    }

    void cleanupTestCase() { m_page.reset(); }

    void pageReadsTheBase64OfTheOfferedBytes_data()
    {
        QTest::addColumn<qsizetype>("length");
        QTest::addColumn<qsizetype>("offered"); // the size the offer names; the file holds `length`
        QTest::addColumn<int>("parts");         // 0: as the size suits
        QTest::newRow("empty") << qsizetype(0) << qsizetype(0) << 0;
        QTest::newRow("one byte: two fill characters") << qsizetype(1) << qsizetype(1) << 0;
        QTest::newRow("two bytes: one fill character") << qsizetype(2) << qsizetype(2) << 0;
        QTest::newRow("whole groups") << qsizetype(3) << qsizetype(3) << 0;
        // The text is made in blocks: several of them, the last one short and with fill.
        QTest::newRow("several blocks") << qsizetype(2 * 3 * 256 * 1024 + 7) << qsizetype(2 * 3 * 256 * 1024 + 7) << 0;
        QTest::newRow("file grew since the offer: the offered bytes") << qsizetype(5000) << qsizetype(4001) << 0;
        // Parts read at once, joined in order; only the last one has fill.
        QTest::newRow("three parts of several blocks") << qsizetype(5 * 3 * 256 * 1024 + 1) << qsizetype(5 * 3 * 256 * 1024 + 1) << 3;
        QTest::newRow("parts not a whole number of groups") << qsizetype(10) << qsizetype(10) << 3;
        QTest::newRow("more parts than bytes") << qsizetype(2) << qsizetype(2) << 4;
        QTest::newRow("empty, in parts") << qsizetype(0) << qsizetype(0) << 2;
    }

    void pageReadsTheBase64OfTheOfferedBytes()
    {
        QFETCH(qsizetype, length);
        QFETCH(qsizetype, offered);
        QFETCH(int, parts);
        const QByteArray bytes = bytesOfLength(length);
        const QUrl address =
            m_page->offerFile(opened(file(QStringLiteral("movie-%1.mov").arg(length), bytes)), offered, parts);
        QCOMPARE(readInPage(*m_page, address), QStringLiteral("text:") + QString::fromLatin1(bytes.first(offered).toBase64()));
    }

    // A large file in several parts arrives whole. The text is checked by its digest, made in the page.
    void largeFileInPartsArrivesWhole()
    {
        const QByteArray bytes = bytesOfLength(60 * 1024 * 1024 + 2);
        const QUrl address = m_page->offerFile(opened(file(QStringLiteral("large.mov"), bytes)), bytes.size(), 6);
        const QString answer = answerOf(
            *m_page,
            QStringLiteral("const text = await __quorvellaBridge.textOfOffered(address);"
                           "const digest = await crypto.subtle.digest('SHA-256', new TextEncoder().encode(text));"
                           "return text.length + ':' + Array.from(new Uint8Array(digest),"
                           "    b => b.toString(16).padStart(2, '0')).join('');"),
            {{QStringLiteral("address"), address.toString()}});
        const QByteArray text = bytes.toBase64();
        QCOMPARE(answer, QStringLiteral("%1:%2").arg(text.size()).arg(QString::fromLatin1(
                             QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex())));
    }

    // The engine's standard settings: no page, not even the hidden one, is handed the script
    // engine's collector (a known aid to exploiting the engine).
    void pageHasNoCollector()
    {
        QCOMPARE(answerOf(*m_page, QStringLiteral("return typeof gc + ' ' + typeof globalThis.gc;")),
                 QStringLiteral("undefined undefined"));
    }

    // Readying the engine leaves the environment alone: the engine's switches that the programs
    // this process starts afterwards see are the ones it started with, and their own pages have no
    // collector either.
    void environmentIsLeftAsItWas()
    {
        QVERIFY2(m_changedByPreparing.isEmpty(), qPrintable(m_changedByPreparing.join(u' ')));
        const std::optional<QStringList> ofChild = environmentOfChild();
        QVERIFY2(ofChild, "env did not run");
        const QStringList engineSwitches = changes(m_environmentBefore, *ofChild).filter(QStringLiteral("QTWEBENGINE_"));
        QVERIFY2(engineSwitches.isEmpty(), qPrintable(engineSwitches.join(u' ')));

        QProcess child; // this test program again, with pages of its own
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("pageHasNoCollector")});
        QVERIFY2(child.waitForFinished(120000), "the child test program did not end within 2 minutes");
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
    }

    void fileThatShrankIsNotReadShort_data()
    {
        QTest::addColumn<int>("parts");
        QTest::newRow("one part") << 1;
        QTest::newRow("the last of three parts") << 3;
    }

    void fileThatShrankIsNotReadShort()
    {
        QFETCH(int, parts);
        const QString path = file(QStringLiteral("shrinking.mov"), bytesOfLength(4 * 3 * 256 * 1024));
        const QUrl address = m_page->offerFile(opened(path), 4 * 3 * 256 * 1024, parts);
        QFile shrink(path);
        QVERIFY(shrink.resize(3 * 3 * 256 * 1024 + 10)); // the first blocks are there, the rest is not
        QCOMPARE(readInPage(*m_page, address), QStringLiteral("refused"));
    }

    void offerIsReadOnceAndOnlyWhileItStands_data()
    {
        QTest::addColumn<QString>("before"); // what happens to the offer before the page reads it
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("read");   // what the page then gets
        QTest::newRow("read once") << "nothing" << "GET" << "text:";
        QTest::newRow("read again") << "read" << "GET" << "refused";
        QTest::newRow("one of its parts read already") << "part read" << "GET" << "refused";
        QTest::newRow("withdrawn") << "withdrawn" << "GET" << "refused";
        QTest::newRow("another address") << "guessed" << "GET" << "refused";
        QTest::newRow("a part it does not have") << "more parts" << "GET" << "refused";
        QTest::newRow("not a GET") << "nothing" << "POST" << "refused";
    }

    void offerIsReadOnceAndOnlyWhileItStands()
    {
        QFETCH(QString, before);
        QFETCH(QString, method);
        QFETCH(QString, read);
        const QByteArray bytes("movie, in two parts");
        QUrl address = m_page->offerFile(opened(file(QStringLiteral("once.mov"), bytes)), bytes.size(), 2);
        QCOMPARE(address.query(), QStringLiteral("parts=2"));
        if (before == u"read") {
            QCOMPARE(readInPage(*m_page, address), QStringLiteral("text:") + QString::fromLatin1(bytes.toBase64()));
        } else if (before == u"part read") {
            QUrl part = address;
            part.setQuery(QStringLiteral("part=1"));
            QVERIFY(readInPage(*m_page, part, QStringLiteral("GET"), true).startsWith(u"text:"));
        } else if (before == u"withdrawn") {
            m_page->withdrawFile(address);
        } else if (before == u"guessed") {
            const QString name = address.path();
            address.setPath(name.chopped(1) + (name.endsWith(u'0') ? u'1' : u'0'));
        } else if (before == u"more parts") {
            address.setQuery(QStringLiteral("parts=3"));
        }
        if (method != u"GET") // to a part the offer has, sent as it is
            address.setQuery(QStringLiteral("part=0"));
        const QString expected = read == u"text:" ? read + QString::fromLatin1(bytes.toBase64()) : read;
        QCOMPARE(readInPage(*m_page, address, method), expected);
    }

    void anotherPageCannotReadIt()
    {
        Bridge::ScriptPage other(QStringList{});
        QVERIFY(loadPage(other));
        const QByteArray bytes("not yours");
        const QUrl address = m_page->offerFile(opened(file(QStringLiteral("mine.mov"), bytes)), bytes.size());
        QCOMPARE(readInPage(other, address), QStringLiteral("refused"));
        // The offer still stands for the page it was made for.
        QCOMPARE(readInPage(*m_page, address), QStringLiteral("text:") + QString::fromLatin1(bytes.toBase64()));
    }
};

QUORVELLA_WEBENGINE_TEST_MAIN(TestOfferedFiles)
#include "tst_offeredfiles.moc"
