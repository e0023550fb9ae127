// The export program on the bus: "open these files" takes absolute file addresses only, answers at
// once and hands them on in a later turn; the name is claimed only after every object is served.
#include "ExportApplication/ExportBus.h"

#include "Platform/ExportProgramBus.h"

#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>
#include <QTest>

namespace Names = Platform::ExportProgramBus;

class ExportBusTest : public QObject
{
    Q_OBJECT

private slots:
    void opensOnlyFileAddresses_data();
    void opensOnlyFileAddresses();
    void claimsTheNameLast();
};

void ExportBusTest::opensOnlyFileAddresses_data()
{
    QTest::addColumn<QStringList>("addresses");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("files, in order") << QStringList{"file:///exports/b.mov", "file:///exports/a%20b.fcpxml"} << true;
    QTest::newRow("none") << QStringList{} << true;
    QTest::newRow("a relative path spoils the call") << QStringList{"file:///exports/a.mov", "clip.mov"} << false;
    QTest::newRow("another scheme") << QStringList{"https://example.com/a.mov"} << false;
    QTest::newRow("a plain path") << QStringList{"/exports/a.mov"} << false;
}

void ExportBusTest::opensOnlyFileAddresses()
{
    QFETCH(QStringList, addresses);
    QFETCH(bool, accepted);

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

QTEST_GUILESS_MAIN(ExportBusTest)
#include "tst_exportbus.moc"
