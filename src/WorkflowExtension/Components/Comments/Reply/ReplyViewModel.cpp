/*
 * Keeps a card's replies as keyed rows, together with a cache of one `ReplyViewModel` per row.
 * `refresh()` rereads the comment's group on each `groupChanged`, merges it into `m_rows` by
 * `rowKey` through `updateRows`, and deletes cached view-models whose key no longer appears among
 * the rows. `modelOf()` makes a row's view-model only when `data()` is first asked for the
 * `replyModel` role. `ReplyViewModel` presents one fixed record and a fold flag, taking its
 * attachment label and widths from `CommentRules` by the attachment count.
 */
#include "WorkflowExtension/Components/Comments/Reply/ReplyViewModel.h"

// The card's header reaches the panel's, which needs the environment whole.
#include "WorkflowExtension/Controllers/Environment.h"

#include "WorkflowExtension/Components/Comments/Card/CommentRules.h"
#include "WorkflowExtension/Components/Comments/Card/CommentViewModel.h"
#include "WorkflowExtension/Components/GivenOnce.h"

#include "Halvane/Extensions/JSON.h"
#include "Halvane/Models/TimeFormatting.h"

#include <QCryptographicHash>
#include <algorithm>
#include <QQmlEngine>
#include <QSet>

using namespace Halvane;

namespace {

// The whole record is the identity: the id with a digest of every field's JSON (the record's own
// hash reads only the id).
QString rowKey(const CommentEnvelope &reply)
{
    // A record that fails to encode is hashed as empty data, so its key then varies only with its
    // id.
    const QByteArray json = toJSONData(reply).value_or(QByteArray());
    // For id "c1" the key is "c1#" followed by the 40 hex digits of the SHA-1 digest, so any
    // change to any field gives a new key.
    return reply.id + u'#' + QString::fromLatin1(QCryptographicHash::hash(json, QCryptographicHash::Sha1).toHex());
}

} // namespace

ReplyRowsModel::ReplyRowsModel(const CommentViewModel &comment, QObject *parent)
    : KeyedListModel(parent), m_comment(comment)
{
    // Made with the comment, whose group is listed only later.
    connect(&comment, &CommentViewModel::groupChanged, this, &ReplyRowsModel::refresh);
}

void ReplyRowsModel::refresh()
{
    const QList<CommentEnvelope> &next = m_comment.group().replies;
    updateRows(m_rows, next, rowKey);
    // No view-model has been asked for yet, so there is nothing to prune.
    if (m_models.isEmpty())
        return;
    QSet<QString> kept;
    for (const CommentEnvelope &reply : std::as_const(m_rows))
        kept.insert(rowKey(reply));
    // Gone ones leave after the walk: an erase can move a later entry where the walk has been.
    QList<QString> gone;
    for (auto it = m_models.cbegin(); it != m_models.cend(); ++it)
        if (!kept.contains(it.key()))
            gone.append(it.key());
    for (const QString &key : std::as_const(gone))
        m_models.take(key)->deleteLater();
}

ReplyViewModel *ReplyRowsModel::modelOf(int row) const
{
    const CommentEnvelope &reply = m_rows.at(row);
    // A reference into the hash: for a new key `operator[]` inserts a null entry, which is filled
    // just below.
    ReplyViewModel *&model = m_models[rowKey(reply)];
    if (!model) {
        // Parented to the rows model (hence the `const_cast` in this const method); C++ ownership
        // keeps QML's collector from deleting a view-model handed out through `data()`.
        model = new ReplyViewModel(reply, const_cast<ReplyRowsModel *>(this));
        QQmlEngine::setObjectOwnership(model, QQmlEngine::CppOwnership);
    }
    return model;
}

bool ReplyRowsModel::holdsUserState() const
{
    return std::any_of(m_models.cbegin(), m_models.cend(), [](const ReplyViewModel *model) {
        // A fold counts only when folded, since replies start unfolded.
        return !model->showReply() || model->showAttachmentsSheet() || model->isDownloadingAttachments();
    });
}

QVariant ReplyRowsModel::data(const QModelIndex &index, int role) const
{
    // A valid index has a non-negative row, so only rows past the end need the check.
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    switch (role) {
    case ReplyRole: return QVariant::fromValue(m_rows.at(index.row()));
    case ReplyModelRole: return QVariant::fromValue(modelOf(index.row()));
    default: return {};
    }
}

QHash<int, QByteArray> ReplyRowsModel::roleNames() const
{
    return {{ReplyRole, "reply"}, {ReplyModelRole, "replyModel"}};
}

ReplyViewModel::ReplyViewModel(QObject *parent) : AttachmentsHost(parent) {}

// Complete from the start, as the record is given here rather than by QML.
ReplyViewModel::ReplyViewModel(const CommentEnvelope &reply, QObject *parent)
    : AttachmentsHost(parent), m_complete(true), m_reply(reply)
{
}

QVariant ReplyViewModel::replyValue() const
{
    return QVariant::fromValue(m_reply);
}

void ReplyViewModel::setReplyValue(const QVariant &reply)
{
    // `replyChanged` is emitted only when `writeGivenOnce` reports that the value was written.
    if (writeGivenOnce(this, m_complete, m_reply, reply.value<CommentEnvelope>(), "reply"))
        emit replyChanged();
}

QString ReplyViewModel::ageText() const
{
    // Computed at each read from `createdDate`; it is re-read only when `replyChanged` is emitted.
    return timeAgo(m_reply.createdDate);
}

QString ReplyViewModel::attachmentsLabel() const
{
    return CommentRules::attachmentsLabel(attachmentCount());
}

int ReplyViewModel::attachmentsLabelWidth() const
{
    return CommentRules::attachmentsLabelWidth(attachmentCount());
}

int ReplyViewModel::attachmentsSheetWidth() const
{
    return CommentRules::attachmentsSheetWidth(attachmentCount());
}

void ReplyViewModel::setShowReply(bool show)
{
    if (m_showReply == show)
        return;
    m_showReply = show;
    emit showReplyChanged();
}

QString ReplyViewModel::foldSymbol() const
{
    return m_showReply ? QStringLiteral("chevron.down") : QStringLiteral("chevron.up");
}

QString ReplyViewModel::foldHelp() const
{
    return m_showReply ? QStringLiteral("Hide reply") : QStringLiteral("Show reply");
}
