/*
 * Opens files for the scripting model, and keeps the open documents and the current one. A file's
 * type comes from a stat and its extension. Looks, reads and movie readings run on m_offThread,
 * and their results come back here through openTyped. A collection becomes a document of its own,
 * reused when its address is already open. A movie or description becomes an asset of a document,
 * and a movie's facts are taken later, only while the asset is still in its open document.
 */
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

// Movies are looked at by a movie reader, never by this program.
bool isMovieExtension(const QString &lowerCaseExtension)
{
    return lowerCaseExtension == QLatin1String("mov") || lowerCaseExtension == QLatin1String("mp4");
}

// What a refused look at a movie or reading of it is refused with, as its reading words it.
QString refusalOf(const MovieRead &read)
{
    QString refusal;
    MediaAsset::take(read, refusal);
    return refusal;
}

// What a movie on a disk that does not answer is refused with.
QString diskRefusal()
{
    // A reading marked as having waited on its disk, made only to get the words used for a disk
    // that did not answer.
    MovieRead read;
    read.reading.ending = MovieReaders::Reading::waited;
    return refusalOf(read);
}

} // namespace

// The controller becomes the document's parent, and the list keeps the order of opening; display
// makes the document current.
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
    // With 64 open (ExportLimits::openDocuments) the size is no longer below the limit, so a 65th
    // is refused with code 262.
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
    // Counted only after the limit passes, and never lowered: a third is "Untitled 3" even when
    // the second was closed.
    ++m_untitledCount;
    const QString name = m_untitledCount == 1 ? QStringLiteral("Untitled")
                                              : QStringLiteral("Untitled %1").arg(m_untitledCount);
    return adopt(new Document(name), display);
}

std::optional<QString> DocumentController::typeForContentsOfURL(const QUrl &url, std::optional<DocumentError> &error)
{
    struct stat status;
    const bool found = url.isLocalFile() && ::stat(QFile::encodeName(url.toLocalFile()).constData(), &status) == 0;
    // A non-local address reads as missing (ENOENT) without touching a disk; the type bits are
    // passed only when stat succeeded.
    const int statError = found ? 0 : url.isLocalFile() ? errno : ENOENT;
    return typeForLookedURL(url, statError, found ? quint32(status.st_mode & S_IFMT) : 0, error);
}

std::optional<QString> DocumentController::typeForLookedURL(const QUrl &url, int statError, quint32 fileType,
                                                            std::optional<DocumentError> &error)
{
    const QString name = FileURL::lastPathComponent(url);
    const bool found = statError == 0;
    // Missing means not local, no entry, or a path part that is not a folder, and gives error 260.
    // Any other stat error, such as EACCES, goes on below.
    if (!found && (!url.isLocalFile() || statError == ENOENT || statError == ENOTDIR)) {
        error = DocumentError{QStringLiteral("Quorvella"), 260,
                              QStringLiteral("The file \u201c%1\u201d couldn\u2019t be opened because there is no such file.").arg(name)};
        return std::nullopt;
    }
    // Something is there, but nothing to read as a file: a folder, a pipe, a device, or a path the
    // system keeps to itself.
    if (!found || !S_ISREG(fileType)) {
        // A failed stat keeps its errno, and a folder gives EISDIR. A pipe or device has no errno,
        // so it gets a plain text instead.
        const int reason = !found ? statError : S_ISDIR(fileType) ? EISDIR : 0;
        error = DocumentError::unreadableFile(url, reason ? QString::fromLocal8Bit(std::strerror(reason))
                                                          : QStringLiteral("Not a regular file"));
        return std::nullopt;
    }
    // Only the extension picks the type, compared lower-case: "Clip.MOV" is a movie. Any other
    // regular file fails with code 256.
    const QString extension = FileURL::pathExtension(url).toLower();
    if (isMovieExtension(extension))
        return kAssetMediaFileType;
    if (extension == QLatin1String("fcpxml"))
        return kAssetDescriptionFileType;
    if (extension == collectionExtension)
        return kAssetCollectionType;
    error = DocumentError{QStringLiteral("Quorvella"), 256,
                          QStringLiteral("The file \u201c%1\u201d couldn\u2019t be opened because Quorvella Export cannot open files of this type.").arg(name)};
    return std::nullopt;
}

