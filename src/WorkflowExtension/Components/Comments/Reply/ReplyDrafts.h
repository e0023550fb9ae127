#pragma once

#include "Halvane/Models/CommentFiles.h"

#include <QHash>
#include <QObject>

#include <optional>

class SelectedProofModel;

// What the reply composers of the selected proof's cards hold, by main comment id, so that a card
// made again while the proof stays selected (its comments reloaded, a filter that hid it) offers
// the same draft. Selecting another proof drops them all. Main thread only.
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
    // Keeps the draft; one without text or files is dropped instead.
    void keep(const QString &commentId, const Draft &draft);

private:
    QString m_proofId;
    QHash<QString, Draft> m_drafts;
};
