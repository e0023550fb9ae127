#include "Halvane/Models/JSCodableValue.h"

namespace Halvane {

namespace {

// Inner failures are dropped by the enclosing attempts, so the recursion only says whether it fits.
bool readValue(JsonNode json, JSCodableValue &out);

template <class Members>
bool readMembers(const Members &members, JSCodableValue::Dict &out)
{
    JSCodableValue::Dict dict;
    for (const JsonMember &member : members) {
        JSCodableValue element;
        if (!readValue(member.value, element))
            return false;
        dict.insert(member.key.toString(), std::move(element));
    }
    out = std::move(dict);
    return true;
}

// Of duplicate keys only the last counts, even when an earlier one holds a value that cannot be
// read; the text order serves whenever nothing fails.
bool readDict(JsonNode object, JSCodableValue::Dict &out)
{
    return (object.textOrderSuffices() && readMembers(object.members(), out))
           || readMembers(object.membersInKeyOrder(), out);
}

bool readValue(JsonNode json, JSCodableValue &out)
{
    switch (json.kind()) {
    case JsonNode::Kind::String:
        out.payload = json.toString();
        return true;
    case JsonNode::Kind::Number:
        if (const auto whole = json.toInteger())
            out.payload = *whole;
        else
            out.payload = json.toDouble();
        return true;
    case JsonNode::Kind::Bool:
        out.payload = json.toBool();
        return true;
    case JsonNode::Kind::Object: {
        JSCodableValue::Dict dict;
        if (!readDict(json, dict))
            return false;
        out.payload = std::move(dict);
        return true;
    }
    case JsonNode::Kind::Array: {
        JSCodableValue::ArrayOfDict list;
        list.reserve(json.size());
        for (const JsonNode element : json.elements()) {
            if (!element.isObject() || !readDict(element, list.emplace_back()))
                return false;
        }
        out.payload = std::move(list);
        return true;
    }
    case JsonNode::Kind::Null:
    case JsonNode::Kind::Undefined:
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

bool Coder<JSCodableValue>::read(JsonReader &r, JsonNode json, JSCodableValue &out)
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
