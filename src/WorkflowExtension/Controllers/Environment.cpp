/*
 * Builds the state objects of one sign-in as children of the environment, so they all go with it.
 * The reply drafts take the selected-proof model, which is why it is created before them.
 */
#include "WorkflowExtension/Controllers/Environment.h"

#include "WorkflowExtension/Components/Comments/Reply/ReplyDrafts.h"
#include "WorkflowExtension/Controllers/AppVersionChecker.h"
#include "WorkflowExtension/Models/MainAppState.h"
#include "WorkflowExtension/Models/SelectedProofModel.h"
#include "WorkflowExtension/Models/UsersInComments.h"

#include "Platform/Deployment.h"

// The version checker gets the services' network, the extension's short version and the
// deployment's update host.
Environment::Environment(const ExtensionServices &services, QObject *parent)
    : QObject(parent), m_services(services), m_selectedProofModel(new SelectedProofModel(this)),
      m_usersInComments(new UsersInComments(this)), m_mainAppState(new MainAppState(this)),
      m_appVersionChecker(new AppVersionChecker(services.network, services.shortVersion,
                                                Platform::Deployment::updateHostUrl(), this)),
      m_replyDrafts(new ReplyDrafts(m_selectedProofModel, this))
{
}
