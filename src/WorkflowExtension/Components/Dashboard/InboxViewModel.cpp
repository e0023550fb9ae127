/*
 * Drives the inbox grid. It gets the dashboard either from the constructor or through the QML
 * property, then builds the tile actions and tile model and wires the dashboard's signals to its
 * messages, scroll requests and thumbnail prefetch. m_tiles also marks whether the model is live:
 * the public entry points check it, and tearDown clears it when the dashboard or the environment
 * goes away. A tap loads the full proof and its workflow, and a tap counter drops answers for any
 * tap but the latest. Thumbnail passes run on the global thread pool, and their futures are kept
 * so the destructor can wait for them.
 */
#include "InboxViewModel.h"

#include "DashboardViewModel.h"
#include "FilterOptions.h"
#include "ProofsModel.h"
#include "ThumbnailPrefetch.h"

#include "WorkflowExtension/Components/GivenOnce.h"
#include "WorkflowExtension/Components/ProofCard/ProofTileActions.h"
#include "WorkflowExtension/Components/ProofCard/ProofTilesModel.h"
#include "WorkflowExtension/Controllers/Environment.h"
#include "WorkflowExtension/Models/MainAppState.h"
#include "WorkflowExtension/Models/SelectedProofModel.h"

#include "Halvane/Models/SessionStore.h"
#include "Halvane/ProofService.h"
#include "Platform/Log.h"

#include <QPromise>
#include <QThreadPool>

#include <cmath>

using Halvane::Proof;

// Used from QML: the dashboard comes later through setDashboard, and the poll timers are the
// system ones.
InboxViewModel::InboxViewModel(QObject *parent) : QObject(parent), m_timers(systemPollTimers()) {}

// Marked complete at once, since there is no QML completion to wait for; setUp runs with the
// dashboard already set.
InboxViewModel::InboxViewModel(DashboardViewModel &dashboard, PollTimerFactory timers, QObject *parent)
    : QObject(parent), m_dashboard(&dashboard), m_timers(std::move(timers)), m_complete(true)
{
    setUp();
}

InboxViewModel::~InboxViewModel()
{
    // A pass calls the service, which outlives this model but not necessarily the pass.
    waitForPrefetch();
}

void InboxViewModel::setDashboard(DashboardViewModel *dashboard)
{
    if (!writeGivenOnce(this, m_complete || m_dashboard, m_dashboard, dashboard, "dashboard"))
        return;
    // At once, not at completion: a grid view given its tiles after it has completed starts
    // with no current tile.
    setUp();
}

void InboxViewModel::componentComplete()
{
    m_complete = true;
    if (!m_dashboard)
        warnMissingDependency(this, "dashboard");
}

void InboxViewModel::setUp()
{
    DashboardViewModel *dashboard = m_dashboard;
    Environment &environment = *dashboard->environment();
    const ExtensionServices &services = environment.services();
    ProofsModel &proofs = *dashboard->proofsModel();
    FilterOptions &options = *dashboard->filterOptions();

    // The progress callback writes to m_tiles, which is set on the next statement; downloads start
    // only through download(), which checks m_tiles first.
    m_actions = new ProofTileActions(
        services, *environment.mainAppState(),
        [this](const QString &proofId, std::optional<double> percent) { m_tiles->setDownloadProgress(proofId, percent); },
        this);
    // The tiles show the proofs model's filtered list and ask the actions whether a proof's
    // upload-new-version entry is enabled, so the actions have to exist first.
    m_tiles = new ProofTilesModel(*proofs.filtered(), services.cachesFolder, m_timers,
                                  [this](const Proof &proof) { return m_actions->uploadNewVersionEnabled(proof); }, this);

    // The upload rule depends on the session and on the main app being ready, so a change to
    // either one refreshes it.
    connect(&services.sessionStore, &Halvane::SessionStore::sessionChanged, m_tiles, &ProofTilesModel::refreshUploadRule);
    connect(environment.mainAppState(), &MainAppState::isReadyChanged, m_tiles, &ProofTilesModel::refreshUploadRule);

    // Each change of the lists starts a new thumbnail pass over all folders.
    connect(&proofs, &ProofsModel::proofsListsChanged, this, &InboxViewModel::getThumbnails);
    connect(&proofs, &ProofsModel::proofsListsChanged, this, &InboxViewModel::emptyFilterMessageChanged);
    connect(&options, &FilterOptions::selectedFolderChanged, this, &InboxViewModel::emptyFilterMessageChanged);
    connect(&options, &FilterOptions::searchTextChanged, this, &InboxViewModel::emptyFilterMessageChanged);
    // The dashboard re-filters on the same change and was connected first: the list is new here.
    connect(&options, &FilterOptions::triggerChanged, this, [this, &proofs] {
        if (proofs.hasFilteredProofs())
            emit scrollToTop();
    });
    connect(dashboard, &DashboardViewModel::proofsLoadFailedChanged, this, &InboxViewModel::failureMessageChanged);
    connect(dashboard, &QObject::destroyed, this, &InboxViewModel::tearDown);
    connect(&environment, &QObject::destroyed, this, &InboxViewModel::tearDown);
    connect(dashboard, &DashboardViewModel::proofsReloadedChanged, this, &InboxViewModel::seeProofsReloaded);
    connect(dashboard, &DashboardViewModel::isLoadingProofsChanged, this, &InboxViewModel::seeProofsReloaded);
    connect(&proofs, &ProofsModel::filteredProofsChanged, this, &InboxViewModel::seeProofsReloaded);
    // Lets the view rebind to the new tiles and read both messages now that a dashboard is
    // present.
    emit dashboardChanged();
    emit emptyFilterMessageChanged();
    emit failureMessageChanged();
}

