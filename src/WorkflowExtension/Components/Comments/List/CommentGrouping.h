#pragma once

#include "Halvane/Models/CommentEnvelope.h"
#include "Halvane/Models/CommentFiles.h"

#include <QList>
#include <QString>

namespace Comments {

// One group per main comment, in the order the service listed them; the first of equal ids wins.
// A reply joins its main comment wherever the service listed it, before or after; replies keep
// their listed order. A reply whose main comment is not in the list is dropped.
QList<Halvane::CommentGroup> groupComments(const QList<Halvane::CommentEnvelope> &rawCommentList);

// What one load's comments say about their users, before any look-up.
struct CommentUsersFound
{
    QList<Halvane::CommentUser> commenters;   // distinct authors (id and e-mail), first appearance first
    QList<QString> mentionedIds;              // distinct mentioned ids, first appearance first
    QList<Halvane::MentionedUser> placeholders; // one per mention occurrence, e-mail still empty
};

// Authors of every comment and reply, and every data-mention-user-id="..." in their HTML text.
CommentUsersFound findCommentUsers(const QList<Halvane::CommentEnvelope> &comments);

// The mentions a looked-up user answers: one entry per placeholder of that id, in placeholder order.
QList<Halvane::MentionedUser> mentionsOf(const Halvane::SpecialUser &user,
                                         const QList<Halvane::MentionedUser> &placeholders);

} // namespace Comments
