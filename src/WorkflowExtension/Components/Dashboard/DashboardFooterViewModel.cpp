/*
 * Footer view model for the dashboard. It reads the session store, the app state, the version
 * checker and the filter options, and re-emits their change signals as its own so that QML
 * bindings on its properties update. Its actions open the about page, post notifications, clear
 * the session, open the export dialog or fetch proofs again. The uploads list and the filters menu
 * are children it creates with itself as parent. The three Bindings passed in are flags it shares
 * with the dashboard and writes only in reload.
 */
#include "DashboardFooterViewModel.h"

#include "FilterOptions.h"
#include "FiltersMenuViewModel.h"
#include "ProofsModel.h"
#include "UploadsInProgress.h"

#include "WorkflowExtension/Controllers/AppVersionChecker.h"
#include "WorkflowExtension/Controllers/ExportDialogController.h"
#include "WorkflowExtension/Controllers/ExtensionServices.h"
#include "WorkflowExtension/Models/MainAppState.h"

#include "Halvane/Models/SessionStore.h"
#include "Halvane/ProofService.h"
#include "Platform/Deployment.h"
#include "Platform/DistributedNotificationCenter.h"
#include "Platform/Workspace.h"
#include "Platform/VisibleText.h"

DashboardFooterViewModel::DashboardFooterViewModel(const ExtensionServices &services, MainAppState &mainAppState,
                                                   AppVersionChecker &appVersionChecker, ProofsModel &proofsModel,
                                                   FilterOptions &filterOptions,
                                                   Halvane::Binding<bool> proofsReloaded,
                                                   Halvane::Binding<bool> isLoadingProofs,
                                                   Halvane::Binding<bool> proofsLoadFailed, QObject *parent)
    : QObject(parent), m_services(services), m_mainAppState(mainAppState), m_appVersionChecker(appVersionChecker),
      m_proofsModel(proofsModel), m_filterOptions(filterOptions), m_proofsReloaded(std::move(proofsReloaded)),
      m_isLoadingProofs(std::move(isLoadingProofs)), m_proofsLoadFailed(std::move(proofsLoadFailed)),
      m_uploads(new UploadsInProgress(services.appGroupDefaults, this)),
      m_filtersMenu(new FiltersMenuViewModel(filterOptions, this))
{
    // A session change alters both the e-mail and whether uploading is allowed, so it drives two
    // signals.
    connect(&services.sessionStore, &Halvane::SessionStore::sessionChanged, this,
            &DashboardFooterViewModel::sessionChanged);
    connect(&services.sessionStore, &Halvane::SessionStore::sessionChanged, this,
            &DashboardFooterViewModel::uploadNewProofEnabledChanged);
    connect(&mainAppState, &MainAppState::isReadyChanged, this,
            &DashboardFooterViewModel::uploadNewProofEnabledChanged);
    connect(&appVersionChecker, &AppVersionChecker::newVersionAvailableChanged, this,
            &DashboardFooterViewModel::newVersionAvailableChanged);
    // The badge depends only on status, order and reverse order, so folder or search changes do
    // not re-emit it.
    for (const auto changed : {&FilterOptions::statusChanged, &FilterOptions::orderChanged,
                               &FilterOptions::reverseOrderChanged})
        connect(&filterOptions, changed, this, &DashboardFooterViewModel::filterBadgeVisibleChanged);
}

QString DashboardFooterViewModel::emailText() const
{
    const auto &session = m_services.sessionStore.session();
    return session ? Platform::visibleText(session->user.email) : QStringLiteral("Unknown");
}

QString DashboardFooterViewModel::versionText() const
{
    const QString version = m_services.shortVersion;
    return u'v' + (version.isEmpty() ? QStringLiteral("Unknown") : version);
}

bool DashboardFooterViewModel::newVersionAvailable() const
{
    return m_appVersionChecker.newVersionAvailable();
}

QString DashboardFooterViewModel::updateText() const
{
    return newVersionAvailable() ? QStringLiteral("Update Available") : QStringLiteral("Up to date");
}

bool DashboardFooterViewModel::disableUploadNewProof() const
{
    return !m_services.sessionStore.session().has_value();
}

bool DashboardFooterViewModel::uploadNewProofEnabled() const
{
    return m_mainAppState.isReady() && !disableUploadNewProof();
}

bool DashboardFooterViewModel::filterBadgeVisible() const
{
    return m_filterOptions.status().has_value() || m_filterOptions.order() != Halvane::ProofOrderingEnum::priority ||
           m_filterOptions.reverseOrder();
}

void DashboardFooterViewModel::aboutQuorvella()
{
    m_services.workspace.open(Platform::Deployment::aboutPageUrl());
}

void DashboardFooterViewModel::installShareDestination()
{
    m_services.notifications.post(QStringLiteral("installShareDestination"), QStringLiteral("true"));
}

void DashboardFooterViewModel::logout()
{
    // When the store reports the change, the connections made in the constructor refresh the
    // e-mail text and the upload state.
    m_services.sessionStore.setSession(std::nullopt);
}

void DashboardFooterViewModel::downloadUpdate()
{
    // Checked again here, so a call while no newer version is known posts nothing.
    if (m_appVersionChecker.newVersionAvailable())
        m_services.notifications.post(QStringLiteral("downloadUpdate"), m_appVersionChecker.upToDateVersion());
}

void DashboardFooterViewModel::uploadNewProof()
{
    // Uses the same test as the property, so a call while not ready or signed out does nothing.
    if (uploadNewProofEnabled())
        ExportDialogController::postExportDialogNotification(std::nullopt);
}

void DashboardFooterViewModel::reload()
{
    // A reload during a running fetch returns at once without fetching.
    if (m_isLoadingProofs.get())
        return;
    // The flags change before the request, so the view shows loading, and not the previous
    // reload's success, while it runs.
    m_isLoadingProofs.set(true);
    m_proofsReloaded.set(false);
    // Folder and search are copied now, and the answer is stored and filtered for them even if
    // they change meanwhile. Status, order and reverse order are read when the answer arrives.
    const FolderOption folder = m_filterOptions.selectedFolder();
    const QString searchText = m_filterOptions.searchText();
    m_services.proofService.fetchProofsInFolder(
        this, int(folder.id),
        [this, folder, searchText](const QList<Halvane::Proof> &proofs) {
            // The whole list is stored for the folder before filtering; then loading ends and
            // success is raised last.
            m_proofsModel.setProofsList(folder.id, proofs);
            m_proofsModel.filterProofs(folder, searchText, m_filterOptions.status(), m_filterOptions.order(),
                                       m_filterOptions.reverseOrder());
            m_proofsLoadFailed.set(false);
            m_isLoadingProofs.set(false);
            m_proofsReloaded.set(true);
        },
        // The service has printed why; the dashboard becomes usable again with the lists it had,
        // and says the reload failed.
        [this](const Halvane::Error &) {
            // proofsReloaded stays false and the model keeps its lists.
            m_proofsLoadFailed.set(true);
            m_isLoadingProofs.set(false);
        });
}
