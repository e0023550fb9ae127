#pragma once

#include "Platform/Keychain.h"

#include <QList>
#include <QMap>
#include <QPointer>
#include <QStringList>

namespace Platform {

// A keychain in memory for tests: the items, a log of the operations in order ("read <key>",
// "write <key>", "delete <key>", "delete <key> if unchanged"), a switch that makes reads fail, one
// that holds the answers to requested reads, as a locked keychain does until its password is
// typed, and one that holds writes and deletes, as a keychain whose changes wait for it.
class MemoryKeychain final : public Keychain
{
public:
    KeychainRead readData(const QString &key) override;
    bool requestData(const QString &key, std::chrono::milliseconds wait, QObject *context, ReadAnswer answer) override;
    void writeData(const QByteArray &data, const QString &key) override;
    void deleteItem(const QString &key) override;
    void deleteItemIfHolds(const QByteArray &data, const QString &key) override;

    // Answers the reads held so far with what the items hold now.
    void answerHeldReads();
    // Makes the writes and deletes held so far, in the order they were asked for.
    void makeHeldChanges();

    QMap<QString, QByteArray> items;
    QStringList operations;
    bool readsFail = false;
    bool holdReads = false;
    bool holdChanges = false;

private:
    KeychainRead lookUp(const QString &key) const;
    void change(std::function<void()> change);

    struct HeldRead
    {
        QString key;
        QPointer<QObject> context;
        ReadAnswer answer;
    };
    QList<HeldRead> m_held;
    QList<std::function<void()>> m_heldChanges;
};

} // namespace Platform
