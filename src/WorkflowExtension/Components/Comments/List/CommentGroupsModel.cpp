#include "WorkflowExtension/Components/Comments/List/CommentGroupsModel.h"

#include <algorithm>

using namespace Halvane;

void CommentGroupsModel::setGroups(const QList<CommentGroup> &groups)
{
    updateRows(m_groups, groups, [](const CommentGroup &group) { return group.mainComment.id; });
}

std::optional<CommentGroup> CommentGroupsModel::group(const QString &groupId) const
{
    const auto found = std::find_if(m_groups.cbegin(), m_groups.cend(),
                                    [&](const CommentGroup &g) { return g.mainComment.id == groupId; });
    return found == m_groups.cend() ? std::nullopt : std::optional(*found);
}

QVariant CommentGroupsModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const CommentGroup &group = m_groups.at(index.row());
    switch (role) {
    case GroupIdRole: return group.mainComment.id;
    case AuthorEmailRole: return group.mainComment.user.email;
    case TextRole: return group.mainComment.text;
    case StateRole: return rawValue(group.mainComment.state);
    case IsPrivateRole: return group.mainComment.isPrivate;
    case ReplyCountRole: return int(group.replies.size());
    default: return {};
    }
}

QHash<int, QByteArray> CommentGroupsModel::roleNames() const
{
    return {{GroupIdRole, "groupId"},       {AuthorEmailRole, "authorEmail"}, {TextRole, "text"},
            {StateRole, "commentState"},    {IsPrivateRole, "isPrivate"},     {ReplyCountRole, "replyCount"}};
}
