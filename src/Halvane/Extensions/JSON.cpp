/*
 * Holds the untemplated parts of the JSON coding: error texts and paths, matching an object's keys
 * to a record's fields, and the date and byte coders. It also serializes any JSON value and
 * provides the two shared coders. Readers record each failure with the path they are at when it
 * happens, and the templates in the header call into these pieces.
 */
#include "Halvane/Extensions/JSON.h"
#include "Halvane/Extensions/Base64.h"

#include <QJsonDocument>

namespace Halvane {

QString DecodingError::description() const
{
    // The names are indexed by Kind's enumerator order, so the array and the enumeration must stay
    // in step.
    static constexpr const char *kindNames[] = {"none", "dataCorrupted", "keyNotFound", "valueNotFound",
                                                "typeMismatch"};
    const QString where = path.isEmpty() ? QStringLiteral("the top-level value") : path;
    // For example: "typeMismatch at [2].status: expected a string".
    return QStringLiteral("%1 at %2: %3").arg(QLatin1StringView(kindNames[int(kind)]), where, message);
}

bool JsonReader::fail(DecodingError::Kind kind, QString message)
{
    m_error = DecodingError{kind, currentPath(), std::move(message)};
    return false;
}

bool JsonReader::typeMismatch(const char *expected)
{
    return fail(DecodingError::Kind::TypeMismatch, QStringLiteral("expected %1").arg(QLatin1StringView(expected)));
}

QString JsonReader::currentPath() const
{
    QString path;
    for (const Segment &segment : m_path) {
        // Indexes attach with no dot, and a key gets a dot only after an earlier segment: [2],
        // status, [0] gives "[2].status[0]".
        if (const auto *index = std::get_if<qsizetype>(&segment)) {
            path += u'[' + QString::number(*index) + u']';
            continue;
        }
        if (!path.isEmpty())
            path += u'.';
        if (const auto *key = std::get_if<QLatin1StringView>(&segment))
            path += *key;
        else
            path += std::get<QStringView>(segment);
    }
    return path;
}

detail::FieldValues::FieldValues(JsonNode object, const FieldNames &names) : m_values(names.size())
{
    const qsizetype count = names.size();
    qsizetype next = 0;
    for (const JsonMember &member : object.members()) {
        // A key with escapes is unescaped once into a QString; other keys are compared directly.
        const std::optional<QString> escapedKey =
            member.key.hasEscapes() ? std::optional(member.key.toString()) : std::nullopt;
        // The search starts at the field after the last match and wraps around. With fields a, b,
        // c and keys in that order, each key matches on its first try.
        for (qsizetype tried = 0; tried < count; ++tried) {
            qsizetype field = next + tried;
            if (field >= count)
                field -= count;
            if (escapedKey ? *escapedKey == names[field] : member.key.equals(names[field])) {
                // A duplicate key overwrites the earlier value, so its last occurrence wins. A key
                // matching no field is skipped.
                m_values[field] = member.value;
                next = field + 1;
                break;
            }
        }
    }
}

bool Coder<QDateTime>::read(JsonReader &r, JsonNode json, QDateTime &out)
{
    // The reader's date form decides which JSON kind is accepted: a service-form string, or
    // otherwise a number of reference seconds.
    if (r.dateCoding() == DateCoding::Iso8601Full) {
        if (!json.isString())
            return r.typeMismatch("a date string");
        const QString text = json.toString();
        const auto date = DateFormatter::iso8601Full::date(text);
        if (!date)
            return r.fail(DecodingError::Kind::DataCorrupted,
                          QStringLiteral("date string \"%1\" does not match the expected format").arg(text));
        out = *date;
        return true;
    }
    if (!json.isNumber())
        return r.typeMismatch("a number of seconds");
    const auto date = ReferenceDate::fromSecondsSinceReference(json.toDouble());
    if (!date)
        return r.fail(DecodingError::Kind::DataCorrupted, QStringLiteral("number of seconds beyond the range of dates"));
    out = *date;
    return true;
}

bool Coder<QDateTime>::write(JsonWriter &w, const QDateTime &value, QJsonValue &out)
{
    // An invalid date makes encoding of the whole enclosing value fail.
    if (!value.isValid())
        return false;
    if (w.dateCoding() == DateCoding::Iso8601Full)
        out = DateFormatter::iso8601Full::string(value);
    else
        out = ReferenceDate::secondsSinceReference(value);
    return true;
}

bool Coder<QByteArray>::read(JsonReader &r, JsonNode json, QByteArray &out)
{
    if (!json.isString())
        return r.typeMismatch("a base64 string");
    // Decoding is strict: line breaks, URL-alphabet characters or missing fill make the value
    // corrupted.
    auto decoded = Base64::decode(QStringView(json.toString()));
    if (!decoded)
        return r.fail(DecodingError::Kind::DataCorrupted, QStringLiteral("invalid base64 data"));
    out = std::move(*decoded);
    return true;
}

QByteArray detail::serialize(const QJsonValue &value)
{
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    // QJsonDocument writes only objects and arrays, so a scalar is wrapped in a one-element array
    // and the brackets are cut off: 5 becomes "[5]", then "5".
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

const JsonEncoder &JSON::encoder()
{
    // The coder is built once on first use; the language makes initialising a function-local
    // static thread-safe.
    static const JsonEncoder shared;
    return shared;
}

const JsonDecoder &JSON::decoder()
{
    static const JsonDecoder shared;
    return shared;
}

} // namespace Halvane
