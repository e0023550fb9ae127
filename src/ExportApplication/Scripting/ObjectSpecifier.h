#pragma once

#include "ExportApplication/Scripting/Descriptor.h"

#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

namespace Scripting {

// Names one object of the scripting model: an element of its container under `key`, picked by unique
// id, name or position, or a property of its container.
struct ObjectSpecifier
{
    enum class Form { UniqueID, Name, Index, Property };

    QString containerClass;                           // class name of the container ("application" at the top)
    std::shared_ptr<const ObjectSpecifier> container; // none: the application
    QString key;                                      // element key ("assets") or property key
    Form form = Form::UniqueID;
    QVariant value;                                   // unique id or name (text), position from 0 (integer)

    friend bool operator==(const ObjectSpecifier &, const ObjectSpecifier &);
};

// The property `key` of the object `object` names.
ObjectSpecifier propertySpecifier(const ObjectSpecifier &object, const QString &key);

// The specifier as an 'obj ' record ('want', 'from', 'form', 'seld'); codes from the scripting dictionary.
Descriptor specifierDescriptor(const ObjectSpecifier &specifier);
// The specifier an 'obj ' record names, or none when it is not one the dictionary knows.
std::optional<ObjectSpecifier> specifierFromDescriptor(const Descriptor &descriptor);

} // namespace Scripting
