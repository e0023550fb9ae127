#pragma once

#include "ThumbnailWatcher.h"

#include "Halvane/Models/Proof.h"

#include <QHash>
#include <QIdentityProxyModel>
#include <QPointer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

class ProofListModel;

// The grid's tiles: the filtered proofs (keyed rows of ProofListModel) with each tile's own state,
// kept here by proof id so that a tile scrolled away and built again finds it: the download's
// percentage, the pointer over it, and its thumbnail poll. A tile's state goes when its proof
// leaves the list. The rows belong to the dashboard's proofs model: once they are gone the tiles
// model is empty. Main thread only.
class ProofTilesModel : public QIdentityProxyModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the proof grid")

public:
    enum Role {
        DownloadProgressRole = Qt::UserRole + 100, // percent, or undefined while nothing downloads
        HasDownloadProgressRole,
        IsHoveringRole,
        ThumbnailUrlRole, // none while the file is missing; changes when a poll finds it, so it is read again
        UploadNewVersionEnabledRole,
    };

    // `uploadEnabled` decides UploadNewVersionEnabledRole; call refreshUploadRule() when its inputs change.
    ProofTilesModel(ProofListModel &proofs, QString cachesFolder, PollTimerFactory timers,
                    std::function<bool(const Halvane::Proof &)> uploadEnabled, QObject *parent = nullptr);
    ~ProofTilesModel() override;

    std::optional<Halvane::Proof> proof(const QString &proofId) const;
    int rowOf(const QString &proofId) const;

    std::optional<double> downloadProgress(const QString &proofId) const;
    // Writes nothing for a proof that is not in the list.
    void setDownloadProgress(const QString &proofId, std::optional<double> percent);

    bool isHovering(const QString &proofId) const;
    Q_INVOKABLE void setHovering(const QString &proofId, bool hovering);

    // A tile shows the proof (it polls for a missing thumbnail) or no longer does (once no tile
    // shows it, the poll stops and the pointer is no longer over it). While the grid rebinds its
    // tiles, two of them can show one proof for a moment: the calls are counted.
    Q_INVOKABLE void tileAppeared(const QString &proofId);
    Q_INVOKABLE void tileDisappeared(const QString &proofId);
    bool isPolling(const QString &proofId) const;

    QUrl thumbnailUrl(const QString &proofId) const;
    void refreshUploadRule();

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    // The listed record of a proof, in place; null when the list has none.
    const Halvane::Proof *listed(const QString &proofId) const;

    struct TileState
    {
        std::optional<double> downloadProgress;
        bool hovering = false;
        int thumbnailRevision = 0;
        int shownBy = 0; // tiles
        std::unique_ptr<ThumbnailWatcher> watcher;
    };

    QUrl thumbnailUrl(const QString &proofId, const std::optional<QString> &fileId) const;
    TileState &state(const QString &proofId);
    const TileState *findState(const QString &proofId) const;
    void announce(const QString &proofId, const QList<int> &roles);
    void forgetGoneProofs();

    QPointer<ProofListModel> m_proofs;
    QString m_cachesFolder;
    PollTimerFactory m_timers;
    std::function<bool(const Halvane::Proof &)> m_uploadEnabled;
    QHash<QString, std::shared_ptr<TileState>> m_states;
};
