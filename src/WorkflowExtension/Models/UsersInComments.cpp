/*
 * Stores the two user lists behind equality guards, so setting a list equal to the current one
 * leaves it untouched and emits nothing.
 */
#include "WorkflowExtension/Models/UsersInComments.h"

void UsersInComments::setMentionedUsers(QList<Halvane::MentionedUser> users)
{
    if (users == m_mentionedUsers)
        return;
    m_mentionedUsers = std::move(users);
    emit mentionedUsersChanged();
}

void UsersInComments::setCommentsUsers(QList<Halvane::CommentUser> users)
{
    if (users == m_commentsUsers)
        return;
    m_commentsUsers = std::move(users);
    emit commentsUsersChanged();
}
