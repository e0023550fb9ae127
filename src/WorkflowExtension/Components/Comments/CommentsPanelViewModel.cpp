/*
 * Loads the selected proof's comments, groups them, and passes the groups that pass the filters to
 * the list model. Each store of a proof raises a generation counter and cancels the running load.
 * Every answer compares its captured generation with that counter, so answers from an earlier
 * store are dropped. Loads of prepareElsewhereFrom or more comments are prepared on the thread
 * pool and handed back through a queued call. Filter edits go through setFilters and card
 * write-backs through writeBackGroup; both end in filterAgain, which rebuilds the listed rows from
 * the shared group records.
 */
#include "WorkflowExtension/Components/Comments/CommentsPanelViewModel.h"

#include "WorkflowExtension/Components/Comments/List/CommentGrouping.h"
#include "WorkflowExtension/Components/Comments/List/CommentsFooterRules.h"
#include "WorkflowExtension/Components/Comments/List/CommentsListRules.h"

#include "WorkflowExtension/Controllers/Environment.h"
#include "WorkflowExtension/Models/SelectedProofModel.h"
#include "WorkflowExtension/Models/UsersInComments.h"

#include "Halvane/Error.h"
#include "Halvane/ProofService.h"
#include "Platform/Log.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>
#include <QVariantMap>
#include "Platform/VisibleText.h"

using namespace Halvane;

namespace {

// The client's line for a user it could not decode; it also ends the look-up with it.
constexpr QStringView undecodableUserLine = u"Error: Invalid user";

// A failed look-up adds nothing. A script failure comes with the line the client printed, and the
// panel prints it again; a user that could not be decoded, or an answer that never came, keeps the
// service's one line.
void printLookUpFailure(const Error &error)
{
    // The printed line is read from userInfo under "message". Comparing the error with
    // sdkClient(line) tells whether this is a client script failure carrying exactly that line;
    // any other error prints nothing here.
    const QString line = error.userInfo.value(QStringLiteral("message")).toString();
    if (error == Error::sdkClient(line) && line != undecodableUserLine)
        Platform::printLine(line);
}

} // namespace

// The connections are made before proofStored runs, so later stores also reach the panel, and a
// proof already selected starts loading at once. Changes to the user lists re-emit footerChanged
// because filterMenu reads them.
CommentsPanelViewModel::CommentsPanelViewModel(Environment &environment, QObject *parent)
    : QObject(parent), m_environment(environment), m_groupsModel(new CommentGroupsModel(this))
{
    connect(environment.selectedProofModel(), &SelectedProofModel::proofStored, this,
            &CommentsPanelViewModel::proofStored);
    UsersInComments *users = environment.usersInComments();
    connect(users, &UsersInComments::mentionedUsersChanged, this, &CommentsPanelViewModel::footerChanged);
    connect(users, &UsersInComments::commentsUsersChanged, this, &CommentsPanelViewModel::footerChanged);
    proofStored();
}

CommentsPanelViewModel::~CommentsPanelViewModel()
{
    // The load's callbacks capture a raw this, so a load still running is cancelled here.
    m_load.cancel();
}

CommentsPanelViewModel::Content CommentsPanelViewModel::content() const
{
    // The checks run in priority order: no proof wins over Loading, Loading wins over a failure,
    // and Empty covers both a proof with no comments and filters that pass no group.
    if (!m_environment.selectedProofModel()->hasProof())
        return Content::NoProof;
    if (m_isLoading)
        return Content::Loading;
    if (m_loadFailed)
        return Content::LoadFailed;
    if (m_comments.isEmpty() || m_groupsModel->rowCount() == 0)
        return Content::Empty;
    return Content::List;
}

bool CommentsPanelViewModel::headerEnabled() const
{
    return footerEnabled() && !m_isLoading;
}

bool CommentsPanelViewModel::footerEnabled() const
{
    return m_environment.selectedProofModel()->hasProof();
}

QString CommentsPanelViewModel::message() const
{
    // Choosing the proof again after a failure loads its comments again.
    if (m_loadFailed)
        return QStringLiteral("The comments could not be loaded. Choose the proof again to retry.");
    // Otherwise the empty view's text depends on whether the proof has comments at all and on the
    // current filters.
    return Comments::getEmptyFilterMessage(m_comments.isEmpty(), m_filters);
}

QStringList CommentsPanelViewModel::stateOptions()
{
    QStringList texts;
    for (CommentStatePickerOption option : allCases<CommentStatePickerOption>())
        texts.append(rawValue(option));
    return texts;
}

QString CommentsPanelViewModel::selectedStateOption() const
{
    return rawValue(m_filters.stateOption);
}

