/*
 * Checks that a notification posted through one DistributedNotificationCenter reaches the
 * observers registered on a second center, which sits on its own connection to the session bus.
 * Each test builds a sender and a receiver and adds observers whose callbacks record what they
 * hear. It then calls settleReceiver, posts, and waits with QTRY for the records. To show that
 * something was not delivered, a test posts a watched "last" name afterwards and waits for it.
 * This works because the bus keeps one sender's signals in order. The tests need a session bus, as
 * initTestCase checks.
 */
#include "Platform/Deployment.h"
#include "Platform/DistributedNotificationCenter.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QTest>

using Platform::DistributedNotification;
using Platform::DistributedNotificationCenter;

// Sender and receiver sit on two bus connections, as two programs would.
class DistributedNotificationsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void deliversTheObjectAsPosted_data();
    void deliversTheObjectAsPosted();
    void foreignSignalsCarryNoObject();
    void deliversOnlyTheObservedNameToEveryObserver();
    void removedAndDestroyedObserversHearNothing();
    void rejectsANameThatCannotBeSent();

private:
    // Makes sure the receiver's subscriptions are in place before anything is posted, as a receiver
    // that owns its name has done.
    void settleReceiver();

    // A second, named connection to the session bus gives the receiver a unique bus name of its
    // own, apart from the default connection that every sender here uses.
    QDBusConnection m_receiverBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "receiver");
};

void DistributedNotificationsTest::initTestCase()
{
    QVERIFY2(QDBusConnection::sessionBus().isConnected(), "run under dbus-run-session");
    QVERIFY(m_receiverBus.isConnected());
}

void DistributedNotificationsTest::settleReceiver()
{
    // Blocking call to the bus daemon over the receiver's connection. The reply comes only after
    // the daemon has handled everything that connection sent before it, including what the
    // addObserver calls sent.
    QVERIFY(m_receiverBus.interface()->serviceOwner(QStringLiteral("org.freedesktop.DBus")).isValid());
}

void DistributedNotificationsTest::deliversTheObjectAsPosted_data()
{
    // The three rows separate a non-ASCII text, an empty string and no object at all, so an empty
    // string must not arrive as "no object" or the reverse.
    QTest::addColumn<std::optional<QString>>("object");
    QTest::newRow("proof id") << std::optional<QString>(QStringLiteral("proof-7 ✓"));
    QTest::newRow("empty text") << std::optional<QString>(QString(""));
    QTest::newRow("no object") << std::optional<QString>();
}

void DistributedNotificationsTest::deliversTheObjectAsPosted()
{
    QFETCH(std::optional<QString>, object);
    DistributedNotificationCenter sender(QDBusConnection::sessionBus());
    DistributedNotificationCenter receiver(m_receiverBus);
    QObject observer;
    QList<DistributedNotification> received;
    // addObserver reports success as a bool. The test requires it for a valid name.
    QVERIFY(receiver.addObserver(&observer, QStringLiteral("openExportDialog"),
                                 [&](const DistributedNotification &n) { received.append(n); }));
    settleReceiver();

    QVERIFY(sender.post(QStringLiteral("openExportDialog"), object));

    QTRY_COMPARE(received.size(), 1);
    QCOMPARE(received.first().name, QStringLiteral("openExportDialog"));
    QCOMPARE(received.first().object, object);
    // Spelled out on its own so that a failure clearly shows whether an empty string and "no
    // object" were mixed up.
    QCOMPARE(received.first().object.has_value(), object.has_value());
}

void DistributedNotificationsTest::foreignSignalsCarryNoObject()
{
    DistributedNotificationCenter receiver(m_receiverBus);
    QObject observer;
    QList<DistributedNotification> received;
    receiver.addObserver(&observer, QStringLiteral("downloadUpdate"),
                         [&](const DistributedNotification &n) { received.append(n); });
    settleReceiver();

    // Built by hand on the same path and interface the center uses, and named like a notification.
    // Its argument is an int rather than a string.
    QDBusMessage foreign = QDBusMessage::createSignal(Platform::Deployment::dbusNotificationPath(),
                                                      Platform::Deployment::dbusNotificationInterface(),
                                                      QStringLiteral("downloadUpdate"));
    foreign << 42;
    // Sent from the default connection without any center, so only the receiver's handling of
    // foreign signals is tested.
    QVERIFY(QDBusConnection::sessionBus().send(foreign));

    QTRY_COMPARE(received.size(), 1);
    // A signal whose argument is not the expected text is still delivered, but with no object.
    QVERIFY(!received.first().object.has_value());
}

