#pragma once

#include "Halvane/Models/Session.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <optional>

class ContentViewModel;
class LandingPageViewModel;
struct ExtensionServices;

// The panel's root: starts error reporting and the container program, and shows the loading
// indicator until the service is ready, then the landing page while nobody is signed in, else the
// split view (fresh for each sign-in). A real change to no session tells the other programs
// "userLogout".
class RootViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the principal controller")
    Q_MOC_INCLUDE("WorkflowExtension/Controllers/ContentViewModel.h")
    Q_MOC_INCLUDE("WorkflowExtension/Components/LandingPage/LandingPageViewModel.h")
    Q_PROPERTY(Phase phase READ phase NOTIFY phaseChanged FINAL)
    Q_PROPERTY(LandingPageViewModel *landingPage READ landingPage CONSTANT FINAL)
    Q_PROPERTY(ContentViewModel *content READ content NOTIFY phaseChanged FINAL)

public:
    enum class Phase { Loading, SignedOut, SignedIn };
    Q_ENUM(Phase)

    explicit RootViewModel(const ExtensionServices &services, QObject *parent = nullptr);
    ~RootViewModel() override;

    Phase phase() const { return m_phase; }
    LandingPageViewModel *landingPage() const { return m_landingPage; }
    // The split view's model while signed in, else null.
    ContentViewModel *content() const { return m_content; }

    // Signs out (the profile menu's logout): the session store forgets the session.
    Q_INVOKABLE void logout();

signals:
    void phaseChanged();

private:
    void launchContainerApplication();
    void sessionChanged();
    void updatePhase();

    const ExtensionServices &m_services;
    LandingPageViewModel *m_landingPage;
    ContentViewModel *m_content = nullptr;
    Phase m_phase = Phase::Loading;
    std::optional<Halvane::Session> m_observedSession;
};
