#pragma once

#include "Halvane/CallHandle.h"
#include "Halvane/Error.h"
#include "Halvane/Models/SessionStore.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>

class QTimer;

namespace Halvane {

struct AttachmentToUpload;
struct CommentEnvelope;
enum class CommentState;
struct FileDetails;
struct Proof;
struct SpecialUser;
struct Workflow;

// The service as the extension's view-models see it. Every call takes a context object (never
// null): its callbacks run only while the context lives, on the main thread, never inside the call. Every
// call ends exactly once - success, failure or, when the service does not answer in time, a
// failure with deadlineError() - except where a method says otherwise. A call that returns a
// CallHandle may be cancelled with it: the call ends there, and none of its callbacks runs (a
// cancel after the call's end does nothing). Main thread only, unless a method says otherwise.
class ProofService : public QObject, public SessionClient
{
    Q_OBJECT
    // False until the service can be called; then true for good.
    Q_PROPERTY(bool initialized READ initialized NOTIFY initializedChanged FINAL)

public:
    template <class... Values>
    using Callback = std::function<void(Values...)>;
    using Failure = std::function<void(const Error &error)>;
    using ProgressHandler = std::function<void(double percent)>;
    // Sizes of files as their records give them, by file id.
    using FileSizes = QHash<QString, qint64>;

    // How long a call may go without an answer (a transfer: without progress) before it fails.
    struct Deadlines
    {
        int queryMs = 60'000;
        int transferIdleMs = 300'000;
    };

    // The failure of a call the service did not answer in time.
    static Error deadlineError();

    using QObject::QObject;

    Deadlines deadlines() const { return m_deadlines; }
    void setDeadlines(Deadlines deadlines) { m_deadlines = deadlines; }

    // SessionClient: initialized() may be read from any thread.
    void onInitializedChanged(QObject *context, std::function<void(bool initialized)> receiver) override;

    // Proofs and workflows. Folders: 0 inbox, 1 outbox, 2 sent; another number fails at once. The
    // lists hold video proofs only; loadAllProofs gives at least three lists.
    virtual void loadAllProofs(QObject *context, Callback<const QList<QList<Proof>> &> completion,
                               Failure failure) = 0;
    virtual void fetchProofsInFolder(QObject *context, int folder, Callback<const QList<Proof> &> completion,
                                     Failure failure) = 0;
    virtual void loadProof(QObject *context, const QString &proofId, Callback<const Proof &> completion,
                           Failure failure) = 0;
    virtual void loadWorkflow(QObject *context, const QString &workflowId, Callback<const Workflow &> completion,
                              Failure failure) = 0;

    // Writes the file's thumbnail (PNG) to `destination`, whole or not at all; reports nothing and
    // takes no context. Does nothing before the service is ready. Any thread.
    virtual void getThumbnail(const QString &fileId, const QUrl &destination) = 0;

    // Asks where to save the proof's file, then downloads it: `start` once the place is chosen,
    // `progress` in percent, then `success` with the saved file or `failure`. A cancelled panel ends
    // it with no callback; the deadline runs from `start` on, restarted by each progress message.
    virtual void downloadFile(QObject *context, const Proof &proof, Callback<> start, ProgressHandler progress,
                              Callback<const QUrl &> success, Failure failure) = 0;
    virtual void getFileDetails(QObject *context, const QString &fileId, Callback<const FileDetails &> completion,
                                Failure failure) = 0;
    // Asks for a folder, then downloads every file into it: `start` once it is chosen, `progress`
    // for any file, `success` or `failure` once per file; `canceled` when no folder was chosen. A
    // file whose size `sizes` gives fails unless exactly that many bytes arrive.
    virtual void prepareDownload(QObject *context, const QStringList &fileIds, Callback<> start,
                                 ProgressHandler progress, Callback<const QUrl &> success, Failure failure,
                                 Callback<> canceled, const FileSizes &sizes) = 0;

    // Comments, states, replies, attachments and users.
    // Cancelled, nothing more of the answer is fetched or decoded.
    virtual CallHandle loadProofComments(QObject *context, const QString &proofId,
                                         Callback<const QList<CommentEnvelope> &> completion, Failure failure) = 0;
    // The completion gets the state the service reports after the change.
    virtual void markCommentAs(QObject *context, const QString &commentId, CommentState state,
                               Callback<CommentState> completion, Failure failure) = 0;
    // `state` is the state being cleared.
    virtual void unmarkCommentAs(QObject *context, const QString &commentId, CommentState state,
                                 Callback<CommentState> completion, Failure failure) = 0;
    virtual void getUser(QObject *context, const QString &userId, Callback<const SpecialUser &> completion,
                         Failure failure) = 0;
    virtual void sendReply(QObject *context, const QString &text, const QString &proofId,
                           const QString &parentCommentId, int pageNumber, bool isPrivate,
                           Callback<const CommentEnvelope &> completion, Failure failure) = 0;
    // The completion gets the service's answer; a failure ends the call through `failure`.
    virtual void uploadAttachments(QObject *context, const QList<AttachmentToUpload> &filesToAttach,
                                   const QString &replyId, Callback<const QString &> completion,
                                   Failure failure) = 0;

signals:
    void initializedChanged(bool initialized);

protected:
    // One call's end: lets a callback through at most once, only while the caller's context lives,
    // and fails the call with deadlineError() when nothing ended it within `deadlineMs` (0: never).
    class PendingCall
    {
    public:
        static std::shared_ptr<PendingCall> start(QObject *context, int deadlineMs, Failure onDeadline);

        // True once, when the context still lives: the caller's final callback may run.
        bool end();
        // Whether a progress callback may run; restarts the deadline.
        bool progress();
        // Starts (or restarts) the deadline.
        void armDeadline();
        bool ended() const { return m_ended; }

    private:
        QPointer<QObject> m_context;
        QPointer<QTimer> m_timer;
        Failure m_onDeadline;
        bool m_ended = false;
    };

    // Callbacks wrapped in a call's end.
    template <class... Values>
    static Callback<Values...> ending(const std::shared_ptr<PendingCall> &call, Callback<Values...> callback)
    {
        return [call, callback = std::move(callback)](Values... values) {
            if (call->end() && callback)
                callback(values...);
        };
    }
    static Failure endingFailure(const std::shared_ptr<PendingCall> &call, Failure failure);
    static ProgressHandler progressing(const std::shared_ptr<PendingCall> &call, ProgressHandler progress);
    // The caller's handle of `call`: cancelling ends the call without callbacks, then cancels
    // `underlying` (the call as the service below runs it).
    static CallHandle cancelling(const std::shared_ptr<PendingCall> &call, CallHandle underlying = {});

    void announceInitialized(bool initialized) { emit initializedChanged(initialized); }

private:
    Deadlines m_deadlines;
};

} // namespace Halvane
