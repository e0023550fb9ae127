#include "Halvane/Models/SessionStore.h"

#include "Halvane/Extensions/JSON.h"
#include "Platform/Deployment.h"
#include "Platform/SecretServiceKeychain.h"
#include "Platform/SettingsStore.h"

#include <QCryptographicHash>

namespace Halvane {

namespace {

// Names a session without holding anything of it.
QString fingerprint(const QByteArray &encoded)
{
    return QString::fromLatin1(QCryptographicHash::hash(encoded, QCryptographicHash::Sha256).toHex());
}

} // namespace

const QString SessionStore::recordKey = QStringLiteral("signedInSession");

SessionStore::SessionStore(SessionClient &sdk, QObject *parent)
    : SessionStore(sdk, suiteKeychain(), defaultReadWait, &Platform::appGroupSettings(), parent)
{
}

SessionStore::SessionStore(SessionClient &sdk, std::shared_ptr<Platform::Keychain> keychain, QObject *parent)
    : SessionStore(sdk, std::move(keychain), defaultReadWait, nullptr, parent)
{
}

// The Secret Service has no counterpart of a synchronizable item: the item stays on this machine.
SessionStore::SessionStore(SessionClient &sdk, std::shared_ptr<Platform::Keychain> keychain,
                           std::chrono::milliseconds readWait, Platform::SettingsStore *record, QObject *parent)
    : QObject(parent), m_keychainKey(Platform::Deployment::keychainKey()), m_sdk(&sdk),
      m_keychain(std::move(keychain)), m_record(record)
{
    // Subscribe first, then load. Until the load is done a ready client is not pushed to: the
    // push would delete the stored item before it is read; the load's own save pushes instead.
    m_loading = true;
    sdk.onInitializedChanged(this, [this](bool initialized) { clientReported(initialized); });
    clientReported(sdk.initialized());
    loadSession(readWait);
    m_loading = false;
}

SessionStore::~SessionStore() = default;

std::shared_ptr<Platform::Keychain> SessionStore::suiteKeychain()
{
    return std::make_shared<Platform::SecretServiceKeychain>(Platform::Deployment::keychainAccessGroup());
}

void SessionStore::setSession(std::optional<Session> session)
{
    // Whatever the keychain answers later held the item from before this write.
    const bool wasReading = std::exchange(m_reading, false);
    m_readFailed = false;
    record(session);
    write(std::move(session), ItemAction::Replace);
    if (wasReading)
        emit readingEnded();
}

void SessionStore::loadSession(std::chrono::milliseconds wait)
{
    m_reading = true;
    m_readFailed = false;
    m_readGivenUp = false;
    const bool answered = m_keychain->requestData(m_keychainKey, wait, this,
                                                  [this](const Platform::KeychainRead &read) { readAnswered(read); });
    if (!answered) {
        // Signed out until the keychain answers: the item stays as it is.
        m_readGivenUp = true;
        write(std::nullopt, ItemAction::WriteOnly);
    }
}

// Only an item that was read and cannot be used is deleted here: when nothing could be read or
// nothing was there, the other program may sign in at any moment, and its item must stay.
void SessionStore::readAnswered(const Platform::KeychainRead &read)
{
    if (!m_reading)
        return;
    m_reading = false;
    m_readFailed = read.outcome == Platform::KeychainRead::Outcome::failed;
    std::optional<Session> stored;
    if (read.outcome == Platform::KeychainRead::Outcome::found)
        stored = JSON::decoder().decode<Session>(read.data).value;
    // A sign-out whose delete was never made, or a sign-in whose write was not: not the user's.
    if (stored && isLeftOver(*stored))
        stored.reset();
    const bool unusableItem = read.outcome == Platform::KeychainRead::Outcome::found && !stored;
    // A late answer without a session leaves the store signed out, as it has been since.
    if (!m_readGivenUp || stored || unusableItem)
        write(std::move(stored), unusableItem ? ItemAction::DeleteRead : ItemAction::WriteOnly, read.data);
    emit readingEnded();
}

// Before the keychain is asked: the record holds even when the keychain never answers.
void SessionStore::record(const std::optional<Session> &session)
{
    if (!m_record)
        return;
    const std::optional<QByteArray> data = session ? JSON::encoder().encode(*session) : std::nullopt;
    // A record left as it was would name an earlier session, and this one would count as left over.
    if (!m_record->setValue(recordKey, data ? fingerprint(*data) : QString()))
        m_record->remove(recordKey);
}

bool SessionStore::isLeftOver(const Session &stored) const
{
    if (!m_record)
        return false;
    const QVariant recorded = m_record->value(recordKey);
    if (!recorded.isValid())
        return false;
    const std::optional<QByteArray> data = JSON::encoder().encode(stored);
    return !data || recorded.toString() != fingerprint(*data);
}

void SessionStore::write(std::optional<Session> session, ItemAction action, const QByteArray &read)
{
    m_session = std::move(session);
    // Saved and handed over before anyone hears of it, so that a view reacting to the change
    // finds the client already holding the session.
    saveSession(action, read);
    emit sessionChanged();
}

void SessionStore::saveSession(ItemAction action, const QByteArray &read)
{
    if (m_session) {
        if (const auto data = JSON::encoder().encode(*m_session)) {
            if (action != ItemAction::Leave)
                m_keychain->writeData(*data, m_keychainKey);
            m_sdk->setSession(*m_session);
            return;
        }
    }
    if (action == ItemAction::Replace)
        m_keychain->deleteItem(m_keychainKey);
    else if (action == ItemAction::DeleteRead)
        m_keychain->deleteItemIfHolds(read, m_keychainKey);
    m_sdk->logout();
}

// The other program may have signed in or out since this store read the item: writing our
// session back would undo its sign-out, deleting would lose its sign-in. Only the client hears.
void SessionStore::clientReported(bool initialized)
{
    if (initialized && !m_loading)
        saveSession(ItemAction::Leave);
}

} // namespace Halvane
