#pragma once

#include "Halvane/Models/CommentEnvelope.h"
#include "Halvane/Models/CommentFiles.h"

#include <QList>
#include <QObject>
#include <QtQml/qqmlregistration.h>

// The users that appear in the selected proof's comments: those mentioned (with the comment that
// mentions each) and the authors. Written by the comments panel. Main thread only.
class UsersInComments : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the split view")

public:
    using QObject::QObject;

    const QList<Halvane::MentionedUser> &mentionedUsers() const { return m_mentionedUsers; }
    void setMentionedUsers(QList<Halvane::MentionedUser> users);
    const QList<Halvane::CommentUser> &commentsUsers() const { return m_commentsUsers; }
    void setCommentsUsers(QList<Halvane::CommentUser> users);

signals:
    // When the list differs from the one before.
    void mentionedUsersChanged();
    void commentsUsersChanged();

private:
    QList<Halvane::MentionedUser> m_mentionedUsers;
    QList<Halvane::CommentUser> m_commentsUsers;
};
