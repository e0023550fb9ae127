#pragma once

#include "Halvane/CallHandle.h"
#include "Halvane/Models/SessionStore.h"
#include "Halvane/ScriptResult.h"
#include "Platform/LocalFiles.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>

class QThreadPool;
class QWebEnginePage;

namespace Halvane {

struct AttachmentToUpload;
struct CommentEnvelope;
enum class CommentState;
struct FileDetails;
struct Proof;
struct SpecialUser;
struct Upload;
struct Workflow;

namespace Bridge {
class ScriptPage;
}

// The process's one gateway to the proofing service. Every service operation is a call of a
// function of the service's client script, which runs in a page that is never shown; the script
// reports progress and events through the message handlers "callbackHandler", "progressHandler"
// and "downloadProgressHandler". Make it and use it on the main thread. Ids and texts reach the
// script as call arguments and file contents through addresses the page reads once; the only data
// ever written into script text is the session's Base64 form, which cannot leave its quoted literal.
class SDKClient : public QObject, public SessionClient
{
    Q_OBJECT
    // False until the page has loaded with the client script and can be called; then true for good.
    Q_PROPERTY(bool initialized READ initialized NOTIFY initializedChanged FINAL)

public:
    using ProgressHandler = std::function<void(double progress)>;
    using ProgressHandlers = QHash<QString, ProgressHandler>;
    // Sizes of files as their records give them, by file id.
    using FileSizes = QHash<QString, qint64>;
    using OutcomeHandler = std::function<void(const ScriptOutcome &outcome)>;
    // Ends an operation that did not succeed: the web engine's or the file system's error as it
    // came, or an "SDKClient" error (code 1) whose "message" names what was invalid.
    using Failure = std::function<void(const Error &error)>;
    template <class... Values>
    using Callback = std::function<void(Values...)>;

    // How a transfer's call is watched: progress reported under `progressKey` starts its deadline
    // again, and a string result goes to `receiver` as UTF-8 in slices (pulled from the page a few
    // million characters at a time) instead of into the outcome, which is then a TakenText.
    struct TransferOptions
    {
        QString progressKey;
        std::function<bool(QByteArrayView utf8)> receiver;
        // Told the string's length (UTF-16 code units) before its first slice comes.
        std::function<void(qint64 length)> announced = {};
    };

    // A JSON answer at least this long (UTF-8 bytes) is decoded on a worker thread, so the client's
    // thread never decodes a long answer in one piece.
    static constexpr qsizetype decodeElsewhereFrom = 256 * 1024;

    // The client script Halvane carries, or none when it is missing or not UTF-8 text.
    static std::optional<QString> bundledClientScript();

    explicit SDKClient(QObject *parent = nullptr);
    // With another client script; none behaves as a missing one (the client never becomes ready).
    explicit SDKClient(const std::optional<QString> &clientScript, QObject *parent = nullptr);
    // Every operation still waiting ends through its failure callback before the client is gone;
    // with no later turn left, those callbacks run during the destruction.
    ~SDKClient() override;

    // How long a script call may take before it ends as failed (ScriptError::TimedOut); for a
    // transfer, how long it may go without progress. About a minute unless set.
    std::chrono::milliseconds scriptDeadline() const { return m_scriptDeadline; }
    void setScriptDeadline(std::chrono::milliseconds deadline) { m_scriptDeadline = deadline; }

    // True while the client is being destroyed: results are then delivered at once.
    bool closing() const { return m_closing; }


    QWebEnginePage *webView() const;

    // Progress callbacks of running uploads, by upload id, and of downloads, by file id. A transfer's
    // entry goes when the transfer ends (after the reports already on their way), unless a later
    // transfer under the same id has replaced it; a message for an id without an entry is dropped.
    ProgressHandlers &uploadProgressHandlers() { return m_uploadProgressHandlers; }
    const ProgressHandlers &uploadProgressHandlers() const { return m_uploadProgressHandlers; }
    ProgressHandlers &downloadProgressHandlers() { return m_downloadProgressHandlers; }
    const ProgressHandlers &downloadProgressHandlers() const { return m_downloadProgressHandlers; }

