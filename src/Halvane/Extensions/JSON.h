#pragma once

// The suite's JSON coding. A record lists its fields once, in a static `describe` function:
//
//     struct FileDetails {
//         QString id;
//         QString name;
//         static void describe(auto &self, auto &fields) { fields("id", self.id); fields("name", self.name); }
//     };
//
// and every decoder and encoder works from that list: keys are the field names, required fields must
// be present, not null and of their JSON kind, optional fields (std::optional) may be missing or null
// and are left out when absent, unknown keys are ignored, and the first broken rule fails the whole
// value with an error that names the path of the key that broke it.
//
// Enumerations with text raw values take part through a `rawValues(E)` function found by ADL (see
// RawValue.h); a type with a coding of its own specialises `Coder<T>` with
// `read(JsonReader &, JsonNode, T &)` and `write(JsonWriter &, const T &, QJsonValue &)`.
//
// Decoding reads a JsonTape (JsonTape.h), a flat parse of the text that builds no tree; encoding
// builds a QJsonValue and writes it with QJsonDocument. Field names are ASCII, and `describe`
// lists every field on every call in the same order: decoding learns the names once per type.

#include "Halvane/Extensions/DateFormatter.h"
#include "Halvane/Extensions/JsonTape.h"
#include "Halvane/Extensions/RawValue.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>
#include <QVarLengthArray>

#include <cmath>
#include <optional>
#include <type_traits>
#include <variant>

namespace Halvane {

enum class DateCoding {
    ReferenceSeconds, // the suite's stored form: seconds since 2001-01-01 UTC as a number
    Iso8601Full,      // the service's form, read from the bridge's results
};

struct DecodingError
{
    enum class Kind { None, DataCorrupted, KeyNotFound, ValueNotFound, TypeMismatch };
    Kind kind = Kind::None;
    QString path;    // "[2].status", "" for the top-level value
    QString message; // what was expected there

    QString description() const;
};

template <class T>
struct Decoded
{
    std::optional<T> value;
    DecodingError error;

    explicit operator bool() const { return value.has_value(); }
};

// Reading state of one decode: the date form and the path of the value being read.
class JsonReader
{
public:
    explicit JsonReader(DateCoding dates) : m_dates(dates) {}

    DateCoding dateCoding() const { return m_dates; }

    // Records the failure at the current path. Returns false so coders can `return reader.fail(...)`.
    // A later failure replaces an earlier one: a value that retries with other readings fails last,
    // at its own path.
    bool fail(DecodingError::Kind kind, QString message);
    bool typeMismatch(const char *expected);

    // The path keeps views: a key must outlive its leave() (failures copy the path at once).
    void enter(QLatin1StringView key) { m_path.append(Segment{key}); }
    void enter(const QString &key) { m_path.append(Segment{QStringView(key)}); }
    void enter(QString &&) = delete;
    void enter(qsizetype index) { m_path.append(Segment{index}); }
    void leave() { m_path.removeLast(); }

    // A coder that retries another reading after a failure returns the path to where it stood.
    qsizetype depth() const { return m_path.size(); }
    void unwind(qsizetype depth) { m_path.resize(depth); }

