#pragma once

#include "Halvane/Extensions/JSON.h"
#include "Platform/SettingsStore.h"

#include <QByteArray>
#include <QMetaType>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace Halvane {

// The storage cell under a CodableAppStorage: the data under one key of a store, read and written
// straight through, with `fallback` standing in while the key holds no data. It announces every
// change of the key, this process's and (for a watched store) other processes'.
class AppStorageCell : public QObject
{
    Q_OBJECT

public:
    AppStorageCell(QString key, QByteArray fallback, Platform::SettingsStore &store);

    QByteArray data() const;
    void setData(const QByteArray &data);

signals:
    void valueChanged();

private:
    const QString m_key;
    const QByteArray m_fallback;
    Platform::SettingsStore &m_store;
};

namespace detail {
// The debug lines of a write, each a quoted, escaped text on standard output.
void printSaved(const QString &description);
void printCouldNotEncode(const QString &description);
} // namespace detail

// A two-way binding: reads and writes go to whatever it was made from.
template <class Value>
struct Binding
{
    std::function<Value()> get;
    std::function<void(const Value &)> set;
};

// A JSON-coded value kept in a user-defaults store under one key. Nothing is cached: every read
// decodes what the store holds now (the default when there is nothing decodable), every write
// encodes and stores the whole value. Connect to cell()->valueChanged to follow the key.
template <class Value>
class CodableAppStorage
{
public:
    // `store` nullptr: the program's standard store.
    CodableAppStorage(const QString &key, Value defaultValue, Platform::SettingsStore *store = nullptr)
        : m_defaultValue(std::move(defaultValue)),
          m_cell(std::make_unique<AppStorageCell>(key, toJSONData(m_defaultValue).value_or(QByteArray()),
                                                  store ? *store : Platform::standardSettings()))
    {
    }

    const Value &defaultValue() const { return m_defaultValue; }

    Value wrappedValue() const
    {
        return fromJSONData<Value>(m_cell->data()).value_or(m_defaultValue);
    }

    void setWrappedValue(const Value &value)
    {
        const auto data = toJSONData(value);
        if (!data) {
            detail::printCouldNotEncode(QString::fromUtf8(QMetaType::fromType<Value>().name()));
            return;
        }
        m_cell->setData(*data);
        detail::printSaved(QString::fromUtf8(*data));
    }

    // Changes the value in place: one read, then one write of the result.
    template <class Change>
    void modify(Change &&change)
    {
        Value value = wrappedValue();
        std::forward<Change>(change)(value);
        setWrappedValue(value);
    }

    Binding<Value> projectedValue()
    {
        return {[this] { return wrappedValue(); }, [this](const Value &value) { setWrappedValue(value); }};
    }

    // Leaves empty data under the key, which reads as the default.
    void removeValue() { m_cell->setData(QByteArray()); }

    AppStorageCell *cell() const { return m_cell.get(); }

private:
    Value m_defaultValue;
    std::unique_ptr<AppStorageCell> m_cell;
};

} // namespace Halvane
