// Runs with a session bus address that leads nowhere, so the Secret Service cannot be reached.
#include "Platform/SecretServiceKeychain.h"

#include "../Support/StdoutCapture.h"

#include <QTest>

using Platform::KeychainRead;

class KeychainFailureTest : public QObject
{
    Q_OBJECT

private slots:
    // Each failure prints one "Error: " line without the secret; a failed read is not "no item".
    void failuresArePrintedWithoutTheSecret()
    {
        Platform::SecretServiceKeychain keychain(QStringLiteral("TEAM.com.example.keychain-group"));
        const QString key = QStringLiteral("com.example.session");
        StdoutCapture capture;
        keychain.writeData("SECRET-TOKEN-VALUE", key);
        keychain.deleteItem(key);
        const KeychainRead read = keychain.readData(key);
        const QStringList printed = capture.lines();

        QCOMPARE(read.outcome, KeychainRead::Outcome::failed);
        QCOMPARE(printed.size(), 3);
        for (const QString &line : printed) {
            QVERIFY2(line.startsWith(QLatin1String("Error: ")), qPrintable(line));
            QVERIFY(!line.contains(QLatin1String("SECRET")));
        }
    }
};

QTEST_GUILESS_MAIN(KeychainFailureTest)
#include "tst_keychainfailure.moc"
