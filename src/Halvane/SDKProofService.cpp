/*
 * Implements the proof service by forwarding each request to the one SDKClient it holds, after
 * wrapping the request's callbacks together with a PendingCall. Each call is started with the
 * caller's context, a deadline from deadlines() and the caller's failure, and its callbacks are
 * then passed through ending, endingFailure or progressing with that call. Plain queries go
 * through query(), which arms the deadline at once. Downloads start their idle deadline only when
 * the transfer reports its start. Uploads arm the idle deadline as soon as they are sent.
 */
#include "Halvane/SDKProofService.h"

#include "Halvane/Models/CommentEnvelope.h"
#include "Halvane/Models/CommentFiles.h"
#include "Halvane/Models/CommentOptions.h"
#include "Halvane/Models/Proof.h"
#include "Halvane/Models/Workflow.h"
#include "Halvane/SDKClient.h"

namespace Halvane {

// m_client is a reference, so the client must outlive this service.
SDKProofService::SDKProofService(SDKClient &client, QObject *parent) : ProofService(parent), m_client(client)
{
    // The client's initialization changes are relayed, so anyone listening to the service sees the
    // same transitions the client makes.
    connect(&client, &SDKClient::initializedChanged, this, &SDKProofService::announceInitialized);
}

bool SDKProofService::initialized() const
{
    // Nothing is cached here: the answer is always the client's current state.
    return m_client.initialized();
}

std::optional<Session> SDKProofService::setSession(const Session &session)
{
    return m_client.setSession(session);
}

void SDKProofService::logout()
{
    m_client.logout();
}

std::shared_ptr<ProofService::PendingCall> SDKProofService::query(QObject *context, const Failure &failure) const
{
    // The query limit applies from the moment the request is sent; transfers use the idle limit
    // instead.
    auto call = PendingCall::start(context, deadlines().queryMs, failure);
    // Armed before the client is called, so even a request the client never answers reaches an
    // end.
    call->armDeadline();
    return call;
}

void SDKProofService::loadAllProofs(QObject *context, Callback<const QList<QList<Proof>> &> completion,
                                    Failure failure)
{
    const auto call = query(context, failure);
    m_client.loadAllProofs(ending(call, std::move(completion)), endingFailure(call, failure));
}

void SDKProofService::fetchProofsInFolder(QObject *context, int folder, Callback<const QList<Proof> &> completion,
                                          Failure failure)
{
    const auto call = query(context, failure);
    // Only folders 0, 1 and 2 are forwarded; for example, folder 3 fails with "Invalid folder 3"
    // and the client is not called.
    if (folder < 0 || folder > 2) {
        // The client does nothing for another folder; the call still has to end.
        const auto fail = endingFailure(call, failure);
        // Queued so the failure arrives after this method returns, as a real client answer would,
        // and never inside the caller's own stack.
        QMetaObject::invokeMethod(this, [fail, folder] {
            fail(Error::sdkClient(QStringLiteral("Invalid folder %1").arg(folder)));
        }, Qt::QueuedConnection);
        return;
    }
    m_client.fetchProofsInFolder(folder, ending(call, std::move(completion)), endingFailure(call, failure));
}

void SDKProofService::loadProof(QObject *context, const QString &proofId, Callback<const Proof &> completion,
                                Failure failure)
{
    const auto call = query(context, failure);
    m_client.loadProof(proofId, ending(call, std::move(completion)), endingFailure(call, failure));
}

void SDKProofService::loadWorkflow(QObject *context, const QString &workflowId, Callback<const Workflow &> completion,
                                   Failure failure)
{
    const auto call = query(context, failure);
    m_client.loadWorkflow(workflowId, ending(call, std::move(completion)), endingFailure(call, failure));
}

void SDKProofService::getThumbnail(const QString &fileId, const QUrl &destination)
{
    // No call, context or deadline: the thumbnail goes straight to destination, and nothing
    // reports back here.
    m_client.getThumbnail(fileId, destination);
}

void SDKProofService::downloadFile(QObject *context, const Proof &proof, Callback<> start, ProgressHandler progress,
                                   Callback<const QUrl &> success, Failure failure)
{
    // No deadline while the user picks a place: it starts with `start`.
    const auto call = PendingCall::start(context, deadlines().transferIdleMs, failure);
    // call->progress() is where the idle deadline first starts; when it returns false, the call is
    // already over and the caller's start is not run.
    auto started = [call, start = std::move(start)] {
        if (!call->progress())
            return;
        if (start)
            start();
    };
    // A cancelled panel tells the caller nothing, but ends the call (and its deadline).
    m_client.downloadFile(proof, std::move(started), progressing(call, std::move(progress)),
                          ending(call, std::move(success)), endingFailure(call, failure),
                          ending(call, Callback<>()));
}

void SDKProofService::getFileDetails(QObject *context, const QString &fileId, Callback<const FileDetails &> completion,
                                     Failure failure)
{
    const auto call = query(context, failure);
    m_client.getFileDetails(fileId, ending(call, std::move(completion)), endingFailure(call, failure));
}

void SDKProofService::prepareDownload(QObject *context, const QStringList &fileIds, Callback<> start,
                                      ProgressHandler progress, Callback<const QUrl &> success, Failure failure,
                                      Callback<> canceled, const FileSizes &sizes)
{
    // One answer per file: the call stays open for progress and answers until the last file has
    // one, so each answer is let through while the context lives, and the deadline watches silence.
    const auto call = PendingCall::start(context, deadlines().transferIdleMs, failure);
    // Counts the files still waiting for an answer; successes and failures take from the same
    // count.
    auto remaining = std::make_shared<qsizetype>(fileIds.size());
    auto perFile = [call, remaining](auto callback) {
        // For three files, the first two answers count as progress and keep the call open, and the
        // third ends it. A success followed by a failure for two files lets the failure end the
        // call.
        return [call, remaining, callback](auto &&...values) {
            // Once the call has ended (last answer, cancel, deadline or lost context), late
            // answers are dropped.
            if (call->ended())
                return;
            // Compared with <= so an empty fileIds list, whose count starts at 0, ends on its
            // first answer.
            const bool last = --*remaining <= 0;
            if (last ? call->end() : call->progress())
                if (callback)
                    callback(values...);
        };
    };
    // Same role as in downloadFile: the first sign of the transfer starts the idle deadline.
    auto started = [call, start = std::move(start)] {
        if (call->progress() && start)
            start();
    };
    // canceled ends the whole call at once, whatever the count still holds.
    m_client.prepareDownload(fileIds, std::move(started), progressing(call, std::move(progress)),
                             perFile(std::move(success)), perFile(failure), ending(call, std::move(canceled)), sizes);
}

CallHandle SDKProofService::loadProofComments(QObject *context, const QString &proofId,
                                              Callback<const QList<CommentEnvelope> &> completion, Failure failure)
{
    const auto call = query(context, failure);
    // The handle the client returns is combined with the call by cancelling, and that combined
    // handle is what the caller gets back.
    return cancelling(call, m_client.loadProofComments(proofId, ending(call, std::move(completion)),
                                                       endingFailure(call, failure)));
}

void SDKProofService::markCommentAs(QObject *context, const QString &commentId, CommentState state,
                                    Callback<CommentState> completion, Failure failure)
{
    const auto call = query(context, failure);
    // The completion receives the CommentState the client reports, which the caller should use
    // rather than assume it equals state.
    m_client.markCommentAs(commentId, state, ending(call, std::move(completion)), endingFailure(call, failure));
}

void SDKProofService::unmarkCommentAs(QObject *context, const QString &commentId, CommentState state,
                                      Callback<CommentState> completion, Failure failure)
{
    const auto call = query(context, failure);
    m_client.unmarkCommentAs(commentId, state, ending(call, std::move(completion)), endingFailure(call, failure));
}

void SDKProofService::getUser(QObject *context, const QString &userId, Callback<const SpecialUser &> completion,
                              Failure failure)
{
    const auto call = query(context, failure);
    auto failed = endingFailure(call, failure);
    // The client reports this failure as a plain message, so it is wrapped in Error::sdkClient to
    // reach the caller's Failure like every other error.
    m_client.getUser(userId, ending(call, std::move(completion)), [failed](const QString &message) {
        failed(Error::sdkClient(message));
    });
}

void SDKProofService::sendReply(QObject *context, const QString &text, const QString &proofId,
                                const QString &parentCommentId, int pageNumber, bool isPrivate,
                                Callback<const CommentEnvelope &> completion, Failure failure)
{
    const auto call = query(context, failure);
    m_client.sendReply(text, proofId, parentCommentId, pageNumber, isPrivate, ending(call, std::move(completion)),
                       endingFailure(call, failure));
}

void SDKProofService::uploadAttachments(QObject *context, const QList<AttachmentToUpload> &filesToAttach,
                                        const QString &replyId, Callback<const QString &> completion,
                                        Failure failure)
{
    // Uses the idle limit like other transfers but is armed immediately, since there is no start
    // callback to begin it.
    const auto call = PendingCall::start(context, deadlines().transferIdleMs, failure);
    call->armDeadline();
    m_client.uploadAttachments(filesToAttach, replyId, ending(call, std::move(completion)),
                               endingFailure(call, failure));
}

} // namespace Halvane
