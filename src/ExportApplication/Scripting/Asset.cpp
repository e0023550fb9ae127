#include "ExportApplication/Scripting/Asset.h"

#include "ExportApplication/Scripting/FileURL.h"
#include "ExportApplication/Scripting/SystemLog.h"

#include <QFile>
#include <QFileInfo>


namespace Scripting {

using namespace FileURL;

namespace {

QString optionalText(const std::optional<QString> &text)
{
    return text ? SystemLog::logged(*text) : QStringLiteral("(null)");
}

} // namespace

QUrl locationURL(const QVariant &value)
{
    if (value.typeId() == QMetaType::QUrl)
        return value.toUrl();
    if (value.typeId() == QMetaType::QString)
        return QUrl(value.toString());
    return {};
}

Asset::Asset()
{
    SystemLog::info(QStringLiteral("init Asset ") + uniqueID());
}

Asset::Asset(const QString &baseName, const QUrl &folder, const std::optional<QString> &mediaExtension,
             const std::optional<QString> &descExtension)
    : m_principalURL(folder.isEmpty() || baseName.isEmpty() ? QUrl() : appendingPathComponent(folder, baseName))
    , m_folderLocation(folder)
    , m_mediaExtension(mediaExtension)
    , m_descExtension(descExtension)
{
    if (!baseName.isEmpty())
        setName(baseName);
    SystemLog::info(QStringLiteral("init Asset ") + uniqueID());
}

Asset::Asset(const QUrl &fileURL)
    : m_principalURL(deletingPathExtension(fileURL))
    , m_folderLocation(deletingLastPathComponent(m_principalURL))
{
    setName(lastPathComponent(m_principalURL));
    const QString extension = pathExtension(fileURL);
    if (isMediaExtension(extension)) {
        m_mediaExtension = extension;
        m_descExtension = QStringLiteral("fcpxml");
    } else if (isDescExtension(extension)) {
        m_descExtension = extension;
        m_mediaExtension = QStringLiteral("mov");
    }
    SystemLog::info(QStringLiteral("init Asset ") + uniqueID());
}

Asset::~Asset()
{
    SystemLog::info(QStringLiteral("dealloc Asset ") + uniqueID());
}

bool Asset::isMediaExtension(const QString &extension)
{
    return extension == QLatin1String("mov") || extension == QLatin1String("mp4");
}

bool Asset::isDescExtension(const QString &extension)
{
    return extension == QLatin1String("fcpxml");
}

QUrl Asset::principalURL() const
{
    SystemLog::info(QStringLiteral("Asset %1 property principalURL %2").arg(uniqueID(), SystemLog::logged(m_principalURL)));
    return m_principalURL;
}

QUrl Asset::folderLocation() const
{
    SystemLog::info(QStringLiteral("Asset %1 property folderLocation %2").arg(uniqueID(), SystemLog::logged(m_folderLocation)));
    return m_folderLocation;
}

std::optional<QString> Asset::mediaExtension() const
{
    SystemLog::info(QStringLiteral("Asset %1 property mediaExtension %2").arg(uniqueID(), optionalText(m_mediaExtension)));
    return m_mediaExtension;
}

void Asset::setMediaExtension(const std::optional<QString> &extension)
{
    SystemLog::info(QStringLiteral("Asset %1 setting property mediaExtension %2").arg(uniqueID(), optionalText(extension)));
    m_mediaExtension = extension;
}

std::optional<QString> Asset::descExtension() const
{
    SystemLog::info(QStringLiteral("Asset %1 property descExtension %2").arg(uniqueID(), optionalText(m_descExtension)));
    return m_descExtension;
}

void Asset::setDescExtension(const std::optional<QString> &extension)
{
    SystemLog::info(QStringLiteral("Asset %1 setting property descExtension %2").arg(uniqueID(), optionalText(extension)));
    m_descExtension = extension;
}

std::optional<QUrl> Asset::mediaFile() const
{
    if (m_principalURL.isEmpty() || !m_mediaExtension)
        return std::nullopt;
    return appendingPathExtension(m_principalURL, *m_mediaExtension);
}

std::optional<QUrl> Asset::descFile() const
{
    if (m_principalURL.isEmpty() || !m_descExtension)
        return std::nullopt;
    return appendingPathExtension(m_principalURL, *m_descExtension);
}

QVariantMap Asset::locationInfo() const
{
    QVariantMap location;
    if (!m_folderLocation.isEmpty())
        location.insert(kMediaAssetLocationFolderKey, m_folderLocation);
    location.insert(kMediaAssetLocationBasenameKey, storedName());
    if (hasMedia())
        location.insert(kMediaAssetLocationHasMediaKey, true);
    if (hasDescription())
        location.insert(kMediaAssetLocationHasDescriptionKey, true);
    return location;
}

QVariantMap Asset::metadata() const
{
    return m_metadata.value_or(QVariantMap());
}

void Asset::setMetadata(const std::optional<QVariantMap> &metadata)
{
    m_metadata = metadata.value_or(QVariantMap());
}

void Asset::addMetadata(const QVariant &value, const QString &key)
{
    if (!m_metadata)
        m_metadata = QVariantMap();
    m_metadata->insert(key, value);
}

QVariantMap Asset::dataOptions() const
{
    return m_dataOptions.value_or(QVariantMap());
}

void Asset::setDataOptions(const std::optional<QVariantMap> &dataOptions)
{
    m_dataOptions = dataOptions.value_or(QVariantMap());
}

void Asset::setDataOption(const QVariant &value, const QString &key)
{
    // An asset made without data options gets its map here, so that the option is kept.
    if (!m_dataOptions)
        m_dataOptions = QVariantMap();
    m_dataOptions->insert(key, value);
}

QVariant Asset::dataOptionForKey(const QString &key) const
{
    return m_dataOptions ? m_dataOptions->value(key) : QVariant();
}

bool Asset::isReachable(const std::optional<QUrl> &file) const
{
    return file && file->isLocalFile() && QFileInfo(file->toLocalFile()).isFile();
}

void Asset::loadMedia()
{
    const auto file = mediaFile();
    if (isReachable(file))
        m_internalAsset = MediaAsset::load(file->toLocalFile());
}

void Asset::loadDescription()
{
    const auto file = descFile();
    if (!isReachable(file))
        return;
    QFile description(file->toLocalFile());
    QDomDocument document;
    if (description.open(QIODevice::ReadOnly) && document.setContent(&description))
        m_internalDescription = document;
    else
        m_internalDescription.reset();
}

QString Asset::duration() const
{
    if (!isReachable(mediaFile()))
        return QStringLiteral("n/a");
    return m_internalAsset.value_or(MediaAsset()).durationText();
}

QSizeF Asset::frameSize() const
{
    if (!m_internalAsset || !m_internalAsset->hasVideoTrack)
        return QSizeF(0, 0);
    return m_internalAsset->naturalSize;
}

QString Asset::frameDuration() const
{
    const std::optional<QString> text = m_internalAsset ? m_internalAsset->frameDurationText() : std::nullopt;
    return text.value_or(QStringLiteral("n/a"));
}

QVariant Asset::shareID() const
{
    return metadata().value(kFCPXShareMetadataKeyShareID);
}

QVariant Asset::episodeID() const
{
    return metadata().value(kFCPXShareMetadataKeyEpisodeID);
}

QVariant Asset::episodeNumber() const
{
    return metadata().value(kFCPXShareMetadataKeyEpisodeNumber);
}

} // namespace Scripting
