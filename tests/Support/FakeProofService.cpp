/*
 * Serves the proof-service calls of view-model tests from JSON fixtures loaded once at
 * construction into public lists that tests may edit. Each operation creates a pending call
 * (through query or PendingCall::start) and wraps its callbacks with ending and endingFailure. It
 * then hands dispatch an answer closure and a failure callback. dispatch records the call and,
 * following the operation's Script, schedules the answer or the failure on a timer, drops both, or
 * parks them in m_held for releaseHeld or failHeld. Answer closures read the fixture lists when
 * they run, and some change them (comments), so replies and state changes stay visible to later
 * calls.
 */
#include "FakeProofService.h"

#include "Halvane/Extensions/JSON.h"
#include "Halvane/Extensions/RawValue.h"
#include "Halvane/Models/CommentOptions.h"
#include "Platform/FilePanels.h"

#include <algorithm>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTimer>

using namespace Halvane;

namespace {

// Reads a fixture from the Qt resource prefix; qFatal stops the test run if it is missing, so a
// missing fixture never turns into empty data.
QByteArray fixture(const QString &name)
{
    QFile file(QStringLiteral(":/standin-fixtures/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("fixture %s is missing", qPrintable(name));
    return file.readAll();
}

template <class T>
T decodeFixture(const QString &name)
{
    // Dates in the fixtures are decoded as full ISO 8601; a fixture that does not decode stops the
    // run with the decoder's error description.
    const auto decoded = JsonDecoder(DateCoding::Iso8601Full).decode<T>(fixture(name));
    if (!decoded)
        qFatal("fixture %s does not decode: %s", qPrintable(name), qPrintable(decoded.error.description()));
    // value is dereferenced only after the check above has shown the decode succeeded.
    return *decoded.value;
}

// Builds the client error used for unknown ids, e.g. invalid("folder") gives "Invalid folder".
Error invalid(const QString &what)
{
    return Error::sdkClient(QStringLiteral("Invalid ") + what);
}

// Linear scan that returns a copy of the first record whose id matches, so with duplicate ids the
// earlier record wins; none when nothing matches.
template <class T>
std::optional<T> byId(const QList<T> &records, const QString &id)
{
    for (const T &record : records)
        if (record.id == id)
            return record;
    return std::nullopt;
}

} // namespace

FakeProofService::FakeProofService(QObject *parent) : ProofService(parent)
{
    proofs = decodeFixture<QList<Proof>>(QStringLiteral("proofs.json"));
    comments = decodeFixture<QList<CommentEnvelope>>(QStringLiteral("comments.json"));
    users = decodeFixture<QList<SpecialUser>>(QStringLiteral("users.json"));
    workflows = decodeFixture<QList<Workflow>>(QStringLiteral("workflows.json"));
    files = decodeFixture<QList<FileDetails>>(QStringLiteral("files.json"));
    // folders.json is a plain object of folder name to id array, read without the decoder; e.g.
    // {"inbox":["p1","p2"]} fills folders["inbox"] with p1 and p2. JSON that does not parse gives
    // an empty object and so no folders.
    const QJsonObject folderIds = QJsonDocument::fromJson(fixture(QStringLiteral("folders.json"))).object();
    for (auto it = folderIds.begin(); it != folderIds.end(); ++it)
        for (const auto &id : it.value().toArray())
            folders[it.key()].append(id.toString());
}

void FakeProofService::setMode(const QString &operation, Mode mode, Error failure)
{
    // Starts from the current script so the operation keeps its delay; e.g. setDelay("loadProof",
    // 200) then setMode("loadProof", Fail) fails after 200 ms. The first per-operation entry
    // copies the "" default, so later changes to the default no longer reach that operation.
    Script script = scriptFor(operation);
    script.mode = mode;
    script.failure = std::move(failure);
    m_scripts.insert(operation, script);
}

void FakeProofService::setDelay(const QString &operation, int delayMs)
{
    // Like setMode, keeps the mode and failure already scripted for the operation.
    Script script = scriptFor(operation);
    script.delayMs = delayMs;
    m_scripts.insert(operation, script);
}

FakeProofService::Script FakeProofService::scriptFor(const QString &operation) const
{
    // Falls back to the "" entry and, when that is missing too, to a default Script: answer after
    // 0 ms.
    return m_scripts.value(operation, m_scripts.value(QString()));
}

int FakeProofService::releaseHeld(const QString &operation)
{
    int released = 0;
    // The index moves on only for skipped entries, because takeAt shifts the later ones down. The
    // size is checked again on each pass, so a matching call held by an answer run here is
    // released in the same loop.
    for (qsizetype i = 0; i < m_held.size();) {
        if (!operation.isEmpty() && m_held[i].operation != operation) {
            ++i;
            continue;
        }
        // Removed before it runs, so an answer that reaches back into the held list does not see
        // itself.
        const Held held = m_held.takeAt(i);
        // Runs synchronously, in the order the calls were held.
        held.answer();
        ++released;
    }
    return released;
}

int FakeProofService::failHeld(const QString &operation, const Error &failure)
{
    int failed = 0;
    // Same walk as releaseHeld; an empty operation matches every held call.
    for (qsizetype i = 0; i < m_held.size();) {
        if (!operation.isEmpty() && m_held[i].operation != operation) {
            ++i;
            continue;
        }
        const Held held = m_held.takeAt(i);
        // A held call without a failure callback is still removed and counted.
        if (held.fail)
            held.fail(failure);
        ++failed;
    }
    return failed;
}

int FakeProofService::heldCount(const QString &operation) const
{
    // An empty operation counts every held call.
    return int(std::count_if(m_held.cbegin(), m_held.cend(), [&](const Held &h) {
        return operation.isEmpty() || h.operation == operation;
    }));
}

void FakeProofService::setInitialized(bool initialized)
{
    // Announces only real changes, so setting the current value again emits nothing.
    if (initialized == m_initialized)
        return;
    m_initialized = initialized;
    announceInitialized(initialized);
}

QStringList FakeProofService::operations() const
{
    QStringList names;
    // Names in call order, getThumbnail's included; clearCalls empties the record.
    for (const Call &call : m_calls)
        names.append(call.operation);
    return names;
}

int FakeProofService::callCount(const QString &operation) const
{
    // Exact name matches only, e.g. "loadProof" does not count "loadProofComments".
    return int(operations().count(operation));
}

std::optional<Session> FakeProofService::setSession(const Session &session)
{
    // Records the hand-over and accepts the session unchanged.
    sessionCalls.append(QStringLiteral("set ") + session.userId);
    return session;
}

void FakeProofService::logout()
{
    sessionCalls.append(QStringLiteral("logout"));
}

std::shared_ptr<ProofService::PendingCall> FakeProofService::query(QObject *context, const Failure &failure) const
{
    // Query calls run under the query deadline, which is armed as soon as the call starts.
    auto call = PendingCall::start(context, deadlines().queryMs, failure);
    call->armDeadline();
    return call;
}

void FakeProofService::dispatch(const QString &operation, QStringList arguments, std::function<void()> answer,
                                Failure fail)
{
    // Recorded before the script is read, so Never and Hold calls are counted as well.
    m_calls.append({operation, std::move(arguments)});
    const Script script = scriptFor(operation);
    switch (script.mode) {
    case Mode::Answer:
        // Even a 0 ms delay runs in a later event-loop turn; with this as context the timer is
        // dropped if the fake is destroyed first.
        QTimer::singleShot(script.delayMs, this, std::move(answer));
        break;
    case Mode::Fail:
        // The scripted error is copied now, so a later setMode does not change a failure already
        // scheduled.
        QTimer::singleShot(script.delayMs, this, [fail, failure = script.failure] {
            if (fail)
                fail(failure);
        });
        break;
    // Neither callback ever runs; only the call's deadline or its context ends it.
    case Mode::Never:
        break;
    case Mode::Hold:
        // Kept with its operation name so releaseHeld, failHeld and heldCount can pick it out.
        m_held.append({operation, std::move(answer), std::move(fail)});
        break;
    }
}

std::optional<Proof> FakeProofService::proof(const QString &id) const
{
    return byId(proofs, id);
}

QList<Proof> FakeProofService::folder(int folder) const
{
    // The index picks a folder name; an index outside 0 to 2 gives an empty name, no ids and an
    // empty list.
    static const QStringList names{QStringLiteral("inbox"), QStringLiteral("outbox"), QStringLiteral("sent")};
    QList<Proof> list;
    // Ids with no proof in the fixtures are skipped, as are proofs whose fileCategory is not
    // "video".
    for (const QString &id : folders.value(names.value(folder)))
        if (const auto p = proof(id); p && p->fileCategory == QLatin1String("video"))
            list.append(*p);
    return list;
}

void FakeProofService::loadAllProofs(QObject *context, Callback<const QList<QList<Proof>> &> completion,
                                     Failure failure)
{
    const auto call = query(context, failure);
    auto done = ending(call, std::move(completion));
    // The three folders are read when the answer runs, in the order inbox, outbox, sent, so
    // changes made while a call is held show in its answer.
    dispatch(QStringLiteral("loadAllProofs"), {},
             [this, done] { done({folder(0), folder(1), folder(2)}); }, endingFailure(call, failure));
}

void FakeProofService::fetchProofsInFolder(QObject *context, int folderNumber,
                                           Callback<const QList<Proof> &> completion, Failure failure)
{
    const auto call = query(context, failure);
    auto done = ending(call, std::move(completion));
    auto fail = endingFailure(call, failure);
    dispatch(QStringLiteral("fetchProofsInFolder"), {QString::number(folderNumber)},
             [this, done, fail, folderNumber] {
                 // Checked in the answer, not before dispatch, so a bad folder number is still
                 // recorded and scripted like any call; folder 3 fails with "Invalid folder"
                 // instead of answering an empty list.
                 if (folderNumber < 0 || folderNumber > 2)
                     fail(invalid(QStringLiteral("folder")));
                 else
                     done(folder(folderNumber));
             },
             fail);
}

void FakeProofService::loadProof(QObject *context, const QString &proofId, Callback<const Proof &> completion,
                                 Failure failure)
{
    const auto call = query(context, failure);
    auto done = ending(call, std::move(completion));
    auto fail = endingFailure(call, failure);
    dispatch(QStringLiteral("loadProof"), {proofId},
             [this, done, fail, proofId] {
                 // An unknown id fails with "Invalid proofId".
                 if (const auto p = proof(proofId))
                     done(*p);
                 else
                     fail(invalid(QStringLiteral("proofId")));
             },
             fail);
}

void FakeProofService::loadWorkflow(QObject *context, const QString &workflowId,
                                    Callback<const Workflow &> completion, Failure failure)
{
    const auto call = query(context, failure);
    auto done = ending(call, std::move(completion));
    auto fail = endingFailure(call, failure);
    dispatch(QStringLiteral("loadWorkflow"), {workflowId},
             [this, done, fail, workflowId] {
                 // An unknown id fails with "Invalid workflowId".
                 if (const auto workflow = byId(workflows, workflowId))
                     done(*workflow);
                 else
                     fail(invalid(QStringLiteral("workflowId")));
             },
             fail);
}

void FakeProofService::getThumbnail(const QString &fileId, const QUrl &destination)
{
    // May come from any thread: recorded and written on this object's thread.
    QMetaObject::invokeMethod(this, [this, fileId, destination] {
        // Recorded on this object's thread, so a call from another thread shows in calls() only
        // once the event loop has run it.
        m_calls.append({QStringLiteral("getThumbnail"), {fileId, destination.toLocalFile()}});
        // Only the Answer mode writes an image, and its delay is not used; Fail, Never and Hold
        // write nothing, and neither does an uninitialized service.
        if (!m_initialized || scriptFor(QStringLiteral("getThumbnail")).mode != Mode::Answer)
            return;
        // A 16×9 image of one colour, saved as PNG at the destination's local path; a failed save
        // is not reported.
        QImage image(16, 9, QImage::Format_RGB32);
        image.fill(QColor(0x30, 0x60, 0x90));
        image.save(destination.toLocalFile(), "PNG");
    }, Qt::QueuedConnection);
}

void FakeProofService::downloadFile(QObject *context, const Proof &proof, Callback<> start,
                                    ProgressHandler progress, Callback<const QUrl &> success, Failure failure)
{
    // Transfers run under the idle-transfer deadline, not the query deadline.
    const auto call = PendingCall::start(context, deadlines().transferIdleMs, failure);
    auto done = ending(call, std::move(success));
    auto fail = endingFailure(call, failure);
    auto onProgress = progressing(call, std::move(progress));
    dispatch(QStringLiteral("downloadFile"), {proof.id},
             [this, call, proof, start, onProgress, done, fail] {
                 // A proof without a file id fails with "Invalid proof".
                 if (!proof.fileId)
                     return fail(invalid(QStringLiteral("proof")));
                 const auto details = byId(files, *proof.fileId);
                 // The saved name comes from the file details when the fixtures have them,
                 // otherwise from the proof.
                 const QString name = details ? details->name : proof.name;
                 // Without panels the file goes into the fake's temporary folder under that name.
                 const std::optional<QUrl> target = m_panels
                                                        ? m_panels->runSavePanel(name)
                                                        : QUrl::fromLocalFile(m_downloads.filePath(name));
                 if (!target) {
                     call->end(); // cancelled: ends the call, with no callback
                     return;
                 }
                 // The code treats false here as the call having already ended (deadline or
                 // context), and then stops without writing.
                 if (!call->progress())
                     return;
                 if (start)
                     start();
                 // Progress always comes as 50 and then 100, before the file is written.
                 onProgress(50);
                 onProgress(100);
                 QFile file(target->toLocalFile());
                 if (!file.open(QIODevice::WriteOnly))
                     return fail(Error::sdkClient(file.errorString()));
                 // The content names the proof, e.g. "fake file of p1", so tests can tell which
                 // proof was saved.
                 file.write("fake file of " + proof.id.toUtf8());
                 file.close();
                 done(*target);
             },
             fail);
}

void FakeProofService::getFileDetails(QObject *context, const QString &fileId,
                                      Callback<const FileDetails &> completion, Failure failure)
{
    const auto call = query(context, failure);
    auto done = ending(call, std::move(completion));
    auto fail = endingFailure(call, failure);
    dispatch(QStringLiteral("getFileDetails"), {fileId},
             [this, done, fail, fileId] {
                 if (const auto file = byId(files, fileId))
                     done(*file);
                 else
                     fail(invalid(QStringLiteral("file")));
             },
             fail);
}

void FakeProofService::prepareDownload(QObject *context, const QStringList &fileIds, Callback<> start,
                                       ProgressHandler progress, Callback<const QUrl &> success, Failure failure,
                                       Callback<> canceled, const FileSizes &sizes)
{
    const auto call = PendingCall::start(context, deadlines().transferIdleMs, failure);
    auto onProgress = progressing(call, std::move(progress));
    dispatch(QStringLiteral("prepareDownload"), fileIds,
             [this, call, fileIds, start, onProgress, success, failure, canceled, sizes] {
                 // Without panels the files go straight into the temporary folder itself.
                 const std::optional<QUrl> folderUrl = m_panels ? m_panels->runFolderPanel()
                                                                : QUrl::fromLocalFile(m_downloads.path());
                 if (!folderUrl) {
                     // canceled runs only when this end actually closes the call, not when it had
                     // already ended.
                     if (call->end() && canceled)
                         canceled();
                     return;
                 }
                 if (downloadHandler) {
                     // Each report the handler makes is first checked as live; start, success and
                     // failure are dropped once the call has ended.
                     const auto live = [call] { return call->progress(); };
                     downloadHandler({[live, start] { if (live() && start) start(); },
                                      onProgress,
                                      [live, success](const QUrl &u) { if (live() && success) success(u); },
                                      [live, failure](const Error &e) { if (live() && failure) failure(e); },
                                      [call, canceled] { if (call->end() && canceled) canceled(); }, sizes});
                     return;
                 }
                 if (!call->progress())
                     return;
                 if (start)
                     start();
                 // With no file ids, start runs and no file is written.
                 for (qsizetype i = 0; i < fileIds.size(); ++i) {
                     const bool last = i == fileIds.size() - 1;
                     // The last file ends the call and every earlier one only keeps it in
                     // progress; once the call has ended the loop stops.
                     if (!(last ? call->end() : call->progress()))
                         return;
                     onProgress(100);
                     // Each file is named by its id inside the chosen folder.
                     const QString path = QDir(folderUrl->toLocalFile()).filePath(fileIds[i]);
                     QFile file(path);
                     if (file.open(QIODevice::WriteOnly) && file.write("attachment") > 0) {
                         // success runs once for each file written, always with the folder's URL.
                         if (success)
                             success(*folderUrl); // the client reports the folder
                     } else if (failure) {
                         failure(Error::sdkClient(file.errorString()));
                     }
                 }
             },
             endingFailure(call, failure));
}

Halvane::CallHandle FakeProofService::loadProofComments(QObject *context, const QString &proofId,
                                                        Callback<const QList<CommentEnvelope> &> completion,
                                                        Failure failure)
{
    const auto call = query(context, failure);
    // A separate handle counts cancellations; the QPointer guard skips the count if the fake has
    // been destroyed by then.
    Halvane::CallHandle counted = Halvane::CallHandle::make();
    counted.onCancel([this, guard = QPointer<FakeProofService>(this)] {
        if (guard)
            ++m_cancels[QStringLiteral("loadProofComments")];
    });
    auto done = ending(call, std::move(completion));
    dispatch(QStringLiteral("loadProofComments"), {proofId},
             [this, done, proofId] {
                 // The whole list when it is all the proof's: shared, not copied record by record.
                 if (std::all_of(comments.cbegin(), comments.cend(),
                                 [&](const CommentEnvelope &c) { return c.proofId == proofId; }))
                     return done(QList<CommentEnvelope>(comments));
                 // Otherwise the proof's comments are copied in fixture order.
                 QList<CommentEnvelope> found;
                 for (const CommentEnvelope &c : comments)
                     if (c.proofId == proofId)
                         found.append(c);
                 done(found);
             },
             endingFailure(call, failure));
    // Cancelling the returned handle reaches both the pending call and the counting handle.
    return cancelling(call, counted);
}

void FakeProofService::markCommentAs(QObject *context, const QString &commentId, CommentState state,
                                     Callback<CommentState> completion, Failure failure)
{
    const auto call = query(context, failure);
    auto done = ending(call, std::move(completion));
    auto fail = endingFailure(call, failure);
    // The state is recorded in its raw form after the comment id.
    dispatch(QStringLiteral("markCommentAs"), {commentId, rawValue(state)},
             [this, done, fail, commentId, state] {
                 // Changes only the first comment with that id and answers the state stored on it.
                 for (CommentEnvelope &c : comments)
                     if (c.id == commentId) {
                         // reportedState, when set, replaces the requested state, so tests can
                         // have the service answer otherwise than asked.
                         c.state = reportedState.value_or(state);
                         return done(c.state);
                     }
                 // An unknown comment id fails with "Invalid comment".
                 fail(invalid(QStringLiteral("comment")));
             },
             fail);
}

void FakeProofService::unmarkCommentAs(QObject *context, const QString &commentId, CommentState state,
                                       Callback<CommentState> completion, Failure failure)
{
    const auto call = query(context, failure);
    auto done = ending(call, std::move(completion));
    auto fail = endingFailure(call, failure);
    dispatch(QStringLiteral("unmarkCommentAs"), {commentId, rawValue(state)},
             [this, done, fail, commentId, state] {
                 for (CommentEnvelope &c : comments)
                     if (c.id == commentId) {
                         // Clearing done leaves a to-do; clearing a to-do leaves the comment unmarked.
                         c.state = reportedState.value_or(
                             state == CommentState::done ? CommentState::todo : CommentState::unmarked);
                         return done(c.state);
                     }
                 fail(invalid(QStringLiteral("comment")));
             },
             fail);
}

void FakeProofService::getUser(QObject *context, const QString &userId, Callback<const SpecialUser &> completion,
                               Failure failure)
{
    const auto call = query(context, failure);
    auto done = ending(call, std::move(completion));
    auto fail = endingFailure(call, failure);
    dispatch(QStringLiteral("getUser"), {userId},
             [this, done, fail, userId] {
                 if (const auto user = byId(users, userId))
                     done(*user);
                 else
                     fail(Error::sdkClient(QStringLiteral("Error: Invalid user")));
             },
             fail);
}

void FakeProofService::sendReply(QObject *context, const QString &text, const QString &proofId,
                                 const QString &parentCommentId, int pageNumber, bool isPrivate,
                                 Callback<const CommentEnvelope &> completion, Failure failure)
{
    const auto call = query(context, failure);
    auto done = ending(call, std::move(completion));
    dispatch(QStringLiteral("sendReply"),
             {text, proofId, parentCommentId, QString::number(pageNumber), isPrivate ? "private" : "public"},
             [this, done, text, proofId, parentCommentId, pageNumber, isPrivate] {
                 CommentEnvelope reply;
                 // Ids count up across the fake's life (r-fake-1, r-fake-2, ...) and are taken
                 // when the answer runs, so held or dropped calls use no number.
                 reply.id = QStringLiteral("r-fake-%1").arg(++m_replyCounter);
                 reply.proofId = proofId;
                 reply.parentCommentId = parentCommentId;
                 reply.pageNumber = pageNumber;
                 reply.isPrivate = isPrivate;
                 // With no replyCreatedDate set, the reply carries no date.
                 reply.createdDate = replyCreatedDate;
                 reply.text = text;
                 // The HTML is the escaped text, e.g. "a<b" becomes "a&lt;b".
                 reply.htmlText = text.toHtmlEscaped();
                 reply.envelope = QStringLiteral("comment");
                 // Every reply carries the same fixed user.
                 reply.user = {QStringLiteral("u-alice"), QStringLiteral("alice@northwind.example")};
                 // Stored with the other comments, so a later loadProofComments for the proof
                 // lists it.
                 comments.append(reply);
                 done(reply);
             },
             endingFailure(call, failure));
}

void FakeProofService::uploadAttachments(QObject *context, const QList<AttachmentToUpload> &filesToAttach,
                                         const QString &replyId, Callback<const QString &> completion,
                                         Failure failure)
{
    const auto call = PendingCall::start(context, deadlines().transferIdleMs, failure);
    // Unlike downloadFile and prepareDownload, this transfer arms its deadline as soon as the call
    // starts.
    call->armDeadline();
    auto done = ending(call, std::move(completion));
    auto fail = endingFailure(call, failure);
    // Recorded as the reply id followed by each file name.
    QStringList arguments{replyId};
    for (const AttachmentToUpload &a : filesToAttach)
        arguments.append(a.name);
    dispatch(QStringLiteral("uploadAttachments"), arguments,
             [this, done, fail, filesToAttach, replyId] {
                 // Read when the answer runs, so setting uploadFailure while a call is held still
                 // fails it.
                 if (uploadFailure)
                     return fail(*uploadFailure);
                 // The files join the reply, so a reload lists them with it.
                 for (CommentEnvelope &c : comments) {
                     // With no comment carrying the reply id nothing is attached, yet the call
                     // still answers success.
                     if (c.id != replyId)
                         continue;
                     for (const AttachmentToUpload &a : filesToAttach) {
                         QVFile file;
                         // Attachment ids count up across every upload: f-fake-1, f-fake-2, and so
                         // on.
                         file.id = QStringLiteral("f-fake-%1").arg(++m_attachmentCounter);
                         file.name = a.name;
                         file.assignedTo = replyId;
                         file.assignedType = FileAssignee::attachment;
                         c.attachments.append(file);
                     }
                 }
                 // Counts the files asked for, e.g. two files answer "2 attachments uploaded".
                 done(QStringLiteral("%1 attachments uploaded").arg(filesToAttach.size()));
             },
             fail);
}
