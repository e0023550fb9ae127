/*
 * Keeps where an asset's media and description files are, as a principal URL without extension
 * plus optional extensions, together with optional metadata and data-option maps and the facts
 * read from its media and description. Media goes from mediaPath() through MediaAsset::read into
 * takeMedia(), and description bytes go from readLimitedFile into takeDescription(); both steps
 * can also be run apart, with the reading done on another thread. A description is measured first,
 * by checkTags in one linear scan and then by checkDescription with a streaming reader, and a
 * QDomDocument is built only when both pass. The getters and setters of the URL and extension
 * properties write a system log line on each call.
 */
#include "ExportApplication/Scripting/Asset.h"

#include "ExportApplication/ExportLimits.h"
#include "ExportApplication/Scripting/FileURL.h"
#include "ExportApplication/Scripting/LimitedFile.h"
#include "ExportApplication/Scripting/SystemLog.h"

#include <QFileInfo>
#include <QXmlStreamReader>


namespace Scripting {

using namespace FileURL;

namespace {

// A missing text logs as "(null)", so that an absent extension is told apart from an empty one.
QString optionalText(const std::optional<QString> &text)
{
    return text ? SystemLog::logged(*text) : QStringLiteral("(null)");
}

// Refusal set (with wellFormed false) means over a limit; no refusal with wellFormed false means
// the stream reader found an XML error; the default means a tree may be made.
struct DescriptionCheck
{
    std::optional<QString> refusal; // the limit it is over
    bool wellFormed = true;
};

QString attributesRefusal()
{
    return QStringLiteral("an element has more than %1 attributes, the most one element of a description may have.")
        .arg(ExportLimits::descriptionAttributes);
}

QString declarationsRefusal()
{
    return QStringLiteral("its document type declares entities or attributes, which a description may not.");
}

// Counts the attributes of each tag in one linear pass, before the reader sees any of it: the
// reader compares each attribute of a tag with all the others (30,000 take 18 s). Follows XML's
// markup so that only tags count: text, comments, CDATA sections and processing instructions
// may hold `k="v"` freely, and a quoted value may hold '>'. A document type with an internal
// subset is refused here already, as the reader's check would refuse it.
std::optional<QString> checkTags(const QByteArrayView data)
{
    enum class State { Text, Tag, Declaration, Comment, CData, Instruction };
    State state = State::Text;
    char quote = 0; // the quote of the value under way in a tag or a declaration
    qsizetype attributes = 0;
    // Slices from i, so a prefix test near the end of the data never reads past it.
    const auto startsAt = [&](qsizetype i, QByteArrayView what) { return data.sliced(i).startsWith(what); };
    for (qsizetype i = 0; i < data.size(); ++i) {
        const char c = data[i];
        switch (state) {
        case State::Text:
            if (c != '<')
                break;
            // The attribute limit is per element, so the count starts again at each '<'.
            attributes = 0;
            quote = 0;
            if (startsAt(i, "<!--")) {
                state = State::Comment;
                // Together with the loop's ++i this skips all four characters of "<!--", so the
                // opener's dashes cannot be read as the start of "-->".
                i += 3;
            } else if (startsAt(i, "<![CDATA[")) {
                state = State::CData;
                // 8 plus the loop's ++i makes 9, the length of "<![CDATA[".
                i += 8;
            } else if (startsAt(i, "<!")) {
                state = State::Declaration;
                i += 1;
            } else if (startsAt(i, "<?")) {
                state = State::Instruction;
                i += 1;
            } else {
                // Everything else after '<', end tags included, is scanned as a tag; an end tag
                // has no '=' and adds nothing.
                state = State::Tag;
            }
            break;
        case State::Tag:
            if (quote) {
                // Only the same quote closes a value, so in 'a"b' the '"' stays part of the value.
                quote = c == quote ? 0 : quote;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '=') {
                // Outside a quoted value, only an attribute's name meets its value with '='.
                if (++attributes > ExportLimits::descriptionAttributes)
                    return attributesRefusal();
            } else if (c == '>') {
                state = State::Text;
            }
            break;
        case State::Declaration:
            if (quote)
                quote = c == quote ? 0 : quote;
            else if (c == '"' || c == '\'')
                quote = c;
            else if (c == '[')
                return declarationsRefusal();
            else if (c == '>')
                state = State::Text;
            break;
        case State::Comment:
            if (c == '-' && startsAt(i, "-->")) {
                state = State::Text;
                i += 2;
            }
            break;
        case State::CData:
            if (c == ']' && startsAt(i, "]]>")) {
                state = State::Text;
                i += 2;
            }
            break;
        case State::Instruction:
            if (c == '?' && startsAt(i, "?>")) {
                state = State::Text;
                i += 1;
            }
            break;
        }
    }
    // Markup left open at the end is not refused here; the stream reader then finds the error.
    return std::nullopt;
}

// Measures a description against the limits before any tree is made: the tree's time grows with
// its nodes and with the square of its depth.
DescriptionCheck checkDescription(const QByteArray &data)
{
    // A refusal always carries wellFormed false, so the caller never builds a tree for it.
    const auto over = [](const QString &limit) { return DescriptionCheck{limit, false}; };
    if (const std::optional<QString> refusal = checkTags(data))
        return over(*refusal);
    QXmlStreamReader reader(data);
    reader.setNamespaceProcessing(false); // as the tree reads it
    qsizetype nodes = 0;
    int depth = 0;
    while (true) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        // Any reader error, a premature end included, gives no refusal and wellFormed false:
        // takeDescription then returns none and leaves the description unloaded.
        if (reader.hasError())
            return DescriptionCheck{std::nullopt, false};
        switch (token) {
        case QXmlStreamReader::StartElement:
            if (++depth > ExportLimits::descriptionDepth)
                return over(QStringLiteral("its elements nest more than %1 deep, the most a description may.")
                                .arg(ExportLimits::descriptionDepth));
            // An element counts itself and each attribute: <a x="1" y="2"> adds 3.
            nodes += 1 + reader.attributes().size();
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        case QXmlStreamReader::Characters:
            // Whitespace-only text is not counted.
            nodes += reader.isWhitespace() ? 0 : 1;
            break;
        case QXmlStreamReader::Comment:
        case QXmlStreamReader::ProcessingInstruction:
        case QXmlStreamReader::EntityReference:
            ++nodes;
            break;
        case QXmlStreamReader::DTD:
            // Declared entities and default attributes would grow the tree far beyond the file.
            if (reader.text().contains(u'['))
                return over(declarationsRefusal());
            break;
        case QXmlStreamReader::EndDocument:
            // Reaching the end gives the default check: no refusal, well-formed.
            return {};
        default:
            break;
        }
        // Checked after every token, so the scan stops as soon as the count passes the limit, not
        // at the end.
        if (nodes > ExportLimits::descriptionNodes)
            return over(QStringLiteral("it has more than %1 elements, attributes and texts, the most a description may have.")
                            .arg(ExportLimits::descriptionNodes));
    }
}

} // namespace

