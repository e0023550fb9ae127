#pragma once

#include "WorkflowExtension/Components/KeyedListModel.h"

#include "Halvane/Models/CommentEnvelope.h"

#include <QList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

// A listed group's record, shared; moved in a list by a plain copy of its bytes.
using CommentGroupRow = std::shared_ptr<const Halvane::CommentGroup>;
Q_DECLARE_TYPEINFO(CommentGroupRow, Q_RELOCATABLE_TYPE);

// The listed comment groups as rows, one per group, identified by the main comment's id, so a card
// keeps its state while groups around it come, go or move. Each row shares its group's record
// with the panel, so listing the same groups again compares and moves pointers, not records.
class CommentGroupsModel : public KeyedListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the comments panel")

public:
    using Row = CommentGroupRow;

    enum Role {
        GroupIdRole = Qt::UserRole + 1,
        AuthorEmailRole,
        TextRole,
        StateRole, // the service's code: "unmarked", "todo", "done"
        IsPrivateRole,
        ReplyCountRole,
    };

    using KeyedListModel::KeyedListModel;

    // The listed groups; a row whose record differs from the one it holds (another record with
    // other contents) is announced as changed.
    void setRows(const QList<Row> &rows);
    // The group a row shows; `row` must be a row of the model.
    const Halvane::CommentGroup &groupAt(int row) const { return *m_rows.at(row); }
    // Every listed group, in order (a copy).
    QList<Halvane::CommentGroup> groups() const;
    // Whether a group with that main comment id is listed.
    bool contains(const QString &groupId) const;
    // The group with that main comment id, as listed.
    std::optional<Halvane::CommentGroup> group(const QString &groupId) const;

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<Row> m_rows;
};
