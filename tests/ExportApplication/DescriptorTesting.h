#pragma once

// Descriptors in Qt Test: table columns, readable failures, and the property specifiers tests ask for.

#include "ExportApplication/Scripting/Descriptor.h"
#include "ExportApplication/Scripting/ObjectSpecifier.h"

#include <QTest>

Q_DECLARE_METATYPE(Scripting::Descriptor)

namespace QTest {
template<>
inline char *toString(const Scripting::Descriptor &descriptor)
{
    return qstrdup(Scripting::describe(descriptor).toUtf8().constData());
}
} // namespace QTest

// The specifier of the property `key` of the object `object` (an object specifier) names.
inline Scripting::Descriptor propertyOf(const Scripting::Descriptor &object, const QString &key)
{
    const auto specifier = Scripting::specifierFromDescriptor(object);
    return specifier ? Scripting::specifierDescriptor(Scripting::propertySpecifier(*specifier, key))
                     : Scripting::Descriptor();
}
