/*
 * Runs one card's reply composer: its text, attached files, privacy choice and whether it is open.
 * It keeps this state in the environment's reply drafts store, so a composer made again for the
 * same main comment resumes where the last one stood. Wiring happens once, when a card with an
 * environment is present: it takes over a running send or a kept draft, then saves a draft on
 * every stateChanged. sendReply hands the composer's state to a ReplySend registered with the
 * drafts store. follow connects to the send's finished and failed signals, which clear the
 * composer or keep a resume point for the next send.
 */
#include "WorkflowExtension/Components/Comments/Reply/ReplyCommentViewModel.h"

#include "WorkflowExtension/Components/Comments/Card/CommentViewModel.h"
#include "WorkflowExtension/Components/Comments/Reply/ReplyDrafts.h"
#include "WorkflowExtension/Components/GivenOnce.h"

#include "WorkflowExtension/Controllers/Environment.h"
#include "WorkflowExtension/Controllers/ExtensionServices.h"
#include "WorkflowExtension/Models/SelectedProofModel.h"

#include "Halvane/Models/SessionStore.h"
#include "Platform/FilePanels.h"

#include <QFileInfo>
#include "Halvane/FileNames.h"

using namespace Halvane;

namespace ReplyRules {

bool canTogglePrivate(const std::optional<Session> &session, const std::optional<Proof> &proof)
{
    if (!session || !proof)
        return false;
    // A proof that does not say whether it allows private comments is taken to allow them; the
    // user must also be on the proof's team.
    return proof->canHavePrivateComments.value_or(true) && session->user.teamId == proof->teamId;
}

} // namespace ReplyRules

namespace {

// mainComment returns this default envelope by reference while no card is set, so it always has an
// object to refer to.
const CommentEnvelope noComment;

} // namespace

// The clock is the current UTC time and is passed to each send.
ReplyCommentViewModel::ReplyCommentViewModel(QObject *parent)
    : QObject(parent), m_clock(&QDateTime::currentDateTimeUtc)
{
}

ReplyCommentViewModel::ReplyCommentViewModel(CommentViewModel *card, QObject *parent)
    : QObject(parent), m_card(card), m_clock(&QDateTime::currentDateTimeUtc)
{
    // Completes at once, so a card given here wires immediately and any later setCard is refused.
    componentComplete();
}

void ReplyCommentViewModel::componentComplete()
{
    m_complete = true;
    wire();
    if (!m_card)
        warnMissingDependency(this, "card");
    else if (!m_wired)
        warnMissingDependency(this, "card's environment");
}

void ReplyCommentViewModel::wire()
{
    // Runs at most once. It waits until a card with an environment exists, and both
    // componentComplete and setCard may trigger it.
    if (m_wired || !m_card || !m_card->environment())
        return;
    m_environment = m_card->environment();
    m_wired = true;
    connect(m_card, &CommentViewModel::groupChanged, this, &ReplyCommentViewModel::contextChanged);
    connect(m_environment->selectedProofModel(), &SelectedProofModel::proofChanged, this,
            &ReplyCommentViewModel::contextChanged);
    connect(&m_environment->services().sessionStore, &SessionStore::sessionChanged, this,
            &ReplyCommentViewModel::contextChanged);
    // The draft is taken before keepDraft is connected, so restoring it does not write it straight
    // back; every later state change saves it.
    takeDraft();
    connect(this, &ReplyCommentViewModel::stateChanged, this, &ReplyCommentViewModel::keepDraft);
    emit contextChanged();
}

void ReplyCommentViewModel::takeDraft()
{
    // A send already running for this group takes precedence over a kept draft.
    if (ReplySend *send = m_environment->replyDrafts()->sending(mainComment().id))
        return follow(send);
    if (const std::optional<ReplyDrafts::Draft> draft = m_environment->replyDrafts()->draft(mainComment().id))
        restore(*draft);
}

void ReplyCommentViewModel::restore(const ReplyDrafts::Draft &draft)
{
    m_replyText = draft.replyText;
    m_attachmentsToUpload = draft.attachmentsToUpload;
    m_attachmentsIndex = draft.attachmentsIndex;
    m_replyIsPrivate = draft.replyIsPrivate;
    emit stateChanged();
}

void ReplyCommentViewModel::keepDraft()
{
    // Once the service holds the reply, a reloaded card lists it: its text is no draft any more. The
    // privacy choice stays the user's.
    ReplyDrafts::Draft draft{{}, {}, m_attachmentsIndex, m_replyIsPrivate};
    // A set `created` means the service already holds the reply, so only the attachment index and
    // privacy are kept. Keeping the index means file ids keep counting up across composers.
    if (!m_resume.created) {
        draft.replyText = m_replyText;
        draft.attachmentsToUpload = m_attachmentsToUpload;
    }
    m_environment->replyDrafts()->keep(mainComment().id, draft);
}

void ReplyCommentViewModel::setCard(CommentViewModel *card)
{
    // Refused once the composer is complete or wired.
    if (writeGivenOnce(this, m_complete || m_wired, m_card, card, "card")) {
        emit cardChanged();
        wire();
    }
}

const CommentEnvelope &ReplyCommentViewModel::mainComment() const
{
    // Follows the card's current comment, so the drafts key is the main comment id at the time of
    // each call.
    return m_card ? m_card->comment() : noComment;
}

void ReplyCommentViewModel::setShowReply(bool show)
{
    if (m_showReply == show)
        return;
    m_showReply = show;
    emit stateChanged();
}

void ReplyCommentViewModel::setReplyText(const QString &text)
{
    if (m_replyText == text)
        return;
    m_replyText = text;
    emit stateChanged();
}