void CommentsPanelViewModel::setSelectedStateOption(const QString &option)
{
    // Text that maps to no option returns before the filters are touched.
    const std::optional<CommentStatePickerOption> picked = fromRawValue<CommentStatePickerOption>(option);
    if (!picked)
        return;
    // Each filter edit copies the filters, changes the copy and hands it to setFilters. setFilters
    // ignores a copy equal to the current filters; otherwise it filters again and signals.
    Comments::CommentFilters next = m_filters;
    next.stateOption = *picked;
    setFilters(std::move(next));
}

void CommentsPanelViewModel::setSearchText(const QString &text)
{
    Comments::CommentFilters next = m_filters;
    next.searchText = text;
    setFilters(std::move(next));
}

QVariantList CommentsPanelViewModel::filterMenu() const
{
    // Mentioned users are made unique before they are listed; commenters are listed as
    // UsersInComments holds them.
    const QList<MentionedUser> mentioned = Comments::uniqueUsers(m_environment.usersInComments()->mentionedUsers());
    const QList<CommentUser> commenters = m_environment.usersInComments()->commentsUsers();
    // Each user becomes a menu row. A row is marked when its email is among the option's picked
    // emails, so picks are matched by email, not by id.
    const auto userRows = [](const auto &users, const QList<QString> &picked) {
        QVariantList rows;
        for (const auto &user : users)
            rows.append(QVariantMap{{"id", user.id}, {"email", user.email}, {"text", Platform::visibleText(user.email)},
                                     {"marked", picked.contains(user.email)}});
        return rows;
    };

    QVariantList entries;
    for (const CommentFilterOption &option : m_filters.filterOptions) {
        QVariantMap entry{{"id", int(option.id)}, {"name", option.name}, {"kind", "plain"}, {"enabled", true},
                          {"marked", option.selected}, {"users", QVariantList()}};
        // The two user-picking options get a submenu of users. An option with no users to offer is
        // disabled and shows unmarked, even if it still has picked emails.
        if (option.id == CommentFilterOptionEnum::mentions || option.id == CommentFilterOptionEnum::commentedBy) {
            const bool mentions = option.id == CommentFilterOptionEnum::mentions;
            const QList<QString> &picked = mentions ? option.mentionedUsersSelected : option.commentUsersSelected;
            const QVariantList users = mentions ? userRows(mentioned, picked) : userRows(commenters, picked);
            entry["kind"] = "users";
            entry["enabled"] = !users.isEmpty();
            entry["marked"] = !users.isEmpty() && !picked.isEmpty();
            entry["users"] = users;
        }
        entries.append(entry);
    }
    return entries;
}

QVariantList CommentsPanelViewModel::orderMenu() const
{
    QVariantList entries;
    // Each ordering case becomes an entry, marked when it is the current order's id.
    for (CommentOrderingEnum order : allCases<CommentOrderingEnum>())
        entries.append(QVariantMap{
            {"id", int(order)}, {"name", rawValue(order)}, {"marked", order == m_filters.orderOption.id}});
    return entries;
}

bool CommentsPanelViewModel::showsFilterDot() const
{
    return Comments::showsFilterDot(m_isLoading, m_filters.filterOptions, m_filters.orderOption);
}

void CommentsPanelViewModel::toggleFilterOption(int optionId)
{
    Comments::CommentFilters next = m_filters;
    Comments::toggleOption(next.filterOptions, CommentFilterOptionEnum(optionId));
    setFilters(std::move(next));
}

void CommentsPanelViewModel::pickFilterUser(int optionId, const QString &email)
{
    Comments::CommentFilters next = m_filters;
    Comments::pickUser(next.filterOptions, CommentFilterOptionEnum(optionId), email);
    setFilters(std::move(next));
}

void CommentsPanelViewModel::pickOrder(int orderId)
{
    // An id outside the known orderings is ignored, so the order stays as it was.
    if (!allCases<CommentOrderingEnum>().contains(CommentOrderingEnum(orderId)))
        return;
    Comments::CommentFilters next = m_filters;
    next.orderOption.id = CommentOrderingEnum(orderId);
    setFilters(std::move(next));
}

void CommentsPanelViewModel::toggleReverseOrder()
{
    Comments::CommentFilters next = m_filters;
    next.orderOption.reverseOrder = !next.orderOption.reverseOrder;
    setFilters(std::move(next));
}

void CommentsPanelViewModel::resetOrder()
{
    Comments::CommentFilters next = m_filters;
    Comments::resetOrder(next.orderOption);
    setFilters(std::move(next));
}

void CommentsPanelViewModel::clearFilters()
{
    Comments::CommentFilters next = m_filters;
    // Only the filter options go back to their defaults; the state option, the search text and the
    // order are kept.
    next.filterOptions = Comments::defaultCommentFilterOptions();
    setFilters(std::move(next));
}