    bool initialized() const override { return m_initialized; }
    // The session store's subscription: every later readiness value, while `context` lives.
    void onInitializedChanged(QObject *context, std::function<void(bool initialized)> receiver) override;

    // Serial queue ("downloadAttachmentsQueue") on which a multi-file download starts its files.
    QThreadPool &downloadQueue() const { return *m_downloadQueue; }

    // Runs `body` as the body of an async function in the page, each argument a local variable
    // named by its key, awaits it and reads the result by the bridge's rules (ScriptResult.h):
    // text when T is QString, else JSON decoded with the service's date form (a long JSON text is
    // pulled from the page in slices into a buffer of the length the page announces, and decoded
    // from its UTF-8 on a worker thread). A failure is printed and handed on in `error`. May be
    // called from any thread; the completion runs on the client's thread in a later turn of its
    // event loop, exactly once, also when the page goes away or the call passes its deadline
    // (scriptDeadline()), unless the call is cancelled first: then it never runs. `handle`, when
    // given, becomes the call's handle; the call's handle is returned.
    template <class T>
    CallHandle executeAsyncJavaScript(const QString &body, const QVariantMap &arguments,
                                      std::function<void(ScriptResult<T>)> completion, CallHandle handle = {})
    {
        if (!handle.isValid())
            handle = CallHandle::make();
        if constexpr (std::is_same_v<T, QString>) {
            return callAsyncJavaScript(
                body, arguments,
                [completion = std::move(completion)](const ScriptOutcome &outcome) {
                    completion(readScriptResult<T>(outcome));
                },
                {}, handle);
        } else {
            auto json = std::make_shared<QByteArray>();
            TransferOptions collect{{},
                                    [json](QByteArrayView utf8) {
                                        json->append(utf8);
                                        return true;
                                    },
                                    [json](qint64 length) { json->reserve(length); }};
            return callAsyncJavaScript(
                body, arguments,
                [this, handle, json, completion = std::move(completion)](const ScriptOutcome &outcome) {
                    const auto *took = std::get_if<TakenText>(&outcome);
                    if (!took || !took->complete || json->size() < decodeElsewhereFrom || m_closing
                        || detail::isNoResult(*json))
                        return completion(readScriptResult<T>(outcome, *json));
                    decodeElsewhere<T>(handle, std::exchange(*json, {}), completion);
                },
                std::move(collect), handle);
        }
    }

    // The same call with its outcome unread and nothing printed.
    CallHandle callAsyncJavaScript(const QString &body, const QVariantMap &arguments = {}, OutcomeHandler completion = {});
    // The same for a transfer; `handle` as above.
    CallHandle callAsyncJavaScript(const QString &body, const QVariantMap &arguments, OutcomeHandler completion,
                                   TransferOptions transfer, CallHandle handle = {});

    // Hands the session to the client script (Base64 of its JSON) and returns it at once; the
    // script's answer is only printed. None, with nothing sent, when its JSON is not UTF-8 text.
    std::optional<Session> setSession(const Session &session) override;
    // The same with the session's JSON as it is stored.
    bool setSessionJSON(const QByteArray &sessionJSON);

    // Ends the client script's session; reports and prints nothing.
    void logout() override;

    // The service operations. Each returns without waiting for the script or the user (only
    // prepareDownload waits, for its folder panel) and hands its results to its callbacks on the
    // client's thread, always in a later turn of its event loop, never inside the call. Ids and
    // texts reach the script as call arguments; local files are read by the page itself. A
    // completion comes at most once, and every failure ends the operation through its failure
    // callback (only a script that never settles, or a cancelled save panel, ends it without one).
    // Failure callbacks that exist only for that are defaulted, so callers may leave them out.

