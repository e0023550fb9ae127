/*
 * Each call is first logged in `operations` and then served from `items`. Reads may be parked in
 * m_held until answerHeldReads, and writes and deletes go through change(), which applies them at
 * once or queues them for makeHeldChanges.
 */
#include "Platform/MemoryKeychain.h"

namespace Platform {

KeychainRead MemoryKeychain::lookUp(const QString &key) const
{
    if (readsFail)
        return {KeychainRead::Outcome::failed, {}};
    const auto it = items.constFind(key);
    if (it == items.constEnd())
        return {KeychainRead::Outcome::notFound, {}};
    return {KeychainRead::Outcome::found, *it};
}

KeychainRead MemoryKeychain::readData(const QString &key)
{
    operations.append(QStringLiteral("read ") + key);
    return lookUp(key);
}

bool MemoryKeychain::requestData(const QString &key, std::chrono::milliseconds, QObject *context, ReadAnswer answer)
{
    operations.append(QStringLiteral("read ") + key);
    // Returning false acts like a wait that ran out; the answer comes only from answerHeldReads.
    if (holdReads) {
        m_held.append({key, context, std::move(answer)});
        return false;
    }
    answer(lookUp(key));
    return true;
}

void MemoryKeychain::answerHeldReads()
{
    // The list is emptied before answering, so a read requested from inside an answer is held for
    // the next call. A destroyed context gets no answer.
    for (const HeldRead &read : std::exchange(m_held, {}))
        if (read.context)
            read.answer(lookUp(read.key));
}

void MemoryKeychain::change(std::function<void()> change)
{
    if (holdChanges)
        m_heldChanges.append(std::move(change));
    else
        change();
}

void MemoryKeychain::makeHeldChanges()
{
    for (const auto &change : std::exchange(m_heldChanges, {}))
        change();
}

void MemoryKeychain::writeData(const QByteArray &data, const QString &key)
{
    operations.append(QStringLiteral("write ") + key);
    // The lambda captures copies of data and key, so a held write applies the values given at the
    // time of the call.
    change([this, data, key] { items.insert(key, data); });
}

void MemoryKeychain::deleteItem(const QString &key)
{
    operations.append(QStringLiteral("delete ") + key);
    change([this, key] { items.remove(key); });
}

void MemoryKeychain::deleteItemIfHolds(const QByteArray &data, const QString &key)
{
    operations.append(QStringLiteral("delete ") + key + QStringLiteral(" if unchanged"));
    change([this, data, key] {
        // The comparison runs when the change is made, not when it was asked for, so writes held
        // before it count.
        if (items.value(key) == data && items.contains(key))
            items.remove(key);
    });
}

} // namespace Platform
