#include "Halvane/Models/JSCodableValue.h"

namespace Halvane {

namespace {

// Inner failures are dropped by the enclosing attempts, so the recursion only says whether it fits.
bool readValue(const QJsonValue &json, JSCodableValue &out);

bool readDict(const QJsonObject &object, JSCodableValue::Dict &out)
{
    JSCodableValue::Dict dict;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        JSCodableValue element;
        if (!readValue(it.value(), element))
            return false;
        dict.insert(dict.cend(), it.key(), std::move(element)); // keys come sorted
    }
    out = std::move(dict);
    return true;
}

bool readValue(const QJsonValue &json, JSCodableValue &out)
{
    switch (json.type()) {
    case QJsonValue::String:
        out.payload = json.toString();
        return true;
    case QJsonValue::Double:
        if (const auto whole = detail::wholeNumber(json))
            out.payload = *whole;
        else
            out.payload = json.toDouble();
        return true;
    case QJsonValue::Bool:
        out.payload = json.toBool();
        return true;
    case QJsonValue::Object: {
        JSCodableValue::Dict dict;
        if (!readDict(json.toObject(), dict))
            return false;
        out.payload = std::move(dict);
        return true;
    }
    case QJsonValue::Array: {
        const QJsonArray array = json.toArray();
        JSCodableValue::ArrayOfDict list;
        list.reserve(array.size());
        for (const QJsonValue &element : array) {
            if (!element.isObject())
                return false;
            JSCodableValue::Dict dict;
            if (!readDict(element.toObject(), dict))
                return false;
            list.append(std::move(dict));
        }
        out.payload = std::move(list);
        return true;
    }
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return false;
    }
    return false;
}

bool writeDict(JsonWriter &w, const JSCodableValue::Dict &dict, QJsonObject &out)
{
    for (auto it = dict.constBegin(); it != dict.constEnd(); ++it) {
        QJsonValue json;
        if (!Coder<JSCodableValue>::write(w, it.value(), json))
            return false;
        out.insert(it.key(), json);
    }
    return true;
}

} // namespace

bool operator==(const JSCodableValue &lhs, const JSCodableValue &rhs)
{
    return lhs.payload == rhs.payload;
}

bool Coder<JSCodableValue>::read(JsonReader &r, const QJsonValue &json, JSCodableValue &out)
{
    if (readValue(json, out))
        return true;
    return r.fail(DecodingError::Kind::TypeMismatch, QStringLiteral("Wrong type for JSCodableValue"));
}

bool Coder<JSCodableValue>::write(JsonWriter &w, const JSCodableValue &value, QJsonValue &out)
{
    return std::visit(
        [&](const auto &payload) {
            using T = std::decay_t<decltype(payload)>;
            if constexpr (std::is_same_v<T, JSCodableValue::Dict>) {
                QJsonObject object;
                if (!writeDict(w, payload, object))
                    return false;
                out = object;
                return true;
            } else if constexpr (std::is_same_v<T, JSCodableValue::ArrayOfDict>) {
                QJsonArray array;
                for (const JSCodableValue::Dict &dict : payload) {
                    QJsonObject object;
                    if (!writeDict(w, dict, object))
                        return false;
                    array.append(object);
                }
                out = array;
                return true;
            } else {
                return Coder<T>::write(w, payload, out);
            }
        },
        value.payload);
}

} // namespace Halvane
