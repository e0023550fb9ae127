/*
 * Passes the proofs list's rows through unchanged and answers the extra roles, from
 * DownloadProgressRole upward, itself. Tile state is kept by proof id: state() creates an entry on
 * a write or an appearance, findState() only reads, and forgetGoneProofs drops the entries whose
 * ids left the list after each rowsUpdated. A setter that changes a value emits dataChanged for
 * that one row. A tile's first appearance starts a ThumbnailWatcher. When the watcher finds the
 * file, the thumbnail revision rises, and the changed URL makes the view read the image again.
 */
#include "ProofTilesModel.h"

#include "WorkflowExtension/Components/Dashboard/ProofsModel.h"

#include <QFileInfo>

using Halvane::Proof;

ProofTilesModel::ProofTilesModel(ProofListModel &proofs, QString cachesFolder, PollTimerFactory timers,
                                 std::function<bool(const Proof &)> uploadEnabled, QObject *parent)
    : QIdentityProxyModel(parent), m_proofs(&proofs), m_cachesFolder(std::move(cachesFolder)),
      m_timers(std::move(timers)), m_uploadEnabled(std::move(uploadEnabled))
{
    setSourceModel(&proofs);
    // After each update of the list, drops the state of every proof that is no longer listed.
    connect(&proofs, &KeyedListModel::rowsUpdated, this, &ProofTilesModel::forgetGoneProofs);
}

ProofTilesModel::~ProofTilesModel() = default;

std::optional<Proof> ProofTilesModel::proof(const QString &proofId) const
{
    const Proof *shown = listed(proofId);
    // Returns a copy, not the list's own record.
    return shown ? std::optional<Proof>(*shown) : std::nullopt;
}

const Proof *ProofTilesModel::listed(const QString &proofId) const
{
    const int row = rowOf(proofId);
    return row >= 0 ? &m_proofs->proofAt(row) : nullptr;
}

int ProofTilesModel::rowOf(const QString &proofId) const
{
    return m_proofs ? m_proofs->rowOf(proofId) : -1;
}

std::optional<double> ProofTilesModel::downloadProgress(const QString &proofId) const
{
    const TileState *tile = findState(proofId);
    return tile ? tile->downloadProgress : std::nullopt;
}

void ProofTilesModel::setDownloadProgress(const QString &proofId, std::optional<double> percent)
{
    // Unlisted ids write nothing. An equal value returns before announcing, so a repeated
    // percentage causes no refresh.
    if (rowOf(proofId) < 0 || state(proofId).downloadProgress == percent)
        return;
    state(proofId).downloadProgress = percent;
    announce(proofId, {DownloadProgressRole, HasDownloadProgressRole});
}

bool ProofTilesModel::isHovering(const QString &proofId) const
{
    const TileState *tile = findState(proofId);
    return tile && tile->hovering;
}

void ProofTilesModel::setHovering(const QString &proofId, bool hovering)
{
    if (rowOf(proofId) < 0 || state(proofId).hovering == hovering)
        return;
    state(proofId).hovering = hovering;
    announce(proofId, {IsHoveringRole});
}

void ProofTilesModel::tileAppeared(const QString &proofId)
{
    const Proof *shown = listed(proofId);
    if (!shown)
        return;
    const std::optional<QString> fileId = shown->fileId;
    TileState &tile = state(proofId);
    // Post-increment: only the first showing tile starts the poll. With two tiles on one proof
    // shownBy is 2; the first to leave lowers it to 1 and leaves the watcher running.
    if (tile.shownBy++ > 0)
        return;
    // One watcher per proof state, made on the first appearance and reused on later ones.
    if (!tile.watcher) {
        tile.watcher = std::make_unique<ThumbnailWatcher>(
            m_timers, [](const QString &path) { return QFileInfo::exists(path); },
            [this, proofId] {
                // The image is read again in a later turn, as the tile's refresh is posted.
                QMetaObject::invokeMethod(this, [this, proofId] {
                    // The state may have been removed by forgetGoneProofs before this queued call
                    // runs, and state() would otherwise create it again.
                    if (!m_states.contains(proofId))
                        return;
                    ++state(proofId).thumbnailRevision;
                    announce(proofId, {ThumbnailUrlRole});
                }, Qt::QueuedConnection);
            });
    }
    // A proof without a file passes an empty path, which starts no poll, rather than the
    // "default.png" path.
    tile.watcher->appear(fileId ? thumbnailPath(m_cachesFolder, fileId) : QString());
}

