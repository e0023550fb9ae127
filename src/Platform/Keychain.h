#pragma once

#include <QByteArray>
#include <QString>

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
// (absent after a delete); a read waits for the writes and deletes made before it. A read, write
// or delete that fails prints an "Error: " line that never holds the secret. Main thread only.
class Keychain
{
public:
    virtual ~Keychain() = default;

    virtual KeychainRead readData(const QString &key) = 0;
    // Replaces the item under the key.
    virtual void writeData(const QByteArray &data, const QString &key) = 0;
    // Deleting an absent item is no error.
    virtual void deleteItem(const QString &key) = 0;
};

} // namespace Platform
