#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

namespace Platform {

// A user-defaults store: values under text keys. Binary data stays data (QByteArray) and text
// stays text, so a reader can tell them apart. Main thread only.
class SettingsStore : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // The value under the key; an invalid QVariant when the key holds nothing.
    virtual QVariant value(const QString &key) const = 0;
    // False when the change could not be saved; the store then holds what it held before.
    virtual bool setValue(const QString &key, const QVariant &value) = 0;
    virtual bool remove(const QString &key) = 0;

signals:
    // The key's value was written: by this store at once, and, for a store that watches its
    // file, by another process soon after it wrote.
    void valueChanged(const QString &key);
};

// The running program's own store (the "standard user defaults"), named after
// QCoreApplication::applicationName().
SettingsStore &standardSettings();

// The store that the suite's programs share: one file named after the app group. Another
// program's writes are seen by the next read and announced through valueChanged.
SettingsStore &appGroupSettings();

} // namespace Platform
