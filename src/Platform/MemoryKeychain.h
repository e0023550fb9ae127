#pragma once

#include "Platform/Keychain.h"

#include <QMap>
#include <QStringList>

namespace Platform {

// A keychain in memory for tests: the items, a log of the operations in order ("read <key>",
// "write <key>", "delete <key>"), and a switch that makes reads fail.
class MemoryKeychain final : public Keychain
{
public:
    KeychainRead readData(const QString &key) override;
    void writeData(const QByteArray &data, const QString &key) override;
    void deleteItem(const QString &key) override;

    QMap<QString, QByteArray> items;
    QStringList operations;
    bool readsFail = false;
};

} // namespace Platform