bool CommentsPanelViewModel::writeBackGroup(const CommentGroup &changed)
{
    // Comments::writeBackGroup replaces the group in m_groupedComments and returns its position,
    // or a negative value when no group matches. m_groupRows uses that same position because both
    // lists keep the same order.
    const qsizetype position = Comments::writeBackGroup(m_groupedComments, changed);
    if (position < 0)
        return false;
    // Only the changed group's record is new: the list announces that one row alone.
    m_groupRows[position] = std::make_shared<const CommentGroup>(changed);
    // The changed group may join or leave the listed rows if its new record passes the filters
    // differently.
    filterAgain();
    return true;
}

bool CommentsPanelViewModel::writeBackCommentState(const QString &groupId, CommentState state)
{
    // A group is found by its main comment's id, which is the key a card holds as groupId.
    const auto found = std::find_if(m_groupedComments.cbegin(), m_groupedComments.cend(),
                                    [&groupId](const CommentGroup &group) { return group.mainComment.id == groupId; });
    if (found == m_groupedComments.cend())
        return false;
    // If the group already has this state, the call reports success without rebuilding anything.
    if (found->mainComment.state == state)
        return true;
    CommentGroup changed = *found;
    changed.mainComment.state = state;
    return writeBackGroup(changed);
}

void CommentsPanelViewModel::proofStored()
{
    // Whatever store this is, the load of the one before is nobody's any more: nothing more of it
    // is pulled or decoded, and nothing of it shows.
    m_load.cancel();
    // Each store gets a new generation, even a store of the same proof. Example: store 3 is
    // running when store 4 begins; store 3's answer then sees 3 != 4 and is dropped.
    const quint64 generation = ++m_generation;
    const std::optional<Proof> &proof = m_environment.selectedProofModel()->proof();
    if (!proof) {
        // The lists stay as they are; the panel shows that nothing is selected.
        m_isLoading = false;
        emit contentChanged();
        emit footerChanged();
        return;
    }
    // The failure flag is cleared before loading starts, so content() reports Loading rather than
    // LoadFailed.
    m_loadFailed = false;
    setLoading(true);
    // Every store resets the filter options and the order to their defaults; the search text and
    // the state option carry over.
    Comments::CommentFilters next = m_filters;
    next.filterOptions = Comments::defaultCommentFilterOptions();
    Comments::resetOrder(next.orderOption);
    setFilters(std::move(next));

    // The handle is kept so that the next store, or the destructor, can cancel this load.
    m_load = m_environment.services().proofService.loadProofComments(
        this, proof->id,
        [this, generation](const QList<CommentEnvelope> &comments) {
            if (generation == m_generation)
                loaded(comments);
        },
        [this, generation](const Error &error) {
            if (generation == m_generation)
                loadFailed(error);
        });
}

CommentsPanelViewModel::Prepared CommentsPanelViewModel::prepare(const QList<CommentEnvelope> &comments)
{
    // prepare is static and reads no member state, so a worker thread can run it. Each group also
    // gets a shared, immutable record for the list model.
    Prepared prepared{comments, Comments::findCommentUsers(comments), Comments::groupComments(comments), {}};
    prepared.rows.reserve(prepared.groups.size());
    for (const CommentGroup &group : std::as_const(prepared.groups))
        prepared.rows.append(std::make_shared<const CommentGroup>(group));
    return prepared;
}

void CommentsPanelViewModel::loaded(const QList<CommentEnvelope> &comments)
{
    // Loads below 1000 comments are prepared here and shown at once. For example, 999 comments are
    // prepared on this thread, while 1000 go to the thread pool.
    if (comments.size() < prepareElsewhereFrom)
        return show(prepare(comments));
    // A long list is read through on a worker; the panel takes the result in one step.
    const quint64 generation = m_generation;
    // The generation and the handle are captured by value, so the worker and the queued call can
    // detect a cancel or a newer store.
    const CallHandle load = m_load;
    QThreadPool::globalInstance()->start([self = QPointer<CommentsPanelViewModel>(this), generation, load, comments] {
        // A load cancelled before the worker starts skips preparing altogether.
        if (load.isCancelled())
            return;
        auto prepared = std::make_shared<Prepared>(prepare(comments));
        // The result returns through the application object with a queued call, so it runs on that
        // object's thread. The QPointer covers a panel destroyed in the meantime.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, generation, load, prepared]() mutable {
                // Each of the three checks covers a separate case: the panel is gone, the load was
                // cancelled, or a newer store has begun.
                if (!self || load.isCancelled() || generation != self->m_generation)
                    return;
                self->show(std::move(*prepared));
            },
            Qt::QueuedConnection);
    });
}

