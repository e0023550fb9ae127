/*
 * Builds comment groups and gathers users from one load of comments. groupComments makes two
 * passes: the first records each main comment's group position by id, and the second attaches
 * replies through that index. findCommentUsers collects distinct authors, distinct mentioned ids
 * and one placeholder per mention, and mentionsOf later fills in the e-mail of one looked-up user
 * across those placeholders.
 */
#include "WorkflowExtension/Components/Comments/List/CommentGrouping.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

using namespace Halvane;

namespace Comments {

QList<CommentGroup> groupComments(const QList<CommentEnvelope> &rawCommentList)
{
    QList<CommentGroup> groups;
    groups.reserve(rawCommentList.size());
    QHash<QString, qsizetype> groupOfMainId;
    groupOfMainId.reserve(rawCommentList.size());
    for (const CommentEnvelope &comment : rawCommentList) {
        // A parent id marks a reply. A main comment whose id was already seen is skipped, so the
        // first one is kept.
        if (comment.parentCommentId || groupOfMainId.contains(comment.id))
            continue;
        groupOfMainId.insert(comment.id, groups.size());
        groups.emplace_back().mainComment = comment;
    }
    // Replies in a second pass, so that one listed before its main comment is not lost.
    for (const CommentEnvelope &comment : rawCommentList) {
        if (!comment.parentCommentId)
            continue;
        // Only main comment ids are indexed, so a reply whose parent is itself a reply finds no
        // group and is dropped.
        const auto group = groupOfMainId.constFind(*comment.parentCommentId);
        if (group != groupOfMainId.cend())
            groups[*group].replies.append(comment);
    }
    return groups;
}

CommentUsersFound findCommentUsers(const QList<CommentEnvelope> &comments)
{
    static const QRegularExpression mention(QStringLiteral(R"re(data\-mention\-user\-id="([^"]+)")re"));

    CommentUsersFound found;
    QSet<QPair<QString, QString>> seenCommenters;
    QSet<QString> seenIds;
    const bool canMatch = mention.isValid();
    for (const CommentEnvelope &comment : comments) {
        // A set growing in size marks a new (id, e-mail) pair, so the same id with a different
        // e-mail is listed twice.
        const qsizetype commentersBefore = seenCommenters.size();
        seenCommenters.insert({comment.user.id, comment.user.email});
        if (seenCommenters.size() != commentersBefore)
            found.commenters.append(comment.user);
        // Most comments mention nobody; the expression runs only where its attribute occurs.
        if (!canMatch || !QStringView(comment.htmlText).contains(u"data-mention-user-id=\""))
            continue;
        // Every occurrence gets a placeholder, including repeats within one comment; the ids list
        // keeps only the first of each.
        for (auto match = mention.globalMatch(comment.htmlText); match.hasNext();) {
            const QString id = match.next().captured(1);
            found.placeholders.append(MentionedUser{id, QString(), comment.id});
            if (!seenIds.contains(id)) {
                seenIds.insert(id);
                found.mentionedIds.append(id);
            }
        }
    }
    return found;
}

QList<MentionedUser> mentionsOf(const SpecialUser &user, const QList<MentionedUser> &placeholders)
{
    QList<MentionedUser> entries;
    // The e-mail comes from the looked-up user and the comment id from the placeholder.
    for (const MentionedUser &placeholder : placeholders)
        if (placeholder.id == user.id)
            entries.append(MentionedUser{user.id, user.email, placeholder.commentId});
    return entries;
}

} // namespace Comments