// Runs while the dashboard or the environment is being destroyed, before their children go.
void InboxViewModel::tearDown()
{
    if (!m_tiles)
        return;
    // The unique_ptrs delete the tiles and actions when this function returns, after the signals
    // below. The members are cleared before the emits, so readers find no tiles and empty
    // messages.
    std::unique_ptr<ProofTilesModel> tiles(m_tiles);
    std::unique_ptr<ProofTileActions> actions(m_actions);
    m_tiles = nullptr;
    m_actions = nullptr;
    emit dashboardChanged(); // the view lets the tiles go before they are deleted
    emit emptyFilterMessageChanged();
    emit failureMessageChanged();
}

int InboxViewModel::columnCount(qreal width)
{
    // Fits as many columns as the minimum width allows, with a spacing between each pair: n widths
    // plus n−1 spacings must fit in the width. For example, with a minimum of 200 and spacing of
    // 16, a width of 632 gives floor(648 / 216) = 3. A narrow width still gets one column.
    const int columns = int(std::floor((width + columnSpacing) / (minimumColumnWidth + columnSpacing)));
    return std::max(columns, 1);
}

QString InboxViewModel::emptyFilterMessage() const
{
    if (!m_tiles)
        return {};
    const ProofLists &lists = m_dashboard->proofsModel()->proofsLists();
    const FilterOptions &options = *m_dashboard->filterOptions();
    const FolderOption folder = options.selectedFolder();
    // A folder id without a list is taken as a folder without proofs.
    if (folder.id < 0 || folder.id >= lists.size() || lists.at(folder.id).isEmpty()) {
        // Folders are told apart by name here; any other name, Inbox included, gets the inbox
        // text.
        if (folder.name == u"Outbox")
            return QStringLiteral("There are no proofs waiting to be sent out right now.");
        if (folder.name == u"Sent")
            return QStringLiteral("You haven\u2019t got any proofs out being reviewed right now.");
        return QStringLiteral("There are no proofs you need to action right now.");
    }
    // The folder does have proofs, so an empty grid comes from the status filter or the search.
    return options.searchText().isEmpty() ? QStringLiteral("No proofs match your filters.")
                                           : QStringLiteral("No proofs match your search.");
}

QString InboxViewModel::failureMessage() const
{
    if (!m_tiles || !m_dashboard->proofsLoadFailed())
        return {};
    // The footer's reload is the way to try again.
    return QStringLiteral("The proofs could not be loaded. Reload to try again.");
}

void InboxViewModel::appear()
{
    if (m_tiles)
        m_dashboard->loadAllProofs();
}

