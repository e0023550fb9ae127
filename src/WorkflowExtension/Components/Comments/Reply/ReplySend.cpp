/*
 * Drives one reply through up to three service calls in turn: create the reply, upload its picked
 * files under the created id, then reload the proof's comments, each success callback starting the
 * next step. `m_created` and `m_stage` record how far a send got, so a send built from a `Resume`
 * skips creating and starts at the upload or the reload. Each path ends in `finish()`, which lists
 * the reply in its group and emits `finished()`, or `fail()`, which emits `failed()` and shows the
 * alert.
 */
#include "WorkflowExtension/Components/Comments/Reply/ReplySend.h"

#include "WorkflowExtension/Components/Comments/CommentsPanelViewModel.h"
#include "WorkflowExtension/Controllers/ExtensionServices.h"

#include "Halvane/Extensions/DateFormatter.h"
#include "Halvane/Extensions/NSAlert.h"
#include "Halvane/ProofService.h"
#include "Platform/Log.h"

using namespace Halvane;

ReplySend::ReplySend(const ExtensionServices &services, CommentsPanelViewModel *panel, const CommentEnvelope &mainComment,
                     const QString &text, const ReplyDrafts::Draft &draft, Resume resume, Clock clock, QObject *starter,
                     QObject *parent)
    : QObject(parent), m_services(services), m_panel(panel), m_main(mainComment), m_text(text), m_draft(draft),
      m_created(std::move(resume.created)), m_stage(resume.stage), m_clock(std::move(clock)), m_starter(starter)
{
}

CommentsPanelViewModel *ReplySend::panel() const
{
    return m_panel;
}

void ReplySend::start()
{
    // Sent again after the service created the reply: carry on from where the send stopped.
    if (m_created) {
        // Resuming: if the files were already uploaded, or there are none, only the reload is
        // left.
        if (m_stage == Stage::uploaded || m_draft.attachmentsToUpload.isEmpty())
            reloadComments();
        else
            uploadAttachments();
        return;
    }

    // The reply goes out private when either the main comment is private or the user chose
    // private.
    m_services.proofService.sendReply(
        this, m_text, m_main.proofId, m_main.id, int(m_main.pageNumber), m_main.isPrivate || m_draft.replyIsPrivate,
        [this](const CommentEnvelope &created) {
            CommentEnvelope reply = created;
            // A created record without a date gets the clock's current time in ISO 8601 form.
            if (!reply.createdDate)
                reply.createdDate = DateFormatter::iso8601Full::string(m_clock());
            // With no files, the created record is listed at once without a reload, and
            // `m_created` stays unset, so nothing is left to resume.
            if (m_draft.attachmentsToUpload.isEmpty())
                return finish(reply);
            // Kept before the upload, so a failed upload leaves a resume holding the reply at
            // stage `created`.
            m_created = reply;
            m_stage = Stage::created;
            uploadAttachments();
        },
        [this](const Error &error) { fail(QStringLiteral("Sending the reply failed: "), error.description()); });
}

void ReplySend::uploadAttachments()
{
    m_services.proofService.uploadAttachments(
        this, m_draft.attachmentsToUpload, m_created->id,
        [this](const QString &) {
            // Advanced before the reload, so a failed reload resumes straight at the reload.
            m_stage = Stage::uploaded;
            reloadComments();
        },
        [this](const Error &error) {
            fail(QStringLiteral("Uploading the attachments failed: "), error.description());
        });
}

void ReplySend::reloadComments()
{
    m_services.proofService.loadProofComments(
        this, m_main.proofId,
        [this](const QList<CommentEnvelope> &comments) {
            // The reloaded copy is preferred, as the service now lists it; the created record is
            // the fallback when the reload does not list it.
            const auto loaded = std::find_if(comments.begin(), comments.end(),
                                             [this](const CommentEnvelope &c) { return c.id == m_created->id; });
            finish(loaded != comments.end() ? *loaded : *m_created);
        },
        [this](const Error &error) { fail(QStringLiteral("Loading the comments failed: "), error.description()); });
}

void ReplySend::list(CommentsPanelViewModel *panel, const QString &mainCommentId, const CommentEnvelope &reply)
{
    if (!panel)
        return;
    const QList<CommentGroup> &groups = panel->groupedComments();
    const auto group = std::find_if(groups.cbegin(), groups.cend(),
                                    [&](const CommentGroup &g) { return g.mainComment.id == mainCommentId; });
    if (group == groups.cend())
        return;
    // The group is copied, changed and written back whole through `writeBackGroup`.
    CommentGroup changed = *group;
    const auto listed = std::find_if(changed.replies.begin(), changed.replies.end(),
                                     [&](const CommentEnvelope &r) { return r.id == reply.id; });
    // An identical record already listed returns without writing the group back.
    if (listed == changed.replies.end())
        changed.replies.append(reply);
    else if (*listed == reply)
        return;
    else
        *listed = reply;
    panel->writeBackGroup(changed);
}

void ReplySend::finish(CommentEnvelope reply)
{
    // Cleared so that `resume()` after a finished send holds no created reply.
    m_created.reset();
    list(m_panel, m_main.id, reply);
    emit finished();
}

void ReplySend::fail(const QString &what, const QString &cause)
{
    emit failed();
    // The step's prefix is followed by the cause, flattened to one line.
    NSAlert::showAlert(QStringLiteral("Error"), what + Platform::oneLine(cause), NSAlert::Style::warning, QStringLiteral("OK"),
                       std::nullopt, {}, false, std::nullopt, m_services.alerts, &m_services.standardDefaults);
}