QVariantList ReplyCommentViewModel::attachmentChips() const
{
    QVariantList chips;
    // Each chip carries the file's id, which removeFileFromUpload takes, and a name for display.
    for (const AttachmentToUpload &file : m_attachmentsToUpload)
        chips.append(QVariantMap{{QStringLiteral("id"), file.id}, {QStringLiteral("name"), Halvane::visibleFileName(file.name)}});
    return chips;
}

QString ReplyCommentViewModel::userEmail() const
{
    if (!m_wired)
        return {};
    const auto &session = m_environment->services().sessionStore.session();
    return session ? session->user.email : QString();
}

bool ReplyCommentViewModel::canTogglePrivate() const
{
    return m_wired
           && ReplyRules::canTogglePrivate(m_environment->services().sessionStore.session(),
                                           m_environment->selectedProofModel()->proof());
}

bool ReplyCommentViewModel::isMainCommentPrivate() const
{
    return mainComment().isPrivate;
}

QString ReplyCommentViewModel::privateSymbol() const
{
    return replyPrivate() ? QStringLiteral("eye.slash.fill") : QStringLiteral("eye.fill");
}

QString ReplyCommentViewModel::privateHelp() const
{
    return replyPrivate() ? QStringLiteral("Make public") : QStringLiteral("Make private");
}

void ReplyCommentViewModel::close()
{
    // A reply the service already holds from a send that failed later on is shown as created.
    if (m_resume.created && m_card)
        ReplySend::list(m_card->panel(), mainComment().id, *m_resume.created);
    // The resume point is dropped, so the next send starts anew. The privacy choice and attachment
    // index stay.
    m_resume = {};
    m_replyText.clear();
    m_attachmentsToUpload.clear();
    m_showReply = false;
    emit stateChanged();
}

void ReplyCommentViewModel::togglePrivate()
{
    // Announced on both signals: stateChanged saves the draft, and contextChanged refreshes
    // readings that depend on the privacy choice, such as the symbol and help text.
    m_replyIsPrivate = !m_replyIsPrivate;
    emit stateChanged();
    emit contextChanged();
}

void ReplyCommentViewModel::addFilesToUpload()
{
    // Does nothing until wired, since the file panel comes from the environment's services.
    if (m_wired)
        addFiles(m_environment->services().filePanels.runOpenFilesPanel());
}

void ReplyCommentViewModel::addFiles(const QList<QUrl> &files)
{
    if (files.isEmpty())
        return;
    for (const QUrl &file : files) {
        // Local files are named from their path on disk, other URLs from the URL's path.
        const QString name = QFileInfo(file.isLocalFile() ? file.toLocalFile() : file.path()).fileName();
        // Ids come from the running index, which never goes down, so they stay unique even after
        // removals. Adding two files at index 3 gives ids 3 and 4 and leaves the index at 5.
        m_attachmentsToUpload.append({QString::number(m_attachmentsIndex), name, file});
        ++m_attachmentsIndex;
    }
    emit stateChanged();
}

void ReplyCommentViewModel::removeFileFromUpload(const QString &id)
{
    // Emits only when something was removed, so an unknown id does not save the draft again.
    if (m_attachmentsToUpload.removeIf([&id](const AttachmentToUpload &file) { return file.id == id; }) > 0)
        emit stateChanged();
}

void ReplyCommentViewModel::sendReply(const QString &replyText)
{
    // One send at a time; a call while replying, before wiring or without a card does nothing.
    if (!m_wired || m_isReplying || !m_card)
        return;
    // The sent text is the argument, while the draft passed alongside holds the composer's own
    // text and files. The resume point moves into the send and is cleared here.
    auto *send = new ReplySend(m_environment->services(), m_card->panel(), mainComment(), replyText,
                               {m_replyText, m_attachmentsToUpload, m_attachmentsIndex, m_replyIsPrivate},
                               std::exchange(m_resume, {}), m_clock, this);
    // The store holds the send, and no draft, from here on.
    m_environment->replyDrafts()->adopt(mainComment().id, send);
    follow(send);
    // Started only after follow has connected, so its finished and failed signals reach this
    // composer.
    send->start();
}

void ReplyCommentViewModel::follow(ReplySend *send)
{
    // A composer made while the send runs shows it as it was pressed: open, with its text, sending.
    if (send->starter() != this) {
        // A composer that did not start the send restores the send's draft and opens; restore's
        // stateChanged also saves that draft.
        restore(send->draft());
        m_showReply = true;
    }
    m_isReplying = true;
    connect(send, &ReplySend::finished, this, &ReplyCommentViewModel::sendFinished);
    // Captures the send so sendFailed can read its resume point. With `this` as context, the
    // connection ends when the composer is destroyed.
    connect(send, &ReplySend::failed, this, [this, send] { sendFailed(send); });
    emit stateChanged();
}

void ReplyCommentViewModel::sendFinished()
{
    // Clears text, files and open state; the stateChanged that follows saves a draft without them.
    m_replyText.clear();
    m_attachmentsToUpload.clear();
    m_showReply = false;
    m_isReplying = false;
    emit stateChanged();
}

void ReplyCommentViewModel::sendFailed(ReplySend *send)
{
    m_isReplying = false;
    const ReplySend::Resume resume = send->resume();
    // Only the composer that pressed send keeps the resume point. Another one following the send
    // clears itself when the reply was created, and otherwise keeps the restored text.
    if (send->starter() == this) {
        // The text and files stay, to be sent on from where the send stopped.
        m_resume = resume;
    } else if (resume.created) {
        // The reply is listed; its text is not offered again.
        m_replyText.clear();
        m_attachmentsToUpload.clear();
        m_showReply = false;
    }
    emit stateChanged();
}
