#pragma once

#include "ExportApplication/Scripting/Asset.h"
#include "ExportApplication/Scripting/LimitedFile.h"
#include "ExportApplication/Scripting/ScriptingObject.h"

#include <QHash>
#include <QList>
#include <QUrl>
#include <QVariantMap>

#include <limits>
#include <memory>
#include <optional>

namespace Scripting {

// Document types of the export program.
inline const QString kAssetCollectionType = QStringLiteral("Asset Collection");
inline const QString kAssetMediaFileType = QStringLiteral("Asset Media File");
inline const QString kAssetDescriptionFileType = QStringLiteral("Asset Description File");

// An error as the document machinery reports it: a domain and a code, and a message where there is one.
struct DocumentError
{
    QString domain;
    int code = 0;
    QString message;

    // The message, or the platform's generic text naming the domain and code.
    QString localizedDescription() const;

    // A file that could not be opened, and why ("it holds more than ...").
    static DocumentError unreadableFile(const QUrl &file, const QString &reason);
};

// The document of type "Asset Collection": the assets in scripting order (the element "assets"),
// found by principal URL, unique id or location, and the collection file that lists their media files.
class Document : public ScriptingContainer
{
    Q_OBJECT

public:
    using Position = quint64;
    static constexpr Position notFound = std::numeric_limits<Position>::max();

    // An untitled document named `displayName`.
    explicit Document(const QString &displayName);
    // A document read from the collection file at `fileURL`; check `error` (set when reading failed).
    Document(const QUrl &fileURL, const QString &type, std::optional<DocumentError> &error);
    // The same from the collection file's contents, read with readLimitedFile(fileURL,
    // ExportLimits::collectionFileBytes) on another thread.
    Document(const QUrl &fileURL, const QString &type, const LimitedFile &file, std::optional<DocumentError> &error);
    ~Document() override;

    QUrl fileURL() const { return m_fileURL; }

    QString name() const;
    void setName(const QString &name);
    QString uniqueID() const { return m_uniqueID; }
    void setUniqueID(const QString &uniqueID);
    ScriptingContainer *container() const;
    QString containerProperty() const;
    void setContainer(ScriptingContainer *container, const QString &property);
    QString collectionName() const { return m_collectionName; }
    void setCollectionName(const QString &name) { m_collectionName = name; }
    QString collectionDescription() const { return m_collectionDescription; }
    void setCollectionDescription(const QString &description) { m_collectionDescription = description; }
    QVariantMap defaultAssetLocation() const { return m_defaultAssetLocation; }
    void setDefaultAssetLocation(const QVariantMap &location) { m_defaultAssetLocation = location; }
    QList<std::shared_ptr<Asset>> collection() const { return m_collection; }

    // The documents' default: by name among the application's documents.
    ObjectSpecifier objectSpecifier() const override;

    // The to-many element "assets".
    QList<std::shared_ptr<Asset>> assets() const;
    void insertInAssets(const std::shared_ptr<Asset> &asset);
    void insertInAssets(const std::shared_ptr<Asset> &asset, quint32 index);
    void removeFromAssetsAtIndex(quint32 index);

    // Positions a specifier names: for a unique id, the one position or none at all; no value for
    // other forms, which the caller evaluates itself.
    std::optional<QList<Position>> indicesOfObjectsByEvaluatingObjectSpecifier(const ObjectSpecifier &specifier) const;

    // Finds the asset at the location or makes it; merges metadata and data options into a found one.
    // A full document makes none (not found); a description over the limits is not loaded. Either
    // way `error`, when given, says why. With `mediaLater`, the media is not loaded here: the asset
    // whose media is to be loaded is put there, for the caller to read off this thread and hand to
    // Asset::takeMedia.
    Position addAssetAtLocation(const QVariantMap &location, bool content, const QVariantMap &metadata,
                                const QVariantMap &dataOptions, std::optional<DocumentError> *error = nullptr,
                                std::shared_ptr<Asset> *mediaLater = nullptr);
    Position addAssetAtURL(const QUrl &url, bool content, const QVariantMap &metadata, const QVariantMap &dataOptions,
                           std::optional<DocumentError> *error = nullptr, std::shared_ptr<Asset> *mediaLater = nullptr);
    Position addURL(const QUrl &url, bool content, const QVariantMap &metadata, const QVariantMap &dataOptions,
                    std::optional<DocumentError> *error = nullptr, std::shared_ptr<Asset> *mediaLater = nullptr);
    // Whether `asset` is one of this document's assets.
    bool holds(const std::shared_ptr<Asset> &asset) const { return m_collection.contains(asset); }

    Position assetIndexForURL(const QUrl &url) const;
    Position assetIndexForUniqueID(const QString &uniqueID) const;
    Position assetIndexForLocation(const QVariantMap &location) const;
    std::optional<QUrl> assetURLAtIndex(Position index) const;

    void removeAssetAtIndex(Position index);
    void removeAsset(const std::shared_ptr<Asset> &asset);

    // The collection file's bytes; for another type, none and the error "Quorvella" 304.
    std::optional<QByteArray> dataOfType(const QString &type, std::optional<DocumentError> *error) const;
    // Replaces the collection with the file's; for another type, false and "Quorvella" 204. Bytes that
    // are not UTF-8, or more lines than a document holds assets, are an error too, and the collection
    // stays as it was.
    bool readFromData(const QByteArray &data, const QString &type, std::optional<DocumentError> *error);

    static bool autosavesInPlace() { return true; }

private:
    void setUp();
    void reindexFrom(qsizetype first);
    void forget(const std::shared_ptr<Asset> &asset);

    QList<std::shared_ptr<Asset>> m_collection;
    QHash<QUrl, Position> m_urlHash;
    QHash<QString, Position> m_uniqueIDHash;
    Containment m_containment;
    QString m_uniqueID;
    QVariantMap m_defaultAssetLocation;
    QString m_collectionName;
    QString m_collectionDescription;
    QUrl m_fileURL;
};

} // namespace Scripting