    // Proofs and workflows. Folders: 0 inbox, 1 outbox, 2 sent; any other number does nothing.
    // The proof lists hold video proofs only.
    void fetchProofsInFolder(int folder, Callback<const QList<Proof> &> completion, Failure failure = {});
    void loadAllProofs(Callback<const QList<QList<Proof>> &> completion, Failure failure = {});
    void loadProof(const QString &proofId, Callback<const Proof &> completion, Failure failure = {});
    void loadWorkflow(const QString &workflowId, Callback<const Workflow &> completion, Failure failure = {});

    // Writes the file's thumbnail (PNG) to `destination`, whole or not at all; reports nothing. Does
    // nothing before the client is ready. May be called from any thread.
    void getThumbnail(const QString &fileId, const QUrl &destination);

    // The largest movie uploadMediaFile takes: the script receives the movie as one Base64 text, and
    // the web engine's strings end at 536,870,888 characters (the Base64 of 402,653,166 bytes).
    static constexpr qint64 maximumMovieSize = 402653166;

    // Sends the movie at `fileURL` to the service; `completion` gets the new file's id and
    // `cancellation` the reason of a failure, as "Error: " and its cause. A movie larger than
    // maximumMovieSize is refused before anything is sent. `handleProgress` is registered under the
    // upload's id while the script sends the movie. Returns the identity of the file the script
    // reads, as it was when it was opened; none when the upload fails before it begins.
    std::optional<Platform::FileIdentity> uploadMediaFile(const Upload &upload, const QUrl &fileURL,
                                                          ProgressHandler handleProgress,
                                                          Callback<const QString &> completion,
                                                          Callback<const QString &> cancellation);

    // Comments, states, replies, attachments and users.
    // Cancelled through the handle, it ends with neither callback.
    CallHandle loadProofComments(const QString &proofId, Callback<const QList<CommentEnvelope> &> completion,
                                 Failure failure = {});
    // The completion gets the state the service reports after the change.
    void markCommentAs(const QString &commentId, CommentState state, Callback<CommentState> completion,
                       Failure failure);
    // `state` is the state being cleared.
    void unmarkCommentAs(const QString &commentId, CommentState state, Callback<CommentState> completion,
                         Failure failure);

    // Asks where to save the proof's file (proposing the service's name for it, made safe), then
    // downloads it there: `start` once the place is chosen, `progress` in percent, `success` with
    // the saved file. The file replaces what the user chose to replace: a file, or a link itself
    // (never what the link leads to). A cancelled panel ends the download without any of those
    // callbacks; only `canceled`, for a caller that keeps state for the call, is told.
    void downloadFile(const Proof &proof, Callback<> start, ProgressHandler progress, Callback<const QUrl &> success,
                      Failure failure, Callback<> canceled = {});
    void getFileDetails(const QString &fileId, Callback<const FileDetails &> completion, Failure failure = {});
    // Asks for a folder, then downloads every file into it under its own name made safe and unique
    // there: `start` once the folder is chosen, `progress` for any file, `success` (with the folder)
    // or `failure` once per file; `canceled` when no folder was chosen. A file whose size `sizes`
    // gives fails unless exactly that many bytes arrive (a body cut short without a length looks
    // whole to the page), and nothing of it is left.
    void prepareDownload(const QStringList &fileIds, Callback<> start, ProgressHandler progress,
                         Callback<const QUrl &> success, Failure failure, Callback<> canceled,
                         const FileSizes &sizes = {});