void DocumentController::closeDocument(Document *document)
{
    // A document not in the list is left alone, so a second close does nothing. m_current and a
    // pending movie's QPointer clear themselves when the document is deleted.
    if (!m_documents.removeOne(document))
        return;
    delete document;
}

void DocumentController::lookForFile(const QString &path, const std::function<void(std::optional<bool> found)> &done)
{
    // Past the held readers no look is started, but none is still sent through a queued call, so
    // done never runs inside this call.
    if (MovieReaders::held() >= ExportLimits::movieReadersHeld) {
        QMetaObject::invokeMethod(&m_offThread, [done] { done(std::nullopt); }, Qt::QueuedConnection);
        return;
    }
    m_offThread.read<MovieRead>(
        [path] { return MediaAsset::look(path); },
        [done](const MovieRead &look) {
            // No look reads as none; otherwise only an error-free look that found a regular file
            // counts.
            const std::optional<MediaAsset::Looked> looked = MediaAsset::looked(look);
            if (!looked)
                done(std::nullopt);
            else
                done(looked->error == 0 && S_ISREG(looked->fileType));
        },
        MovieRead{});
}

void DocumentController::openDocumentWithContentsOfURL(const QUrl &url, bool display, const OpenCompletion &completion)
{
    SystemLog::info(QStringLiteral("openDocumentWithContentsOfURL triggered!"));
    if (MovieReaders::held() >= ExportLimits::movieReadersHeld) {
        // A dead disk holds as many readers as it may already: this one is not looked at.
        const std::optional<DocumentError> error = DocumentError::unreadableFile(url, diskRefusal());
        // The refusal is queued like any other result, so the completion still comes later; no
        // type makes openTyped fail with the disk's text.
        QMetaObject::invokeMethod(&m_offThread, [this, url, display, error, completion] {
            openTyped(url, display, std::nullopt, error, completion);
        }, Qt::QueuedConnection);
        return;
    }
    // Only a local movie goes to a reader. A non-local one falls through to the plain look, which
    // calls it missing.
    if (url.isLocalFile() && isMovieExtension(FileURL::pathExtension(url).toLower())) {
        m_offThread.read<MovieRead>(
            [path = url.toLocalFile()] { return MediaAsset::look(path); },
            [this, url, display, completion](const MovieRead &look) {
                const std::optional<MediaAsset::Looked> looked = MediaAsset::looked(look);
                if (!looked) {
                    openTyped(url, display, std::nullopt, DocumentError::unreadableFile(url, refusalOf(look)), completion);
                    return;
                }
                std::optional<DocumentError> error;
                // The reader's stat result is typed like a local one, so a movie that is a folder
                // or gone fails as any other file would.
                const std::optional<QString> type = typeForLookedURL(url, looked->error, looked->fileType, error);
                openTyped(url, display, type, error, completion);
            },
            MovieRead::quitting());
        return;
    }
    // A collection or a description is read on the same thread as it is looked at: its disk may not
    // answer a read either.
    struct Looked
    {
        std::optional<QString> type;
        std::optional<DocumentError> error;
        std::optional<LimitedFile> contents;
    };
    m_offThread.look<Looked>(
        [url] {
            Looked looked;
            looked.type = typeForContentsOfURL(url, looked.error);
            // Contents are read only for a collection, and for a description whose extension
            // Asset::isDescExtension accepts, each bounded by its limit in bytes.
            if (looked.type == kAssetCollectionType)
                looked.contents = readLimitedFile(url, ExportLimits::collectionFileBytes);
            else if (looked.type == kAssetDescriptionFileType && Asset::isDescExtension(FileURL::pathExtension(url)))
                looked.contents = readLimitedFile(url, ExportLimits::descriptionBytes);
            return looked;
        },
        [this, url, display, completion](const std::optional<Looked> &looked) {
            // No result from the look thread is reported as a disk that did not answer.
            if (!looked)
                openTyped(url, display, std::nullopt, DocumentError::unreadableFile(url, diskRefusal()), completion);
            else
                openTyped(url, display, looked->type, looked->error, completion, looked->contents);
        });
}

