#pragma once

#include "ExportApplication/Scripting/Descriptor.h"

#include <QString>

#include <optional>

// The export program's scripting dictionary: the codes of its classes, elements and properties.
// Element keys and property keys are the model's own names.
namespace Scripting::Dictionary {

inline constexpr FourCharCode applicationClass = fourCharCode("capp");
inline constexpr FourCharCode documentClass = fourCharCode("docu");
inline constexpr FourCharCode assetClass = fourCharCode("QAst");
inline constexpr FourCharCode propertyClass = fourCharCode("prop");

// The class an element key holds ("assets", "orderedDocuments"), or none.
std::optional<FourCharCode> elementClass(const QString &key);
// The element key of a class, or none.
std::optional<QString> elementKey(FourCharCode classCode);

// The code of a property key, and back; none for keys and codes the dictionary does not have.
std::optional<FourCharCode> propertyCode(const QString &key);
std::optional<QString> propertyKey(FourCharCode code);

} // namespace Scripting::Dictionary
