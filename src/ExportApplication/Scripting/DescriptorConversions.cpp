/*
 * Converts between descriptors and QVariant values in both directions. descriptorWithObject
 * dispatches on the variant's type and objectValue on the descriptor's type, and both recurse
 * through lists and dictionaries. A dictionary is stored as a record whose 'usrf' field is a flat
 * list of alternating keys and values. File URLs travel as 'furl' descriptors that hold the URL's
 * encoded text.
 */
#include "ExportApplication/Scripting/DescriptorConversions.h"

#include "ExportApplication/Scripting/SystemLog.h"

namespace Scripting {

QVariantMap scriptingUserDefinedRecordWithDescriptor(const Descriptor &descriptor)
{
    QVariantMap dictionary;
    // A descriptor without this field, or one that isn't a record, becomes the null descriptor,
    // which has no items and so gives an empty map.
    const Descriptor fields = descriptor.field(Keyword::userRecordFields).value_or(Descriptor());
    const qsizetype count = fields.numberOfItems();
    if (count < 2)
        return dictionary;
    // Items are read in pairs (1,2), (3,4) and so on; with five items, the fifth has no partner
    // and is ignored.
    for (qsizetype first = 1; first + 1 <= count; first += 2) {
        // stringValue also accepts integers, so an integer key becomes its decimal text.
        const std::optional<QString> key = fields.item(first).stringValue();
        const QVariant value = objectValue(fields.item(first + 1));
        if (!key || !value.isValid())
            continue;
        // A later pair with the same key replaces the earlier value.
        dictionary.insert(*key, value);
    }
    return dictionary;
}

Descriptor scriptingUserDefinedRecordDescriptor(const QVariantMap &dictionary)
{
    Descriptor fields = Descriptor::list();
    qsizetype position = 1;
    // QVariantMap iterates in key order, so the pairs are stored sorted by key. Any value that
    // isn't a string is stored as the text SystemLog::describe gives, so reading the record back
    // yields strings, not the original types.
    for (auto it = dictionary.cbegin(); it != dictionary.cend(); ++it) {
        const QVariant &value = it.value();
        const QString text = value.typeId() == QMetaType::QString ? value.toString() : SystemLog::describe(value);
        // position always runs one past the last item, so each insert appends.
        fields.insert(Descriptor::text(it.key()), position++);
        fields.insert(Descriptor::text(text), position++);
    }
    Descriptor record = Descriptor::record();
    record.setField(Keyword::userRecordFields, fields);
    return record;
}

QVariantList scriptingUserListWithDescriptor(const Descriptor &descriptor)
{
    QVariantList list;
    for (qsizetype position = 1; position <= descriptor.numberOfItems(); ++position) {
        // Items that convert to an invalid QVariant, such as a 'furl' whose bytes make no URL, are
        // dropped, so positions in the result can differ from those in the descriptor.
        const QVariant value = objectValue(descriptor.item(position));
        if (value.isValid())
            list.append(value);
    }
    return list;
}

Descriptor scriptingUserListDescriptor(const QVariantList &list)
{
    Descriptor descriptor = Descriptor::list();
    qsizetype position = 1;
    for (const QVariant &element : list)
        descriptor.insert(descriptorWithObject(element), position++);
    return descriptor;
}

Descriptor descriptorWithObject(const QVariant &object)
{
    switch (object.typeId()) {
    case QMetaType::QVariantList:
    // toList turns a string list into a variant list of strings, and each one becomes a 'utxt'
    // item.
    case QMetaType::QStringList:
        return scriptingUserListDescriptor(object.toList());
    case QMetaType::QVariantMap:
        return scriptingUserDefinedRecordDescriptor(object.toMap());
    case QMetaType::QString:
        return Descriptor::text(object.toString());
    case QMetaType::QUrl:
        return descriptorWithURL(object.toUrl());
    default:
        return Descriptor::text(SystemLog::describe(object));
    }
}

QVariant objectValue(const Descriptor &descriptor)
{
    switch (descriptor.type()) {
    case DescType::sInt64:
    case DescType::sInt32:
    case DescType::uInt32:
    case DescType::sInt16:
    case DescType::uInt64:
    case DescType::uInt16:
        // Every integer type comes back as a 32-bit int; a value outside that range, such as
        // uint64 5000000000, becomes 0.
        return descriptor.int32Value();
    case DescType::unicodeText:
    case DescType::utf8Text:
        // stringValue always has a value for these two types, so the dereference holds.
        return *descriptor.stringValue();
    case DescType::fileURL:
        if (const auto url = urlValue(descriptor))
            return *url;
        return {};
    case DescType::list:
        return scriptingUserListWithDescriptor(descriptor);
    // Only type 'reco' is read as a dictionary; records of other types, such as 'obj ', fall to
    // the default.
    case DescType::record:
        return scriptingUserDefinedRecordWithDescriptor(descriptor);
    default:
        SystemLog::info(QStringLiteral("Creating NSData for AE desc type %1.").arg(fourCharCodeText(descriptor.type())));
        // Booleans, doubles, codes, missing values and the null descriptor all return their raw
        // bytes; an empty byte array is still a valid QVariant, so the list and record readers
        // keep such items.
        return descriptor.data();
    }
}

Descriptor descriptorWithURL(const QUrl &url)
{
    SystemLog::info(QStringLiteral("Creating NSAppleEventDescriptor for URL: ") + SystemLog::logged(url));
    // toEncoded gives the percent-encoded form, so spaces in a path are stored escaped.
    return {DescType::fileURL, url.toEncoded()};
}

std::optional<QUrl> urlValue(const Descriptor &descriptor)
{
    if (descriptor.type() != DescType::fileURL)
        return std::nullopt;
    const QString text = QString::fromUtf8(descriptor.data());
    SystemLog::info(QStringLiteral("Creating NSURL from NSAppleEventDescriptor for URL: ") + SystemLog::logged(text));
    const QUrl url(text);
    // Bytes that parse to nothing or to an invalid URL give none, which objectValue turns into an
    // invalid QVariant.
    if (!url.isValid() || url.isEmpty())
        return std::nullopt;
    return url;
}

} // namespace Scripting