void DocumentController::openTyped(const QUrl &url, bool display, const std::optional<QString> &type,
                                   std::optional<DocumentError> error, const OpenCompletion &completion,
                                   const std::optional<LimitedFile> &contents)
{
    if (error)
        SystemLog::error(QStringLiteral("openDocumentWithContentsOfURL: ") + error->localizedDescription());
    if (!type) {
        completion(OpenResult{nullptr, nullptr, false, error});
        return;
    }

    // A collection is a document of its own. If its address is already open, that document is
    // given with alreadyOpen set, made current if displayed, and no second copy is made.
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
        // The limit is checked again, as documents may have opened while the look ran. A
        // collection that was read already is handed over; otherwise Document reads the url.
        std::optional<DocumentError> readError = refuseAnotherDocument();
        auto *document = readError ? nullptr
                         : contents  ? new Document(url, *type, *contents, readError)
                                     : new Document(url, *type, readError);
        // Either constructor may set readError; the half-made document is then deleted and never
        // adopted.
        if (readError) {
            delete document;
            completion(OpenResult{nullptr, nullptr, false, readError});
            return;
        }
        completion(OpenResult{adopt(document, display), nullptr, false, std::nullopt});
        return;
    }

    SystemLog::info(QStringLiteral("It's an Asset Media File or Asset Description File!"));
    // A movie or description joins the current document, else the oldest open one, else a new
    // untitled one made current.
    Document *document = currentDocument();
    if (!document && !m_documents.isEmpty())
        document = m_documents.first();
    if (!document)
        document = openUntitledDocumentAndDisplay(true, error);
    if (!document) {
        completion(OpenResult{nullptr, nullptr, false, error});
        return;
    }
    std::shared_ptr<Asset> mediaLater;
    // A description read already is taken here rather than read again.
    const Document::Position position = document->addURL(url, !contents, {}, {}, &error, &mediaLater);
    const auto assets = document->collection();
    std::shared_ptr<Asset> asset = position < Document::Position(assets.size()) ? assets.at(qsizetype(position)) : nullptr;
    if (asset && contents && asset->hasDescription()) {
        // The description read off thread goes to the asset. Its refusal names the description
        // file and replaces an error from adding.
        const std::optional<QString> refusal = asset->takeDescription(*contents);
        if (refusal)
            error = DocumentError::unreadableFile(*asset->descFile(), *refusal);
    }
    const std::optional<QString> path = mediaLater ? mediaLater->mediaPath() : std::nullopt;
    // Without an asset left in mediaLater with a media path, the open ends here with the asset and
    // its error.
    if (!path) {
        completion(OpenResult{nullptr, asset, false, error});
        return;
    }
    // The asset is not kept alive for its movie: one removed meanwhile is gone when the facts come.
    m_offThread.read<MovieRead>(
        [path = *path] { return MediaAsset::read(path, true); },
        [url, completion, error, document = QPointer<Document>(document),
         weakAsset = std::weak_ptr<Asset>(mediaLater)](const MovieRead &read) {
            const std::shared_ptr<Asset> asset = weakAsset.lock();
            // A closed document, a released asset, or one no longer in its document all fail the
            // open the same way.
            if (!document || !asset || !document->holds(asset)) {
                completion(OpenResult{nullptr, nullptr, false,
                                      DocumentError::unreadableFile(url, QStringLiteral("it left its document while it was read."))});
                return;
            }
            // An error from adding is kept first; takeMedia still runs, so the asset gets what was
            // read.
            std::optional<DocumentError> outcome = error;
            const std::optional<QString> refusal = asset->takeMedia(read);
            // A description's refusal came after the movie's, as the two are loaded.
            if (refusal && !outcome)
                outcome = DocumentError::unreadableFile(*asset->mediaFile(), *refusal);
            completion(OpenResult{nullptr, asset, false, outcome});
        },
        MovieRead::quitting());
}

} // namespace Scripting
