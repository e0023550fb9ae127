#pragma once

#include "WorkflowExtension/Components/Comments/List/CommentsListViewModel.h"
#include "WorkflowExtension/Components/Comments/CommentsPanelViewModel.h"

#include "Halvane/Models/CommentEnvelope.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class Environment;

// One comment group's card: the group as the panel lists it, whether the card is selected (the
// list's selected comment equals the main comment, every field compared), whether replies may be
// written, and the tap that selects the card and moves the editor's playhead to the comment.
// Changes made inside the card go back to the panel's groups. Main thread only.
class CommentCardViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("WorkflowExtension/Controllers/Environment.h")
    // Set once by the card.
    Q_PROPERTY(CommentsPanelViewModel *panel READ panel WRITE setPanel NOTIFY bindingsChanged FINAL)
    Q_PROPERTY(CommentsListViewModel *list READ list WRITE setList NOTIFY bindingsChanged FINAL)
    Q_PROPERTY(QString groupId READ groupId WRITE setGroupId NOTIFY bindingsChanged FINAL)

    Q_PROPERTY(Environment *environment READ environment NOTIFY bindingsChanged FINAL)
    Q_PROPERTY(bool selected READ selected NOTIFY selectedChanged FINAL)
    Q_PROPERTY(bool canReply READ canReply NOTIFY canReplyChanged FINAL)
    Q_PROPERTY(int replyCount READ replyCount NOTIFY groupChanged FINAL)
    // The replies' plain texts, until the reply view shows them whole.
    Q_PROPERTY(QStringList replies READ replies NOTIFY groupChanged FINAL)

public:
    explicit CommentCardViewModel(QObject *parent = nullptr);

    CommentsPanelViewModel *panel() const { return m_panel; }
    void setPanel(CommentsPanelViewModel *panel);
    CommentsListViewModel *list() const { return m_list; }
    void setList(CommentsListViewModel *list);
    QString groupId() const { return m_groupId; }
    void setGroupId(const QString &groupId);

    Environment *environment() const;

    // The group as last listed; an empty group before the bindings are set.
    const Halvane::CommentGroup &group() const { return m_group; }
    // Writes a changed group back into the panel's groups (which then reach this card again).
    void writeBack(const Halvane::CommentGroup &group);

    bool selected() const;
    bool canReply() const;
    int replyCount() const { return int(m_group.replies.size()); }
    QStringList replies() const;

    // The card's tap: an unselected card becomes the selected one and the playhead goes to the
    // comment's media time; a tap on the selected card does nothing.
    Q_INVOKABLE void tap();
    // Selects the card without moving the playhead (the pin and range controls do this).
    Q_INVOKABLE void select();

signals:
    void bindingsChanged();
    // The listed group changed.
    void groupChanged();
    void selectedChanged();
    void canReplyChanged();

private:
    void rebind();
    void refreshGroup();

    QPointer<CommentsPanelViewModel> m_panel;
    QPointer<CommentsListViewModel> m_list;
    QString m_groupId;
    Halvane::CommentGroup m_group;
    QList<QMetaObject::Connection> m_connections;
};
