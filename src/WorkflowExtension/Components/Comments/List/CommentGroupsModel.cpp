/*
 * A Qt list model that exposes comment groups to QML, one row per group with roles for the main
 * comment's fields and the reply count. Rows are pointer-like Row values. setRows hands the new
 * rows to updateRows, keyed by main comment id, with rows counted as the same when they are the
 * same pointer or hold equal groups. contains, group and groups read the same rows, and contains
 * uses the key index from rowOfKey when keysSettled holds.
 */
#include "WorkflowExtension/Components/Comments/List/CommentGroupsModel.h"

#include <algorithm>

using namespace Halvane;

void CommentGroupsModel::setRows(const QList<Row> &rows)
{
    // The pointer test comes first, so a row that is shared unchanged is not compared field by
    // field.
    updateRows(m_rows, rows, [](const Row &row) { return row->mainComment.id; },
               [](const Row &a, const Row &b) { return a == b || *a == *b; });
}

QList<CommentGroup> CommentGroupsModel::groups() const
{
    QList<CommentGroup> groups;
    groups.reserve(m_rows.size());
    for (const Row &row : m_rows)
        groups.append(*row);
    return groups;
}

bool CommentGroupsModel::contains(const QString &groupId) const
{
    // While keys are not settled, contains falls back to a linear scan by main comment id.
    if (keysSettled())
        return rowOfKey(groupId) >= 0;
    return std::any_of(m_rows.cbegin(), m_rows.cend(), [&](const Row &row) { return row->mainComment.id == groupId; });
}

std::optional<CommentGroup> CommentGroupsModel::group(const QString &groupId) const
{
    const auto found = std::find_if(m_rows.cbegin(), m_rows.cend(),
                                    [&](const Row &row) { return row->mainComment.id == groupId; });
    // Returns a copy of the first group with that main comment id, or nullopt.
    return found == m_rows.cend() ? std::nullopt : std::optional(**found);
}

QVariant CommentGroupsModel::data(const QModelIndex &index, int role) const
{
    // Invalid indexes and child indexes get an empty QVariant.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const CommentGroup &group = *m_rows.at(index.row());
    switch (role) {
    case GroupIdRole: return group.mainComment.id;
    case AuthorEmailRole: return group.mainComment.user.email;
    case TextRole: return group.mainComment.text;
    // The state goes to QML as its raw value.
    case StateRole: return rawValue(group.mainComment.state);
    case IsPrivateRole: return group.mainComment.isPrivate;
    case ReplyCountRole: return int(group.replies.size());
    default: return {};
    }
}

QHash<int, QByteArray> CommentGroupsModel::roleNames() const
{
    // Role names as QML sees them. The state role is exposed as commentState.
    return {{GroupIdRole, "groupId"},       {AuthorEmailRole, "authorEmail"}, {TextRole, "text"},
            {StateRole, "commentState"},    {IsPrivateRole, "isPrivate"},     {ReplyCountRole, "replyCount"}};
}
