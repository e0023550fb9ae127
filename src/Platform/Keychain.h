#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>

class QObject;

namespace Platform {

struct KeychainRead
{
    enum class Outcome {
        found,
        notFound, // there is no item under the key
        failed,   // the keychain could not be asked; the item may well exist
    };
    Outcome outcome = Outcome::notFound;
    QByteArray data; // when found
};

// Secret items of one access group, each under a text key. Writes and deletes return at once and
// are carried out in the order they were made, so an item always ends as the last value written
// (absent after a delete); a read sees the writes and deletes made before it. A read, write or
// delete that fails prints an "Error: " line that never holds the secret. Main thread only.
class Keychain
{
public:
    using ReadAnswer = std::function<void(const KeychainRead &read)>;

    virtual ~Keychain() = default;

    // Waits for the answer as long as the keychain takes.
    virtual KeychainRead readData(const QString &key) = 0;
    // Holds the caller for `wait` at most: true when the answer came in that time and `answer` has
    // had it. Otherwise `answer` gets it later, in a turn of the event loop while `context` lives
    // (a locked keychain answers once the user has typed its password).
    virtual bool requestData(const QString &key, std::chrono::milliseconds wait, QObject *context,
                             ReadAnswer answer) = 0;
    // Replaces the item under the key.
    virtual void writeData(const QByteArray &data, const QString &key) = 0;
    // Deleting an absent item is no error.
    virtual void deleteItem(const QString &key) = 0;
    // Deletes the item only while it still holds `data`, in order with the writes and deletes made
    // before: what another program wrote since `data` was read stays.
    virtual void deleteItemIfHolds(const QByteArray &data, const QString &key) = 0;
};

} // namespace Platform
