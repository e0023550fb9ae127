/*
 * Implements a scripted document that holds an ordered list of shared assets. Two hashes map each
 * asset's unique ID and principal URL to its position in that list. Every change to the list goes
 * through insertInAssets, removeFromAssetsAtIndex or removeAsset, which call forget and
 * reindexFrom so that the hashes always match the positions. A document loaded from a file reads a
 * size-limited file, decodes it as UTF-8 lines of URLs and creates one asset per valid line;
 * dataOfType writes the same form back. addAssetAtLocation either updates the asset that matches a
 * folder and basename, or creates a new one within the asset limit, and then loads its content or
 * hands the media back to the caller.
 */
#include "ExportApplication/Scripting/Document.h"

#include "ExportApplication/ExportLimits.h"
#include "ExportApplication/Scripting/FileURL.h"
#include "ExportApplication/Scripting/SystemLog.h"

#include "ExportApplication/Scripting/LimitedFile.h"

#include <QStringDecoder>

namespace Scripting {

QString DocumentError::localizedDescription() const
{
    if (!message.isEmpty())
        return message;
    // Used only when no message was set, as with the type-mismatch errors, which carry only a
    // domain and a code.
    return QStringLiteral("The operation couldn\u2019t be completed. (%1 error %2.)").arg(domain).arg(code);
}

DocumentError DocumentError::unreadableFile(const QUrl &file, const QString &reason)
{
    // Names the file by its last path component only, passed through SystemLog::logged, followed
    // by the caller's reason.
    return DocumentError{QStringLiteral("Quorvella"), 260,
                         QStringLiteral("The file \u201c%1\u201d couldn\u2019t be opened: %2")
                             .arg(SystemLog::logged(FileURL::lastPathComponent(file)), reason)};
}

Document::Document(const QString &displayName)
{
    SystemLog::info(QStringLiteral("Create a new Collection Array..."));
    setUp();
    m_collectionName = displayName;
    m_uniqueID = ScriptingObject::calculateNewUniqueID();
    SystemLog::info(QStringLiteral("collectionName: ") + SystemLog::logged(m_collectionName));
    SystemLog::info(QStringLiteral("uniqueID: ") + m_uniqueID);
}

// Reads at most the collection file limit before delegating, so the byte limit holds before any
// parsing starts.
Document::Document(const QUrl &fileURL, const QString &type, std::optional<DocumentError> &error)
    : Document(fileURL, type, readLimitedFile(fileURL, ExportLimits::collectionFileBytes), error)
{
}

Document::Document(const QUrl &fileURL, const QString &type, const LimitedFile &file, std::optional<DocumentError> &error)
    : m_fileURL(fileURL)
{
    SystemLog::info(QStringLiteral("Create a new Collection Array..."));
    setUp();
    // The name is the file name without its extension; a file named Reel.list gives "Reel".
    m_collectionName = FileURL::lastPathComponent(FileURL::deletingPathExtension(fileURL));
    m_uniqueID = ScriptingObject::calculateNewUniqueID();
    // On a failed read the document is still constructed, but empty, so the caller must check
    // error. An over-limit file gets the size reason; any other failure gets the reason the reader
    // reported.
    if (!file.read()) {
        error = DocumentError::unreadableFile(
            fileURL, file.overLimit ? QStringLiteral("it holds more than %1 bytes (1 MiB), the most an asset collection file may hold.")
                                          .arg(ExportLimits::collectionFileBytes)
                                    : file.error);
        return;
    }
    const QByteArray &data = file.bytes;
    // Parsing errors, such as a wrong type or bytes that aren't UTF-8, land in the same error and
    // leave the collection empty.
    readFromData(data, type, &error);
}

Document::~Document()
{
    // The assets outlive nothing of the document: their container pointer goes with it.
    m_collection.clear();
}

void Document::setUp()
{
    // Empties the collection and both indexes together, because the hashes point into positions of
    // m_collection and must not outlive them.
    m_collection.clear();
    m_urlHash.clear();
    m_uniqueIDHash.clear();
}

QString Document::name() const
{
    SystemLog::info(QStringLiteral("of %1 as '%2'").arg(m_uniqueID, SystemLog::logged(m_collectionName)));
    return m_collectionName;
}

void Document::setName(const QString &name)
{
    setLogged(m_uniqueID, m_collectionName, name);
}

void Document::setUniqueID(const QString &uniqueID)
{
    setLogged(m_uniqueID, m_uniqueID, uniqueID);
}

ScriptingContainer *Document::container() const
{
    // Containment is keyed by the document's current unique ID, so after setUniqueID these lookups
    // use the new ID.
    return m_containment.container(m_uniqueID);
}

QString Document::containerProperty() const
{
    return m_containment.property(m_uniqueID);
}

void Document::setContainer(ScriptingContainer *container, const QString &property)
{
    m_containment.set(m_uniqueID, container, property);
}

ObjectSpecifier Document::objectSpecifier() const
{
    ObjectSpecifier specifier;
    // Addresses the document by name among the application's ordered documents, so renaming it
    // changes how scripts must refer to it.
    specifier.containerClass = QStringLiteral("application");
    specifier.key = QStringLiteral("orderedDocuments");
    specifier.form = ObjectSpecifier::Form::Name;
    specifier.value = m_collectionName;
    return specifier;
}

QList<std::shared_ptr<Asset>> Document::assets() const
{
    SystemLog::info(QStringLiteral("returning assets from a bucket ") + m_uniqueID);
    // Returns a copy of the pointer list; callers share the Asset objects but can't reorder the
    // document's own list.
    return m_collection;
}

void Document::reindexFrom(qsizetype first)
{
    // Rewrites the hash entries for every position from first to the end. Entries before first
    // stay valid because an insertion or removal at first shifts only later assets. A negative
    // first is clamped to 0.
    for (qsizetype position = qMax<qsizetype>(first, 0); position < m_collection.size(); ++position) {
        const Asset &asset = *m_collection.at(position);
        m_uniqueIDHash.insert(asset.uniqueID(), Position(position));
        const QUrl url = asset.principalURL();
        // Assets without a principal URL can be found only by unique ID.
        if (!url.isEmpty())
            m_urlHash.insert(url, Position(position));
    }
}

void Document::forget(const std::shared_ptr<Asset> &asset)
{
    // Must run before reindexFrom, so that the removed asset's keys don't linger pointing at a
    // position another asset now holds.
    m_uniqueIDHash.remove(asset->uniqueID());
    const QUrl url = asset->principalURL();
    if (!url.isEmpty())
        m_urlHash.remove(url);
}

void Document::insertInAssets(const std::shared_ptr<Asset> &asset)
{
    SystemLog::info(QStringLiteral("inserting asset %1 into bucket %2").arg(asset->uniqueID(), m_uniqueID));
    asset->setContainer(this, QStringLiteral("assets"));
    // Prepending shifts every asset, so the whole index is rebuilt.
    m_collection.prepend(asset);
    reindexFrom(0);
}

void Document::insertInAssets(const std::shared_ptr<Asset> &asset, quint32 index)
{
    SystemLog::info(QStringLiteral("insert asset %1 at index %2 into bucket %3").arg(asset->uniqueID()).arg(index).arg(m_uniqueID));
    asset->setContainer(this, QStringLiteral("assets"));
    // A position past the end appends rather than failing the whole request.
    const qsizetype position = qMin<qsizetype>(index, m_collection.size());
    m_collection.insert(position, asset);
    reindexFrom(position);
}

void Document::removeFromAssetsAtIndex(quint32 index)
{
    SystemLog::info(QStringLiteral("removing asset at %1 from bucket %2").arg(index).arg(m_uniqueID));
    // Widened so that both sides of the comparison are unsigned; an index past the end is ignored.
    if (index >= quint64(m_collection.size()))
        return;
    const std::shared_ptr<Asset> asset = m_collection.takeAt(index);
    forget(asset);
    // With assets A,B,C, removing index 1 forgets B, leaves A,C and reindexes C at position 1.
    reindexFrom(index);
}

std::optional<QList<Document::Position>>
Document::indicesOfObjectsByEvaluatingObjectSpecifier(const ObjectSpecifier &specifier) const
{
    // Only the unique-ID form is evaluated here, and every other form gives none. A unique ID that
    // matches nothing gives an empty list; one that matches gives its single position.
    if (specifier.form != ObjectSpecifier::Form::UniqueID)
        return std::nullopt;
    const Position position = assetIndexForUniqueID(specifier.value.toString());
    if (position == notFound)
        return QList<Position>();
    return QList<Position>{position};
}

Document::Position Document::addAssetAtLocation(const QVariantMap &location, bool content, const QVariantMap &metadata,
                                                const QVariantMap &dataOptions, std::optional<DocumentError> *error,
                                                std::shared_ptr<Asset> *mediaLater)
{
    SystemLog::info(QStringLiteral("addAssetAtLocation triggered!"));
    SystemLog::info(QStringLiteral("locationInfo: ") + SystemLog::logged(location));
    SystemLog::info(QStringLiteral("content: %1").arg(content ? 1 : 0));
    SystemLog::info(QStringLiteral("metadataset: ") + SystemLog::logged(metadata));
    SystemLog::info(QStringLiteral("options: ") + SystemLog::logged(dataOptions));

    // Matches an existing asset by comparing the folder joined with the basename against principal
    // URLs.
    Position position = assetIndexForLocation(location);

    // The location gives only a flag, so the extensions are fixed: media is taken as mov and a
    // description as fcpxml.
    const bool media = location.value(kMediaAssetLocationHasMediaKey).toBool();
    std::optional<QString> mediaExtension;
    if (media) {
        SystemLog::info(QStringLiteral("no media extension, but has media."));
        mediaExtension = QStringLiteral("mov");
    }
    const bool description = location.value(kMediaAssetLocationHasDescriptionKey).toBool();
    std::optional<QString> descExtension;
    if (description) {
        SystemLog::info(QStringLiteral("no description extension, but has description."));
        descExtension = QStringLiteral("fcpxml");
    }

    std::shared_ptr<Asset> asset;
    if (position != notFound) {
        SystemLog::info(QStringLiteral("there are exciting assets"));
        asset = m_collection.at(qsizetype(position));
        // Extensions change only when their key is present in location: a key present but false
        // clears the extension, and an absent key leaves it alone.
        if (location.contains(kMediaAssetLocationHasMediaKey))
            asset->setMediaExtension(mediaExtension);
        if (location.contains(kMediaAssetLocationHasDescriptionKey))
            asset->setDescExtension(descExtension);
        // Metadata and data options are merged key by key into what the asset already has, not
        // replaced.
        for (auto it = metadata.cbegin(); it != metadata.cend(); ++it)
            asset->addMetadata(it.value(), it.key());
        for (auto it = dataOptions.cbegin(); it != dataOptions.cend(); ++it)
            asset->setDataOption(it.value(), it.key());
    } else if (m_collection.size() >= ExportLimits::collectionAssets) {
        SystemLog::info(QStringLiteral("no exciting assets, and no room for one"));
        if (error)
            *error = DocumentError{QStringLiteral("Quorvella"), 261,
                                   QStringLiteral("The document \u201c%1\u201d holds %2 assets, the most a document holds.")
                                       .arg(SystemLog::logged(m_collectionName))
                                       .arg(ExportLimits::collectionAssets)};
        // notFound signals the failure; error is written only when the caller passed a pointer.
        return notFound;
    } else {
        SystemLog::info(QStringLiteral("no exciting assets"));
        // A new asset always goes at the end, so its position is the current size.
        position = Position(m_collection.size());
        SystemLog::info(QStringLiteral("assetIndex: %1").arg(position));
        asset = std::make_shared<Asset>(location.value(kMediaAssetLocationBasenameKey).toString(),
                                        locationURL(location.value(kMediaAssetLocationFolderKey)),
                                        mediaExtension, descExtension);
        SystemLog::info(QStringLiteral("theAsset: ") + asset->uniqueID());
        asset->setMetadata(metadata);
        // Set after setMetadata so that the managed-asset marker survives whatever metadata the
        // caller passed.
        asset->addMetadata(QStringLiteral("1"), kMetadataKeyManagedAsset);
        asset->setDataOptions(dataOptions);
        insertInAssets(asset, quint32(position));
    }

    if (content) {
        // When the caller passes mediaLater, loading the media is left to the caller and the asset
        // is handed back; the description is still loaded here.
        if (media && mediaLater) {
            *mediaLater = asset;
        } else if (media) {
            const std::optional<QString> refusal = asset->loadMedia();
            if (refusal && error)
                *error = DocumentError::unreadableFile(*asset->mediaFile(), *refusal);
        }
        // If both loads are refused, the description's error replaces the media's.
        if (description) {
            const std::optional<QString> refusal = asset->loadDescription();
            if (refusal && error)
                *error = DocumentError::unreadableFile(*asset->descFile(), *refusal);
        }
    }
    // The position of the matched or new asset, returned even when loading its content was
    // refused.
    return position;
}

Document::Position Document::addAssetAtURL(const QUrl &url, bool content, const QVariantMap &metadata,
                                           const QVariantMap &dataOptions, std::optional<DocumentError> *error,
                                           std::shared_ptr<Asset> *mediaLater)
{
    SystemLog::info(QStringLiteral("addAssetAtURL triggered!"));
    const QUrl principal = FileURL::deletingPathExtension(url);
    QVariantMap location{
        {kMediaAssetLocationFolderKey, FileURL::deletingLastPathComponent(principal)},
        {kMediaAssetLocationBasenameKey, FileURL::lastPathComponent(principal)},
    };
    const QString extension = FileURL::pathExtension(url);
    // An extension that is neither media nor description sets neither flag, so an existing asset
    // keeps its extensions and nothing is loaded.
    if (Asset::isMediaExtension(extension))
        location.insert(kMediaAssetLocationHasMediaKey, true);
    else if (Asset::isDescExtension(extension))
        location.insert(kMediaAssetLocationHasDescriptionKey, true);
    return addAssetAtLocation(location, content, metadata, dataOptions, error, mediaLater);
}

Document::Position Document::addURL(const QUrl &url, bool content, const QVariantMap &metadata,
                                    const QVariantMap &dataOptions, std::optional<DocumentError> *error,
                                    std::shared_ptr<Asset> *mediaLater)
{
    SystemLog::info(QStringLiteral("addURL: ") + SystemLog::logged(url));
    return addAssetAtURL(url, content, metadata, dataOptions, error, mediaLater);
}

Document::Position Document::assetIndexForURL(const QUrl &url) const
{
    // Needs an exact QUrl match on the principal URL; notFound when there is none.
    return m_urlHash.value(url, notFound);
}

Document::Position Document::assetIndexForUniqueID(const QString &uniqueID) const
{
    return m_uniqueIDHash.value(uniqueID, notFound);
}

Document::Position Document::assetIndexForLocation(const QVariantMap &location) const
{
    const QUrl folder = locationURL(location.value(kMediaAssetLocationFolderKey));
    const QString basename = location.value(kMediaAssetLocationBasenameKey).toString();
    // An empty folder or basename can't match any asset, so the lookup is skipped.
    if (folder.isEmpty() || basename.isEmpty())
        return notFound;
    return assetIndexForURL(FileURL::appendingPathComponent(folder, basename));
}

std::optional<QUrl> Document::assetURLAtIndex(Position index) const
{
    // A position past the end, or an asset without a principal URL, gives none.
    if (index >= Position(m_collection.size()))
        return std::nullopt;
    const QUrl url = m_collection.at(qsizetype(index))->principalURL();
    if (url.isEmpty())
        return std::nullopt;
    return url;
}

void Document::removeAssetAtIndex(Position index)
{
    SystemLog::info(QStringLiteral("removeAssetAtIndex: %1").arg(index));
    // Checked at Position's width before narrowing to quint32, so a large index can't wrap into
    // range.
    if (index >= Position(m_collection.size()))
        return;
    removeFromAssetsAtIndex(quint32(index));
}

void Document::removeAsset(const std::shared_ptr<Asset> &asset)
{
    SystemLog::info(QStringLiteral("removeAsset: ") + (asset ? asset->uniqueID() : QStringLiteral("(null)")));
    // Found by pointer identity, not by unique ID or URL; an asset that isn't in this document is
    // ignored.
    const qsizetype position = m_collection.indexOf(asset);
    if (position < 0)
        return;
    forget(asset);
    m_collection.removeAt(position);
    reindexFrom(position);
}

std::optional<QByteArray> Document::dataOfType(const QString &type, std::optional<DocumentError> *error) const
{
    // Only the asset collection type is written; any other type fails with code 304 and no
    // message.
    if (type != kAssetCollectionType) {
        if (error)
            *error = DocumentError{QStringLiteral("Quorvella"), 304, {}};
        return std::nullopt;
    }
    QStringList lines;
    for (const std::shared_ptr<Asset> &asset : m_collection) {
        // An asset without a media file is listed by its principal URL, which reads back as the same location.
        const std::optional<QUrl> file = asset->mediaFile();
        const QUrl url = file ? *file : asset->principalURL();
        // Assets with neither a media file nor a principal URL are left out, so they don't survive
        // a save and reload.
        if (!url.isEmpty())
            lines.append(QString::fromLatin1(url.toEncoded()));
    }
    // Writes one encoded URL per line; an empty collection gives empty bytes, which readFromData
    // treats as one empty line.
    return lines.join(u'\n').toUtf8();
}

bool Document::readFromData(const QByteArray &data, const QString &type, std::optional<DocumentError> *error)
{
    if (type != kAssetCollectionType) {
        if (error)
            *error = DocumentError{QStringLiteral("Quorvella"), 204, {}};
        return false;
    }
    // A stateless decoder reports any invalid UTF-8 through hasError, so a partly garbled file is
    // rejected whole.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(data);
    if (decoder.hasError()) {
        if (error)
            *error = DocumentError{QStringLiteral("Quorvella"), 259, QStringLiteral("The collection file is not UTF-8 text.")};
        return false;
    }
    // Counted before anything is made: each line that holds an asset costs one, and every asset its
    // log lines. Lines that hold none (an empty collection is written as one empty line) cost nothing.
    QList<QUrl> urls;
    // Lines that are empty or fail strict URL parsing are skipped silently rather than failing the
    // read.
    for (const QStringView line : QStringView(text).split(u'\n')) {
        if (line.isEmpty())
            continue;
        const QUrl url(line.toString(), QUrl::StrictMode);
        if (!url.isValid())
            continue;
        // Checked before appending, so exactly collectionAssets lines are accepted and the next
        // valid line fails the read.
        if (urls.size() == ExportLimits::collectionAssets) {
            const QString reason = QStringLiteral("it lists more than %1 assets, the most a document holds.").arg(ExportLimits::collectionAssets);
            if (error)
                *error = m_fileURL.isEmpty() ? DocumentError{QStringLiteral("Quorvella"), 259, QStringLiteral("The collection ") + reason}
                                             : DocumentError::unreadableFile(m_fileURL, reason);
            // Returns before the collection is touched, so an existing document keeps its assets.
            return false;
        }
        urls.append(url);
    }
    // Cleared only after every line has parsed, which is what keeps a failed read from emptying
    // the document.
    m_collection.clear();
    m_urlHash.clear();
    m_uniqueIDHash.clear();
    for (const QUrl &url : std::as_const(urls))
        insertInAssets(std::make_shared<Asset>(url), quint32(m_collection.size()));
    return true;
}

} // namespace Scripting
