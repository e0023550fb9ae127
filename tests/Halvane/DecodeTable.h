#pragma once

// Data-driven decoding checks shared by the record tests: start from a good JSON object, change one
// key (remove it, null it, give it another kind), decode, and compare the outcome and the path of
// the key that the error names.

#include "Halvane/Extensions/JSON.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace DecodeTable {

// Stands for "remove the key" in the value column.
inline const QJsonValue removed{QJsonValue::Undefined};

struct Field
{
    const char *key; // dotted for nested objects: "user.email"
    bool required;
    QJsonValue wrongKind;
};

inline void addColumns()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("errorPath");
}

inline void addRow(const QString &name, const QString &key, const QJsonValue &value, bool ok,
                   const QString &errorPath = {})
{
    QTest::newRow(qPrintable(name)) << key << value << ok << (ok ? QString() : errorPath);
}

// The good record, then each field missing, null and of the wrong kind.
inline void addFieldRows(const QList<Field> &fields)
{
    addRow(QStringLiteral("good"), QString(), removed, true);
    addRow(QStringLiteral("unknown key"), QStringLiteral("somethingElse"), QJsonArray{1, "x"}, true);
    for (const Field &field : fields) {
        const QString key = QString::fromLatin1(field.key);
        addRow(key + QStringLiteral(" missing"), key, removed, !field.required, key);
        addRow(key + QStringLiteral(" null"), key, QJsonValue::Null, !field.required, key);
        addRow(key + QStringLiteral(" wrong kind"), key, field.wrongKind, false, key);
    }
}

// `object` with the dotted key set to `value`, or removed.
inline QJsonObject modified(QJsonObject object, QStringView key, const QJsonValue &value)
{
    if (key.isEmpty())
        return object;
    const qsizetype dot = key.indexOf(u'.');
    const QString head = key.left(dot).toString();
    if (dot >= 0)
        object[head] = modified(object.value(head).toObject(), key.sliced(dot + 1), value);
    else if (value.isUndefined())
        object.remove(head);
    else
        object[head] = value;
    return object;
}

// Decodes the current row's change of `good` as a T and checks the outcome.
template <class T>
void check(const QJsonObject &good, const Halvane::JsonDecoder &decoder = Halvane::JSON::decoder())
{
    QFETCH(QString, key);
    QFETCH(QJsonValue, value);
    QFETCH(bool, ok);
    QFETCH(QString, errorPath);
    const QByteArray text = QJsonDocument(modified(good, key, value)).toJson(QJsonDocument::Compact);
    const auto decoded = decoder.decode<T>(text);
    QCOMPARE(decoded.value.has_value(), ok);
    if (!ok)
        QCOMPARE(decoded.error.path, errorPath);
}

} // namespace DecodeTable
