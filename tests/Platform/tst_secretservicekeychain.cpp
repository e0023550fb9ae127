// Runs on a private session bus with a fresh gnome-keyring (tests/with-keyring.sh).
#include "Platform/SecretServiceKeychain.h"

#include "../Support/StdoutCapture.h"

#include <QTest>

using Platform::KeychainRead;
using Platform::SecretServiceKeychain;

// Talks to a real Secret Service. Each test uses its own access group, so one test's items never
// meet another's.
class SecretServiceKeychainTest : public QObject
{
    Q_OBJECT

private slots:
    void writeReadDelete()
    {
        SecretServiceKeychain keychain(QStringLiteral("TEAM.com.example.keychain-group"));
        const QString key = QStringLiteral("com.example.session");
        // The explicit length of 24 keeps the zero byte and 0xFF that a C string would stop at. It
        // also cuts the literal after " bi", so the round trip is checked byte for byte.
        const QByteArray secret("{\"token\":\"t\\u00e9\"}\0\xff binary", 24);

        // The item must start out absent, so a leftover from an earlier run fails here first.
        QCOMPARE(keychain.readData(key).outcome, KeychainRead::Outcome::notFound);
        keychain.writeData(secret, key);
        const KeychainRead read = keychain.readData(key);
        QCOMPARE(read.outcome, KeychainRead::Outcome::found);
        QCOMPARE(read.data, secret);

        keychain.deleteItem(key);
        QCOMPARE(keychain.readData(key).outcome, KeychainRead::Outcome::notFound);
    }

    void accessGroupsAreApart()
    {
        SecretServiceKeychain first(QStringLiteral("TEAM.one")), second(QStringLiteral("TEAM.two"));
        const QString key = QStringLiteral("item");
        first.writeData("first", key);
        // The same key in another group is a different item.
        QCOMPARE(second.readData(key).outcome, KeychainRead::Outcome::notFound);
        second.writeData("second", key);
        // The second group's write did not overwrite the first group's value.
        QCOMPARE(first.readData(key).data, QByteArray("first"));
        first.deleteItem(key);
        second.deleteItem(key);
    }

    // A delete of what was read leaves a value written since, and an absent item, alone and silent.
    void deletesOnlyTheValueItWasGiven()
    {
        SecretServiceKeychain keychain(QStringLiteral("TEAM.compare"));
        const QString key = QStringLiteral("item");
        StdoutCapture capture;
        keychain.writeData("old", key);
        keychain.writeData("new", key);
        // "old" is no longer the stored value, so nothing is deleted. The next call matches "new"
        // and deletes it, and the third finds no item and must print nothing.
        keychain.deleteItemIfHolds("old", key);
        const KeychainRead kept = keychain.readData(key);
        keychain.deleteItemIfHolds("new", key);
        const KeychainRead deleted = keychain.readData(key);
        keychain.deleteItemIfHolds("new", key);
        // Lets the queued jobs finish, so anything they would print reaches the capture before it
        // is read.
        SecretServiceKeychain::waitForPendingJobs();

        QCOMPARE(kept.outcome, KeychainRead::Outcome::found);
        QCOMPARE(kept.data, QByteArray("new"));
        QCOMPARE(deleted.outcome, KeychainRead::Outcome::notFound);
        QCOMPARE(capture.lines(), QStringList());
    }

    // Writes and deletes start at once and run in the order made: the item is the last value.
    void endsAsTheLastValueWritten()
    {
        SecretServiceKeychain keychain(QStringLiteral("TEAM.order"));
        const QString key = QStringLiteral("item");
        StdoutCapture capture;
        // Twenty writes with deletes at i = 0, 3, 6, 9, 12, 15 and 18, all queued back to back.
        // Only their order decides what the item holds.
        for (int i = 0; i < 20; ++i) {
            keychain.writeData(QByteArray::number(i), key);
            if (i % 3 == 0)
                keychain.deleteItem(key);
        }
        keychain.writeData("written", key);
        keychain.deleteItem(key);
        // This read sees the delete queued just before it, returning notFound.
        const KeychainRead afterDelete = keychain.readData(key);
        keychain.deleteItem(key); // absent: harmless and silent
        keychain.writeData("last", key);
        SecretServiceKeychain::waitForPendingJobs();
        // A fresh object for the same group reads after the jobs are done, so "last" is in the
        // store itself and not only held by this object.
        const KeychainRead afterWrite = SecretServiceKeychain(QStringLiteral("TEAM.order")).readData(key);
        const QStringList printed = capture.lines();

        QCOMPARE(afterDelete.outcome, KeychainRead::Outcome::notFound);
        QCOMPARE(afterWrite.outcome, KeychainRead::Outcome::found);
        QCOMPARE(afterWrite.data, QByteArray("last"));
        QCOMPARE(printed, QStringList());
        keychain.deleteItem(key);
    }
};

// A core application without a GUI is all the keychain's jobs need.
QTEST_GUILESS_MAIN(SecretServiceKeychainTest)
#include "tst_secretservicekeychain.moc"
