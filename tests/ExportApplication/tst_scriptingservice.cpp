// The scripting model on a private session bus: descriptors cross the bus whole, failures come back
// as script errors, and arguments that are not descriptors are refused.
#include "ExportApplication/DocumentController/DocumentController.h"
#include "ExportApplication/Scripting/DescriptorConversions.h"
#include "ExportApplication/Scripting/MakeCommand.h"
#include "ExportApplication/Scripting/ScriptingDictionary.h"
#include "ExportApplication/Scripting/ScriptingModel.h"
#include "ExportApplication/Scripting/ScriptingService.h"

#include "ExportApplication/ExportLimits.h"
#include "ExportApplication/Scripting/MovieReaders.h"
#include "Support/ChildProcesses.h"
#include "Support/StalledDisk.h"
#include "Platform/Deployment.h"
#include "Support/StdoutCapture.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QTemporaryDir>
#include "CraftedMovies.h"
#include "DescriptorTesting.h"
#include "ServedScriptingModel.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <QDir>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Scripting;

namespace {

Descriptor makeParameters(const QString &name, const QVariantMap &metadata = {{kFCPXShareMetadataKeyShareID, "share 7"}})
{
    return Bus::makeParameters(Dictionary::assetClass, {{"name", name}, {"metadata", metadata}});
}

// The nodes of a record of `count` fields, keyed 1, 2, 3 ..., each a short text.
Bus::Nodes wideRecord(qsizetype count)
{
    Bus::Nodes nodes{{2, DescType::record, {}, 0, quint32(count)}};
    for (qsizetype i = 1; i <= count; ++i)
        nodes.append({0, DescType::utf8Text, "v", quint32(i), 0});
    return nodes;
}

// How long a test waits for an answer: only a hung service takes this long. How fast an oversized
// call is refused is measured by the descriptor benchmark, not here, so a busy machine cannot fail it.
constexpr int answerWaitMs = 120000;

// The script error of an answer, or none for a reply.
ScriptReply replyOf(const QDBusMessage &answer)
{
    if (answer.type() != QDBusMessage::ErrorMessage)
        return {};
    if (answer.errorName() != Bus::errorName())
        return ScriptReply{Descriptor(), 1, answer.errorName() + u' ' + answer.errorMessage()};
    return Bus::replyFromError(answer.errorMessage());
}

// Calls `method` of the service with the nodes of its arguments, as any caller on the bus can.
ScriptReply callWith(const QString &method, const QList<Bus::Nodes> &arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(Platform::Deployment::exportIdentifier(), Bus::objectPath(),
                                                       Bus::interfaceName(), method);
    for (const Bus::Nodes &nodes : arguments)
        call << QVariant::fromValue(nodes);
    return replyOf(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("editor"))
                       .call(call, QDBus::Block, answerWaitMs));
}

// A description whose elements nest `depth` deep, whose root has `attributes` attributes, with
// `nodes` elements, attributes and texts in all, padded with white space to `bytes` when it is shorter.
QByteArray description(int depth, int attributes, qsizetype nodes, qsizetype bytes = 0)
{
    QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE fcpxml>\n<fcpxml";
    for (int i = 0; i < attributes; ++i)
        text += " a" + QByteArray::number(i) + "=\"v\"";
    text += ">" + QByteArray("<n>").repeated(depth - 2);
    for (qsizetype counted = 1 + attributes + depth - 2; counted < nodes; ++counted)
        text += "<e/>"; // at the deepest level
    text += QByteArray("</n>").repeated(depth - 2) + "</fcpxml>";
    return text + QByteArray(qMax<qsizetype>(0, bytes - text.size()), '\n');
}

// An asset collection of `count` lines.
QByteArray collection(const QString &folder, qsizetype count)
{
    QByteArrayList lines;
    for (qsizetype i = 0; i < count; ++i)
        lines.append(QUrl::fromLocalFile(QStringLiteral("%1/clip %2.mov").arg(folder).arg(i)).toEncoded());
    return lines.join('\n');
}

// A well-formed description whose root holds `inside` and has `attributes` attributes, each value `value`.
QByteArray descriptionHolding(const QByteArray &inside, int attributes = 0, const QByteArray &value = "v")
{
    QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE fcpxml>\n<fcpxml";
    for (int i = 0; i < attributes; ++i)
        text += " a" + QByteArray::number(i) + "=\"" + value + '"';
    return text + '>' + inside + "</fcpxml>";
}

// `count` texts that look like attributes: k0="v" k1="v" ...
QByteArray attributeLookalikes(int count)
{
    QByteArray text;
    for (int i = 0; i < count; ++i)
        text += " k" + QByteArray::number(i) + "=\"v\"";
    return text;
}

QDBusMessage callOf(const QString &method, const Descriptor &argument)
{
    QDBusMessage call = QDBusMessage::createMethodCall(Platform::Deployment::exportIdentifier(), Bus::objectPath(),
                                                       Bus::interfaceName(), method);
    call << QVariant::fromValue(Bus::flatten(argument));
    return call;
}

} // namespace

