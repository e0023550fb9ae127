#pragma once

#include "WorkflowExtension/Components/Comments/Reply/ReplySend.h"

#include "Halvane/Models/CommentEnvelope.h"
#include "Halvane/Models/Proof.h"
#include "Halvane/Models/Session.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class CommentViewModel;
class Environment;
class ReplySend;
namespace Halvane {
class Error;
}

namespace ReplyRules {

// The private button is offered only to a member of the proof's team (exact, case-sensitive
// text), on a proof that allows private comments (absent allows them); never without a session
// or a proof.
bool canTogglePrivate(const std::optional<Halvane::Session> &session, const std::optional<Halvane::Proof> &proof);

} // namespace ReplyRules

// The reply composer at the foot of a card: closed, a reply button; open, the signed-in user's
// address, the text, the picked files and the buttons to attach, to make the reply private or
// public, and to send. Sending creates the reply, uploads the picked files for it, loads the
// proof's comments again and appends the reply as loaded (with its files) to the card's group. A
// send that fails at any step ends with an alert and leaves the text, the files and the privacy
// choice as they were; a reply the service already holds is not created twice when the user sends
// again. The text, the files and the privacy choice outlive the composer while its proof stays
// selected: the card's next composer starts with them (ReplyDrafts). The send itself outlives the
// composer too (ReplySend): a composer made while its card's reply is sent shows it sending, open
// with the text sent, and keeps the text only if the send fails before the service holds the
// reply. The card's comment view-model is given at creation (QML: a required property) and stays.
// Main thread only.
class ReplyCommentViewModel : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_MOC_INCLUDE("WorkflowExtension/Components/Comments/Card/CommentViewModel.h")
    // The main comment replied to, with its group and the services.
    Q_PROPERTY(CommentViewModel *card READ card WRITE setCard NOTIFY cardChanged REQUIRED FINAL)

    Q_PROPERTY(bool showReply READ showReply WRITE setShowReply NOTIFY stateChanged FINAL)
    Q_PROPERTY(QString replyText READ replyText WRITE setReplyText NOTIFY stateChanged FINAL)
    // The picked files for the chips: {id, name} each, in the order picked.
    Q_PROPERTY(QVariantList attachments READ attachmentChips NOTIFY stateChanged FINAL)
    Q_PROPERTY(bool replyIsPrivate READ replyIsPrivate NOTIFY stateChanged FINAL)
    Q_PROPERTY(bool isReplying READ isReplying NOTIFY stateChanged FINAL)
    Q_PROPERTY(bool sendEnabled READ sendEnabled NOTIFY stateChanged FINAL)

    Q_PROPERTY(QString userEmail READ userEmail NOTIFY contextChanged FINAL)
    Q_PROPERTY(bool canTogglePrivate READ canTogglePrivate NOTIFY contextChanged FINAL)
    Q_PROPERTY(bool isMainCommentPrivate READ isMainCommentPrivate NOTIFY contextChanged FINAL)
    // The one privacy rule: the symbol, the help text and what is sent follow it.
    Q_PROPERTY(bool replyPrivate READ replyPrivate NOTIFY contextChanged FINAL)
    Q_PROPERTY(QString privateSymbol READ privateSymbol NOTIFY contextChanged FINAL)
    Q_PROPERTY(QString privateHelp READ privateHelp NOTIFY contextChanged FINAL)

public:
    using Clock = std::function<QDateTime()>;

    // For QML, which writes the card and then completes the model.
    explicit ReplyCommentViewModel(QObject *parent = nullptr);
    // Whole at once.
    explicit ReplyCommentViewModel(CommentViewModel *card, QObject *parent = nullptr);

    void classBegin() override {}
    void componentComplete() override;

    CommentViewModel *card() const { return m_card; }
    void setCard(CommentViewModel *card);
    // Where a creation date is read from (the current UTC time unless a test says otherwise).
    void setClock(Clock clock) { m_clock = std::move(clock); }

    bool showReply() const { return m_showReply; }
    void setShowReply(bool show);
    QString replyText() const { return m_replyText; }
    void setReplyText(const QString &text);
    const QList<Halvane::AttachmentToUpload> &attachmentsToUpload() const { return m_attachmentsToUpload; }
    QVariantList attachmentChips() const;
    bool replyIsPrivate() const { return m_replyIsPrivate; }
    bool isReplying() const { return m_isReplying; }
    bool sendEnabled() const { return !m_replyText.isEmpty() && !m_isReplying; }

    QString userEmail() const;
    bool canTogglePrivate() const;
    bool isMainCommentPrivate() const;
    bool replyPrivate() const { return isMainCommentPrivate() || m_replyIsPrivate; }
    QString privateSymbol() const;
    QString privateHelp() const;

    // The reply button: the composer opens with the text and files it was put away with.
    Q_INVOKABLE void open() { setShowReply(true); }
    // "Close reply": empties the text and the picked files and closes; the privacy choice stays.
    Q_INVOKABLE void close();
    Q_INVOKABLE void togglePrivate();
    // "Add attachments": the files chosen in the open panel, each under the next counter value.
    Q_INVOKABLE void addFilesToUpload();
    // Adds files as the open panel would have chosen them.
    void addFiles(const QList<QUrl> &files);
    // A chip's remove button: drops every picked file with that id.
    Q_INVOKABLE void removeFileFromUpload(const QString &id);
    // "Send reply" with the current text.
    Q_INVOKABLE void send() { sendReply(m_replyText); }
    void sendReply(const QString &replyText);

signals:
    void cardChanged();
    void stateChanged();
    void contextChanged();

private:
    // Connects once, as soon as the card is in (while QML creates the composer, so its first layout
    // already has the user's address); a composer completed without it stays inert.
    void wire();
    // The draft of this card's composer, from and for the next one.
    void takeDraft();
    void keepDraft();
    void restore(const ReplyDrafts::Draft &draft);
    const Halvane::CommentEnvelope &mainComment() const;
    // Shows the send under way of this card's reply until it ends.
    void follow(ReplySend *send);
    void sendFinished();
    void sendFailed(ReplySend *send);

    bool m_complete = false;
    bool m_wired = false;
    // Guarded: on teardown the card can go first.
    QPointer<CommentViewModel> m_card;
    // The card's, taken when wired; it outlives the views of its sign-in.
    Environment *m_environment = nullptr;
    Clock m_clock;

    bool m_showReply = false;
    QString m_replyText;
    QList<Halvane::AttachmentToUpload> m_attachmentsToUpload;
    int m_attachmentsIndex = 0;
    bool m_replyIsPrivate = false;
    bool m_isReplying = false;

    // What a send of this composer's that has not ended well left for the next one.
    ReplySend::Resume m_resume;
};
