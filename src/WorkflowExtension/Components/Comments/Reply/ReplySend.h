#pragma once

#include "WorkflowExtension/Components/Comments/Reply/ReplyDrafts.h"

#include "Halvane/Models/CommentEnvelope.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class CommentsPanelViewModel;
struct ExtensionServices;

// One reply on its way to the service, from Send to its end: it creates the reply, uploads the
// picked files for it, loads the proof's comments and lists the reply in its group in the panel.
// The drafts store owns it, not the composer, so a send whose card is made again meanwhile still
// ends, lists its reply and tells its failure. A failure shows the alert and keeps how far the
// send got. Main thread only.
class ReplySend : public QObject
{
    Q_OBJECT

public:
    using Clock = std::function<QDateTime()>;
    // Where a send stands once the service holds its reply.
    enum class Stage { created, uploaded };
    // What an earlier send of the same text left: a reply the service holds is not created again.
    struct Resume
    {
        std::optional<Halvane::CommentEnvelope> created;
        Stage stage = Stage::created;
    };

    // `starter` is the composer that pressed Send; it is only watched.
    ReplySend(const ExtensionServices &services, CommentsPanelViewModel *panel, const Halvane::CommentEnvelope &mainComment,
              const QString &text, const ReplyDrafts::Draft &draft, Resume resume, Clock clock, QObject *starter,
              QObject *parent = nullptr);

    // Sends; ends once, with finished() or failed().
    void start();

    const Halvane::CommentEnvelope &mainComment() const { return m_main; }
    // The composer's text, files and privacy choice as Send found them.
    const ReplyDrafts::Draft &draft() const { return m_draft; }
    // Once failed: the reply the service holds, if it got that far, and how far.
    Resume resume() const { return {m_created, m_stage}; }
    CommentsPanelViewModel *panel() const;
    // The composer that pressed Send, while it is there.
    QObject *starter() const { return m_starter; }

    // Lists `reply` in the panel's group of `mainCommentId`: in place of a record with its id (a
    // reload may already have listed it), else at the end. Nothing when no group has that id.
    static void list(CommentsPanelViewModel *panel, const QString &mainCommentId, const Halvane::CommentEnvelope &reply);

signals:
    // The reply is listed.
    void finished();
    // The alert is shown.
    void failed();

private:
    void uploadAttachments();
    void reloadComments();
    void finish(Halvane::CommentEnvelope reply);
    void fail(const QString &what, const QString &cause);

    const ExtensionServices &m_services;
    QPointer<CommentsPanelViewModel> m_panel;
    Halvane::CommentEnvelope m_main;
    QString m_text;
    ReplyDrafts::Draft m_draft;
    std::optional<Halvane::CommentEnvelope> m_created;
    Stage m_stage;
    Clock m_clock;
    QPointer<QObject> m_starter;
};
