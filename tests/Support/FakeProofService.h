#pragma once

#include "Halvane/Models/CommentEnvelope.h"
#include "Halvane/Models/CommentFiles.h"
#include "Halvane/Models/Proof.h"
#include "Halvane/Models/Workflow.h"
#include "Halvane/ProofService.h"

#include <QHash>
#include <QMap>
#include <QStringList>
#include <QTemporaryDir>

namespace Platform {
class FilePanels;
}

// The proof service for view-model tests: serves the stand-in service's fixtures from memory,
// records every call and is scripted per operation (the method's name, "loadAllProofs", ...):
// answer (after an optional delay), fail, never answer (the call's deadline ends it), or hold the
// answer until the test releases it. Calls end through the same context and deadline rules as the
// real service; answers always come in a later turn of the event loop.
class FakeProofService : public Halvane::ProofService
{
    Q_OBJECT

public:
    enum class Mode { Answer, Fail, Never, Hold };

    struct Call
    {
        QString operation;
        QStringList arguments; // ids, states and texts as passed
    };

    // Ready at once unless told otherwise; data from the fixtures.
    explicit FakeProofService(QObject *parent = nullptr);

    // Scripting, per operation; "" sets the default for all operations.
    void setMode(const QString &operation, Mode mode,
                 Halvane::Error failure = Halvane::Error::sdkClient(QStringLiteral("Scripted failure")));
    void setDelay(const QString &operation, int delayMs);
    // Answers the held calls of `operation` ("" all), in call order, as they would have been
    // answered; returns how many ran.
    int releaseHeld(const QString &operation = {});
    // Fails the held calls of `operation` ("" all) with `failure`.
    int failHeld(const QString &operation, const Halvane::Error &failure);
    int heldCount(const QString &operation = {}) const;

    Q_INVOKABLE void setInitialized(bool initialized);
    // The save and folder panels the downloads ask; none saves into a temporary folder.
    void setFilePanels(Platform::FilePanels *panels) { m_panels = panels; }

    const QList<Call> &calls() const { return m_calls; }
    QStringList operations() const; // the operations called, in order
    int callCount(const QString &operation) const;
    // How many calls of `operation` their callers cancelled (before or after they ended).
    int cancelCount(const QString &operation) const { return m_cancels.value(operation); }
    void clearCalls() { m_calls.clear(); }

    // The served data; tests may change it.
    QList<Halvane::Proof> proofs;
    QMap<QString, QStringList> folders; // "inbox", "outbox", "sent" -> proof ids
    QList<Halvane::CommentEnvelope> comments;
    QList<Halvane::SpecialUser> users;
    QList<Halvane::Workflow> workflows;
    // When set, the state every mark and unmark reports (the service may answer otherwise than asked).
    std::optional<Halvane::CommentState> reportedState;
    QList<Halvane::FileDetails> files;
    // The creation date every created reply carries (none: the answer has no date).
    std::optional<QString> replyCreatedDate;
    // When set, every attachment upload fails with it, as the client fails one whose files it
    // cannot read.
    std::optional<Halvane::Error> uploadFailure;
    // When set, a confirmed folder download hands its callbacks, and the file sizes it was given,
    // here instead of writing files; the test reports for the files. The call stays open (its
    // deadline restarted by each report) until `canceled` or the deadline.
    struct DownloadCallbacks
    {
        Callback<> start;
        ProgressHandler progress;
        Callback<const QUrl &> success;
        Failure failure;
        Callback<> canceled;
        FileSizes sizes;
    };
    std::function<void(const DownloadCallbacks &callbacks)> downloadHandler;
    // Session hand-overs seen through SessionClient: "set <userId>" and "logout".
    QStringList sessionCalls;

    // ProofService
    bool initialized() const override { return m_initialized; }
    std::optional<Halvane::Session> setSession(const Halvane::Session &session) override;
    void logout() override;

    void loadAllProofs(QObject *context, Callback<const QList<QList<Halvane::Proof>> &> completion,
                       Failure failure) override;
    void fetchProofsInFolder(QObject *context, int folder, Callback<const QList<Halvane::Proof> &> completion,
                             Failure failure) override;
    void loadProof(QObject *context, const QString &proofId, Callback<const Halvane::Proof &> completion,
                   Failure failure) override;
    void loadWorkflow(QObject *context, const QString &workflowId, Callback<const Halvane::Workflow &> completion,
                      Failure failure) override;
    void getThumbnail(const QString &fileId, const QUrl &destination) override;
    void downloadFile(QObject *context, const Halvane::Proof &proof, Callback<> start, ProgressHandler progress,
                      Callback<const QUrl &> success, Failure failure) override;
    void getFileDetails(QObject *context, const QString &fileId, Callback<const Halvane::FileDetails &> completion,
                        Failure failure) override;
    void prepareDownload(QObject *context, const QStringList &fileIds, Callback<> start, ProgressHandler progress,
                         Callback<const QUrl &> success, Failure failure, Callback<> canceled,
                         const FileSizes &sizes) override;
    Halvane::CallHandle loadProofComments(QObject *context, const QString &proofId,
                                          Callback<const QList<Halvane::CommentEnvelope> &> completion,
                                          Failure failure) override;
    void markCommentAs(QObject *context, const QString &commentId, Halvane::CommentState state,
                       Callback<Halvane::CommentState> completion, Failure failure) override;
    void unmarkCommentAs(QObject *context, const QString &commentId, Halvane::CommentState state,
                         Callback<Halvane::CommentState> completion, Failure failure) override;
    void getUser(QObject *context, const QString &userId, Callback<const Halvane::SpecialUser &> completion,
                 Failure failure) override;
    void sendReply(QObject *context, const QString &text, const QString &proofId, const QString &parentCommentId,
                   int pageNumber, bool isPrivate, Callback<const Halvane::CommentEnvelope &> completion,
                   Failure failure) override;
    void uploadAttachments(QObject *context, const QList<Halvane::AttachmentToUpload> &filesToAttach,
                           const QString &replyId, Callback<const QString &> completion, Failure failure) override;

    // Fixture lookups (none when missing).
    std::optional<Halvane::Proof> proof(const QString &id) const;
    QList<Halvane::Proof> folder(int folder) const; // video proofs of 0 inbox, 1 outbox, 2 sent

private:
    struct Script
    {
        Mode mode = Mode::Answer;
        Halvane::Error failure = Halvane::Error::sdkClient(QStringLiteral("Scripted failure"));
        int delayMs = 0;
    };
    QHash<QString, int> m_cancels;
    struct Held
    {
        QString operation;
        std::function<void()> answer;
        Failure fail;
    };

    Script scriptFor(const QString &operation) const;
    // Records the call and runs `answer` (which must end the call) or fails it, as scripted.
    void dispatch(const QString &operation, QStringList arguments, std::function<void()> answer, Failure fail);
    std::shared_ptr<PendingCall> query(QObject *context, const Failure &failure) const;

    bool m_initialized = true;
    QHash<QString, Script> m_scripts;
    QList<Call> m_calls;
    QList<Held> m_held;
    Platform::FilePanels *m_panels = nullptr;
    QTemporaryDir m_downloads;
    int m_replyCounter = 0;
    int m_attachmentCounter = 0;
};