void InboxViewModel::handleProofCardTap(const QString &proofId)
{
    if (!m_tiles)
        return;
    const std::optional<Proof> tapped = m_tiles->proof(proofId);
    if (!tapped)
        return;
    Environment &environment = *m_dashboard->environment();
    Halvane::ProofService &service = environment.services().proofService;
    // The answers may come after the selection's or the proofs' owner has gone.
    const QPointer<SelectedProofModel> selection = environment.selectedProofModel();
    const QPointer<ProofsModel> proofs = m_dashboard->proofsModel();

    // Each tap takes a new number; the answers carry that number and are dropped once a later tap
    // has happened.
    const quint64 tap = ++m_tap;
    // The selection shows the tapped proof at once and clears the previous workflow until this
    // proof's workflow arrives.
    selection->setProof(*tapped);
    selection->setProofWorkflow(std::nullopt);

    service.loadProof(
        this, tapped->id,
        [this, tap, selection, proofs](const Proof &reloaded) {
            if (tap != m_tap || !selection)
                return;
            selection->setProof(reloaded);
            if (!proofs)
                return;
            // The reloaded proof replaces its entry in the filtered list by id, so the tile keeps
            // its row; a proof that is no longer shown is not put back.
            QList<Proof> filtered = proofs->filteredProofs();
            const auto entry = std::find_if(filtered.begin(), filtered.end(),
                                            [&](const Proof &proof) { return proof.id == reloaded.id; });
            if (entry == filtered.end())
                return;
            *entry = reloaded;
            proofs->setFilteredProofs(filtered);
        },
        [](const Halvane::Error &error) { Platform::printLine(QStringLiteral("Error loading proof: ") + error.description()); });
    // Until its workflow has loaded, the proof's Done rule holds Done disabled.
    if (tapped->workflowId)
        service.loadWorkflow(
            this, *tapped->workflowId,
            [this, tap, selection](const Halvane::Workflow &workflow) {
                // Same tap and selection checks as the proof's answer, so a late workflow never
                // lands on a later selection.
                if (tap == m_tap && selection)
                    selection->setProofWorkflow(workflow);
            },
            [](const Halvane::Error &error) {
                Platform::printLine(QStringLiteral("Error loading workflow: ") + error.description());
            });
}

void InboxViewModel::download(const QString &proofId)
{
    // Nothing happens unless the tile is known and the proof allows a download.
    if (const std::optional<Proof> proof = m_tiles ? m_tiles->proof(proofId) : std::nullopt; proof && proof->canDownload)
        m_actions->download(*proof);
}

void InboxViewModel::openProofPage(const QString &proofId)
{
    if (const std::optional<Proof> proof = m_tiles ? m_tiles->proof(proofId) : std::nullopt)
        m_actions->openProofPage(*proof);
}

void InboxViewModel::requestNewVersion(const QString &proofId)
{
    if (const std::optional<Proof> proof = m_tiles ? m_tiles->proof(proofId) : std::nullopt)
        m_actions->requestNewVersion(*proof);
}

void InboxViewModel::getThumbnails()
{
    const ExtensionServices &services = m_dashboard->environment()->services();
    // Finished passes are removed first, so the list holds only passes that may still be running.
    m_prefetches.removeIf([](const QFuture<void> &pass) { return pass.isFinished(); });
    auto promise = std::make_shared<QPromise<void>>();
    m_prefetches.append(promise->future());
    promise->start();
    // The pass gets its own copies of the lists and the cache folder, so later list changes don't
    // touch it. The service is captured by reference, which is why the destructor waits.
    QThreadPool::globalInstance()->start(
        [promise, lists = m_dashboard->proofsModel()->proofsLists(), folder = services.cachesFolder,
         &service = services.proofService] {
            prefetchThumbnails(lists, folder, service);
            promise->finish();
        });
}

void InboxViewModel::waitForPrefetch()
{
    // Blocks the calling thread until every kept pass has finished.
    for (QFuture<void> &pass : m_prefetches)
        pass.waitForFinished();
    m_prefetches.clear();
}

// The flag counts only while the grid shows its list; until then it stays raised.
void InboxViewModel::seeProofsReloaded()
{
    // Three signals call this: the reloaded flag, the loading flag and the filtered list. So it
    // runs again once the reload is done, loading is over and the list has rows.
    if (!m_tiles || !m_dashboard->proofsReloaded() || m_dashboard->isLoadingProofs())
        return;
    ProofsModel &proofs = *m_dashboard->proofsModel();
    if (!proofs.hasFilteredProofs())
        return;
    // Lowered only once the filtered list has rows, so the scroll below has a row to go to.
    m_dashboard->setProofsReloaded(false);
    const SelectedProofModel &selection = *m_dashboard->environment()->selectedProofModel();
    if (!selection.hasProof())
        return;
    // A selected proof that isn't among the tiles gets no scroll request.
    if (const int row = m_tiles->rowOf(selection.proofId()); row >= 0)
        emit scrollToRow(row);
}
