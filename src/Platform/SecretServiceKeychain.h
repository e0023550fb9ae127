#pragma once

#include "Platform/Keychain.h"

namespace Platform {

// The keychain on the desktop's Secret Service (qtkeychain): an item's service is the access
// group and its key the item key; nothing ever falls back to a plain-text file. All jobs of the
// process run one after another on one keychain thread; a read blocks its caller (never through
// a nested event loop, so nothing re-enters while it waits), for at most readLimitMs. Pending
// writes and deletes finish before the application object is destroyed.
class SecretServiceKeychain final : public Keychain
{
public:
    // The longest a read holds up its caller, the editor's thread among them: a Secret Service
    // that answers at all does so in milliseconds, a stalled one only when the bus gives up on it
    // (25 s). After that the read fails ("Error: The keychain did not answer within 2 seconds").
    static constexpr int readLimitMs = 2000;

    explicit SecretServiceKeychain(QString accessGroup);

    KeychainRead readData(const QString &key) override;
    void writeData(const QByteArray &data, const QString &key) override;
    void deleteItem(const QString &key) override;

    // Blocks until every write and delete started so far has finished.
    static void waitForPendingJobs();

private:
    QString m_accessGroup;
};

} // namespace Platform