    const DecodingError &error() const { return m_error; }
    QString currentPath() const;

private:
    using Segment = std::variant<QLatin1StringView, qsizetype, QStringView>;
    DateCoding m_dates;
    QVarLengthArray<Segment, 16> m_path;
    DecodingError m_error;
};

class JsonWriter
{
public:
    explicit JsonWriter(DateCoding dates) : m_dates(dates) {}
    DateCoding dateCoding() const { return m_dates; }

private:
    DateCoding m_dates;
};

// Coder<T>::read(reader, JsonNode, out) -> bool and Coder<T>::write(writer, value, QJsonValue &out) -> bool.
template <class T, class = void>
struct Coder;

namespace detail {

template <class T>
struct IsOptional : std::false_type
{};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type
{};

struct DescribeProbe
{
    template <class F>
    void operator()(const char *, F &) {}
};

} // namespace detail

template <class T>
concept Described = requires(T &value, detail::DescribeProbe &probe) { T::describe(value, probe); };

// --- scalars -------------------------------------------------------------------------------------

template <>
struct Coder<QString>
{
    static bool read(JsonReader &r, JsonNode json, QString &out)
    {
        if (!json.isString())
            return r.typeMismatch("a string");
        out = json.toString();
        return true;
    }
    static bool write(JsonWriter &, const QString &value, QJsonValue &out)
    {
        out = value;
        return true;
    }
};

template <>
struct Coder<bool>
{
    static bool read(JsonReader &r, JsonNode json, bool &out)
    {
        if (!json.isBool())
            return r.typeMismatch("a Boolean");
        out = json.toBool();
        return true;
    }
    static bool write(JsonWriter &, bool value, QJsonValue &out)
    {
        out = value;
        return true;
    }
};

template <class I>
    requires(std::is_integral_v<I> && !std::is_same_v<I, bool>)
struct Coder<I>
{
    static bool read(JsonReader &r, JsonNode json, I &out)
    {
        if (!json.isNumber())
            return r.typeMismatch("a whole number");
        const auto whole = json.toInteger();
        if (!whole || *whole < qint64(std::numeric_limits<I>::min()) || *whole > qint64(std::numeric_limits<I>::max()))
            return r.fail(DecodingError::Kind::DataCorrupted, QStringLiteral("number does not fit a whole-number field"));
        out = I(*whole);
        return true;
    }
    static bool write(JsonWriter &, I value, QJsonValue &out)
    {
        out = qint64(value);
        return true;
    }
};

template <>
struct Coder<double>
{
    static bool read(JsonReader &r, JsonNode json, double &out)
    {
        if (!json.isNumber())
            return r.typeMismatch("a number");
        out = json.toDouble();
        return true;
    }
    // QJsonDocument would silently write null for these.
    static bool write(JsonWriter &, double value, QJsonValue &out)
    {
        if (!std::isfinite(value))
            return false;
        out = value;
        return true;
    }
};

template <>
struct Coder<QDateTime>
{
    static bool read(JsonReader &r, JsonNode json, QDateTime &out);
    static bool write(JsonWriter &w, const QDateTime &value, QJsonValue &out);
};

// Binary data travels as base64 text.
template <>
struct Coder<QByteArray>
{
    static bool read(JsonReader &r, JsonNode json, QByteArray &out);
    static bool write(JsonWriter &, const QByteArray &value, QJsonValue &out)
    {
        out = QString::fromLatin1(value.toBase64());
        return true;
    }
};

template <RawEnum E>
struct Coder<E>
{
    static bool read(JsonReader &r, JsonNode json, E &out)
    {
        if (!json.isString())
            return r.typeMismatch("a string");
        const QString text = json.toString();
        const auto value = fromRawValue<E>(text);
        if (!value)
            return r.fail(DecodingError::Kind::DataCorrupted,
                          QStringLiteral("cannot initialize from invalid raw value \"%1\"").arg(text));
        out = *value;
        return true;
    }
    static bool write(JsonWriter &, E value, QJsonValue &out)
    {
        out = rawValue(value);
        return true;
    }
};

// --- containers ----------------------------------------------------------------------------------

template <class T>
struct Coder<QList<T>>
{
    static bool read(JsonReader &r, JsonNode json, QList<T> &out)
    {
        if (!json.isArray())
            return r.typeMismatch("an array");
        QList<T> result;
        result.reserve(json.size());
        qsizetype index = 0;
        for (const JsonNode element : json.elements()) {
            r.enter(index++);
            // Read in place: moving a large record out of a temporary costs as much as a small one's read.
            if (!Coder<T>::read(r, element, result.emplace_back()))
                return false;
            r.leave();
        }
        out = std::move(result);
        return true;
    }

