#pragma once

#include "Halvane/Models/Session.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace Platform {
class Keychain;
struct KeychainRead;
class SettingsStore;
} // namespace Platform

namespace Halvane {

// What the session store needs of its client (SDKClient does this).
class SessionClient
{
public:
    virtual ~SessionClient() = default;

    virtual bool initialized() const = 0;
    // Calls `receiver` with every later readiness value while `context` lives.
    virtual void onInitializedChanged(QObject *context, std::function<void(bool initialized)> receiver) = 0;
    // Both return at once; an early call may have no effect, so the store repeats it on readiness.
    // setSession gives back the session, or none when it could not be handed over; the store drops it.
    virtual std::optional<Session> setSession(const Session &session) = 0;
    virtual void logout() = 0;
};

// The signed-in session of this process. It lives in one keychain item that the extension and the
// export program share, is read once when the store is made, and every write of `session` is
// stored (or the item deleted) and handed to the client (setSession or logout), again whenever the
// client reports ready. The item may change under the store (the other program signs in or out),
// so readiness only repeats the hand-over to the client, and a store deletes no item it has not
// read as unusable or been told to sign out of. A keychain that keeps the read waiting (locked,
// until the user types its password) leaves the store signed out at first; its answer, whenever it
// comes, is taken as the read's, unless `session` has been written since. Main thread only. Prints
// nothing of its own.
//
// A keychain that does not answer may never make a sign-out's delete (the program ends first), and
// the item would sign the user in again at the next start. So every sign-in and sign-out is also
// recorded where no keychain is needed, in the settings the programs share (recordKey): the
// fingerprint of the session signed in (a digest of its JSON, from which nothing of it can be
// read back), or the empty text after a sign-out. A stored item that is not the recorded session
// is then a leftover: it counts as no session and is deleted, as long as the item still holds what
// was read (the other program may have written a new session since). Without a record the item
// decides, and a record that could not be written is taken away, so that it decides no more.
class SessionStore : public QObject
{
    Q_OBJECT

public:
    // How long construction waits for the keychain by default: the editor's thread must stay free.
    static constexpr std::chrono::milliseconds defaultReadWait{2000};
    // The key of the record of the last sign-in or sign-out.
    static const QString recordKey;

    // On the suite's keychain item ("<suite>.session" in the suite's access group), recorded in the
    // app group's settings.
    explicit SessionStore(SessionClient &sdk, QObject *parent = nullptr);
    // Without `record`, nothing is recorded and the item alone decides.
    SessionStore(SessionClient &sdk, std::shared_ptr<Platform::Keychain> keychain, QObject *parent = nullptr);
    // Construction holds its caller `readWait` at most (none: the answer always comes later).
    SessionStore(SessionClient &sdk, std::shared_ptr<Platform::Keychain> keychain, std::chrono::milliseconds readWait,
                 Platform::SettingsStore *record = nullptr, QObject *parent = nullptr);
    ~SessionStore() override;

    // The Secret Service's keychain of the suite's access group.
    static std::shared_ptr<Platform::Keychain> suiteKeychain();

    const std::optional<Session> &session() const { return m_session; }
    // Every write counts, also of an equal value: it is saved, handed over and announced.
    void setSession(std::optional<Session> session);

    SessionClient &sdk() const { return *m_sdk; }
    // Later saves talk to this client; the readiness subscription stays on the first one.
    void setSdk(SessionClient &sdk) { m_sdk = &sdk; }

    // Reads the keychain item into `session`, waiting for the keychain `wait` at most.
    void loadSession(std::chrono::milliseconds wait = defaultReadWait);
    // Whether the keychain has still to answer that read, and `session` was not written since.
    bool isReading() const { return m_reading; }
    // Whether it is not known who is signed in: the read has not been answered or it failed (the
    // keychain could not be asked), and `session` was not written since. `session` is none then.
    bool isSessionUnknown() const { return m_reading || m_readFailed; }

signals:
    // After every write of `session`, once it has been saved and handed to the client.
    void sessionChanged();
    // The read has ended (isReading() turned false): answered, or overtaken by a write.
    void readingEnded();

private:
    // What a save does to the keychain item besides handing the state to the client.
    enum class ItemAction {
        Replace,         // write the session, or delete the item when there is none
        WriteOnly,       // write the session; without one, leave the item to whoever wrote it
        DeleteRead,      // without a session, delete the item only while it holds what was read
        Leave,           // touch nothing: the item may have been written since it was read
    };

    void record(const std::optional<Session> &session);
    bool isLeftOver(const Session &stored) const;
    void write(std::optional<Session> session, ItemAction action, const QByteArray &read = {});
    void saveSession(ItemAction action, const QByteArray &read = {});
    void clientReported(bool initialized);
    void readAnswered(const Platform::KeychainRead &read);
    void endReading();

    const QString m_keychainKey;
    SessionClient *m_sdk;
    std::optional<Session> m_session;
    std::shared_ptr<Platform::Keychain> m_keychain;
    Platform::SettingsStore *m_record;
    bool m_loading = false;
    bool m_reading = false;
    bool m_readFailed = false;
    bool m_readGivenUp = false; // the read's answer comes after construction
};

} // namespace Halvane
