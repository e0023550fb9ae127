#include "ExportApplication/DocumentController/DocumentController.h"

#include "ExportApplication/ExportLimits.h"
#include "ExportApplication/Scripting/FileURL.h"
#include "ExportApplication/Scripting/SystemLog.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace Scripting {

namespace {

// The extension of "Asset Collection" files.
const QString collectionExtension = QStringLiteral("assetcollection");

} // namespace

Document *DocumentController::adopt(Document *document, bool display)
{
    document->setParent(this);
    m_documents.append(document);
    if (display)
        m_current = document;
    return document;
}

std::optional<DocumentError> DocumentController::refuseAnotherDocument() const
{
    if (m_documents.size() < ExportLimits::openDocuments)
        return std::nullopt;
    return DocumentError{QStringLiteral("Quorvella"), 262,
                         QStringLiteral("Quorvella Export keeps at most %1 documents open.").arg(ExportLimits::openDocuments)};
}

Document *DocumentController::openUntitledDocumentAndDisplay(bool display, std::optional<DocumentError> &error)
{
    error = refuseAnotherDocument();
    if (error)
        return nullptr;
    ++m_untitledCount;
    const QString name = m_untitledCount == 1 ? QStringLiteral("Untitled")
                                              : QStringLiteral("Untitled %1").arg(m_untitledCount);
    return adopt(new Document(name), display);
}

std::optional<QString> DocumentController::typeForContentsOfURL(const QUrl &url, std::optional<DocumentError> &error) const
{
    const QString name = FileURL::lastPathComponent(url);
    struct stat status;
    const bool local = url.isLocalFile();
    const bool found = local && ::stat(QFile::encodeName(url.toLocalFile()).constData(), &status) == 0;
    const int statError = found ? 0 : errno;
    if (!found && (!local || statError == ENOENT || statError == ENOTDIR)) {
        error = DocumentError{QStringLiteral("Quorvella"), 260,
                              QStringLiteral("The file \u201c%1\u201d couldn\u2019t be opened because there is no such file.").arg(name)};
        return std::nullopt;
    }
    // Something is there, but nothing to read as a file: a folder, a pipe, a device, or a path the
    // system keeps to itself.
    if (!found || !S_ISREG(status.st_mode)) {
        const int reason = !found ? statError : S_ISDIR(status.st_mode) ? EISDIR : 0;
        error = DocumentError::unreadableFile(url, reason ? QString::fromLocal8Bit(std::strerror(reason))
                                                          : QStringLiteral("Not a regular file"));
        return std::nullopt;
    }
    const QString extension = FileURL::pathExtension(url).toLower();
    if (extension == QLatin1String("mov") || extension == QLatin1String("mp4"))
        return kAssetMediaFileType;
    if (extension == QLatin1String("fcpxml"))
        return kAssetDescriptionFileType;
    if (extension == collectionExtension)
        return kAssetCollectionType;
    error = DocumentError{QStringLiteral("Quorvella"), 256,
                          QStringLiteral("The file \u201c%1\u201d couldn\u2019t be opened because Quorvella Export cannot open files of this type.").arg(name)};
    return std::nullopt;
}

void DocumentController::openDocumentWithContentsOfURL(const QUrl &url, bool display, const OpenCompletion &completion)
{
    SystemLog::info(QStringLiteral("openDocumentWithContentsOfURL triggered!"));
    std::optional<DocumentError> error;
    const std::optional<QString> type = typeForContentsOfURL(url, error);
    if (error)
        SystemLog::error(QStringLiteral("openDocumentWithContentsOfURL: ") + error->localizedDescription());
    if (!type) {
        completion(OpenResult{nullptr, nullptr, false, error});
        return;
    }

    if (*type != kAssetMediaFileType && *type != kAssetDescriptionFileType) {
        SystemLog::info(QStringLiteral("It's NOT an Asset Media File or Asset Description File, so calling the super method..."));
        for (Document *document : std::as_const(m_documents)) {
            if (document->fileURL() == url) {
                if (display)
                    m_current = document;
                completion(OpenResult{document, nullptr, true, std::nullopt});
                return;
            }
        }
        std::optional<DocumentError> readError = refuseAnotherDocument();
        auto *document = readError ? nullptr : new Document(url, *type, readError);
        if (readError) {
            delete document;
            completion(OpenResult{nullptr, nullptr, false, readError});
            return;
        }
        completion(OpenResult{adopt(document, display), nullptr, false, std::nullopt});
        return;
    }

    SystemLog::info(QStringLiteral("It's an Asset Media File or Asset Description File!"));
    Document *document = currentDocument();
    if (!document && !m_documents.isEmpty())
        document = m_documents.first();
    if (!document)
        document = openUntitledDocumentAndDisplay(true, error);
    if (!document) {
        completion(OpenResult{nullptr, nullptr, false, error});
        return;
    }
    const Document::Position position = document->addURL(url, true, {}, {}, &error);
    const auto assets = document->collection();
    std::shared_ptr<Asset> asset = position < Document::Position(assets.size()) ? assets.at(qsizetype(position)) : nullptr;
    completion(OpenResult{nullptr, asset, false, error});
}

} // namespace Scripting
