#pragma once

#include "WorkflowExtension/Components/KeyedListModel.h"

#include "Halvane/Models/CommentEnvelope.h"

#include <QList>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The listed comment groups as rows, one per group, identified by the main comment's id, so a card
// keeps its state while groups around it come, go or move.
class CommentGroupsModel : public KeyedListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the comments panel")

public:
    enum Role {
        GroupIdRole = Qt::UserRole + 1,
        AuthorEmailRole,
        TextRole,
        StateRole, // the service's code: "unmarked", "todo", "done"
        IsPrivateRole,
        ReplyCountRole,
    };

    using KeyedListModel::KeyedListModel;

    const QList<Halvane::CommentGroup> &groups() const { return m_groups; }
    void setGroups(const QList<Halvane::CommentGroup> &groups);
    // The group with that main comment id, as listed.
    std::optional<Halvane::CommentGroup> group(const QString &groupId) const;

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<Halvane::CommentGroup> m_groups;
};