    static bool write(JsonWriter &w, const QList<T> &value, QJsonValue &out)
    {
        QJsonArray array;
        for (const T &element : value) {
            QJsonValue json;
            if (!Coder<T>::write(w, element, json))
                return false;
            array.append(json);
        }
        out = array;
        return true;
    }
};

template <class T>
struct Coder<QMap<QString, T>>
{
    // One pass in text order: the first entry that fails names the error. Of duplicate keys the
    // last counts, so an entry that fails is forgiven when its key comes again later; which
    // entries count is worked out only after a failure.
    static bool read(JsonReader &r, JsonNode json, QMap<QString, T> &out)
    {
        if (!json.isObject())
            return r.typeMismatch("an object");
        const qsizetype depth = r.depth();
        QMap<QString, T> result;
        std::optional<QHash<QString, qsizetype>> lastOfKey;
        qsizetype index = 0;
        for (const JsonMember &member : json.members()) {
            const qsizetype at = index++;
            QString key = member.key.toString();
            if (lastOfKey && lastOfKey->value(key) != at)
                continue;
            r.enter(key);
            T element{};
            if (!Coder<T>::read(r, member.value, element)) {
                if (!lastOfKey)
                    lastOfKey = lastIndexOfEachKey(json);
                if (lastOfKey->value(key) == at)
                    return false;
                r.unwind(depth);
                continue;
            }
            r.leave();
            result.insert(std::move(key), std::move(element));
        }
        out = std::move(result);
        return true;
    }

    static bool write(JsonWriter &w, const QMap<QString, T> &value, QJsonValue &out)
    {
        QJsonObject object;
        for (auto it = value.constBegin(); it != value.constEnd(); ++it) {
            QJsonValue json;
            if (!Coder<T>::write(w, it.value(), json))
                return false;
            object.insert(it.key(), json);
        }
        out = object;
        return true;
    }

private:
    static QHash<QString, qsizetype> lastIndexOfEachKey(JsonNode object)
    {
        QHash<QString, qsizetype> last;
        qsizetype index = 0;
        for (const JsonMember &member : object.members())
            last.insert(member.key.toString(), index++);
        return last;
    }
};

// --- records -------------------------------------------------------------------------------------

namespace detail {

// A record's field names in the order its describe() lists them.
using FieldNames = QVarLengthArray<QLatin1StringView, 32>;

template <Described T>
const FieldNames &fieldNames()
{
    static const FieldNames names = [] {
        FieldNames collected;
        T probe{};
        auto collect = [&](const char *name, auto &) { collected.append(QLatin1StringView(name)); };
        T::describe(probe, collect);
        return collected;
    }();
    return names;
}

// The value of each field in one JSON object, Undefined for a missing key. Members mostly come in
// the order of the fields, so each key is tried first against the field after the last match;
// a later duplicate key replaces an earlier one.
class FieldValues
{
public:
    FieldValues(JsonNode object, const FieldNames &names);
    JsonNode operator[](qsizetype field) const { return m_values[field]; }

private:
    QVarLengthArray<JsonNode, 32> m_values;
};

class FieldReader
{
public:
    FieldReader(JsonReader &reader, const FieldValues &values) : m_reader(reader), m_values(values) {}

    template <class F>
    void operator()(const char *name, F &field)
    {
        const JsonNode json = m_values[m_field++];
        if (!m_ok)
            return;
        const QLatin1StringView key(name);
        const bool missing = json.isUndefined();
        if constexpr (IsOptional<F>::value) {
            if (missing || json.isNull()) {
                field.reset();
                return;
            }
            typename F::value_type value{};
            m_reader.enter(key);
            m_ok = Coder<typename F::value_type>::read(m_reader, json, value);
            if (m_ok) {
                m_reader.leave();
                field = std::move(value);
            }
        } else {
            m_reader.enter(key);
            if (missing)
                m_ok = m_reader.fail(DecodingError::Kind::KeyNotFound, QStringLiteral("no value for the key"));
            else if (json.isNull())
                m_ok = m_reader.fail(DecodingError::Kind::ValueNotFound, QStringLiteral("null where a value is required"));
            else
                m_ok = Coder<F>::read(m_reader, json, field);
            if (m_ok)
                m_reader.leave();
        }
    }