void CommentsPanelViewModel::show(Prepared prepared)
{
    // The handle is released now that this load's result is in.
    m_load = {};
    // The lists shown before are let go on a worker: freeing tens of thousands of records would hold
    // this thread.
    QList<CommentEnvelope> oldComments = std::exchange(m_comments, std::move(prepared.comments));
    // This collects the new load's authors and starts looking up its mentioned users before the
    // groups are swapped in and filtered.
    getCommentUsers(prepared.users);
    QList<CommentGroup> oldGroups = std::exchange(m_groupedComments, std::move(prepared.groups));
    QList<CommentGroupsModel::Row> oldRows = std::exchange(m_groupRows, std::move(prepared.rows));
    filterAgain();
    // The old lists are moved to a worker only when the outgoing list was long; shorter ones are
    // freed when these locals go out of scope.
    if (oldComments.size() >= prepareElsewhereFrom)
        QThreadPool::globalInstance()->start(
            [oldComments = std::move(oldComments), oldGroups = std::move(oldGroups),
             oldRows = std::move(oldRows)]() mutable {
                oldRows.clear();
                oldGroups.clear();
                oldComments.clear();
            });
    // Loading ends last, once the list model already holds the new rows.
    setLoading(false);
}

void CommentsPanelViewModel::loadFailed(const Error &error)
{
    Q_UNUSED(error) // the service has printed it
    m_load = {};
    // A failure empties the comments, both user lists and the groups, so no rows from the earlier
    // proof stay listed. m_loadFailed is set before setGroupedComments, so its filterAgain already
    // sees LoadFailed.
    m_comments.clear();
    m_environment.usersInComments()->setMentionedUsers({});
    m_environment.usersInComments()->setCommentsUsers({});
    m_loadFailed = true;
    setGroupedComments({});
    setLoading(false);
}

void CommentsPanelViewModel::getCommentUsers(const Comments::CommentUsersFound &found)
{
    UsersInComments *users = m_environment.usersInComments();
    // Both user lists and the collected mentions are emptied first, so users from an earlier load
    // do not mix with this one.
    users->setMentionedUsers({});
    users->setCommentsUsers({});
    m_mentionResults.clear();

    const quint64 generation = m_generation;
    // There is one look-up per mentioned id. Each answer appends its mentions and republishes the
    // whole list, so the menu grows in whatever order the answers arrive; answers from an earlier
    // generation add nothing.
    for (const QString &id : found.mentionedIds)
        m_environment.services().proofService.getUser(
            this, id,
            [this, generation, placeholders = found.placeholders](const SpecialUser &user) {
                if (generation != m_generation)
                    return;
                m_mentionResults += Comments::mentionsOf(user, placeholders);
                m_environment.usersInComments()->setMentionedUsers(m_mentionResults);
            },
            [](const Error &error) { printLookUpFailure(error); });
    users->setCommentsUsers(found.commenters);
}

void CommentsPanelViewModel::setGroupedComments(QList<CommentGroup> groups)
{
    // A fresh shared record is made for every group, so every row counts as new. writeBackGroup
    // handles the case where a single group changes.
    m_groupedComments = std::move(groups);
    m_groupRows.clear();
    m_groupRows.reserve(m_groupedComments.size());
    for (const CommentGroup &group : std::as_const(m_groupedComments))
        m_groupRows.append(std::make_shared<const CommentGroup>(group));
    filterAgain();
}

void CommentsPanelViewModel::setFilters(Comments::CommentFilters filters)
{
    // Equal filters return before any signal, so picking the same value again causes no refresh.
    if (filters == m_filters)
        return;
    // The trigger is compared before and after the change: the list returns to its top when the
    // trigger differs and at least one group is still listed.
    const QString triggerBefore = filterTrigger();
    m_filters = std::move(filters);
    emit filtersChanged();
    emit footerChanged();
    filterAgain();
    if (filterTrigger() != triggerBefore && m_groupsModel->rowCount() > 0)
        emit scrollToTopRequested();
}

void CommentsPanelViewModel::filterAgain()
{
    // The content and the message are sampled before and after, so contentChanged fires only when
    // the empty view or the list would actually change, not on every filter pass.
    const Content before = content();
    const QString messageBefore = message();
    // filteredPositions returns indexes into m_groupedComments in display order. Those same
    // indexes pick the shared records from m_groupRows, which depends on the two lists staying
    // aligned.
    const QList<qsizetype> listed = Comments::filteredPositions(m_groupedComments, m_filters,
                                                                m_environment.usersInComments()->mentionedUsers());
    QList<CommentGroupsModel::Row> rows;
    rows.reserve(listed.size());
    for (const qsizetype position : listed)
        rows.append(m_groupRows.at(position));
    m_groupsModel->setRows(rows);
    if (content() != before || message() != messageBefore)
        emit contentChanged();
}

void CommentsPanelViewModel::setLoading(bool loading)
{
    // A repeated value returns without emitting signals.
    if (loading == m_isLoading)
        return;
    m_isLoading = loading;
    emit contentChanged();
    emit footerChanged();
}