void ProofTilesModel::tileDisappeared(const QString &proofId)
{
    const auto found = m_states.find(proofId);
    // Unmatched calls, with no state or a count already 0, are ignored. Only the last tile to
    // leave stops the poll and clears hovering.
    if (found == m_states.end() || (*found)->shownBy == 0 || --(*found)->shownBy > 0)
        return;
    if ((*found)->watcher)
        (*found)->watcher->disappear();
    // Clears the hover and announces it, but only while the proof is still listed.
    setHovering(proofId, false);
}

bool ProofTilesModel::isPolling(const QString &proofId) const
{
    const TileState *tile = findState(proofId);
    return tile && tile->watcher && tile->watcher->isPolling();
}

QUrl ProofTilesModel::thumbnailUrl(const QString &proofId) const
{
    const Proof *shown = listed(proofId);
    return thumbnailUrl(proofId, shown ? shown->fileId : std::nullopt);
}

QUrl ProofTilesModel::thumbnailUrl(const QString &proofId, const std::optional<QString> &fileId) const
{
    // Checks the file system on every read of the role.
    const QString path = thumbnailPath(m_cachesFolder, fileId);
    // A missing file shows nothing, as an address that cannot be read would.
    if (!QFileInfo::exists(path))
        return {};
    QUrl url = QUrl::fromLocalFile(path);
    // A new address makes the image view load the file again instead of its cached miss.
    if (const TileState *tile = findState(proofId); tile && tile->thumbnailRevision > 0)
        url.setQuery(QStringLiteral("v=%1").arg(tile->thumbnailRevision));
    return url;
}

void ProofTilesModel::refreshUploadRule()
{
    // An empty model emits nothing, since row -1 has no index.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {UploadNewVersionEnabledRole});
}

QVariant ProofTilesModel::data(const QModelIndex &index, int role) const
{
    // Every role below DownloadProgressRole goes to the source list, so the source's own roles
    // must stay below that value.
    if (role < DownloadProgressRole)
        return QIdentityProxyModel::data(index, role);
    if (!m_proofs || !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    // The row's own record: a search of the list by id for every cell would make a refresh quadratic.
    const Proof &shown = m_proofs->proofAt(index.row());
    const QString &proofId = shown.id;
    switch (role) {
    case DownloadProgressRole: {
        const std::optional<double> percent = downloadProgress(proofId);
        return percent ? QVariant(*percent) : QVariant();
    }
    case HasDownloadProgressRole: return downloadProgress(proofId).has_value();
    case IsHoveringRole: return isHovering(proofId);
    case ThumbnailUrlRole: return thumbnailUrl(proofId, shown.fileId);
    // Without a rule function the button is reported as disabled.
    case UploadNewVersionEnabledRole: return m_uploadEnabled && m_uploadEnabled(shown);
    default: return {};
    }
}

QHash<int, QByteArray> ProofTilesModel::roleNames() const
{
    // The source's names come first, and the extra roles are added to them.
    QHash<int, QByteArray> names = m_proofs ? m_proofs->roleNames() : QHash<int, QByteArray>();
    names.insert(DownloadProgressRole, "downloadProgress");
    names.insert(HasDownloadProgressRole, "hasDownloadProgress");
    names.insert(IsHoveringRole, "isHovering");
    names.insert(ThumbnailUrlRole, "thumbnailUrl");
    names.insert(UploadNewVersionEnabledRole, "uploadNewVersionEnabled");
    return names;
}

ProofTilesModel::TileState &ProofTilesModel::state(const QString &proofId)
{
    // operator[] inserts a null pointer for a new id, which is then filled.
    std::shared_ptr<TileState> &tile = m_states[proofId];
    if (!tile)
        tile = std::make_shared<TileState>();
    return *tile;
}

const ProofTilesModel::TileState *ProofTilesModel::findState(const QString &proofId) const
{
    // value() returns a null pointer for an unknown id and inserts nothing.
    return m_states.value(proofId).get();
}

void ProofTilesModel::announce(const QString &proofId, const QList<int> &roles)
{
    const int row = rowOf(proofId);
    if (row >= 0)
        emit dataChanged(index(row, 0), index(row, 0), roles);
}

void ProofTilesModel::forgetGoneProofs()
{
    // Removing a state also destroys its watcher and that watcher's timer.
    m_states.removeIf([this](decltype(m_states)::iterator state) { return rowOf(state.key()) < 0; });
}