    void sendReply(const QString &text, const QString &proofId, const QString &parentCommentId, int pageNumber,
                   bool isPrivate, Callback<const CommentEnvelope &> completion, Failure failure = {});
    // Uploads the files for the reply: the completion gets the service's answer. Nothing is sent
    // when a file is not a regular file or cannot be read ("Error: Invalid file" is printed and
    // the failure gets "Invalid file"); a script failure (printed), an answer that is not text
    // ("Invalid response") or an answer beginning "Error: " (the cause) goes to the failure.
    void uploadAttachments(const QList<AttachmentToUpload> &filesToAttach, const QString &replyId,
                           Callback<const QString &> completion, Failure failure);
    // The failure gets "Error: " and the cause.
    void getUser(const QString &userId, Callback<const SpecialUser &> completion, Callback<const QString &> failure);

signals:
    void initializedChanged(bool initialized);

private:
    // Decodes `utf8` on the decoding thread and hands the result to `completion` on the client's
    // thread, unless the call is cancelled meanwhile. The client never waits for a decode: one still
    // running when it goes ends the call there (the page's way, "closed"), and its result is let go
    // where it was made. The completion is released on this thread, the text and the result there.
    template <class T>
    void decodeElsewhere(const CallHandle &handle, QByteArray utf8, std::function<void(ScriptResult<T>)> completion)
    {
        auto done = std::make_shared<std::function<void(ScriptResult<T>)>>(std::move(completion));
        handle.onCancel({}); // the page keeps nothing for the call any more
        const quint64 decode = holdDecode([handle, done](const Error &closed) {
            const auto finish = std::exchange(*done, {});
            if (!finish || handle.isCancelled())
                return;
            detail::printScriptFailure(closed);
            finish({std::nullopt, closed});
        });
        startDecoding([decode, handle, utf8 = std::move(utf8), done](const std::shared_ptr<DecodeLink> &link) mutable {
            std::optional<detail::DecodedText<T>> decoded;
            if (!handle.isCancelled())
                decoded = detail::decodeText<T>(utf8);
            utf8 = QByteArray();
            deliverDecoded(link, [decode, handle, decoded = std::move(decoded), done = std::move(done)](
                                     SDKClient &client) mutable {
                client.m_decodes.remove(decode);
                const auto finish = std::exchange(*done, {});
                if (!finish || handle.isCancelled() || !decoded)
                    return;
                if (decoded->error) {
                    detail::printDecodingFailure(*decoded->error);
                    return finish({});
                }
                finish({std::move(decoded->value), std::nullopt});
            });
        });
    }
    // The decoding thread's way back to the client, cut when the client goes.
    struct DecodeLink;
    // Keeps what ends a decode still running when the client goes; its number.
    quint64 holdDecode(std::function<void(const Error &closed)> end);
    // Runs `work` on the decoding thread, which the client's destruction does not wait for.
    void startDecoding(std::function<void(const std::shared_ptr<DecodeLink> &link)> work);
    // Runs `delivery` on the client's thread in a later turn, when the client is still there;
    // otherwise lets it go here. Any thread.
    static void deliverDecoded(const std::shared_ptr<DecodeLink> &link, std::function<void(SDKClient &client)> delivery);

    void downloadMultipleFiles(QStringList fileIds, const QUrl &pickedFolder, const FileSizes &sizes,
                               const ProgressHandler &progress, const Callback<const QUrl &> &success,
                               const Failure &failure);
    void fetchData(const QString &fileId, const QUrl &pickedFolder, std::optional<qint64> size,
                   const ProgressHandler &progress, const Callback<const QUrl &> &success, const Failure &failure);
    void didFinishNavigation();
    void becameReady();
    void handOver(const QString &expression);
    void didReceiveScriptMessage(const QString &handlerName, const QJsonValue &body);
    void setInitialized(bool initialized);

    ProgressHandlers m_uploadProgressHandlers;
    ProgressHandlers m_downloadProgressHandlers;
    std::atomic_bool m_initialized = false; // also read from other threads (getThumbnail)
    QThreadPool *m_downloadQueue = nullptr;
    std::shared_ptr<DecodeLink> m_decodeLink;
    QHash<quint64, std::function<void(const Error &closed)>> m_decodes; // running, by number
    quint64 m_lastDecode = 0;
    Bridge::ScriptPage *m_scriptPage = nullptr;
    std::chrono::milliseconds m_scriptDeadline{60000};
    QString m_lastHandOver; // repeated when a new page replaces one whose render process died
    bool m_wasReady = false;
    bool m_closing = false;
};

} // namespace Halvane
