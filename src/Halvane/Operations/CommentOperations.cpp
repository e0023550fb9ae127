// Comments, comment states, replies, attachments and users.

#include "Halvane/Models/CommentEnvelope.h"
#include "Halvane/Models/CommentFiles.h"
#include "Halvane/Models/CommentOptions.h"
#include "Halvane/Operations/OperationSupport.h"

namespace Halvane {

using namespace operations;

namespace {

// Serves both as the query's failure text and as the failure when the answer names no known state.
const QString invalidComment = QStringLiteral("Invalid comment");

// The state operations print nothing of their own: the failure tells the caller.
void changeState(SDKClient &client, const QString &body, const QString &commentId, CommentState state,
                 SDKClient::Callback<CommentState> completion, SDKClient::Failure failure)
{
    // The state travels as its raw text, and the script answers with the state's text in turn.
    query<QString>(
        client, body, {{QStringLiteral("commentId"), commentId}, {QStringLiteral("state"), rawValue(state)}},
        {invalidComment, false},
        [completion = std::move(completion), failure](QString &&text) {
            // A script that succeeds but answers with a text no CommentState matches still reaches
            // `failure`, with invalidComment.
            if (const auto changed = fromRawValue<CommentState>(text)) {
                // Either callback may be empty, and then nothing is called.
                if (completion)
                    completion(*changed);
            } else if (failure) {
                failure(Error::sdkClient(invalidComment));
            }
        },
        failure);
}

} // namespace

// Unlike the other operations here, this one returns the call's handle to its caller.
CallHandle SDKClient::loadProofComments(const QString &proofId, Callback<const QList<CommentEnvelope> &> completion,
                                        Failure failure)
{
    return query<QList<CommentEnvelope>>(*this, QStringLiteral("return loadProofComments(proofId);"),
                                  {{QStringLiteral("proofId"), proofId}}, {QStringLiteral("Invalid comments")},
                                  std::move(completion), std::move(failure));
}

void SDKClient::markCommentAs(const QString &commentId, CommentState state, Callback<CommentState> completion,
                              Failure failure)
{
    // Mark and unmark share changeState and differ only in the script they run.
    changeState(*this, QStringLiteral("return markCommentAs(commentId, state);"), commentId, state,
                std::move(completion), std::move(failure));
}

void SDKClient::unmarkCommentAs(const QString &commentId, CommentState state, Callback<CommentState> completion,
                                Failure failure)
{
    changeState(*this, QStringLiteral("return unmarkCommentAs(commentId, state);"), commentId, state,
                std::move(completion), std::move(failure));
}

void SDKClient::sendReply(const QString &text, const QString &proofId, const QString &parentCommentId,
                          int pageNumber, bool isPrivate, Callback<const CommentEnvelope &> completion,
                          Failure failure)
{
    // Each argument's name must match the name the script body uses for it.
    query<CommentEnvelope>(
        *this, QStringLiteral("return createReply(text, proofId, parentCommentId, pageNumber, isPrivate);"),
        {{QStringLiteral("text"), text},
         {QStringLiteral("proofId"), proofId},
         {QStringLiteral("parentCommentId"), parentCommentId},
         {QStringLiteral("pageNumber"), pageNumber},
         {QStringLiteral("isPrivate"), isPrivate}},
        {QStringLiteral("Invalid reply")}, std::move(completion), std::move(failure));
}

void SDKClient::uploadAttachments(const QList<AttachmentToUpload> &filesToAttach, const QString &replyId,
                                  Callback<const QString &> completion, Failure failure)
{
    // Attachments travel as call arguments, which works in any process; only the movie upload,
    // which the export program makes, needs the page to read the file itself.
    QStringList contents;
    // `contents` and `names` pair up by index, one entry per attachment, in the list's order.
    QStringList names;
    for (const AttachmentToUpload &attachment : filesToAttach) {
        // Every file is read whole into memory and sent as Base64, so the script call carries
        // about four thirds of each file's size.
        const std::optional<QByteArray> bytes = readWhole(attachment.path.toLocalFile());
        if (!bytes) {
            const QString invalidFile = QStringLiteral("Invalid file");
            Platform::printLine(QStringLiteral("Error: ") + invalidFile);
            // The first file that cannot be read stops everything: no script runs, and the failure
            // comes later rather than during this call.
            return later(*this, failure, Error::sdkClient(invalidFile));
        }
        contents.append(QString::fromLatin1(bytes->toBase64()));
        names.append(attachment.path.fileName());
    }
    callAsyncJavaScript(QStringLiteral("return uploadAttachments(contents, replyId, names);"),
                        {{QStringLiteral("contents"), contents},
                         {QStringLiteral("replyId"), replyId},
                         {QStringLiteral("names"), names}},
                        [this, completion = std::move(completion), failure](const ScriptOutcome &outcome) {
                            if (const auto *error = std::get_if<Error>(&outcome)) {
                                // A script error is printed here, and is then forwarded unchanged.
                                Platform::printLine(failureLine(*error));
                                return later(*this, failure, *error);
                            }
                            const auto *answer = std::get_if<QString>(&outcome);
                            // An answer that is not text counts as an invalid response, and it is
                            // not printed.
                            if (!answer)
                                return later(*this, failure, Error::sdkClient(QStringLiteral("Invalid response")));
                            // The script reports some failures as its answer.
                            const QString errorPrefix = QStringLiteral("Error: ");
                            // For example, an answer "Error: too large" reaches `failure` as "too
                            // large".
                            if (answer->startsWith(errorPrefix))
                                return later(*this, failure, Error::sdkClient(answer->mid(errorPrefix.size())));
                            // Any other text goes to `completion` unchanged.
                            later(*this, completion, *answer);
                        });
}

// This failure callback takes text rather than an Error, so the wrapper below turns each error
// into its failure line.
void SDKClient::getUser(const QString &userId, Callback<const SpecialUser &> completion,
                        Callback<const QString &> failure)
{
    query<SpecialUser>(*this, QStringLiteral("return getUser(userId);"), {{QStringLiteral("userId"), userId}},
                       {QStringLiteral("Invalid user")}, std::move(completion),
                       [failure = std::move(failure)](const Error &error) {
                           // An empty failure callback means errors are dropped without a word.
                           if (failure)
                               failure(failureLine(error));
                       });
}

} // namespace Halvane
