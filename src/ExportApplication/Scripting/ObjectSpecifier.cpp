/*
 * Converts object specifiers of the scripting model to and from 'obj ' descriptor records, and
 * compares them. A specifier's chain of containers becomes nested records under 'from', ending in
 * a null descriptor at the application. Each link's form decides how 'seld' is written. The
 * dictionary supplies class and property codes on the way out and keys on the way back. Reading
 * refuses the whole record, with no partial result, when any class, property code, selector type
 * or position in it cannot be mapped.
 */
#include "ExportApplication/Scripting/ObjectSpecifier.h"

#include "ExportApplication/Scripting/ScriptingDictionary.h"

namespace Scripting {

namespace {

// The four field keywords and four form codes; writing and reading must use the same ones for a
// record to read back.
constexpr FourCharCode keyWant = fourCharCode("want");
constexpr FourCharCode keyFrom = fourCharCode("from");
constexpr FourCharCode keyForm = fourCharCode("form");
constexpr FourCharCode keySeld = fourCharCode("seld");
constexpr FourCharCode formUniqueID = fourCharCode("ID  ");
constexpr FourCharCode formName = fourCharCode("name");
constexpr FourCharCode formIndex = fourCharCode("indx");
constexpr FourCharCode formProperty = fourCharCode("prop");

// Two containers match when both are absent, or both are present and equal; comparing the pointers
// alone would call chains built separately different.
bool sameContainer(const ObjectSpecifier &a, const ObjectSpecifier &b)
{
    if (!a.container || !b.container)
        return !a.container && !b.container;
    return *a.container == *b.container;
}

} // namespace

// Equality walks the whole container chain through sameContainer, so specifiers that differ only
// several levels up are unequal.
bool operator==(const ObjectSpecifier &a, const ObjectSpecifier &b)
{
    return a.containerClass == b.containerClass && a.key == b.key && a.form == b.form && a.value == b.value
        && sameContainer(a, b);
}

// The new specifier owns a shared copy of `object`; its containerClass stays empty and its value
// null, as only form and key name a property.
ObjectSpecifier propertySpecifier(const ObjectSpecifier &object, const QString &key)
{
    ObjectSpecifier specifier;
    specifier.container = std::make_shared<const ObjectSpecifier>(object);
    specifier.form = ObjectSpecifier::Form::Property;
    specifier.key = key;
    return specifier;
}

Descriptor specifierDescriptor(const ObjectSpecifier &specifier)
{
    Descriptor record = Descriptor::record(DescType::objectSpecifier);
    const bool property = specifier.form == ObjectSpecifier::Form::Property;
    // A property's class code is the dictionary's property class; an element's is its key's class
    // code, or 0 when the dictionary has none for that key.
    record.setField(keyWant, Descriptor::typeCode(property ? Dictionary::propertyClass
                                                           : Dictionary::elementClass(specifier.key).value_or(0)));
    // Recursion writes each container as its own record, and the application at the top as a null
    // descriptor.
    record.setField(keyFrom, specifier.container ? specifierDescriptor(*specifier.container) : Descriptor());
    switch (specifier.form) {
    case ObjectSpecifier::Form::UniqueID:
        record.setField(keyForm, Descriptor::enumCode(formUniqueID));
        record.setField(keySeld, Descriptor::text(specifier.value.toString()));
        break;
    case ObjectSpecifier::Form::Name:
        record.setField(keyForm, Descriptor::enumCode(formName));
        record.setField(keySeld, Descriptor::text(specifier.value.toString()));
        break;
    case ObjectSpecifier::Form::Index:
        // Scripting positions count from 1.
        record.setField(keyForm, Descriptor::enumCode(formIndex));
        // Position 0 is written as 1, and position 2 as 3.
        record.setField(keySeld, Descriptor::int32(qint32(specifier.value.toLongLong() + 1)));
        break;
    case ObjectSpecifier::Form::Property:
        record.setField(keyForm, Descriptor::enumCode(formProperty));
        record.setField(keySeld, Descriptor::typeCode(Dictionary::propertyCode(specifier.key).value_or(0)));
        break;
    }
    return record;
}

std::optional<ObjectSpecifier> specifierFromDescriptor(const Descriptor &descriptor)
{
    if (descriptor.type() != DescType::objectSpecifier || !descriptor.isRecord())
        return std::nullopt;
    const auto want = descriptor.field(keyWant).value_or(Descriptor()).codeValue();
    const auto form = descriptor.field(keyForm).value_or(Descriptor()).codeValue();
    const Descriptor from = descriptor.field(keyFrom).value_or(Descriptor());
    const Descriptor seld = descriptor.field(keySeld).value_or(Descriptor());
    if (!want || !form)
        return std::nullopt;

    ObjectSpecifier specifier;
    // A null 'from' leaves the container empty, meaning the application; a 'from' that does not
    // read as a specifier fails the whole record.
    if (!from.isNull()) {
        const auto container = specifierFromDescriptor(from);
        if (!container)
            return std::nullopt;
        specifier.container = std::make_shared<const ObjectSpecifier>(*container);
    }
    // For a property 'want' is not checked; only 'seld' must hold a code the dictionary maps back
    // to a property key.
    if (*form == formProperty) {
        const auto code = seld.codeValue();
        const auto key = code ? Dictionary::propertyKey(*code) : std::nullopt;
        if (!key)
            return std::nullopt;
        specifier.form = ObjectSpecifier::Form::Property;
        specifier.key = *key;
        return specifier;
    }
    const auto key = Dictionary::elementKey(*want);
    if (!key)
        return std::nullopt;
    specifier.key = *key;
    // Only two container classes are ever set here: "Document" under any container, "application"
    // at the top.
    specifier.containerClass = specifier.container ? QStringLiteral("Document") : QStringLiteral("application");
    if (*form == formUniqueID || *form == formName) {
        const auto text = seld.stringValue();
        if (!text)
            return std::nullopt;
        specifier.form = *form == formUniqueID ? ObjectSpecifier::Form::UniqueID : ObjectSpecifier::Form::Name;
        specifier.value = *text;
        return specifier;
    }
    if (*form == formIndex) {
        const auto position = seld.int64Value();
        // A position below 1 is refused; 3 is stored as 2, undoing the shift in
        // specifierDescriptor.
        if (!position || *position < 1)
            return std::nullopt;
        specifier.form = ObjectSpecifier::Form::Index;
        specifier.value = *position - 1;
        return specifier;
    }
    // Any other form code is refused.
    return std::nullopt;
}

} // namespace Scripting
