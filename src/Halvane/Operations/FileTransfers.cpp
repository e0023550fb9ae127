// Thumbnails, file details and downloads.

#include "Halvane/Extensions/Base64.h"
#include "Halvane/FileNames.h"
#include "Halvane/Models/Proof.h"
#include "Halvane/Operations/OperationSupport.h"
#include "Platform/FilePanels.h"

#include <QThreadPool>

namespace Halvane {

using namespace operations;

namespace {

QString describe(const FileDetails &details)
{
    return QStringLiteral("FileDetails(id: \"%1\", name: \"%2\")").arg(details.id, details.name);
}

// Downloads the file through the script into `target`, its Base64 text decoded and written slice by
// slice as it is pulled from the page, so the file is never held whole here. A failed download
// (printed when the script failed) or a failed write (printed) goes to `failure`, and the target is
// discarded; a whole file is committed and ends with `success` and the target's location.
void fetchFile(SDKClient &client, const QString &fileId, std::shared_ptr<DownloadTarget> target,
               const SDKClient::Callback<const QUrl &> &success, const SDKClient::Failure &failure)
{
    struct Transfer
    {
        Base64::StreamDecoder decoder;
        QByteArray bytes;
        std::optional<Error> writeError;
        bool opened = false;
    };
    auto transfer = std::make_shared<Transfer>();
    const auto receive = [transfer, target](QByteArrayView text) {
        if (!transfer->opened) {
            transfer->opened = true;
            if ((transfer->writeError = target->open()))
                return false;
        }
        transfer->bytes.clear();
        if (!transfer->decoder.feed(text, transfer->bytes))
            return false;
        transfer->writeError = target->write(transfer->bytes);
        return !transfer->writeError;
    };
    client.callAsyncJavaScript(
        QStringLiteral("return downloadFile(fileId);"), {{QStringLiteral("fileId"), fileId}},
        [&client, transfer, target, success, failure](const ScriptOutcome &outcome) {
            const auto fail = [&](const Error &error, bool print) {
                target->discard();
                if (print)
                    Platform::printLine(failureLine(error));
                later(client, failure, error);
            };
            if (const auto *error = std::get_if<Error>(&outcome))
                return fail(*error, true);
            if (transfer->writeError)
                return fail(*transfer->writeError, true);
            const auto *taken = std::get_if<TakenText>(&outcome);
            if (!taken || !taken->complete || !transfer->decoder.finish())
                return fail(Error::sdkClient(QStringLiteral("Invalid file")), false);
            if (const std::optional<Error> error = target->commit())
                return fail(*error, true);
            later(client, success, target->location());
        },
        {downloadProgressKey(fileId), receive});
}

} // namespace

void SDKClient::getThumbnail(const QString &fileId, const QUrl &destination)
{
    if (!m_initialized) {
        Platform::printLine(QStringLiteral("Error: WebView not initialized yet, cannot get thumbnail"));
        return;
    }
    executeAsyncJavaScript<QString>(
        QStringLiteral("return getThumbnail(fileId);"), {{QStringLiteral("fileId"), fileId}},
        [destination](ScriptResult<QString> result) {
            if (result.error)
                return Platform::printLine(QStringLiteral("Error getting thumbnail: ") + result.error->description());
            if (!result.value)
                return Platform::printLine(QStringLiteral("Error: Invalid thumbnail data"));
            const std::optional<QByteArray> image = decodeBase64(*result.value);
            if (!image)
                return Platform::printLine(QStringLiteral("Error: Invalid base64 thumbnail data"));
            Platform::printLine(QStringLiteral("Writing thumbnail to ") + destination.toString());
            if (const auto error = writeWhole(destination.toLocalFile(), *image))
                Platform::printLine(QStringLiteral("Error writing thumbnail: ") + error->description());
        });
}

void SDKClient::getFileDetails(const QString &fileId, Callback<const FileDetails &> completion, Failure failure)
{
    query<FileDetails>(*this, QStringLiteral("return getFileDetails(fileId);"), {{QStringLiteral("fileId"), fileId}},
                       {QStringLiteral("Invalid file details")}, std::move(completion), std::move(failure));
}

void SDKClient::downloadFile(const Proof &proof, Callback<> start, ProgressHandler progress,
                             Callback<const QUrl &> success, Failure failure, Callback<> canceled)
{
    if (!proof.fileId)
        return later(*this, failure, Error::sdkClient(QStringLiteral("Invalid proof")));
    const QString fileId = *proof.fileId;
    getFileDetails(
        fileId,
        [=, this](const FileDetails &details) {
            if (m_closing)
                return later(*this, failure, clientClosed());
            Platform::printLine(QStringLiteral("File details: ") + describe(details));
            m_downloadProgressHandlers.insert(fileId, progress);
            const std::optional<QUrl> location =
                Platform::FilePanels::processPanels().runSavePanel(safeFileName(details.name));
            if (!location)
                return later(*this, canceled);
            later(*this, start);
            // The user chose this place in the panel, which asked before replacing a file there.
            fetchFile(*this, fileId, replacingFile(location->toLocalFile()), success, failure);
        },
        failure);
}

void SDKClient::prepareDownload(const QStringList &fileIds, Callback<> start, ProgressHandler progress,
                                Callback<const QUrl &> success, Failure failure, Callback<> canceled)
{
    if (fileIds.isEmpty())
        return later(*this, failure, Error::sdkClient(QStringLiteral("Invalid file")));
    const std::optional<QUrl> folder = Platform::FilePanels::processPanels().runFolderPanel();
    if (!folder)
        return later(*this, canceled);
    later(*this, start);
    downloadMultipleFiles(fileIds, *folder, progress, success, failure);
}

void SDKClient::downloadMultipleFiles(QStringList fileIds, const QUrl &pickedFolder, const ProgressHandler &progress,
                                      const Callback<const QUrl &> &success, const Failure &failure)
{
    // The queue only starts each download, in order; the downloads themselves overlap.
    m_downloadQueue->start([=, this]() mutable {
        fetchData(fileIds.takeFirst(), pickedFolder, progress, success, failure);
        if (!fileIds.isEmpty())
            downloadMultipleFiles(fileIds, pickedFolder, progress, success, failure);
    });
}

void SDKClient::fetchData(const QString &fileId, const QUrl &pickedFolder, const ProgressHandler &progress,
                          const Callback<const QUrl &> &success, const Failure &failure)
{
    getFileDetails(
        fileId,
        [=, this](const FileDetails &details) {
            if (m_closing)
                return later(*this, failure, clientClosed());
            m_downloadProgressHandlers.insert(fileId, progress);
            fetchFile(*this, fileId, newFileInFolder(pickedFolder, safeFileName(details.name)), success, failure);
        },
        failure);
}

} // namespace Halvane
