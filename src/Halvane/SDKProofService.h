/*
 * Declares the ProofService implementation over a single SDKClient held by reference. Every
 * request that reports back takes a QObject context, a completion and a Failure; the transfer
 * requests add start, progress and, for prepareDownload, cancel callbacks. Only loadProofComments
 * returns a CallHandle, and every other request reports solely through its callbacks. The private
 * query helper starts and arms the deadline that the plain requests share.
 */
#pragma once

#include "Halvane/ProofService.h"

namespace Halvane {

class SDKClient;

// The proof service over the process's SDKClient: each call forwarded as it is, its callbacks
// guarded by the caller's context and the call's deadline.
class SDKProofService final : public ProofService
{
    Q_OBJECT

public:
    // The client is not copied or owned; it must outlive the service.
    explicit SDKProofService(SDKClient &client, QObject *parent = nullptr);

    // Hands out the reference given at construction, and it is mutable even through a const
    // service.
    SDKClient &client() const { return m_client; }

    bool initialized() const override;
    std::optional<Session> setSession(const Session &session) override;
    void logout() override;

    void loadAllProofs(QObject *context, Callback<const QList<QList<Proof>> &> completion, Failure failure) override;
    void fetchProofsInFolder(QObject *context, int folder, Callback<const QList<Proof> &> completion,
                             Failure failure) override;
    void loadProof(QObject *context, const QString &proofId, Callback<const Proof &> completion,
                   Failure failure) override;
    void loadWorkflow(QObject *context, const QString &workflowId, Callback<const Workflow &> completion,
                      Failure failure) override;
    // The only request with neither a context nor callbacks, so its outcome is never reported to
    // the caller.
    void getThumbnail(const QString &fileId, const QUrl &destination) override;
    void downloadFile(QObject *context, const Proof &proof, Callback<> start, ProgressHandler progress,
                      Callback<const QUrl &> success, Failure failure) override;
    void getFileDetails(QObject *context, const QString &fileId, Callback<const FileDetails &> completion,
                        Failure failure) override;
    // Answers once per file in fileIds; success and failure may each be called several times
    // before the call ends.
    void prepareDownload(QObject *context, const QStringList &fileIds, Callback<> start, ProgressHandler progress,
                         Callback<const QUrl &> success, Failure failure, Callback<> canceled,
                         const FileSizes &sizes) override;
    CallHandle loadProofComments(QObject *context, const QString &proofId,
                                 Callback<const QList<CommentEnvelope> &> completion, Failure failure) override;
    void markCommentAs(QObject *context, const QString &commentId, CommentState state,
                       Callback<CommentState> completion, Failure failure) override;
    void unmarkCommentAs(QObject *context, const QString &commentId, CommentState state,
                         Callback<CommentState> completion, Failure failure) override;
    void getUser(QObject *context, const QString &userId, Callback<const SpecialUser &> completion,
                 Failure failure) override;
    void sendReply(QObject *context, const QString &text, const QString &proofId, const QString &parentCommentId,
                   int pageNumber, bool isPrivate, Callback<const CommentEnvelope &> completion,
                   Failure failure) override;
    void uploadAttachments(QObject *context, const QList<AttachmentToUpload> &filesToAttach, const QString &replyId,
                           Callback<const QString &> completion, Failure failure) override;

private:
    // Starts a PendingCall with the query deadline already armed.
    std::shared_ptr<PendingCall> query(QObject *context, const Failure &failure) const;

    // Not owned; the SDKProofService itself never destroys it.
    SDKClient &m_client;
};

} // namespace Halvane