void DistributedNotificationsTest::deliversOnlyTheObservedNameToEveryObserver()
{
    DistributedNotificationCenter sender(QDBusConnection::sessionBus());
    DistributedNotificationCenter receiver(m_receiverBus);
    QObject first, second;
    QStringList heard;
    receiver.addObserver(&first, QStringLiteral("installShareDestination"),
                         [&](const DistributedNotification &n) { heard.append("first " + n.name); });
    receiver.addObserver(&second, QStringLiteral("installShareDestination"),
                         [&](const DistributedNotification &n) { heard.append("second " + n.name); });
    // The second observer watches two names and the first watches only one, so each name must
    // reach exactly its own observers.
    receiver.addObserver(&second, QStringLiteral("extensionWillClose"),
                         [&](const DistributedNotification &n) { heard.append("second " + n.name); });
    // Heard last: the bus keeps one sender's signals in order, so nothing else follows it.
    QObject last;
    bool lastHeard = false;
    receiver.addObserver(&last, QStringLiteral("userLogout"), [&](const DistributedNotification &) { lastHeard = true; });
    settleReceiver();

    // Nobody observes downloadUpdate, so it must not show up in heard.
    sender.post(QStringLiteral("downloadUpdate"), QStringLiteral("2.0"));
    sender.post(QStringLiteral("installShareDestination"), QStringLiteral("true"));
    sender.post(QStringLiteral("extensionWillClose"));
    sender.post(QStringLiteral("userLogout"));

    // Waiting for the last name rather than for a count ensures every earlier signal has been
    // handled before the exact comparison.
    QTRY_VERIFY(lastHeard);
    // The exact list also fixes the order: the observers of one name are called in the order they
    // were added.
    QCOMPARE(heard, QStringList({"first installShareDestination", "second installShareDestination",
                                 "second extensionWillClose"}));
}

void DistributedNotificationsTest::removedAndDestroyedObserversHearNothing()
{
    DistributedNotificationCenter sender(QDBusConnection::sessionBus());
    DistributedNotificationCenter receiver(m_receiverBus);
    QStringList heard;
    QObject removed, kept;
    // Held by unique_ptr so the observer can be destroyed in the middle of the test without
    // calling removeObserver.
    auto destroyed = std::make_unique<QObject>();
    receiver.addObserver(&removed, QStringLiteral("userLogout"), [&](auto &) { heard.append("removed"); });
    receiver.addObserver(destroyed.get(), QStringLiteral("userLogout"), [&](auto &) { heard.append("destroyed"); });
    receiver.addObserver(&kept, QStringLiteral("userLogout"), [&](auto &) { heard.append("kept"); });
    receiver.removeObserver(&removed, QStringLiteral("userLogout"));
    destroyed.reset();
    settleReceiver();

    sender.post(QStringLiteral("userLogout"));
    // Only "kept" may be heard. One observer was removed explicitly and the other was removed by
    // being destroyed.
    QTRY_COMPARE(heard, QStringList{"kept"});

    // After this, nobody observes userLogout. The second round checks that a name with no
    // observers left delivers nothing.
    receiver.removeObserver(&kept, QStringLiteral("userLogout"));
    // Heard after the removed one would have been: the bus keeps one sender's signals in order.
    QObject last;
    bool lastHeard = false;
    receiver.addObserver(&last, QStringLiteral("extensionWillClose"), [&](const DistributedNotification &) { lastHeard = true; });
    settleReceiver();
    sender.post(QStringLiteral("userLogout"));
    sender.post(QStringLiteral("extensionWillClose"));
    QTRY_VERIFY(lastHeard);
    QCOMPARE(heard, QStringList{"kept"});
}

void DistributedNotificationsTest::rejectsANameThatCannotBeSent()
{
    DistributedNotificationCenter sender(QDBusConnection::sessionBus());
    // D-Bus member names allow only letters, digits and underscores, so a name with '-' or '.' is
    // refused and post returns false.
    QVERIFY(!sender.post(QStringLiteral("open-export.dialog")));
}

QTEST_GUILESS_MAIN(DistributedNotificationsTest)
#include "tst_distributednotifications.moc"
