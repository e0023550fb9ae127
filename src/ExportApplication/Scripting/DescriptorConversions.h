#pragma once

#include "ExportApplication/Scripting/Descriptor.h"

#include <QUrl>
#include <QVariant>

#include <optional>

// The conversions between descriptors and the model's values that carry dictionaries, lists and
// file URLs across the scripting boundary. Dictionaries are QVariantMap, lists QVariantList, texts
// QString, URLs QUrl; an invalid QVariant is "none".
namespace Scripting {

// A record's 'usrf' list read in pairs (key as text, value by objectValue); a pair whose key or value
// is none is skipped, an odd last item ignored.
QVariantMap scriptingUserDefinedRecordWithDescriptor(const Descriptor &descriptor);
// A 'reco' whose 'usrf' list holds each text key and its value as text (other values by their description).
Descriptor scriptingUserDefinedRecordDescriptor(const QVariantMap &dictionary);

// The items of a list by objectValue, in order; an item that converts to none is left out.
QVariantList scriptingUserListWithDescriptor(const Descriptor &descriptor);
// A 'list' of each element by descriptorWithObject, in order.
Descriptor scriptingUserListDescriptor(const QVariantList &list);

// A list, dictionary, text or URL as its descriptor; anything else as the text of its description.
Descriptor descriptorWithObject(const QVariant &object);
// The descriptor's value by its type; the raw data, with a log line, for types without a conversion.
QVariant objectValue(const Descriptor &descriptor);

// A 'furl' descriptor holding the URL's text in UTF-8 with whitespace escaped.
Descriptor descriptorWithURL(const QUrl &url);
// The URL of a 'furl' descriptor; none for other types and for bytes that make no URL.
std::optional<QUrl> urlValue(const Descriptor &descriptor);

} // namespace Scripting