class TestScriptingService : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        qputenv("QUORVELLA_APPLICATION_PATH", MOVIE_READER_DIR); // the reader this build made
        m_served = std::make_unique<ServedScriptingModel>(m_folder.path());
        QVERIFY(m_served->registered());
        m_client.emplace(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("editor")));
    }

    void cleanupTestCase()
    {
        m_served.reset();
    }

    void treesSurviveTheirNodes_data()
    {
        QTest::addColumn<Descriptor>("descriptor");
        Descriptor nested = Descriptor::list();
        nested.insert(scriptingUserDefinedRecordDescriptor({{"k", "v"}, {"n", 5}}), 0);
        nested.insert(Descriptor::list(), 0);
        nested.insert(Descriptor::int64(-3), 0);
        QTest::newRow("text") << Descriptor::text("clip");
        QTest::newRow("null") << Descriptor();
        QTest::newRow("nested") << nested;
        QTest::newRow("specifier") << makeParameters("x");
    }

    void treesSurviveTheirNodes()
    {
        QFETCH(Descriptor, descriptor);
        QCOMPARE(Bus::unflatten(Bus::flatten(descriptor)), std::optional<Descriptor>(descriptor));
    }

    void nodesThatAreNoTree_data()
    {
        QTest::addColumn<Bus::Nodes>("nodes");
        QTest::newRow("empty") << Bus::Nodes();
        QTest::newRow("missing children") << Bus::Nodes{{1, DescType::list, {}, 0, 3}, {0, DescType::unicodeText, {}, 0, 0}};
        QTest::newRow("left over") << Bus::Nodes{{0, DescType::null, {}, 0, 0}, {0, DescType::null, {}, 0, 0}};
        QTest::newRow("unknown kind") << Bus::Nodes{{9, DescType::null, {}, 0, 0}};
        QTest::newRow("value with children") << Bus::Nodes{{0, DescType::null, {}, 0, 1}, {0, DescType::null, {}, 0, 0}};
        Bus::Nodes deep;
        for (int i = 0; i < 100; ++i)
            deep.append({1, DescType::list, {}, 0, 1});
        deep.append({0, DescType::null, {}, 0, 0});
        QTest::newRow("too deep") << deep;
    }

    void nodesThatAreNoTree()
    {
        QFETCH(Bus::Nodes, nodes);
        QVERIFY(!Bus::unflatten(nodes));
    }

    void makeAndReadOverTheBus()
    {
        const ScriptReply made = m_client->make(makeParameters("clip one"));
        QVERIFY2(!made.failed(), qPrintable(made.errorString));
        QVERIFY(specifierFromDescriptor(made.result));

        const ScriptReply location = m_client->get(propertyOf(made.result, "locationInfo"));
        QVERIFY(!location.failed());
        QCOMPARE(scriptingUserDefinedRecordWithDescriptor(location.result).value("basename"), QVariant("clip one"));
        const ScriptReply metadata = m_client->get(propertyOf(made.result, "metadata"));
        QCOMPARE(scriptingUserDefinedRecordWithDescriptor(metadata.result).value(kFCPXShareMetadataKeyShareID),
                 QVariant("share 7"));
        QVERIFY(!m_client->set(propertyOf(made.result, "libraryInfo"), Descriptor::text("Library")).failed());
        QCOMPARE(m_client->get(propertyOf(made.result, "libraryInfo")).result, Descriptor::text("Library"));
        QCOMPARE(m_client->make(makeParameters("clip one")).result, made.result);
    }

    void failuresAreScriptErrors()
    {
        const ScriptReply noClass = m_client->make(Descriptor::record());
        QCOMPARE(noClass.errorNumber, ScriptError::parameterMissing);
        QCOMPARE(noClass.errorString, QStringLiteral("No object class specified."));
        const ScriptReply readOnly = m_client->set(propertyOf(m_client->make(makeParameters("c")).result, "duration"),
                                                   Descriptor::text("1/1s"));
        QCOMPARE(readOnly.errorNumber, ScriptError::accessNotAllowed);
        QCOMPARE(m_client->get(Descriptor::text("c")).errorNumber, ScriptError::noSuchObject);
    }

    void argumentsThatAreNoDescriptorAreRefused()
    {
        QDBusMessage call = QDBusMessage::createMethodCall(Platform::Deployment::exportIdentifier(), Bus::objectPath(),
                                                           Bus::interfaceName(), QStringLiteral("Get"));
        call << QVariant::fromValue(Bus::Nodes{{1, DescType::list, {}, 0, 5}});
        const QDBusMessage answer = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("editor"))
                                        .call(call, QDBus::Block, answerWaitMs);
        QCOMPARE(answer.type(), QDBusMessage::ErrorMessage);
        QCOMPARE(answer.errorName(), QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"));
    }

    // Each is refused before it is read, within the client's time limit, and the next call is
    // answered as usual.
    void oversizedRequestsAreRefused_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QList<Bus::Nodes>>("arguments");
        QTest::addColumn<QString>("limit");

        const Bus::Nodes attributes = Bus::flatten(Descriptor::record());
        QTest::newRow("a record of 300,000 fields") << "Get" << QList<Bus::Nodes>{wideRecord(300000)} << "at most 10000.";
        QTest::newRow("a name of a million characters")
            << "Make" << QList<Bus::Nodes>{Bus::flatten(makeParameters(QString(1000000, u'n'))), attributes}
            << "at most 65536 (64 KiB) in one value.";
        QVariantMap metadata;
        for (int i = 0; i < 40; ++i)
            metadata.insert(QStringLiteral("key %1").arg(i), QString(30000, u'm'));
        QTest::newRow("forty metadata texts of 30,000 characters")
            << "Make" << QList<Bus::Nodes>{Bus::flatten(makeParameters("clip", metadata)), attributes}
            << "at most 1048576 (1 MiB) in one descriptor.";
        QTest::newRow("a file address of 100,000 bytes")
            << "Open" << QList<Bus::Nodes>{{{0, DescType::fileURL, "file:///" + QByteArray(100000, 'f'), 0, 0}}}
            << "(64 KiB) in one value.";
    }

    void oversizedRequestsAreRefused()
    {
        QFETCH(QString, method);
        QFETCH(QList<Bus::Nodes>, arguments);
        QFETCH(QString, limit);

        const ScriptReply reply = callWith(method, arguments);
        QVERIFY2(reply.errorNumber == ScriptError::eventFailed, qPrintable(reply.errorString.left(300)));
        QVERIFY2(reply.errorString.contains(limit), qPrintable(reply.errorString.left(300)));

        const ScriptReply next = m_client->make(makeParameters("after " + method));
        QVERIFY2(!next.failed(), qPrintable(next.errorString));
    }

    void longValuesAreLoggedShortAndKeptWhole()
    {
        const QString name(30000, u'n'); // 60,000 bytes: within the limits
        StdoutCapture output;
        const ScriptReply made = m_client->make(makeParameters(name, {{"note", name}}));
        const QStringList lines = output.lines();
        QVERIFY2(!made.failed(), qPrintable(made.errorString));

        QVERIFY(!lines.filter(QStringLiteral("nameParameter: ")).isEmpty());
        const QString shown = QString(ExportLimits::loggedValueCharacters, u'n') + QStringLiteral("\u2026 (30000 characters)");
        for (const QString &line : lines.filter(QStringLiteral("nameParameter: ")) + lines.filter(QStringLiteral("metadataset: ")))
            QVERIFY2(line.contains(shown), qPrintable(line.left(300)));
        for (const QString &line : lines)
            QVERIFY2(!line.contains(QString(ExportLimits::loggedValueCharacters + 1, u'n')), qPrintable(line.left(300)));

        QCOMPARE(m_client->get(propertyOf(made.result, "name")).result, Descriptor::text(name));
        const ScriptReply metadata = m_client->get(propertyOf(made.result, "metadata"));
        QCOMPARE(scriptingUserDefinedRecordWithDescriptor(metadata.result).value("note"), QVariant(name));
    }

    void filesThatCannotBeRead_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        const QString unreadable = QStringLiteral("couldn\u2019t be opened: Permission denied");
        const QString notRegular = QStringLiteral("couldn\u2019t be opened: Not a regular file");
        const QString folder = QStringLiteral("couldn\u2019t be opened: Is a directory");
        QTest::newRow("collection one byte over the limit") << "large.assetcollection" << "large" << "more than 1048576 bytes (1 MiB)";
        QTest::newRow("collection that is a named pipe") << "pipe.assetcollection" << "pipe" << notRegular;
        QTest::newRow("collection that is a device behind a link") << "device.assetcollection" << "device" << notRegular;
        QTest::newRow("collection that is a folder") << "folder.assetcollection" << "folder" << folder;
        QTest::newRow("collection that cannot be read") << "unreadable.assetcollection" << "unreadable" << unreadable;
        QTest::newRow("description that is a named pipe") << "pipe.fcpxml" << "pipe" << notRegular;
        QTest::newRow("description that is a device behind a link") << "device.fcpxml" << "device" << notRegular;
        QTest::newRow("description that is a folder") << "folder.fcpxml" << "folder" << folder;
        QTest::newRow("description that cannot be read") << "unreadable.fcpxml" << "unreadable" << unreadable;
        QTest::newRow("movie that is a folder") << "folder.mov" << "folder" << folder;
        QTest::newRow("movie that is a named pipe") << "pipe.mov" << "pipe" << notRegular;
        QTest::newRow("nothing there") << "missing.fcpxml" << "missing" << "couldn\u2019t be opened because there is no such file.";
    }

    // Refused with the system's reason, without reading the file or waiting on it.
    void filesThatCannotBeRead()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        const QString path = m_folder.filePath(name);
        QFile::remove(path);
        QDir(path).removeRecursively();
        if (kind == "large") {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.resize(ExportLimits::collectionFileBytes + 1)); // sparse: nothing is written
        } else if (kind == "pipe") {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (kind == "device") {
            QVERIFY(QFile::link("/dev/zero", path));
        } else if (kind == "folder") {
            QVERIFY(QDir().mkpath(path));
        } else if (kind == "unreadable") {
            const QString denied = unreadableFile();
            if (denied.isEmpty())
                QSKIP("No file here that this user cannot read.");
            QVERIFY(denied == path || QFile::link(denied, path));
        }

        const ScriptReply reply = m_client->open(descriptorWithURL(QUrl::fromLocalFile(path)));
        QCOMPARE(reply.errorNumber, ScriptError::eventFailed);
        QVERIFY2(reply.errorString.contains(reason), qPrintable(reply.errorString));
        QVERIFY2(reply.errorString.contains(name), qPrintable(reply.errorString));
        QVERIFY(!m_client->make(makeParameters("after " + name)).failed());
    }

    // The editor shows the refusal to a person: a name can neither add a line to it nor make it read
    // in another order than it was written.
    void refusalsShowTheNameAsWritten()
    {
        const QString name = QStringLiteral("clip\nError: forged \u202Evom.fcpxml");
        const ScriptReply reply = m_client->open(descriptorWithURL(QUrl::fromLocalFile(m_folder.filePath(name))));
        QCOMPARE(reply.errorNumber, ScriptError::eventFailed);
        QVERIFY2(reply.errorString.contains(QStringLiteral("clip\\nError: forged \\u202Evom.fcpxml")),
                 qPrintable(reply.errorString));
        QVERIFY(!reply.errorString.contains(u'\n') && !reply.errorString.contains(QChar(0x202E)));
    }

    // A header compressed from 768 MiB of empty atoms: libavformat walks them one by one (100
    // million: 30 to 40 s) in the reader. Its reading ends at its processor time (or on a busy machine
    // its clock time), the open fails naming it, and a call sent right behind the open is answered.
    void aMovieTooSlowToReadIsRefused()
    {
        const QString path = m_folder.filePath(QStringLiteral("atoms.mov"));
        QVERIFY(CraftedMovies::writeMovie(path, CraftedMovies::compressedHeader(768 * 1024 * 1024)));

        QDBusConnection client = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("editor"));
        QDBusPendingCall open = client.asyncCall(callOf(QStringLiteral("Open"), descriptorWithURL(QUrl::fromLocalFile(path))),
                                                 answerWaitMs);
        QDBusPendingCall ping = client.asyncCall(callOf(QStringLiteral("Get"), Descriptor::text(QStringLiteral("ping"))),
                                                 answerWaitMs);
        open.waitForFinished();
        ping.waitForFinished();

        const ScriptReply opened = replyOf(open.reply());
        QCOMPARE(opened.errorNumber, ScriptError::eventFailed);
        const QString prefix = QStringLiteral("atoms.mov\u201d couldn\u2019t be opened: ");
        const QStringList refusals{QStringLiteral("reading it took more than %1 s of processor time.")
                                       .arg(ExportLimits::movieProcessorMs / 1000),
                                   QStringLiteral("reading it took more than %1 s.").arg(ExportLimits::movieClockMs / 1000)};
        QVERIFY2(std::any_of(refusals.begin(), refusals.end(),
                             [&](const QString &refusal) { return opened.errorString.endsWith(prefix + refusal); }),
                 qPrintable(opened.errorString));
        QCOMPARE(replyOf(ping.reply()).errorNumber, ScriptError::noSuchObject);
        QVERIFY(!m_client->make(makeParameters("after atoms.mov")).failed());
    }

    // A movie on a disk that does not answer (a network or FUSE file system gone quiet): its reader
    // waits inside a read and cannot end until the read returns. The open is refused once the
    // reading has waited its bound, the call behind it is answered while the disk still holds the
    // reader, and the reader is reaped once the disk answers, leaving no zombie.
    void aMovieOnADiskThatDoesNotAnswerIsRefused()
    {
        const QString backing = m_folder.filePath(QStringLiteral("backing.mov"));
        QFile movie(backing);
        QVERIFY(movie.open(QIODevice::WriteOnly) && movie.write(CraftedMovies::movie(CraftedMovies::Track())) > 0);
        movie.close();
        StalledDisk disk;
        QUORVELLA_MOUNT_STALLED_DISK(disk, backing);

        QDBusConnection client = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("editor"));
        QDBusPendingCall open = client.asyncCall(callOf(QStringLiteral("Open"), descriptorWithURL(QUrl::fromLocalFile(disk.moviePath()))),
                                                 answerWaitMs);
        QDBusPendingCall ping = client.asyncCall(callOf(QStringLiteral("Get"), Descriptor::text(QStringLiteral("ping"))),
                                                 answerWaitMs);
        QDBusPendingCallWatcher pinged(ping);
        QSignalSpy answered(&pinged, &QDBusPendingCallWatcher::finished);
        // Only a program held by the disk waits this long; the disk then answers and lets it go.
        const bool answeredWhileHeld = ping.isFinished() || answered.wait(60000);
        QVERIFY2(answeredWhileHeld, "the call behind the open was answered only once the disk answered");
        // Killed inside the disk's read, the reader waits there, unkillable, until the disk answers;
        // it gets there once it runs again after the kill, which a busy machine may delay.
        QStringList held;
        const auto heldByTheDisk = [&held] {
            held = readers();
            held.removeIf([](const QString &reader) { return !reader.endsWith(u" D"); });
            return !held.isEmpty();
        };
        QTRY_VERIFY2_WITH_TIMEOUT(heldByTheDisk(),
                                  qPrintable(QStringLiteral("no reader was held by the disk: ") + readers().join(u',')), 30000);
        disk.answer();
        QCOMPARE(replyOf(ping.reply()).errorNumber, ScriptError::noSuchObject);
        open.waitForFinished();
        const ScriptReply opened = replyOf(open.reply());
        QCOMPARE(opened.errorNumber, ScriptError::eventFailed);
        QVERIFY2(opened.errorString.endsWith(QStringLiteral("movie.mov\u201d couldn\u2019t be opened: its disk did not answer "
                                                            "within %1 s.")
                                                 .arg(ExportLimits::movieWaitMs / 1000)),
                 qPrintable(opened.errorString));
        // Reaped: gone, not even a zombie.
        const auto reaped = [&held] {
            return std::none_of(held.begin(), held.end(), [](const QString &reader) {
                return QFileInfo::exists(QStringLiteral("/proc/") + reader.section(u' ', 0, 0));
            });
        };
        QTRY_VERIFY2_WITH_TIMEOUT(reaped(), qPrintable(readers().join(u',')), 30000);
    }

    // A movie on a disk that answers every read, but each after 1.5 s: it is never quiet for the 2 s
    // that tell a disk that does not answer, and the 40 atoms before the movie would take a minute to
    // walk, one read each. The reading ends at its clock time, and the open fails saying that the
    // disk did not answer in time.
    void aMovieOnASlowDiskIsRefusedAtItsClockTime()
    {
        const QString backing = m_folder.filePath(QStringLiteral("slow-backing.mov"));
        const QByteArray atoms = CraftedMovies::atom("free", QByteArray(100 * 1024, '\0')).repeated(40);
        QVERIFY(CraftedMovies::writeMovie(backing, atoms + CraftedMovies::movie(CraftedMovies::Track())));
        StalledDisk disk;
        QUORVELLA_MOUNT_STALLED_DISK(disk, backing, QStringLiteral("1500"));

        QDBusConnection client = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("editor"));
        QDBusPendingCall open = client.asyncCall(callOf(QStringLiteral("Open"), descriptorWithURL(QUrl::fromLocalFile(disk.moviePath()))),
                                                 answerWaitMs);
        open.waitForFinished();
        const ScriptReply opened = replyOf(open.reply());
        QCOMPARE(opened.errorNumber, ScriptError::eventFailed);
        QVERIFY2(opened.errorString.endsWith(QStringLiteral("movie.mov\u201d couldn\u2019t be opened: its disk did not answer in "
                                                            "time: reading it took more than %1 s.")
                                                 .arg(ExportLimits::movieClockMs / 1000)),
                 qPrintable(opened.errorString));
        QVERIFY(!m_client->make(makeParameters("after the slow disk")).failed());
    }

    // Readers held by a disk that does not answer stay few: once ExportLimits::movieReadersHeld wait
    // there, an open of any movie is refused at once with the disk's text, without a reader of its
    // own. Once the disk answers and they are reaped, movies are read again.
    void opensPastTheHeldReadersAreRefusedAtOnce()
    {
        const QString backing = m_folder.filePath(QStringLiteral("held-backing.mov"));
        const QString plain = m_folder.filePath(QStringLiteral("plain.mov"));
        for (const QString &path : {backing, plain}) {
            QFile movie(path);
            QVERIFY(movie.open(QIODevice::WriteOnly) && movie.write(CraftedMovies::movie(CraftedMovies::Track())) > 0);
        }
        StalledDisk disk;
        QUORVELLA_MOUNT_STALLED_DISK(disk, backing);
        QDBusConnection client = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("editor"));
        const QString diskRefusal = QStringLiteral("couldn\u2019t be opened: its disk did not answer within %1 s.")
                                        .arg(ExportLimits::movieWaitMs / 1000);
        QList<QDBusPendingCall> opens;
        for (int i = 0; i < ExportLimits::movieReadersHeld; ++i)
            opens.append(client.asyncCall(callOf(QStringLiteral("Open"), descriptorWithURL(QUrl::fromLocalFile(disk.moviePath()))),
                                          answerWaitMs));
        for (QDBusPendingCall &open : opens) {
            open.waitForFinished();
            const ScriptReply opened = replyOf(open.reply());
            QVERIFY2(opened.errorString.endsWith(diskRefusal), qPrintable(opened.errorString));
        }
        QTRY_COMPARE_WITH_TIMEOUT(MovieReaders::held(), ExportLimits::movieReadersHeld, 30000);

        const auto ids = [](const QStringList &processes) {
            QStringList found;
            for (const QString &process : processes)
                found.append(process.section(u' ', 0, 0));
            return found;
        };
        const QStringList before = ids(readers());
        const ScriptReply refused = m_client->open(descriptorWithURL(QUrl::fromLocalFile(plain)));
        QVERIFY2(refused.errorString.endsWith(QStringLiteral("plain.mov\u201d ") + diskRefusal), qPrintable(refused.errorString));
        // No reader was started for it (one let go meanwhile may have ended).
        for (const QString &reader : ids(readers()))
            QVERIFY2(before.contains(reader), qPrintable(reader + QStringLiteral(" is new beside ") + before.join(u',')));
        QCOMPARE(m_client->get(Descriptor::text(QStringLiteral("ping"))).errorNumber, ScriptError::noSuchObject);

        disk.answer();
        QTRY_COMPARE_WITH_TIMEOUT(MovieReaders::held(), 0, 30000);
        const ScriptReply opened = m_client->open(descriptorWithURL(QUrl::fromLocalFile(plain)));
        QVERIFY2(!opened.failed(), qPrintable(opened.errorString));
    }

    // A disk that does not answer even a look at its file (a stat), as a network disk gone away:
    // the open is refused once the look has waited its bound, an asset's duration there is "n/a" by
    // then, and the call behind them is answered meanwhile. The threads left looking count as held
    // until the disk answers.
    void aDiskThatDoesNotAnswerLooksHoldsNoCall()
    {
        const QString backing = m_folder.filePath(QStringLiteral("looked-backing.mov"));
        QFile movie(backing);
        QVERIFY(movie.open(QIODevice::WriteOnly) && movie.write(CraftedMovies::movie(CraftedMovies::Track())) > 0);
        movie.close();
        StalledDisk disk;
        QUORVELLA_MOUNT_STALLED_DISK(disk, backing, QStringLiteral("looks"));
        const QString listing = m_folder.filePath(QStringLiteral("on-the-disk.assetcollection"));
        QFile collectionFile(listing);
        QVERIFY(collectionFile.open(QIODevice::WriteOnly) && collectionFile.write(QUrl::fromLocalFile(disk.moviePath()).toEncoded()) > 0);
        collectionFile.close();
        const ScriptReply listed = m_client->open(descriptorWithURL(QUrl::fromLocalFile(listing)));
        QVERIFY2(!listed.failed(), qPrintable(listed.errorString));
        const auto document = specifierFromDescriptor(listed.result);
        QVERIFY(document);
        const ObjectSpecifier asset{QStringLiteral("Document"), std::make_shared<ObjectSpecifier>(*document),
                                    QStringLiteral("assets"), ObjectSpecifier::Form::Index, qlonglong(0)};
        const Descriptor duration = specifierDescriptor(propertySpecifier(asset, QStringLiteral("duration")));

        QDBusConnection client = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("editor"));
        QDBusPendingCall open = client.asyncCall(callOf(QStringLiteral("Open"), descriptorWithURL(QUrl::fromLocalFile(disk.moviePath()))),
                                                 answerWaitMs);
        QDBusPendingCall looked = client.asyncCall(callOf(QStringLiteral("Get"), duration), answerWaitMs);
        QDBusPendingCall ping = client.asyncCall(callOf(QStringLiteral("Get"), Descriptor::text(QStringLiteral("ping"))),
                                                 answerWaitMs);
        QDBusPendingCallWatcher pinged(ping);
        QSignalSpy answered(&pinged, &QDBusPendingCallWatcher::finished);
        QVERIFY2(ping.isFinished() || answered.wait(60000), "the call behind the looks was answered only once the disk answered");
        QCOMPARE(replyOf(ping.reply()).errorNumber, ScriptError::noSuchObject);
        open.waitForFinished();
        looked.waitForFinished();
        const ScriptReply opened = replyOf(open.reply());
        QVERIFY2(opened.errorString.endsWith(QStringLiteral("movie.mov\u201d couldn\u2019t be opened: its disk did not answer within %1 s.")
                                                 .arg(ExportLimits::movieWaitMs / 1000)),
                 qPrintable(opened.errorString));
        QCOMPARE(Bus::unflatten(qdbus_cast<Bus::Nodes>(looked.reply().arguments().value(0))), std::optional(Descriptor::text("n/a")));
        QCOMPARE(MovieReaders::held(), 2);

        disk.answer();
        QTRY_COMPARE_WITH_TIMEOUT(MovieReaders::held(), 0, 30000);
        // There, and never loaded.
        QCOMPARE(m_client->get(duration).result, Descriptor::text("0/0s"));
    }

    // A collection or a description on a disk that does not answer its reads: the file is read off
    // the service's thread, the call behind the open is answered meanwhile, and the open is refused
    // once the read has waited its bound. The thread left reading counts as held until the disk
    // answers; then the same file opens.
    void aDiskThatDoesNotAnswerReadsHoldsNoCall_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("contents");
        QTest::newRow("description") << "description.fcpxml" << QByteArray("<?xml version=\"1.0\"?>\n<fcpxml version=\"1.10\"/>\n");
        QTest::newRow("collection") << "collection.assetcollection" << QUrl::fromLocalFile(m_folder.filePath("elsewhere.mov")).toEncoded();
    }

    void aDiskThatDoesNotAnswerReadsHoldsNoCall()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, contents);
        const QString backing = m_folder.filePath(QStringLiteral("read-backing"));
        QFile file(backing);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(contents) == contents.size());
        file.close();
        StalledDisk disk;
        QUORVELLA_MOUNT_STALLED_DISK(disk, backing);
        const QString path = disk.filePath(name);

        QDBusConnection client = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("editor"));
        QDBusPendingCall open = client.asyncCall(callOf(QStringLiteral("Open"), descriptorWithURL(QUrl::fromLocalFile(path))),
                                                 answerWaitMs);
        QDBusPendingCall ping = client.asyncCall(callOf(QStringLiteral("Get"), Descriptor::text(QStringLiteral("ping"))),
                                                 answerWaitMs);
        QDBusPendingCallWatcher pinged(ping);
        QSignalSpy answered(&pinged, &QDBusPendingCallWatcher::finished);
        QVERIFY2(ping.isFinished() || answered.wait(60000), "the call behind the open was answered only once the disk answered");
        QCOMPARE(replyOf(ping.reply()).errorNumber, ScriptError::noSuchObject);
        open.waitForFinished();
        const ScriptReply opened = replyOf(open.reply());
        QVERIFY2(opened.errorString.endsWith(name + QStringLiteral("\u201d couldn\u2019t be opened: its disk did not answer within %1 s.")
                                                        .arg(ExportLimits::movieWaitMs / 1000)),
                 qPrintable(opened.errorString));
        QCOMPARE(MovieReaders::held(), 1);

        disk.answer();
        QTRY_COMPARE_WITH_TIMEOUT(MovieReaders::held(), 0, 30000);
        const ScriptReply again = m_client->open(descriptorWithURL(QUrl::fromLocalFile(path)));
        QVERIFY2(!again.failed(), qPrintable(again.errorString));
    }

    void filesAtAndOverTheLimits_data()
    {
        using namespace ExportLimits;
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QString>("refusal"); // empty: opened, and loaded when it is XML

        const int depth = descriptionDepth;
        const int attributes = int(descriptionAttributes);
        const qsizetype nodes = descriptionNodes;
        const qint64 bytes = descriptionBytes;
        QTest::newRow("description at every limit") << "full.fcpxml" << description(depth, attributes, nodes, bytes) << "";
        QTest::newRow("description one byte over")
            << "bytes.fcpxml" << description(depth, attributes, nodes, bytes + 1) << "more than 524288 bytes (512 KiB)";
        QTest::newRow("description one level deeper")
            << "deep.fcpxml" << description(depth + 1, attributes, nodes) << "nest more than 256 deep";
        QTest::newRow("description of sixty thousand levels")
            << "deeper.fcpxml" << description(60000, 0, 60000) << "nest more than 256 deep";
        QTest::newRow("description one node more")
            << "nodes.fcpxml" << description(depth, attributes, nodes + 1) << "more than 50000 elements, attributes and texts";
        QTest::newRow("element of one attribute more")
            << "attributes.fcpxml" << description(2, attributes + 1, 200) << "more than 128 attributes";
        // 18 s for the reader alone at 30,000, growing with their square.
        QTest::newRow("element of 40,000 attributes")
            << "many.fcpxml" << description(2, 40000, 40000) << "more than 128 attributes";
        QTest::newRow("description that declares entities")
            << "entities.fcpxml"
            << QByteArray("<!DOCTYPE fcpxml [<!ENTITY e \"") + QByteArray(4000, 'e') + "\">]><fcpxml>" + QByteArray("&e;").repeated(100000) + "</fcpxml>"
            << "declares entities or attributes";
        QTest::newRow("description that is no XML") << "broken.fcpxml" << QByteArray("<fcpxml><") << "";
        // Only attributes count toward an element's limit, not what looks like them elsewhere.
        const QByteArray lookalikes = attributeLookalikes(attributes + 1);
        QTest::newRow("attribute lookalikes in a text")
            << "text.fcpxml" << descriptionHolding("<note>" + lookalikes + "</note>") << "";
        QTest::newRow("attribute lookalikes in a comment")
            << "comment.fcpxml" << descriptionHolding("<!--" + lookalikes + "-->") << "";
        QTest::newRow("attribute lookalikes in a CDATA section")
            << "cdata.fcpxml" << descriptionHolding("<![CDATA[<e " + lookalikes + ">]]>") << "";
        QTest::newRow("attribute lookalikes in a processing instruction")
            << "instruction.fcpxml" << descriptionHolding("<?note " + lookalikes + "?>") << "";
        QTest::newRow("attribute lookalikes in the text after a full element")
            << "after.fcpxml" << descriptionHolding(lookalikes, attributes) << "";
        QTest::newRow("element at the limit whose values hold '>'")
            << "quoted.fcpxml" << descriptionHolding({}, attributes, "a>b") << "";
        QTest::newRow("element of one attribute more whose values hold '>'")
            << "quoted-over.fcpxml" << descriptionHolding({}, attributes + 1, "a>b") << "more than 128 attributes";
        QTest::newRow("element of one attribute more, single-quoted")
            << "single.fcpxml" << descriptionHolding("<e" + attributeLookalikes(attributes + 1).replace('"', '\'') + "/>")
            << "more than 128 attributes";
        QTest::newRow("collection of one asset more")
            << "over.assetcollection" << collection(m_folder.path(), collectionAssets + 1) << QStringLiteral("lists more than %1 assets").arg(collectionAssets);
        QTest::newRow("collection of one asset more, ending with a line feed")
            << "over-ended.assetcollection" << collection(m_folder.path(), collectionAssets + 1) + '\n'
            << QStringLiteral("lists more than %1 assets").arg(collectionAssets);
        // Each opened at the limit is the current document, full, from then on.
        QTest::newRow("collection at the limit") << "full.assetcollection" << collection(m_folder.path(), collectionAssets) << "";
        QTest::newRow("collection at the limit, ending with a line feed")
            << "ended.assetcollection" << collection(m_folder.path(), collectionAssets) + '\n' << "";
        QTest::newRow("collection at the limit, with empty lines")
            << "spaced.assetcollection" << collection(m_folder.path(), collectionAssets).replace("\n", "\n\n") + "\n\n" << "";
    }

    // Over a limit: refused with a script error that names it, before any tree or asset is made of
    // it, and the service answers the next call as usual. At the limits: opened.
    void filesAtAndOverTheLimits()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, contents);
        QFETCH(QString, refusal);
        const QString path = m_folder.filePath(name);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(contents) == contents.size());
        file.close();

        const ScriptReply reply = m_client->open(descriptorWithURL(QUrl::fromLocalFile(path)));
        if (!refusal.isEmpty()) {
            QCOMPARE(reply.errorNumber, ScriptError::eventFailed);
            QVERIFY2(reply.errorString.contains(refusal) && reply.errorString.contains(name), qPrintable(reply.errorString));
            QVERIFY(!m_client->make(makeParameters("after " + name)).failed());
            return;
        }
        QVERIFY2(!reply.failed(), qPrintable(reply.errorString));
        if (name.endsWith(QLatin1String(".fcpxml"))) {
            const bool xml = contents.startsWith("<?xml");
            QCOMPARE(m_client->get(propertyOf(reply.result, "descriptionLoaded")).result, Descriptor::boolean(xml));
        } else {
            const auto document = specifierFromDescriptor(reply.result);
            QVERIFY(document);
            const ObjectSpecifier last{QStringLiteral("Document"), std::make_shared<ObjectSpecifier>(*document),
                                       QStringLiteral("assets"), ObjectSpecifier::Form::Index,
                                       qlonglong(ExportLimits::collectionAssets - 1)};
            const ScriptReply lastName = m_client->get(specifierDescriptor(propertySpecifier(last, QStringLiteral("name"))));
            QCOMPARE(lastName.result, Descriptor::text(QStringLiteral("clip %1").arg(ExportLimits::collectionAssets - 1)));
            // The opened document is the current one now, and has no room for one more.
            const ScriptReply made = m_client->make(makeParameters(QStringLiteral("one more")));
            QCOMPARE(made.errorNumber, ScriptError::eventFailed);
            QVERIFY2(made.errorString.contains(QStringLiteral("holds %1 assets, the most a document holds.").arg(ExportLimits::collectionAssets)),
                     qPrintable(made.errorString));
        }
    }

    void aMissingProgramIsAnError()
    {
        m_served.reset();
        const ScriptReply reply = m_client->get(Descriptor::text("x"));
        QCOMPARE(reply.errorNumber, ScriptError::eventFailed);
        QVERIFY(!reply.errorString.isEmpty());
    }

private:
    // The movie readers this process started that have not been reaped.
    static QStringList readers() { return childProcesses(QStringLiteral("quorvella-movie")); }

    // A regular file this user cannot open for reading, or none. Root reads any file by its mode
    // alone, but the kernel refuses to open a write-only attribute of its devices for reading.
    QString unreadableFile()
    {
        if (::geteuid() != 0) {
            const QString path = m_folder.filePath(QStringLiteral("no-permission"));
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFile::WriteOwner))
                return {};
            return path;
        }
        const QString attribute = QStringLiteral("/sys/bus/pci/rescan");
        const int descriptor = ::open(QFile::encodeName(attribute).constData(), O_RDONLY);
        if (descriptor >= 0)
            ::close(descriptor);
        return descriptor < 0 && errno == EACCES ? attribute : QString();
    }

    QTemporaryDir m_folder;
    std::unique_ptr<ServedScriptingModel> m_served;
    std::optional<Bus::Client> m_client;
};

QTEST_GUILESS_MAIN(TestScriptingService)
#include "tst_scriptingservice.moc"
