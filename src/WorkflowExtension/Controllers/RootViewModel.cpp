/*
 * Starts error reporting (when a starter is supplied) and the container program, then keeps the
 * panel's phase in step with the proof service's readiness and the session store. updatePhase is
 * the one place where the phase and the split view's model change: it recomputes the phase from
 * both services and acts only when it differs. sessionChanged arrives queued, posts "userLogout"
 * only on a real change to no session, and then lets updatePhase decide. logout only clears the
 * store, which then takes that same path.
 */
#include "WorkflowExtension/Controllers/RootViewModel.h"

#include <QPointer>

#include "WorkflowExtension/Components/LandingPage/LandingPageViewModel.h"
#include "WorkflowExtension/Controllers/ContentViewModel.h"
#include "WorkflowExtension/Controllers/ExtensionServices.h"

#include "Halvane/Models/SessionStore.h"
#include "Halvane/ProofService.h"
#include "Platform/Deployment.h"
#include "Platform/DistributedNotificationCenter.h"
#include "Platform/ErrorReporting.h"
#include "Platform/Log.h"

// The observed session starts as the store's session at construction, so the first sessionChanged
// compares against that state.
RootViewModel::RootViewModel(const ExtensionServices &services, QObject *parent)
    : QObject(parent), m_services(services), m_landingPage(new LandingPageViewModel(services, this)),
      m_observedSession(services.sessionStore.session())
{
    // An empty starter skips error reporting entirely; the options are built only when it can be
    // used.
    if (m_services.startErrorReporting) {
        Platform::ErrorReporting::Options options;
        options.dsn = Platform::Deployment::errorReportUrl();
        options.debug = false;
        options.enableAppHangTracking = false;
        options.tracesSampleRate = 1.0;
        options.profilesSampleRate = 1.0;
        // Reports are tagged with the plug-in's version text.
        options.release = m_services.shortVersion;
        m_services.startErrorReporting(options);
    }
    // The launch finishes asynchronously; its outcome is only logged and does not affect the
    // phase.
    launchContainerApplication();

    connect(&m_services.proofService, &Halvane::ProofService::initializedChanged, this, &RootViewModel::updatePhase);
    // Queued: a sign-in arrives from inside the sign-in page, which the switch removes.
    connect(&m_services.sessionStore, &Halvane::SessionStore::sessionChanged, this, &RootViewModel::sessionChanged,
            Qt::QueuedConnection);
    // While the proof service is not yet initialized, this computes Loading, which equals the
    // initial m_phase, so nothing is emitted.
    updatePhase();
}

RootViewModel::~RootViewModel() = default;

void RootViewModel::launchContainerApplication()
{
    const QString container = Platform::Deployment::suiteIdentifier();
    // The container of a panel closed just before still holds the name while it ends: this panel
    // needs a container of its own.
    m_services.launcher.afterEndingOwner(container, [self = QPointer<RootViewModel>(this),
                                                     container](const std::optional<QString> &ended) {
        // The callback can run after the model is gone; the QPointer turns it into a no-op then.
        if (!self)
            return;
        // A value here is the error text from waiting for the earlier owner to end; nothing is
        // launched then.
        if (ended) {
            Platform::printLine(QStringLiteral("Error opening Quorvella for Final Cut Pro: ") + *ended);
            return;
        }
        ApplicationLauncher &launcher = self->m_services.launcher;
        // A container that is already running is left alone, so no second copy is started.
        if (launcher.isRunning(container))
            return;
        const QString program = launcher.urlForApplication(container);
        // An empty location means the program was not found, and the launch is skipped without a
        // log line.
        if (program.isEmpty())
            return;
        launcher.openApplication(program, container, [](const std::optional<QString> &error) {
            if (error)
                Platform::printLine(QStringLiteral("Error opening Quorvella for Final Cut Pro: ") + *error);
            else
                Platform::printLine(QStringLiteral("Opened Quorvella for Final Cut Pro"));
        });
    });
}

void RootViewModel::sessionChanged()
{
    const std::optional<Halvane::Session> &session = m_services.sessionStore.session();
    // Only a real change counts: the store announces every write, equal ones too.
    if (session != m_observedSession) {
        m_observedSession = session;
        // Only the move to no session is announced; a sign-in posts nothing.
        if (!session)
            m_services.notifications.post(QStringLiteral("userLogout"));
    }
    // Called even when the session is unchanged; updatePhase returns early by itself when the
    // phase is the same.
    updatePhase();
}

void RootViewModel::updatePhase()
{
    Phase phase = Phase::Loading;
    if (m_services.proofService.initialized())
        phase = m_services.sessionStore.session() ? Phase::SignedIn : Phase::SignedOut;
    // An equal phase keeps the current model, so a switch from one session directly to another,
    // SignedIn to SignedIn, keeps the same ContentViewModel.
    if (phase == m_phase)
        return;
    ContentViewModel *previous = m_content;
    // The new model is in place before phaseChanged, so views that read content during the signal
    // see it.
    m_content = phase == Phase::SignedIn ? new ContentViewModel(m_services, this) : nullptr;
    m_phase = phase;
    emit phaseChanged();
    // After the views have let go of it.
    if (previous)
        previous->deleteLater();
}

void RootViewModel::logout()
{
    // The store then announces the write, and the queued sessionChanged posts "userLogout" and
    // moves the phase to SignedOut.
    m_services.sessionStore.setSession(std::nullopt);
}
