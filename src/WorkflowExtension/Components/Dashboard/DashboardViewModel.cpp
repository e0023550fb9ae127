/*
 * Builds the dashboard's shared state. It makes the proofs model and the filter options as its
 * children, and gives the header and footer view-models references to them, so both work on the
 * same lists and choices. Each of the three flag setters emits only when the value really changes.
 * Filtering happens only when a signal asks for it.
 */
#include "DashboardViewModel.h"

#include "DashboardFooterViewModel.h"
#include "DashboardHeaderViewModel.h"
#include "FilterOptions.h"
#include "ProofsModel.h"

#include "WorkflowExtension/Controllers/Environment.h"

#include "Halvane/ProofService.h"

DashboardViewModel::DashboardViewModel(Environment &environment, QObject *parent)
    : QObject(parent), m_environment(environment), m_proofsModel(new ProofsModel(this)),
      m_filterOptions(new FilterOptions(this))
{
    // These two connections are made before the header and footer exist, so refilter runs ahead of
    // their handlers for the same signals.
    connect(m_proofsModel, &ProofsModel::proofsListsChanged, this, &DashboardViewModel::refilter);
    connect(m_filterOptions, &FilterOptions::triggerChanged, this, &DashboardViewModel::refilter);
    const ExtensionServices &services = environment.services();
    m_header = new DashboardHeaderViewModel(services.proofService, services.workspace, *m_proofsModel,
                                            *m_filterOptions, this);
    // The footer gets each flag as a getter and setter pair, so its writes go through these
    // setters and their change signals.
    m_footer = new DashboardFooterViewModel(
        services, *environment.mainAppState(), *environment.appVersionChecker(), *m_proofsModel, *m_filterOptions,
        {[this] { return m_proofsReloaded; }, [this](const bool &value) { setProofsReloaded(value); }},
        {[this] { return m_isLoadingProofs; }, [this](const bool &value) { setIsLoadingProofs(value); }},
        {[this] { return m_proofsLoadFailed; }, [this](const bool &value) { setProofsLoadFailed(value); }}, this);
}

void DashboardViewModel::setIsLoadingProofs(bool loading)
{
    if (loading == m_isLoadingProofs)
        return;
    m_isLoadingProofs = loading;
    emit isLoadingProofsChanged();
}

void DashboardViewModel::setProofsReloaded(bool reloaded)
{
    if (reloaded == m_proofsReloaded)
        return;
    m_proofsReloaded = reloaded;
    emit proofsReloadedChanged();
}

void DashboardViewModel::setProofsLoadFailed(bool failed)
{
    if (failed == m_proofsLoadFailed)
        return;
    m_proofsLoadFailed = failed;
    emit proofsLoadFailedChanged();
}

void DashboardViewModel::loadAllProofs()
{
    setIsLoadingProofs(true);
    // The lists are replaced only on success; the failure callback leaves them alone. The failed
    // flag is set before the loading flag drops, so a listener of isLoadingProofsChanged already
    // sees the outcome.
    m_environment.services().proofService.loadAllProofs(
        this,
        [this](const QList<QList<Halvane::Proof>> &lists) {
            m_proofsModel->setProofsLists(lists);
            setProofsLoadFailed(false);
            setIsLoadingProofs(false);
        },
        [this](const Halvane::Error &) {
            setProofsLoadFailed(true);
            setIsLoadingProofs(false);
        });
}

void DashboardViewModel::refilter()
{
    m_proofsModel->filterProofs(*m_filterOptions);
}
