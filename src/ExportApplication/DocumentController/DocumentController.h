#pragma once

#include "ExportApplication/Scripting/Document.h"
#include "ExportApplication/Scripting/OffThread.h"

#include <QList>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace Scripting {

// The export program's one document controller, and the application that holds the documents: a
// media or description file opened through it becomes an asset of the current document.
class DocumentController : public ScriptingContainer
{
    Q_OBJECT

public:
    using ScriptingContainer::ScriptingContainer;

    // Open documents, oldest first.
    QList<Document *> documents() const { return m_documents; }
    // The document displayed last, while it is open.
    Document *currentDocument() const { return m_current; }
    // A new untitled document ("Untitled", "Untitled 2", ...); display makes it the current one. None,
    // with the error, while ExportLimits::openDocuments are open.
    Document *openUntitledDocumentAndDisplay(bool display, std::optional<DocumentError> &error);

    // Closes `document`, one of documents(): it is deleted, and a movie still read for one of its
    // assets is left alone when its facts come.
    void closeDocument(Document *document);

    // What opening a file gave: a document, or the asset a media or description file became.
    struct OpenResult
    {
        QPointer<Document> document;
        std::shared_ptr<Asset> asset;
        bool alreadyOpen = false;
        std::optional<DocumentError> error;
    };
    using OpenCompletion = std::function<void(const OpenResult &result)>;

    // Opens `url`; the completion is called once, later, on this thread. A movie is looked at and read
    // by movie readers (MediaAsset::look, MediaAsset::read; a disk that does not answer is given up
    // on after ExportLimits::movieWaitMs, MovieReaders bounds the rest), any other file looked at (and
    // a collection or description read) on a thread of its own, given up on after movieWaitMs too;
    // what came of it is taken here in one
    // step. An asset that has left its document by then, or whose document was closed, is left
    // alone, and the open fails. Past ExportLimits::movieReadersHeld readers held by a disk, an open
    // is refused at once with the disk's text. The completion is not called once this controller is
    // gone.
    void openDocumentWithContentsOfURL(const QUrl &url, bool display, const OpenCompletion &completion);

    // Whether a regular file is at the movie's `path` (a link to one counts), looked at by a movie
    // reader (MediaAsset::look) in its turn among the readings: `done` gets the answer here, later;
    // none when the file's disk did not answer within ExportLimits::movieWaitMs, no reader could look,
    // or while ExportLimits::movieReadersHeld are held by disks already.
    void lookForFile(const QString &path, const std::function<void(std::optional<bool> found)> &done);

    // The application is the top of every specifier.
    ObjectSpecifier objectSpecifier() const override { return {}; }

private:
    // The document type of the file at `url`, by its extension; none with an error when the file is
    // missing or of no type the program reads. It looks at the file: on any thread, and it may wait
    // on the file's disk.
    static std::optional<QString> typeForContentsOfURL(const QUrl &url, std::optional<DocumentError> &error);
    // The same for a file whose look (stat, following links) gave `statError` (0 when something is
    // there) and the S_IFMT bits `fileType` of what is there. It touches no file.
    static std::optional<QString> typeForLookedURL(const QUrl &url, int statError, quint32 fileType,
                                                   std::optional<DocumentError> &error);

    // `contents`: the collection or description file, read already on the thread that looked at it.
    void openTyped(const QUrl &url, bool display, const std::optional<QString> &type, std::optional<DocumentError> error,
                   const OpenCompletion &completion, const std::optional<LimitedFile> &contents = std::nullopt);
    Document *adopt(Document *document, bool display);
    std::optional<DocumentError> refuseAnotherDocument() const;

    QList<Document *> m_documents;
    QPointer<Document> m_current;
    int m_untitledCount = 0;
    OffThread m_offThread;
};

} // namespace Scripting
