#pragma once

#include "WorkflowExtension/Components/ProofCard/ThumbnailWatcher.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

class DashboardViewModel;
class ProofTileActions;
class ProofTilesModel;

// The proof grid: loads every folder when it appears, prefetches thumbnails in the background
// whenever the folder lists change, selects a tapped proof and reloads it and its workflow, tells
// the view where to scroll, and words the empty grid. Its tiles and their actions hang off it; they
// work on the dashboard's proofs and the environment's state, so when either of those goes first,
// the tiles and actions go with it (the view is told through `tiles`). QML makes it with its
// dashboard, and it sets itself up as that is written.
class InboxViewModel : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_MOC_INCLUDE("DashboardViewModel.h")
    Q_MOC_INCLUDE("WorkflowExtension/Components/ProofCard/ProofTilesModel.h")
    // Written once, at creation.
    Q_PROPERTY(DashboardViewModel *dashboard READ dashboard WRITE setDashboard NOTIFY dashboardChanged REQUIRED FINAL)
    Q_PROPERTY(ProofTilesModel *tiles READ tiles NOTIFY dashboardChanged FINAL)
    Q_PROPERTY(QString emptyFilterMessage READ emptyFilterMessage NOTIFY emptyFilterMessageChanged FINAL)
    // Said in the grid's place, or above the proofs kept, while the last load of the proofs failed;
    // empty otherwise.
    Q_PROPERTY(QString failureMessage READ failureMessage NOTIFY failureMessageChanged FINAL)

public:
    static constexpr int minimumColumnWidth = 200;
    static constexpr int columnSpacing = 8;

    explicit InboxViewModel(QObject *parent = nullptr);
    InboxViewModel(DashboardViewModel &dashboard, PollTimerFactory timers, QObject *parent = nullptr);
    ~InboxViewModel() override;

    DashboardViewModel *dashboard() const { return m_dashboard; }
    // Taken once, before completion; a later write is refused with a warning.
    void setDashboard(DashboardViewModel *dashboard);

    void classBegin() override {}
    void componentComplete() override;

    ProofTilesModel *tiles() const { return m_tiles; }
    ProofTileActions *actions() const { return m_actions; }

    // As many columns as fit in the grid's `width` (inside its padding), each at least 200 wide
    // with 8 between them; at least one.
    Q_INVOKABLE static int columnCount(qreal width);

    // Why the grid is empty: the folder has no proofs at all (worded per folder), or none passes
    // the filters or the search.
    QString emptyFilterMessage() const;
    QString failureMessage() const;

    // The grid appeared: every folder is loaded again.
    Q_INVOKABLE void appear();
    // Selects the proof at once (and forgets the previous proof's workflow), then reloads it and
    // its workflow; answers for a proof the user has since left are dropped, failures are printed.
    Q_INVOKABLE void handleProofCardTap(const QString &proofId);

    Q_INVOKABLE void download(const QString &proofId);
    Q_INVOKABLE void openProofPage(const QString &proofId);
    Q_INVOKABLE void requestNewVersion(const QString &proofId);

    // The prefetch passes under way; tests wait for them.
    void waitForPrefetch();

signals:
    void dashboardChanged();
    void emptyFilterMessageChanged();
    void failureMessageChanged();
    // The first tile goes to the top.
    void scrollToTop();
    // The tile of that row goes to the top.
    void scrollToRow(int row);

private:
    void setUp();
    void tearDown();
    void getThumbnails();
    void seeProofsReloaded();

    QPointer<DashboardViewModel> m_dashboard;
    PollTimerFactory m_timers;
    ProofTilesModel *m_tiles = nullptr;
    ProofTileActions *m_actions = nullptr;
    QList<QFuture<void>> m_prefetches;
    quint64 m_tap = 0;
    bool m_complete = false;
};
