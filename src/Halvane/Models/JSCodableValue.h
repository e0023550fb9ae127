#pragma once

#include "Halvane/Extensions/JSON.h"

#include <QList>
#include <QMap>
#include <QString>

#include <variant>

namespace Halvane {

// One schemaless JSON value of a comment's maps, kept so that it can be compared and written back.
// There is no null, no array of non-objects and no array of arrays.
struct JSCodableValue
{
    using Dict = QMap<QString, JSCodableValue>;
    using ArrayOfDict = QList<Dict>;

    // The cases in declaration order: string, int, double, bool, dict, arrayOfDict.
    std::variant<QString, qint64, double, bool, Dict, ArrayOfDict> payload;

    // Different cases never compare equal: int 1 is not double 1.0.
    friend bool operator==(const JSCodableValue &, const JSCodableValue &);
};

// Reads a value by trying, in order: text, whole number, number, Boolean, object, list of objects.
// When none fits, the error is a type mismatch "Wrong type for JSCodableValue" at the outermost
// value, whatever failed inside it.
template <>
struct Coder<JSCodableValue>
{
    static bool read(JsonReader &r, JsonNode json, JSCodableValue &out);
    static bool write(JsonWriter &w, const JSCodableValue &value, QJsonValue &out);
};

} // namespace Halvane