QUrl locationURL(const QVariant &value)
{
    if (value.typeId() == QMetaType::QUrl)
        return value.toUrl();
    if (value.typeId() == QMetaType::QString)
        return QUrl(value.toString());
    // Any type other than URL or text gives an empty URL.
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
    // The base name is always inserted; the folder is inserted only when it is set.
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
    // Passing none stores an empty map, so after this call m_metadata is always set; metadata()
    // gives an empty map either way.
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
    // True only for a local file URL naming an existing regular file; QFileInfo asks the file
    // system, so this can wait on a disk that does not answer.
    return file && file->isLocalFile() && QFileInfo(file->toLocalFile()).isFile();
}

std::optional<QString> Asset::loadMedia()
{
    const std::optional<QString> path = mediaPath();
    if (!path)
        return std::nullopt;
    // Reads on the calling thread and waits for the reading to end.
    return takeMedia(MediaAsset::read(*path, true));
}

std::optional<QString> Asset::mediaPath() const
{
    const auto file = mediaFile();
    if (!file || !file->isLocalFile())
        return std::nullopt;
    return file->toLocalFile();
}

std::optional<QString> Asset::takeMedia(const MovieRead &read)
{
    // An unreachable read leaves any facts loaded before as they were, unlike takeDescription,
    // which always clears first.
    if (!read.reachable)
        return std::nullopt;
    QString refusal;
    // The result is assigned whatever it is, so a failed take also drops facts loaded before, and
    // the refusal text filled in by take is returned.
    m_internalAsset = MediaAsset::take(read, refusal);
    if (!m_internalAsset)
        return refusal;
    return std::nullopt;
}

std::optional<QString> Asset::loadDescription()
{
    const auto file = descFile();
    if (!isReachable(file))
        return std::nullopt;
    return takeDescription(readLimitedFile(*file, ExportLimits::descriptionBytes));
}

std::optional<QString> Asset::takeDescription(const LimitedFile &description)
{
    // Cleared first, so every refusal and error below leaves the description unloaded.
    m_internalDescription.reset();
    if (description.overLimit)
        return QStringLiteral("it holds more than %1 bytes (512 KiB), the most a description may hold.")
            .arg(ExportLimits::descriptionBytes);
    // The read's error text is returned as it stands.
    if (!description.read())
        return description.error; // the system's reason: "Permission denied"
    const DescriptionCheck check = checkDescription(description.bytes);
    if (check.refusal)
        return check.refusal;
    QDomDocument document;
    // A tree is kept only when the stream check and setContent both accept the bytes; XML that is
    // not well-formed returns none and stays unloaded.
    if (check.wellFormed && document.setContent(description.bytes))
        m_internalDescription = document;
    return std::nullopt;
}

QString Asset::duration() const
{
    return durationFor(isReachable(mediaFile()));
}

QString Asset::durationFor(bool mediaReachable) const
{
    if (!mediaReachable)
        return QStringLiteral("n/a");
    // Without loaded facts, the text is that of a default MediaAsset.
    return m_internalAsset.value_or(MediaAsset()).durationText();
}

QSizeF Asset::frameSize() const
{
    // The zero size also stands for media that has not been loaded.
    if (!m_internalAsset || !m_internalAsset->hasVideoTrack)
        return QSizeF(0, 0);
    return m_internalAsset->naturalSize;
}

QString Asset::frameDuration() const
{
    // No facts, or no frame-duration text from them, both give "n/a".
    const std::optional<QString> text = m_internalAsset ? m_internalAsset->frameDurationText() : std::nullopt;
    return text.value_or(QStringLiteral("n/a"));
}

QVariant Asset::shareID() const
{
    // Reads from a copy of the metadata; a key that is not there gives an invalid QVariant.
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
