#pragma once

#include "Halvane/Extensions/JSON.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace Platform {
class SettingsStore;
}

namespace Halvane::UserDefaults {

namespace detail {
void storeData(Platform::SettingsStore &defaults, const QString &key, const QByteArray &data);
// Only data counts: a key holding text or a number reads as nothing.
std::optional<QByteArray> storedData(const Platform::SettingsStore &defaults, const QString &key);
} // namespace detail

// Stores the value's JSON under the key. A value that cannot be encoded stores nothing and leaves
// what the key held.
template <class T>
void setEncoded(Platform::SettingsStore &defaults, const T &value, const QString &key)
{
    if (const auto data = toJSONData(value))
        detail::storeData(defaults, key, *data);
}

// The value stored under the key, or nullopt when there is none or it does not decode.
template <class T>
std::optional<T> getEncoded(const Platform::SettingsStore &defaults, const QString &key)
{
    const auto data = detail::storedData(defaults, key);
    if (!data)
        return std::nullopt;
    return fromJSONData<T>(*data);
}

} // namespace Halvane::UserDefaults