    bool ok() const { return m_ok; }

private:
    JsonReader &m_reader;
    const FieldValues &m_values;
    qsizetype m_field = 0;
    bool m_ok = true;
};

class FieldWriter
{
public:
    explicit FieldWriter(JsonWriter &writer) : m_writer(writer) {}

    template <class F>
    void operator()(const char *name, const F &field)
    {
        if (!m_ok)
            return;
        QJsonValue json;
        if constexpr (IsOptional<F>::value) {
            if (!field)
                return;
            m_ok = Coder<typename F::value_type>::write(m_writer, *field, json);
        } else {
            m_ok = Coder<F>::write(m_writer, field, json);
        }
        if (m_ok)
            m_object.insert(QLatin1StringView(name), json);
    }

    bool ok() const { return m_ok; }
    QJsonObject take() { return std::move(m_object); }

private:
    JsonWriter &m_writer;
    QJsonObject m_object;
    bool m_ok = true;
};

} // namespace detail

template <Described T>
struct Coder<T>
{
    static bool read(JsonReader &r, JsonNode json, T &out)
    {
        if (!json.isObject())
            return r.typeMismatch("an object");
        const detail::FieldValues values(json, detail::fieldNames<T>());
        detail::FieldReader fields(r, values);
        T::describe(out, fields);
        return fields.ok();
    }
    static bool write(JsonWriter &w, const T &value, QJsonValue &out)
    {
        detail::FieldWriter fields(w);
        T::describe(value, fields);
        if (!fields.ok())
            return false;
        out = fields.take();
        return true;
    }
};

// --- whole documents -----------------------------------------------------------------------------

namespace detail {
QByteArray serialize(const QJsonValue &value);
} // namespace detail

class JsonDecoder
{
public:
    explicit JsonDecoder(DateCoding dates = DateCoding::ReferenceSeconds) : m_dates(dates) {}

    // Any JSON text: an object, an array or one scalar.
    template <class T>
    Decoded<T> decode(const QByteArray &json) const
    {
        const auto tape = JsonTape::parse(json);
        if (!tape)
            return {std::nullopt,
                    {DecodingError::Kind::DataCorrupted, QString(), QStringLiteral("the data is not valid JSON")}};
        JsonReader reader(m_dates);
        T value{};
        if (!Coder<T>::read(reader, tape->root(), value))
            return {std::nullopt, reader.error()};
        return {std::move(value), {}};
    }

    // For small values: the value is written out and read back as text.
    template <class T>
    Decoded<T> decodeValue(const QJsonValue &json) const
    {
        return decode<T>(detail::serialize(json));
    }

private:
    DateCoding m_dates;
};

class JsonEncoder
{
public:
    explicit JsonEncoder(DateCoding dates = DateCoding::ReferenceSeconds) : m_dates(dates) {}

    template <class T>
    std::optional<QJsonValue> encodeValue(const T &value) const
    {
        JsonWriter writer(m_dates);
        QJsonValue json;
        if (!Coder<T>::write(writer, value, json))
            return std::nullopt;
        return json;
    }

    // Compact UTF-8 JSON text, or nullopt when the value cannot be encoded.
    template <class T>
    std::optional<QByteArray> encode(const T &value) const
    {
        const auto json = encodeValue(value);
        if (!json)
            return std::nullopt;
        return detail::serialize(*json);
    }

private:
    DateCoding m_dates;
};

// The process's shared coders, both with the default settings.
struct JSON
{
    static const JsonEncoder &encoder();
    static const JsonDecoder &decoder();
};

template <class T>
std::optional<QByteArray> toJSONData(const T &value)
{
    return JSON::encoder().encode(value);
}

template <class T>
std::optional<QString> toJSONString(const T &value)
{
    const auto data = toJSONData(value);
    if (!data)
        return std::nullopt;
    return QString::fromUtf8(*data);
}

template <class T>
std::optional<T> fromJSONData(const QByteArray &data)
{
    return JSON::decoder().decode<T>(data).value;
}

template <class T>
std::optional<T> fromJSONString(const QString &text)
{
    return fromJSONData<T>(text.toUtf8());
}

} // namespace Halvane
