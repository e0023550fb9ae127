// The movie upload.

#include "Halvane/Bridge/ScriptPage.h"
#include "Halvane/Models/Upload.h"
#include "Halvane/Operations/OperationSupport.h"
#include "Platform/LocalFiles.h"

#include <QFile>

namespace Halvane {

using namespace operations;

std::optional<Platform::FileIdentity> SDKClient::uploadMediaFile(const Upload &upload, const QUrl &fileURL,
                                                                 ProgressHandler handleProgress,
                                                                 Callback<const QString &> completion,
                                                                 Callback<const QString &> cancellation)
{
    Platform::printLine(QStringLiteral("Uploading file: ") + fileURL.toString());

    const auto cancel = [this, cancellation](const QString &reason) {
        later(*this, cancellation, reason);
    };
    const QString invalidFile = QStringLiteral("Error: Invalid file");
    // Checked before anything waits on it: a named pipe or a device called clip.mov is no movie.
    QString why;
    Platform::FileIdentity opened;
    std::unique_ptr<QFile> movie = Platform::LocalFiles::openRegularFile(fileURL.toLocalFile(), &why, &opened);
    if (!movie) {
        Platform::printLine(failureLine(openError(why)));
        cancel(invalidFile);
        return std::nullopt;
    }
    const qint64 size = opened.size;
    if (size == 0) {
        Platform::printLine(invalidFile);
        cancel(invalidFile);
        return std::nullopt;
    }
    if (size > maximumMovieSize) {
        // The script would receive an empty text in place of the movie.
        const QString tooLarge = QStringLiteral("Error: The movie is %1 bytes; the upload takes at most %2 bytes (384 MiB)")
                                     .arg(size)
                                     .arg(maximumMovieSize);
        Platform::printLine(tooLarge);
        cancel(tooLarge);
        return std::nullopt;
    }
    const std::optional<QByteArray> record = JSON::encoder().encode(upload);
    if (!record) {
        const QString invalidUpload = QStringLiteral("Error: Invalid upload");
        Platform::printLine(invalidUpload);
        cancel(invalidUpload);
        return std::nullopt;
    }

    // The script receives the movie as one Base64 text, which the page reads from an offer: the
    // text is made here while the page reads it, so the movie is never held here, nor sent through
    // the channel, and the page holds its text only.
    const QUrl offer = m_scriptPage->offerFile(std::move(movie), size);
    const auto releaseProgress = holdProgress(m_uploadProgressHandlers, upload.id, std::move(handleProgress));
    callAsyncJavaScript(
        QStringLiteral("const movie = await __quorvellaBridge.textOfOffered(movieAddress);\n"
                       "try {\n"
                       "    return await uploadMediaFile(movie, upload);\n"
                       "} finally {\n"
                       "    __quorvellaBridge.reclaim(movie.length);\n"
                       "}"),
        {{QStringLiteral("movieAddress"), offer.toString()},
         {QStringLiteral("upload"), QString::fromLatin1(record->toBase64())}},
        [this, offer, releaseProgress, completion = std::move(completion), cancel](const ScriptOutcome &outcome) {
            // In turn after the reports that are on their way, so the last of them still arrives.
            later(*this, releaseProgress);
            if (m_scriptPage)
                m_scriptPage->withdrawFile(offer);
            const TextAnswer answer = readTextAnswer(outcome);
            if (!answer.text)
                return cancel(answer.reason);
            const QString &fileId = *answer.text;
            if (fileId.trimmed().isEmpty()) // no file id at all, or only blanks
                return cancel(QStringLiteral("Error: Invalid response"));
            Platform::printLine(QStringLiteral("Value: ") + fileId);
            // The script reports some failures as its answer.
            if (fileId.startsWith(QStringLiteral("Error: ")))
                return cancel(fileId);
            later(*this, completion, fileId);
        },
        {uploadProgressKey(upload.id), {}});
    return opened;
}

} // namespace Halvane
