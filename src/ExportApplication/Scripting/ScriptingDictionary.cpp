/*
 * Maps the scripting dictionary's element keys and property keys to their four-character codes and
 * back, using two fixed tables that are each built once, on first use. Each public lookup scans
 * its table from the start and stops at the first matching entry, so a key or code listed twice
 * would resolve to its earlier entry. A key or code that is not in the table gives no value.
 * Element lookups cover only the asset and document classes.
 */
#include "ExportApplication/Scripting/ScriptingDictionary.h"

#include <QList>
#include <QPair>

namespace Scripting::Dictionary {

namespace {

using Entry = QPair<FourCharCode, QLatin1StringView>;

// A function-local static, so the table is built on the first call; C++ makes that first
// initialisation thread-safe.
const QList<Entry> &elements()
{
    static const QList<Entry> table{
        {assetClass, QLatin1StringView("assets")},
        {documentClass, QLatin1StringView("orderedDocuments")},
    };
    return table;
}

// ScriptingModel::make keeps a property from a make command's properties record only when
// propertyKey finds its code here, so any code left out of this table is dropped from such
// records.
const QList<Entry> &properties()
{
    static const QList<Entry> table{
        {fourCharCode("pnam"), QLatin1StringView("name")},
        {fourCharCode("ID  "), QLatin1StringView("uniqueID")},
        {fourCharCode("QCNm"), QLatin1StringView("collectionName")},
        {fourCharCode("QCDs"), QLatin1StringView("collectionDescription")},
        {fourCharCode("QDLc"), QLatin1StringView("defaultAssetLocation")},
        {fourCharCode("QPrU"), QLatin1StringView("principalURL")},
        {fourCharCode("QFLc"), QLatin1StringView("folderLocation")},
        {fourCharCode("QMEx"), QLatin1StringView("mediaExtension")},
        {fourCharCode("QDEx"), QLatin1StringView("descExtension")},
        {fourCharCode("QLbI"), QLatin1StringView("libraryInfo")},
        {fourCharCode("QHMd"), QLatin1StringView("hasMedia")},
        {fourCharCode("QHDs"), QLatin1StringView("hasDescription")},
        {fourCharCode("QLoc"), QLatin1StringView("locationInfo")},
        {fourCharCode("QMFl"), QLatin1StringView("mediaFile")},
        {fourCharCode("QDFl"), QLatin1StringView("descFile")},
        {fourCharCode("QMtd"), QLatin1StringView("metadata")},
        {fourCharCode("QDOp"), QLatin1StringView("dataOptions")},
        {fourCharCode("QDur"), QLatin1StringView("duration")},
        {fourCharCode("QFDr"), QLatin1StringView("frameDuration")},
        {fourCharCode("QFSz"), QLatin1StringView("frameSize")},
        {fourCharCode("QEpI"), QLatin1StringView("episodeID")},
        {fourCharCode("QEpN"), QLatin1StringView("episodeNumber")},
        {fourCharCode("QMLd"), QLatin1StringView("mediaLoaded")},
        {fourCharCode("QDLd"), QLatin1StringView("descriptionLoaded")},
        {fourCharCode("QHRl"), QLatin1StringView("hasRoles")},
    };
    return table;
}

// Compares the key with each entry's text exactly and case-sensitively; for example, "assets"
// gives assetClass, while "Assets" gives no value.
std::optional<FourCharCode> codeOf(const QList<Entry> &table, const QString &key)
{
    for (const Entry &entry : table)
        if (entry.second == key)
            return entry.first;
    return std::nullopt;
}

// The reverse of codeOf: takes the first entry whose code equals `code` and copies its text into a
// new QString.
std::optional<QString> keyOf(const QList<Entry> &table, FourCharCode code)
{
    for (const Entry &entry : table)
        if (entry.first == code)
            return QString(entry.second);
    return std::nullopt;
}

} // namespace

std::optional<FourCharCode> elementClass(const QString &key) { return codeOf(elements(), key); }
std::optional<QString> elementKey(FourCharCode classCode) { return keyOf(elements(), classCode); }
std::optional<FourCharCode> propertyCode(const QString &key) { return codeOf(properties(), key); }
std::optional<QString> propertyKey(FourCharCode code) { return keyOf(properties(), code); }

} // namespace Scripting::Dictionary
