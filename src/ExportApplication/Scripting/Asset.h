#pragma once

#include "ExportApplication/Scripting/LimitedFile.h"
#include "ExportApplication/Scripting/MediaAsset.h"
#include "ExportApplication/Scripting/ScriptingObject.h"

#include <QDomDocument>
#include <QSizeF>
#include <QUrl>
#include <QVariantMap>

#include <optional>

namespace Scripting {

// Keys of the location dictionary that names where an asset's files are.
inline const QString kMediaAssetLocationFolderKey = QStringLiteral("folder");
inline const QString kMediaAssetLocationBasenameKey = QStringLiteral("basename");
inline const QString kMediaAssetLocationHasMediaKey = QStringLiteral("hasMedia");
inline const QString kMediaAssetLocationHasDescriptionKey = QStringLiteral("hasDescription");

// Metadata keys the asset reads or the document sets.
inline const QString kFCPXShareMetadataKeyShareID = QStringLiteral("com.apple.proapps.share.id");
inline const QString kFCPXShareMetadataKeyEpisodeID = QStringLiteral("com.apple.proapps.share.episodeID");
inline const QString kFCPXShareMetadataKeyEpisodeNumber = QStringLiteral("com.apple.proapps.share.episodeNumber");
inline const QString kMetadataKeyManagedAsset = QStringLiteral("com.quorvella.fcp.asset.managedAsset");

// A location dictionary's URL value: a URL as it is, or a URL made from text (as a user record carries it).
QUrl locationURL(const QVariant &value);

// One shared item between the editor and the export program: where its media and description files
// are, its metadata and data options, and the facts of its media once loaded.
class Asset : public ScriptingObject
{
    Q_OBJECT

public:
    // No location and no extensions.
    Asset();
    // At `folder`/`baseName`, named `baseName`.
    Asset(const QString &baseName, const QUrl &folder, const std::optional<QString> &mediaExtension,
          const std::optional<QString> &descExtension);
    // For a media or description file: the other extension follows from the file's ("mov", "fcpxml").
    explicit Asset(const QUrl &fileURL);
    ~Asset() override;

    static bool isMediaExtension(const QString &extension); // "mov", "mp4"
    static bool isDescExtension(const QString &extension);  // "fcpxml"

    QUrl principalURL() const;  // empty when there is none
    QUrl folderLocation() const;
    std::optional<QString> mediaExtension() const;
    void setMediaExtension(const std::optional<QString> &extension);
    std::optional<QString> descExtension() const;
    void setDescExtension(const std::optional<QString> &extension);
    // The principal URL with the extension; none when either is missing.
    std::optional<QUrl> mediaFile() const;
    std::optional<QUrl> descFile() const;
    bool hasMedia() const { return m_mediaExtension.has_value(); }
    bool hasDescription() const { return m_descExtension.has_value(); }
    // "folder", "basename", and "hasMedia"/"hasDescription" only when true.
    QVariantMap locationInfo() const;

    QVariantMap metadata() const;
    void setMetadata(const std::optional<QVariantMap> &metadata);
    void addMetadata(const QVariant &value, const QString &key);
    QVariantMap dataOptions() const;
    void setDataOptions(const std::optional<QVariantMap> &dataOptions);
    void setDataOption(const QVariant &value, const QString &key);
    QVariant dataOptionForKey(const QString &key) const;
    std::optional<QString> libraryInfo() const { return m_libraryInfo; }
    void setLibraryInfo(const std::optional<QString> &libraryInfo) { m_libraryInfo = libraryInfo; }

    // Loads the media (description) file when it is reachable; otherwise nothing changes. A movie that
    // is not read (not a QuickTime or MPEG-4 movie, not readable, or not read within the bounds of
    // MediaAsset::load) is left unloaded, and the result says why. It waits for the movie's reading:
    // the program reads on another thread (mediaPath(), MediaAsset::read with onlyReachable) and
    // hands what came to takeMedia() on the model's.
    std::optional<QString> loadMedia();
    // The media file's path, when it is a local file; none when there is nothing to load.
    std::optional<QString> mediaPath() const;
    // What reading the media file gave, taken in one step, as loadMedia() takes it.
    std::optional<QString> takeMedia(const MovieRead &read);
    // A description over one of the limits of ExportLimits is measured, without making a tree of it,
    // and left unloaded: the result says which limit. One that cannot be read is left unloaded too,
    // and the result is the system's reason. None otherwise, also for one that is no XML.
    std::optional<QString> loadDescription();
    // The same for the description file's contents, read with readLimitedFile(descFile(),
    // ExportLimits::descriptionBytes) on another thread.
    std::optional<QString> takeDescription(const LimitedFile &description);
    bool mediaLoaded() const { return m_internalAsset.has_value(); }
    bool descriptionLoaded() const { return m_internalDescription.has_value(); }
    bool hasRoles() const { return false; }

    // "<value>/<timescale>s"; "n/a" when the media file is not reachable. It looks at the file, and
    // may wait on its disk: the program looks off its model's thread and asks durationFor().
    QString duration() const;
    // The same, for a media file found reachable or not.
    QString durationFor(bool mediaReachable) const;
    // Of the first video track; the zero size without one.
    QSizeF frameSize() const;
    // "<timescale / frame rate>/<timescale>s" of the first video track; "n/a" without one or at a frame rate of 0.
    QString frameDuration() const;

    QVariant shareID() const;
    QVariant episodeID() const;
    QVariant episodeNumber() const;

private:
    bool isReachable(const std::optional<QUrl> &file) const;

    QUrl m_principalURL;
    QUrl m_folderLocation;
    std::optional<QString> m_mediaExtension;
    std::optional<QString> m_descExtension;
    std::optional<QVariantMap> m_metadata;
    std::optional<QVariantMap> m_dataOptions;
    std::optional<MediaAsset> m_internalAsset;
    std::optional<QDomDocument> m_internalDescription;
    std::optional<QString> m_libraryInfo;
};

} // namespace Scripting
