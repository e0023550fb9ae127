#pragma once

#include "Platform/Keychain.h"

namespace Platform {

// The keychain on the desktop's Secret Service (qtkeychain): an item's service is the access
// group and its key the item key; nothing ever falls back to a plain-text file. All jobs of the
// process run one after another on one keychain thread; a read holds its caller (never through a
// nested event loop, so nothing re-enters while it waits) as long as the caller allows. When the
// application object is destroyed, the jobs still pending have quitLimitMs to end; what has not
// ended then is dropped.
class SecretServiceKeychain final : public Keychain
{
public:
    // A few seconds in all: a stalled Secret Service holds each job until the bus gives up (25 s,
    // more than once), and the program would linger on with its name on the bus.
    static constexpr int quitLimitMs = 3000;

    explicit SecretServiceKeychain(QString accessGroup);

    KeychainRead readData(const QString &key) override;
    // Waiting in vain for more than a moment prints "Error: The keychain did not answer within
    // <wait> seconds".
    bool requestData(const QString &key, std::chrono::milliseconds wait, QObject *context,
                     ReadAnswer answer) override;
    void writeData(const QByteArray &data, const QString &key) override;
    void deleteItem(const QString &key) override;
    void deleteItemIfHolds(const QByteArray &data, const QString &key) override;

    // Blocks until every job started so far has finished.
    static void waitForPendingJobs();

private:
    QString m_accessGroup;
};

} // namespace Platform
