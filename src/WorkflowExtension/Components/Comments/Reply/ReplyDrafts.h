#pragma once

#include "Halvane/Models/CommentFiles.h"

#include <QHash>
#include <QObject>
#include <QPointer>

#include <optional>

class ReplySend;
class SelectedProofModel;

// What the reply composers of the selected proof's cards hold, by main comment id, so that a card
// made again while the proof stays selected (its comments reloaded, a filter that hid it) offers
// the same draft. Selecting another proof drops them all. It also holds the sends under way
// (ReplySend): while a comment's reply is sent there is no draft of it, so a card made again meanwhile
// cannot send it twice; a send that fails before the service holds the reply gives its text and
// files back as the draft, while its proof stays selected. The privacy choice stays the user's across
// sends and closings. Main thread only.
class ReplyDrafts : public QObject
{
    Q_OBJECT

public:
    struct Draft
    {
        QString replyText;
        QList<Halvane::AttachmentToUpload> attachmentsToUpload;
        int attachmentsIndex = 0;
        bool replyIsPrivate = false;
    };

    explicit ReplyDrafts(SelectedProofModel *selection, QObject *parent = nullptr);

    std::optional<Draft> draft(const QString &commentId) const;
    // Keeps the draft; one that holds nothing of the user's (no text, no files, the reply public)
    // is dropped instead. Ignored while the comment's reply is sent.
    void keep(const QString &commentId, const Draft &draft);

    // The send under way of the comment's reply, or none.
    ReplySend *sending(const QString &commentId) const;
    // Takes over a send made for the comment's reply (as its parent) and drops the comment's draft;
    // the caller starts it. One send per comment at a time.
    void adopt(const QString &commentId, ReplySend *send);

private:
    // `proofId`: the proof selected when the send began.
    void ended(const QString &commentId, ReplySend *send, const QString &proofId, bool failed);

    QString m_proofId;
    QHash<QString, Draft> m_drafts;
    QHash<QString, QPointer<ReplySend>> m_sends;
};
