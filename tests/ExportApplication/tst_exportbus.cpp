// The export program on the bus: "open these files" takes absolute file addresses only, answers at
// once and hands them on in a later turn; the name is claimed only after every object is served.
#include "ExportApplication/ExportBus.h"

#include "Platform/ExportProgramBus.h"

#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusPendingCall>
#include <QDBusReply>
#include <QScopeGuard>
#include <QTest>

namespace Names = Platform::ExportProgramBus;

class ExportBusTest : public QObject
{
    Q_OBJECT

private slots:
    void opensOnlyFileAddresses_data();
    void opensOnlyFileAddresses();
    void claimsTheNameLast();
    void withdrawingRefusesAndGivesUpTheName();
};

void ExportBusTest::opensOnlyFileAddresses_data()
{
    QTest::addColumn<QStringList>("addresses");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("error"); // the refusal's message

    QTest::newRow("files, in order") << QStringList{"file:///exports/b.mov", "file:///exports/a%20b.fcpxml"} << true << "";
    QTest::newRow("none") << QStringList{} << true << "";
    QTest::newRow("a relative path spoils the call") << QStringList{"file:///exports/a.mov", "clip.mov"} << false
                                                     << "Not an absolute file address: clip.mov";
    QTest::newRow("another scheme") << QStringList{"https://example.com/a.mov"} << false
                                    << "Not an absolute file address: https://example.com/a.mov";
    QTest::newRow("a plain path") << QStringList{"/exports/a.mov"} << false
                                  << "Not an absolute file address: /exports/a.mov";
    // The caller's text comes back on one line: it may be printed or shown by whoever called.
    QTest::newRow("a line break, an escape and an override")
        << QStringList{QString::fromUtf8("clip\n\x1B[2J\u202Evom.mov")} << false
        << "Not an absolute file address: clip\\n\\x1B[2J\\u202Evom.mov";
}

void ExportBusTest::opensOnlyFileAddresses()
{
    QFETCH(QStringList, addresses);
    QFETCH(bool, accepted);
    QFETCH(QString, error);

    QList<QList<QUrl>> opened;
    OpenDocumentsService service([&opened](const QList<QUrl> &urls) { opened.append(urls); });
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QString path = QStringLiteral("/test/open");
    QVERIFY(bus.registerObject(path, Names::interfaceName(), &service, QDBusConnection::ExportAllSlots));

    QDBusInterface program(bus.baseService(), path, Names::interfaceName(), bus);
    const QDBusMessage reply = program.call(Names::openDocumentsMethod(), addresses);
    bus.unregisterObject(path);

    if (!accepted) {
        QCOMPARE(reply.type(), QDBusMessage::ErrorMessage);
        QCOMPARE(reply.errorName(), QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"));
        QCOMPARE(reply.errorMessage(), error);
        QTest::qWait(50);
        QVERIFY(opened.isEmpty());
        return;
    }
    QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
    QList<QUrl> expected;
    for (const QString &address : addresses)
        expected.append(QUrl(address));
    QTRY_COMPARE(opened, QList<QList<QUrl>>{expected});
}

void ExportBusTest::claimsTheNameLast()
{
    OpenDocumentsService service([](const QList<QUrl> &) {});
    QDBusConnection bus = QDBusConnection::sessionBus();
    QString error;
    bool nameFreeDuringRegistration = false;
    const ExportBus::Registration failing = [&](QDBusConnection &, QString &why) {
        nameFreeDuringRegistration = !ExportBus::isAlreadyServed(QDBusConnection::sessionBus());
        why = QStringLiteral("the scripting model is missing");
        return false;
    };
    QVERIFY(!ExportBus::serve(bus, service, {failing}, error));
    QCOMPARE(error, QStringLiteral("the scripting model is missing"));
    QVERIFY(nameFreeDuringRegistration);
    QVERIFY(!ExportBus::isAlreadyServed(bus));
    bus.unregisterObject(Names::objectPath());

    QVERIFY2(ExportBus::serve(bus, service, {}, error), qPrintable(error));
    QVERIFY(ExportBus::isAlreadyServed(bus));
    bus.unregisterService(Names::serviceName());
    bus.unregisterObject(Names::objectPath());
}

// At its end the program refuses files with a reason rather than taking them to drop them, and gives
// up its name so that the editor sees it gone: a call that reached it before is answered too.
void ExportBusTest::withdrawingRefusesAndGivesUpTheName()
{
    QList<QList<QUrl>> opened;
    OpenDocumentsService service([&opened](const QList<QUrl> &urls) { opened.append(urls); });
    QDBusConnection bus = QDBusConnection::sessionBus();
    QString error;
    QVERIFY2(ExportBus::serve(bus, service, {}, error), qPrintable(error));

    QDBusConnection editor = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("editor"));
    auto disconnect = qScopeGuard([] { QDBusConnection::disconnectFromBus(QStringLiteral("editor")); });
    const auto handOver = [&editor] {
        QDBusMessage call = QDBusMessage::createMethodCall(Names::serviceName(), Names::objectPath(),
                                                           Names::interfaceName(), Names::openDocumentsMethod());
        call << QStringList{QStringLiteral("file:///exports/a.mov")};
        return editor.asyncCall(call);
    };
    QDBusPendingCall early = handOver();
    // The bus answers the editor in order: the hand-over has been routed to the name by now.
    QVERIFY(editor.interface()->isServiceRegistered(Names::serviceName()).value());
    ExportBus::withdraw(bus, service);
    QVERIFY(!ExportBus::isAlreadyServed(bus));

    early.waitForFinished();
    QVERIFY(early.isError());
    QCOMPARE(early.error().name(), QStringLiteral("org.freedesktop.DBus.Error.Failed"));
    QCOMPARE(early.error().message(), QStringLiteral("Quorvella Export is quitting: the files were not opened."));
    QDBusPendingCall late = handOver();
    late.waitForFinished();
    QCOMPARE(late.error().type(), QDBusError::ServiceUnknown);
    QCoreApplication::processEvents();
    QVERIFY(opened.isEmpty());
    bus.unregisterObject(Names::objectPath());
}

QTEST_GUILESS_MAIN(ExportBusTest)
#include "tst_exportbus.moc"
