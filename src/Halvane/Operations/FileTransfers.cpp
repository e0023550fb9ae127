// Thumbnails, file details and downloads.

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

// Downloads the file through the script and hands its bytes to `write`. A failed download (printed
// when the script failed) or a failed write (printed) goes to `failure`; a write that worked ends
// with `success` and `location`.
void fetchFile(SDKClient &client, const QString &fileId, std::function<std::optional<Error>(const QByteArray &)> write,
               const SDKClient::Callback<const QUrl &> &success, const QUrl &location,
               const SDKClient::Failure &failure)
{
    client.callAsyncJavaScript(
        QStringLiteral("return downloadFile(fileId);"), {{QStringLiteral("fileId"), fileId}},
        [&client, write = std::move(write), success, location, failure](const ScriptOutcome &outcome) {
            if (const auto *error = std::get_if<Error>(&outcome)) {
                Platform::printLine(failureLine(*error));
                return later(client, failure, *error);
            }
            const auto *text = std::get_if<QString>(&outcome);
            const std::optional<QByteArray> bytes = text ? decodeBase64(*text) : std::nullopt;
            if (!bytes)
                return later(client, failure, Error::sdkClient(QStringLiteral("Invalid file")));
            if (const std::optional<Error> error = write(*bytes)) {
                Platform::printLine(failureLine(*error));
                return later(client, failure, *error);
            }
            later(client, success, location);
        });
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
                             Callback<const QUrl &> success, Failure failure)
{
    if (!proof.fileId)
        return later(*this, failure, Error::sdkClient(QStringLiteral("Invalid proof")));
    const QString fileId = *proof.fileId;
    getFileDetails(
        fileId,
        [=, this](const FileDetails &details) {
            Platform::printLine(QStringLiteral("File details: ") + describe(details));
            m_downloadProgressHandlers.insert(fileId, progress);
            const std::optional<QUrl> location =
                Platform::FilePanels::processPanels().runSavePanel(safeFileName(details.name));
            if (!location)
                return;
            later(*this, start);
            // The user chose this place in the panel, which asked before replacing a file there.
            fetchFile(
                *this, fileId, [location](const QByteArray &bytes) { return writeWhole(location->toLocalFile(), bytes); },
                success, *location, failure);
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
            m_downloadProgressHandlers.insert(fileId, progress);
            fetchFile(
                *this, fileId,
                [pickedFolder, name = safeFileName(details.name)](const QByteArray &bytes) {
                    return writeUnique(pickedFolder.toLocalFile(), name, bytes);
                },
                success, pickedFolder, failure);
        },
        failure);
}

} // namespace Halvane
