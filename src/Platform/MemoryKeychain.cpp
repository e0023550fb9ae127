#include "Platform/MemoryKeychain.h"

namespace Platform {

KeychainRead MemoryKeychain::readData(const QString &key)
{
    operations.append(QStringLiteral("read ") + key);
    if (readsFail)
        return {KeychainRead::Outcome::failed, {}};
    const auto it = items.constFind(key);
    if (it == items.constEnd())
        return {KeychainRead::Outcome::notFound, {}};
    return {KeychainRead::Outcome::found, *it};
}

void MemoryKeychain::writeData(const QByteArray &data, const QString &key)
{
    operations.append(QStringLiteral("write ") + key);
    items.insert(key, data);
}

void MemoryKeychain::deleteItem(const QString &key)
{
    operations.append(QStringLiteral("delete ") + key);
    items.remove(key);
}

} // namespace Platform
