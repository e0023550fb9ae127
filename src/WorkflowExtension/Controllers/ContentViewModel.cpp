/*
 * Lays out the signed-in split view and wires its panes to one shared Environment, which is built
 * first so both pane view-models can take it. The short constructor uses a QTimer scheduler and a
 * file-open probe. The long constructor takes injected ones, so appeared() can be driven without
 * waiting or touching the disk. appeared() starts the readiness timer and the privacy-database
 * probe, and a failed probe leads to the access alert.
 */
#include "WorkflowExtension/Controllers/ContentViewModel.h"

#include "WorkflowExtension/Components/Comments/CommentsPanelViewModel.h"
#include "WorkflowExtension/Components/Dashboard/DashboardViewModel.h"
#include "WorkflowExtension/Controllers/Environment.h"
#include "WorkflowExtension/Models/MainAppState.h"

#include "Halvane/Extensions/NSAlert.h"
#include "Platform/Log.h"
#include "Platform/Workspace.h"

#include <QFileInfo>
#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace {

// Fits QTimer::singleShot to the Scheduler signature; Qt drops the action if `context` is
// destroyed before the delay ends.
void singleShot(int delayMs, QObject *context, std::function<void()> action)
{
    QTimer::singleShot(delayMs, context, std::move(action));
}

// Readability is tested by actually opening the file read-only; the QFile closes it when it goes
// out of scope.
bool isReadable(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly);
}

} // namespace

// An unset variable gives an empty path, which appeared() counts as readable, so no alert is
// shown.
QString ContentViewModel::defaultPrivacyDatabase()
{
    return qEnvironmentVariable("QUORVELLA_PRIVACY_DATABASE");
}

ContentViewModel::ContentViewModel(const ExtensionServices &services, QObject *parent)
    : ContentViewModel(services, defaultPrivacyDatabase(), singleShot, isReadable, parent)
{
}

// The initializers run in declaration order, so m_environment exists before the panes dereference
// it. All three objects are children of this view-model.
ContentViewModel::ContentViewModel(const ExtensionServices &services, QString privacyDatabase, Scheduler scheduler,
                                   ReadableProbe readable, QObject *parent)
    : QObject(parent), m_services(services), m_environment(new Environment(services, this)),
      m_dashboard(new DashboardViewModel(*m_environment, this)),
      m_commentsPanel(new CommentsPanelViewModel(*m_environment, this)), m_privacyDatabase(std::move(privacyDatabase)),
      m_scheduler(std::move(scheduler)), m_readable(std::move(readable))
{
}

// The panes work on the environment: they go before it.
ContentViewModel::~ContentViewModel()
{
    // QObject's own cleanup deletes children in creation order, which would remove the environment
    // first; deleting the panes here reverses that.
    delete m_commentsPanel;
    delete m_dashboard;
}

// At or above the threshold the split is 70/30, e.g. 1200 gives {840, 360}. Below it the result is
// a fixed {700, 300}, even when that exceeds the view.
ContentViewModel::Widths ContentViewModel::idealWidths(double width)
{
    if (width >= widthThreshold)
        return {width * 0.7, width * 0.3};
    return {700, 300};
}

double ContentViewModel::dashboardWidth(double width, double dividerWidth, double chosen)
{
    // A negative `chosen` means the divider was never dragged, so the ideal split applies.
    const double preferred = chosen >= 0 ? chosen : idealWidths(width).dashboard;
    const double roomLeft = width - dividerWidth - paneMinimumWidth;
    // The max comes last, so the dashboard's minimum wins over fitting. Width 1200, divider 1,
    // chosen 1000: room is 899, giving 899. Width 500: room is 199, giving 300.
    return std::max(paneMinimumWidth, std::min(preferred, roomLeft));
}

void ContentViewModel::setChosenDashboardWidth(double width)
{
    // Exact comparison, so bindings only re-run on a real change.
    if (width == m_chosenDashboardWidth)
        return;
    m_chosenDashboardWidth = width;
    emit chosenDashboardWidthChanged();
}

void ContentViewModel::appeared()
{
    // Guarded pointer: if the state is deleted before the delay ends, the action finds it null and
    // does nothing, even with a scheduler that ignores its context.
    QPointer<MainAppState> state = m_environment->mainAppState();
    m_scheduler(readinessDelayMs, state, [state] {
        if (state)
            state->setIsReady(true);
    });
    // With no path or no injected probe there is nothing to test, and access counts as granted.
    const bool readable = m_privacyDatabase.isEmpty() || !m_readable || m_readable(m_privacyDatabase);
    Platform::printLine(QStringLiteral("isReadable ") + (readable ? QStringLiteral("true") : QStringLiteral("false")));
    if (!readable)
        QTimer::singleShot(0, this, &ContentViewModel::checkFullDiskAccess);
}

void ContentViewModel::checkFullDiskAccess()
{
    // The button's action captures the workspace reference rather than this, since the services
    // outlive the view-model.
    Platform::Workspace &workspace = m_services.workspace;
    Halvane::NSAlert::showAlert(
        QStringLiteral("Full Disk Access permissions required"),
        QStringLiteral("Quorvella requires access to Final Cut Pro files. Please enable this access in System "
                       "Settings > Privacy & Security > Full Disk Access.\n Click the + icon to add an "
                       "application, then locate and select Quorvella for Final Cut Pro."),
        Halvane::NSAlert::Style::critical, QStringLiteral("Cancel"), QStringLiteral("Open System Preferences"),
        [&workspace] {
            // Opens the security settings at the full-disk-access section.
            workspace.open(Platform::systemSettingsUrl(QStringLiteral("com.apple.preference.security"),
                                                       QStringLiteral("Privacy_AllFiles")));
        },
        false, std::nullopt, m_services.alerts, &m_services.standardDefaults);
}
