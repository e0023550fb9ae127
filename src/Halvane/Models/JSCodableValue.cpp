#include "Halvane/Models/JSCodableValue.h"

namespace Halvane {

bool operator==(const JSCodableValue &lhs, const JSCodableValue &rhs)
{
    return lhs.payload == rhs.payload;
}

// Objects and lists of objects go through the generic coders, whose members come back here. A
// failure inside them is replaced by this value's own, at this value's path.
bool Coder<JSCodableValue>::read(JsonReader &r, JsonNode json, JSCodableValue &out)
{
    const qsizetype depth = r.depth();
    bool ok = false;
    switch (json.kind()) {
    case JsonNode::Kind::String:
        out.payload = json.toString();
        ok = true;
        break;
    case JsonNode::Kind::Number:
        if (const auto whole = json.toInteger())
            out.payload = *whole;
        else
            out.payload = json.toDouble();
        ok = true;
        break;
    case JsonNode::Kind::Bool:
        out.payload = json.toBool();
        ok = true;
        break;
    case JsonNode::Kind::Object:
        ok = Coder<JSCodableValue::Dict>::read(r, json, out.payload.emplace<JSCodableValue::Dict>());
        break;
    case JsonNode::Kind::Array:
        ok = Coder<JSCodableValue::ArrayOfDict>::read(r, json, out.payload.emplace<JSCodableValue::ArrayOfDict>());
        break;
    case JsonNode::Kind::Null:
    case JsonNode::Kind::Undefined:
        break;
    }
    if (ok)
        return true;
    r.unwind(depth);
    return r.fail(DecodingError::Kind::TypeMismatch, QStringLiteral("Wrong type for JSCodableValue"));
}

bool Coder<JSCodableValue>::write(JsonWriter &w, const JSCodableValue &value, QJsonValue &out)
{
    return std::visit([&]<class T>(const T &payload) { return Coder<T>::write(w, payload, out); }, value.payload);
}

} // namespace Halvane
