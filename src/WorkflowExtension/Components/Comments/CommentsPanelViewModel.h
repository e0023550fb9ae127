#pragma once

#include "WorkflowExtension/Components/Comments/List/CommentFiltering.h"
#include "WorkflowExtension/Components/Comments/List/CommentGrouping.h"
#include "WorkflowExtension/Components/Comments/List/CommentGroupsModel.h"

#include "Halvane/CallHandle.h"
#include "Halvane/Models/CommentEnvelope.h"
#include "Halvane/Models/CommentFiles.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class Environment;
namespace Halvane {
struct Error;
}

// The comments panel's state and logic: whenever a proof is stored into the selection (the same one
// again included) it resets the filter options and the order and loads the proof's comments, in
// place of the load it had running; it collects their authors and mentioned users into
// UsersInComments, groups replies under their main comments, and lists the groups that pass the
// filters, in order. Everything the header, the footer, the list and the empty view show comes from
// here. Answers that arrive after another store are dropped; a failed load ends Loading with a
// message. The split view's model makes it; the environment outlives it. Main thread only.
class CommentsPanelViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the split view's model")
    Q_MOC_INCLUDE("WorkflowExtension/Controllers/Environment.h")
    Q_PROPERTY(Environment *environment READ environment CONSTANT FINAL)
    Q_PROPERTY(Content content READ content NOTIFY contentChanged FINAL)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY contentChanged FINAL)
    Q_PROPERTY(bool headerEnabled READ headerEnabled NOTIFY contentChanged FINAL)
    Q_PROPERTY(bool footerEnabled READ footerEnabled NOTIFY contentChanged FINAL)
    // The empty view's text (or, after a failed load, what went wrong).
    Q_PROPERTY(QString message READ message NOTIFY contentChanged FINAL)

    // The header: the state picker's texts and choice, and the search text.
    Q_PROPERTY(QStringList stateOptions READ stateOptions CONSTANT FINAL)
    Q_PROPERTY(QString selectedStateOption READ selectedStateOption WRITE setSelectedStateOption NOTIFY filtersChanged FINAL)
    Q_PROPERTY(int selectedStateIndex READ selectedStateIndex NOTIFY filtersChanged FINAL)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY filtersChanged FINAL)
    Q_PROPERTY(QString filterTrigger READ filterTrigger NOTIFY filtersChanged FINAL)

    // The footer's menu. Filter entries: {id, name, kind: "plain" | "users", enabled, marked,
    // users: [{id, email, marked}]}; order entries: {id, name, marked}.
    Q_PROPERTY(QVariantList filterMenu READ filterMenu NOTIFY footerChanged FINAL)
    Q_PROPERTY(QVariantList orderMenu READ orderMenu NOTIFY footerChanged FINAL)
    Q_PROPERTY(bool reverseOrder READ reverseOrder NOTIFY footerChanged FINAL)
    Q_PROPERTY(bool showsFilterDot READ showsFilterDot NOTIFY footerChanged FINAL)

    // The listed groups.
    Q_PROPERTY(CommentGroupsModel *groups READ groups CONSTANT FINAL)

public:
    enum class Content { NoProof, Loading, LoadFailed, Empty, List };
    Q_ENUM(Content)

    // Reacts to the selection's current proof at once.
    explicit CommentsPanelViewModel(Environment &environment, QObject *parent = nullptr);
    // A load still running is cancelled: the panel closed, or the user signed out.
    ~CommentsPanelViewModel() override;

    // From this many comments on, a load's users are found and its groups made on a worker thread.
    static constexpr qsizetype prepareElsewhereFrom = 1000;

    Environment *environment() const { return &m_environment; }

    Content content() const;
    bool isLoading() const { return m_isLoading; }
    bool headerEnabled() const;
    bool footerEnabled() const;
    QString message() const;

    static QStringList stateOptions();
    QString selectedStateOption() const;
    int selectedStateIndex() const { return int(m_filters.stateOption); }
    // A text that names no option changes nothing.
    void setSelectedStateOption(const QString &option);
    QString searchText() const { return m_filters.searchText; }
    void setSearchText(const QString &text);
    QString filterTrigger() const { return Comments::filterTrigger(m_filters); }

    QVariantList filterMenu() const;
    QVariantList orderMenu() const;
    bool reverseOrder() const { return m_filters.orderOption.reverseOrder; }
    bool showsFilterDot() const;

    CommentGroupsModel *groups() const { return m_groupsModel; }

    // The footer's picks (ids are CommentFilterOptionEnum and CommentOrderingEnum values).
    Q_INVOKABLE void toggleFilterOption(int optionId);
    Q_INVOKABLE void pickFilterUser(int optionId, const QString &email);
    Q_INVOKABLE void pickOrder(int orderId);
    Q_INVOKABLE void toggleReverseOrder();
    Q_INVOKABLE void resetOrder();
    Q_INVOKABLE void clearFilters();

    const QList<Halvane::CommentEnvelope> &comments() const { return m_comments; }
    const QList<Halvane::CommentGroup> &groupedComments() const { return m_groupedComments; }
    QList<Halvane::CommentGroup> filteredComments() const { return m_groupsModel->groups(); }
    const Comments::CommentFilters &filters() const { return m_filters; }

    // A card's change of its group (a state, a reply) lands in the first group with its main
    // comment's id, and the groups are filtered again; false, with nothing changed, when no group
    // has that id any more.
    bool writeBackGroup(const Halvane::CommentGroup &changed);
    // The state the service reported for a main comment lands in its group, listed or not (its card
    // may have gone meanwhile); false when no group has that id any more.
    bool writeBackCommentState(const QString &groupId, Halvane::CommentState state);

signals:
    void contentChanged();
    void filtersChanged();
    void footerChanged();
    // The list goes back to its first card: the trigger changed and some group is listed.
    void scrollToTopRequested();

private:
    void proofStored();
    // What a load's list becomes before it shows: made on any thread.
    struct Prepared
    {
        QList<Halvane::CommentEnvelope> comments;
        Comments::CommentUsersFound users;
        QList<Halvane::CommentGroup> groups;
        QList<CommentGroupsModel::Row> rows;
    };
    static Prepared prepare(const QList<Halvane::CommentEnvelope> &comments);

    void loaded(const QList<Halvane::CommentEnvelope> &comments);
    void show(Prepared prepared);
    void loadFailed(const Halvane::Error &error);
    void getCommentUsers(const Comments::CommentUsersFound &found);
    void setGroupedComments(QList<Halvane::CommentGroup> groups);
    void setFilters(Comments::CommentFilters filters);
    void filterAgain();
    void setLoading(bool loading);

    Environment &m_environment;
    QList<Halvane::CommentEnvelope> m_comments;
    QList<Halvane::CommentGroup> m_groupedComments;
    QList<CommentGroupsModel::Row> m_groupRows; // the list's record of each grouped comment, in the same order
    Comments::CommentFilters m_filters;
    CommentGroupsModel *m_groupsModel;
    bool m_isLoading = false;
    bool m_loadFailed = false;
    // Which store of a proof the answers belong to; answers of an earlier store are dropped.
    quint64 m_generation = 0;
    Halvane::CallHandle m_load; // the comments load of the last store, while it runs or is prepared
    QList<Halvane::MentionedUser> m_mentionResults;
};
