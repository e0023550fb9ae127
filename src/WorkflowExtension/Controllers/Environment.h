#pragma once

#include "WorkflowExtension/Controllers/ExtensionServices.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

class AppVersionChecker;
class MainAppState;
class ReplyDrafts;
class SelectedProofModel;
class UsersInComments;

// What every view below the split view reads: the services and the app-wide state objects of one
// sign-in. Made by the split view, fresh for each sign-in; QML views take it as a required property
// and hand it down.
class Environment : public QObject
{
    Q_OBJECT
    Q_MOC_INCLUDE("WorkflowExtension/Controllers/AppVersionChecker.h")
    Q_MOC_INCLUDE("WorkflowExtension/Models/MainAppState.h")
    Q_MOC_INCLUDE("WorkflowExtension/Models/SelectedProofModel.h")
    Q_MOC_INCLUDE("WorkflowExtension/Models/UsersInComments.h")
    QML_ELEMENT
    QML_UNCREATABLE("Made by the split view")
    Q_PROPERTY(SelectedProofModel *selectedProofModel READ selectedProofModel CONSTANT FINAL)
    Q_PROPERTY(UsersInComments *usersInComments READ usersInComments CONSTANT FINAL)
    Q_PROPERTY(MainAppState *mainAppState READ mainAppState CONSTANT FINAL)
    Q_PROPERTY(AppVersionChecker *appVersionChecker READ appVersionChecker CONSTANT FINAL)

public:
    // Makes the state objects in the split view's order; the version checker starts checking.
    explicit Environment(const ExtensionServices &services, QObject *parent = nullptr);

    const ExtensionServices &services() const { return m_services; }
    SelectedProofModel *selectedProofModel() const { return m_selectedProofModel; }
    UsersInComments *usersInComments() const { return m_usersInComments; }
    MainAppState *mainAppState() const { return m_mainAppState; }
    AppVersionChecker *appVersionChecker() const { return m_appVersionChecker; }
    ReplyDrafts *replyDrafts() const { return m_replyDrafts; }

private:
    const ExtensionServices &m_services;
    SelectedProofModel *m_selectedProofModel;
    UsersInComments *m_usersInComments;
    MainAppState *m_mainAppState;
    AppVersionChecker *m_appVersionChecker;
    ReplyDrafts *m_replyDrafts;
};
