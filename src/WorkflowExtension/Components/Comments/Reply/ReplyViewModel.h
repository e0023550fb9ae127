#pragma once

#include "WorkflowExtension/Components/Comments/Attachments/AttachmentsHost.h"

#include "WorkflowExtension/Components/KeyedListModel.h"

#include "Halvane/Models/CommentEnvelope.h"

#include <QObject>
#include <QQmlParserStatus>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include "Platform/VisibleText.h"

class CommentViewModel;
class ReplyViewModel;

// A card's replies as rows, in the group's order; made by the card's comment view-model. A row is
// identified by the whole reply record, so a row (and the fold and download state of its view)
// lasts while its reply stays exactly the same, and a changed reply gets a new row. Roles: reply
// (the record), replyModel (the row's ReplyViewModel, made when first asked for and kept with the
// row, so a reply view made again shows the same fold, sheet and download).
class ReplyRowsModel : public KeyedListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the card's comment view-model")

public:
    enum Role { ReplyRole = Qt::UserRole + 1, ReplyModelRole };

    // Follows the comment's group from then on.
    explicit ReplyRowsModel(const CommentViewModel &comment, QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Whether a row's view-model holds a fold, an open sheet or a download.
    bool holdsUserState() const;

private:
    void refresh();
    ReplyViewModel *modelOf(int row) const;

    const CommentViewModel &m_comment;
    QList<Halvane::CommentEnvelope> m_rows;
    // By row key; made on demand, dropped with their rows.
    mutable QHash<QString, ReplyViewModel *> m_models;
};

// One reply under its card's main comment: author, age, private marker, the fold button, the text,
// and the attachments button with its sheet and download, and the agrees badge. It never calls the
// service and never changes the reply. The sheet's state (`showAttachmentsSheet`,
// `isDownloadingAttachments`, `downloadProgress`) is written by its download. The reply is given at
// creation (QML: a required property) and stays. Main thread only.
class ReplyViewModel : public AttachmentsHost, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    // The reply record, as a row of ReplyRowsModel carries it.
    Q_PROPERTY(QVariant reply READ replyValue WRITE setReplyValue NOTIFY replyChanged REQUIRED FINAL)

    // The reply's id: names its view, so a tester finds one reply among a card's.
    Q_PROPERTY(QString replyId READ replyId NOTIFY replyChanged FINAL)
    Q_PROPERTY(QString authorEmail READ authorEmail NOTIFY replyChanged FINAL)
    Q_PROPERTY(QString ageText READ ageText NOTIFY replyChanged FINAL)
    Q_PROPERTY(bool isPrivate READ isPrivate NOTIFY replyChanged FINAL)
    Q_PROPERTY(QString htmlText READ htmlText NOTIFY replyChanged FINAL)
    Q_PROPERTY(QString text READ text NOTIFY replyChanged FINAL)
    Q_PROPERTY(int agreeCount READ agreeCount NOTIFY replyChanged FINAL)
    Q_PROPERTY(int attachmentCount READ attachmentCount NOTIFY replyChanged FINAL)
    Q_PROPERTY(QString attachmentsLabel READ attachmentsLabel NOTIFY replyChanged FINAL)
    Q_PROPERTY(int attachmentsLabelWidth READ attachmentsLabelWidth NOTIFY replyChanged FINAL)
    Q_PROPERTY(int attachmentsSheetWidth READ attachmentsSheetWidth NOTIFY replyChanged FINAL)

    // True while the reply is unfolded (text and bottom row shown).
    Q_PROPERTY(bool showReply READ showReply WRITE setShowReply NOTIFY showReplyChanged FINAL)
    Q_PROPERTY(QString foldSymbol READ foldSymbol NOTIFY showReplyChanged FINAL)
    Q_PROPERTY(QString foldHelp READ foldHelp NOTIFY showReplyChanged FINAL)

public:
    // For QML, which writes the reply and then completes the model.
    explicit ReplyViewModel(QObject *parent = nullptr);
    // Whole at once.
    explicit ReplyViewModel(const Halvane::CommentEnvelope &reply, QObject *parent = nullptr);

    void classBegin() override {}
    void componentComplete() override { m_complete = true; }

    const Halvane::CommentEnvelope &reply() const { return m_reply; }
    QVariant replyValue() const;
    void setReplyValue(const QVariant &reply);

    QString replyId() const { return m_reply.id; }
    QString authorEmail() const { return Platform::visibleText(m_reply.user.email); }
    QString ageText() const;
    bool isPrivate() const { return m_reply.isPrivate; }
    QString htmlText() const { return m_reply.htmlText; }
    QString text() const { return m_reply.text; }
    int agreeCount() const { return int(m_reply.agreeCount); }
    QList<Halvane::QVFile> attachmentFiles() const override { return m_reply.attachments; }
    int attachmentCount() const { return int(m_reply.attachments.size()); }
    QString attachmentsLabel() const;
    int attachmentsLabelWidth() const;
    int attachmentsSheetWidth() const;

    bool showReply() const { return m_showReply; }
    void setShowReply(bool show);
    Q_INVOKABLE void toggleReply() { setShowReply(!m_showReply); }
    // "chevron.down" / "Hide reply" while unfolded, "chevron.up" / "Show reply" while folded.
    QString foldSymbol() const;
    QString foldHelp() const;

signals:
    void replyChanged();
    void showReplyChanged();

private:
    bool m_complete = false;
    Halvane::CommentEnvelope m_reply;
    bool m_showReply = true;
};
