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

// A file that did not arrive with the size its record gives.
Error sizeMismatch(qint64 received, qint64 expected)
{
    return Error::sdkClient(received < expected
                                ? QStringLiteral("The file ended after %1 of its %2 bytes").arg(received).arg(expected)
                                : QStringLiteral("The file is larger than its %1 bytes").arg(expected));
}

// Downloads the file through the script into `target`, its Base64 text decoded and written slice by
// slice as it is pulled from the page, so the file is never held whole here. The target is opened
// first: a place that cannot be written fails (printed) before anything is fetched. A failed
// download (printed when the script failed), a failed write (printed) or a file whose size differs
// from `expectedSize` (printed; a body cut short without a length looks whole to the page) goes to
// `failure`, and the target is discarded; a whole file is committed and ends with `success` and
// the target's location. `progress` gets the file's reports while the download runs.
void fetchFile(SDKClient &client, const QString &fileId, std::optional<qint64> expectedSize,
               std::shared_ptr<DownloadTarget> target, const SDKClient::ProgressHandler &progress,
               const SDKClient::Callback<const QUrl &> &success, const SDKClient::Failure &failure)
{
    if (const std::optional<Error> error = target->open()) {
        Platform::printLine(failureLine(*error));
        return later(client, failure, *error);
    }
    struct Transfer
    {
        Base64::StreamDecoder decoder;
        QByteArray bytes;
        qint64 received = 0;
        std::optional<Error> error; // of a write, or of a file larger than expected
    };
    auto transfer = std::make_shared<Transfer>();
    const auto receive = [transfer, target, expectedSize](QByteArrayView text) {
        transfer->bytes.clear();
        if (!transfer->decoder.feed(text, transfer->bytes))
            return false;
        transfer->received += transfer->bytes.size();
        if (expectedSize && transfer->received > *expectedSize)
            transfer->error = sizeMismatch(transfer->received, *expectedSize);
        else
            transfer->error = target->write(transfer->bytes);
        return !transfer->error;
    };
    const auto releaseProgress = holdProgress(client.downloadProgressHandlers(), fileId, progress);
    client.callAsyncJavaScript(
        QStringLiteral("return downloadFile(fileId);"), {{QStringLiteral("fileId"), fileId}},
        [&client, transfer, target, expectedSize, releaseProgress, success, failure](const ScriptOutcome &outcome) {
            // In turn after the file's reports that are on their way, so the last of them still
            // reaches the caller.
            later(client, releaseProgress);
            const auto fail = [&](const Error &error, bool print) {
                target->discard();
                if (print)
                    Platform::printLine(failureLine(error));
                later(client, failure, error);
            };
            if (const auto *error = std::get_if<Error>(&outcome))
                return fail(*error, true);
            if (transfer->error)
                return fail(*transfer->error, true);
            const auto *taken = std::get_if<TakenText>(&outcome);
            if (!taken || !taken->complete || !transfer->decoder.finish())
                return fail(Error::sdkClient(QStringLiteral("Invalid file")), false);
            if (expectedSize && transfer->received != *expectedSize)
                return fail(sizeMismatch(transfer->received, *expectedSize), true);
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
            const std::optional<QUrl> location =
                Platform::FilePanels::processPanels().runSavePanel(safeFileName(details.name));
            if (!location)
                return later(*this, canceled);
            later(*this, start);
            // The user chose this place in the panel, which asked before replacing a file there.
            // No record gives the proof file's size.
            fetchFile(*this, fileId, std::nullopt, replacingFile(location->toLocalFile()), progress, success, failure);
        },
        failure);
}

void SDKClient::prepareDownload(const QStringList &fileIds, Callback<> start, ProgressHandler progress,
                                Callback<const QUrl &> success, Failure failure, Callback<> canceled,
                                const FileSizes &sizes)
{
    if (fileIds.isEmpty())
        return later(*this, failure, Error::sdkClient(QStringLiteral("Invalid file")));
    const std::optional<QUrl> folder = Platform::FilePanels::processPanels().runFolderPanel();
    if (!folder)
        return later(*this, canceled);
    later(*this, start);
    downloadMultipleFiles(fileIds, *folder, sizes, progress, success, failure);
}

void SDKClient::downloadMultipleFiles(QStringList fileIds, const QUrl &pickedFolder, const FileSizes &sizes,
                                      const ProgressHandler &progress, const Callback<const QUrl &> &success,
                                      const Failure &failure)
{
    // The queue only starts each download, in order; the downloads themselves overlap.
    m_downloadQueue->start([=, this]() mutable {
        const QString fileId = fileIds.takeFirst();
        const auto size = sizes.constFind(fileId);
        fetchData(fileId, pickedFolder, size == sizes.cend() ? std::nullopt : std::optional(*size), progress,
                  success, failure);
        if (!fileIds.isEmpty())
            downloadMultipleFiles(fileIds, pickedFolder, sizes, progress, success, failure);
    });
}

void SDKClient::fetchData(const QString &fileId, const QUrl &pickedFolder, std::optional<qint64> size,
                          const ProgressHandler &progress, const Callback<const QUrl &> &success,
                          const Failure &failure)
{
    getFileDetails(
        fileId,
        [=, this](const FileDetails &details) {
            if (m_closing)
                return later(*this, failure, clientClosed());
            fetchFile(*this, fileId, size, newFileInFolder(pickedFolder, safeFileName(details.name)), progress,
                      success, failure);
        },
        failure);
}

} // namespace Halvane
