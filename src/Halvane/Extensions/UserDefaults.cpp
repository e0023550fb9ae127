/*
 * Stores and reads byte data in a SettingsStore for UserDefaults' JSON templates. A read gives
 * back a value only when its stored type is a byte array.
 */
#include "Halvane/Extensions/UserDefaults.h"

#include "Platform/SettingsStore.h"

namespace Halvane::UserDefaults {

void detail::storeData(Platform::SettingsStore &defaults, const QString &key, const QByteArray &data)
{
    defaults.setValue(key, data);
}

std::optional<QByteArray> detail::storedData(const Platform::SettingsStore &defaults, const QString &key)
{
    const QVariant value = defaults.value(key);
    if (value.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    return value.toByteArray();
}

} // namespace Halvane::UserDefaults
