/*
 * Backs CodableAppStorage. A cell reads and writes raw data under one settings key and re-emits
 * the store's change signal only for that key. Two helpers print the debug lines of a write as a
 * quoted, escaped text.
 */
#include "Halvane/Extensions/CodableAppStorage.h"

#include "Halvane/Extensions/UserDefaults.h"
#include "Platform/Log.h"

namespace Halvane {

AppStorageCell::AppStorageCell(QString key, QByteArray fallback, Platform::SettingsStore &store)
    : m_key(std::move(key)), m_fallback(std::move(fallback)), m_store(store)
{
    // The store signals changes to every key, so this filter passes on only changes to this cell's
    // key.
    connect(&m_store, &Platform::SettingsStore::valueChanged, this, [this](const QString &changedKey) {
        if (changedKey == m_key)
            emit valueChanged();
    });
}

QByteArray AppStorageCell::data() const
{
    // Only data counts: a key holding text or a number reads like an empty key.
    return UserDefaults::detail::storedData(m_store, m_key).value_or(m_fallback);
}

void AppStorageCell::setData(const QByteArray &data)
{
    m_store.setValue(m_key, data);
}

namespace detail {

namespace {

// A text as a debugger shows it: in quotation marks, with special characters escaped.
QString debugQuoted(const QString &text)
{
    QString quoted;
    quoted.reserve(text.size() + 2);
    quoted += u'"';
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'"': quoted += QLatin1String("\\\""); break;
        case u'\\': quoted += QLatin1String("\\\\"); break;
        case u'\n': quoted += QLatin1String("\\n"); break;
        case u'\r': quoted += QLatin1String("\\r"); break;
        case u'\t': quoted += QLatin1String("\\t"); break;
        case u'\0': quoted += QLatin1String("\\0"); break;
        default:
            if (c.unicode() < 0x20 || c.unicode() == 0x7f)
                quoted += QStringLiteral("\\u{%1}").arg(c.unicode(), 0, 16);
            else
                quoted += c;
        }
    }
    quoted += u'"';
    return quoted;
}

} // namespace

void printSaved(const QString &description)
{
    // The whole line is quoted and escaped, so quotation marks inside the saved JSON print as \".
    Platform::printLine(debugQuoted(description + QStringLiteral(" saved")));
}

void printCouldNotEncode(const QString &description)
{
    Platform::printLine(debugQuoted(QStringLiteral("Could not encode ") + description));
}

} // namespace detail

} // namespace Halvane
