// The Qt Quick Test runner of the comments panel's views (qml/tst_*.qml), on fakes.
#include "WorkflowExtension/Controllers/Environment.h"
#include "WorkflowExtension/Models/MainAppState.h"
#include "WorkflowExtension/Models/SelectedProofModel.h"

#include "Support/QmlTestSetup.h"

#include <QtQuickTest>

// What a view test drives: the environment of one sign-in on the fakes, the selection, the
// session, readiness, and held comment loads.
class CommentsFixture : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Environment *environment READ environment CONSTANT)

public:
    CommentsFixture(FakeServices &fakes, QObject *parent)
        : QObject(parent), m_fakes(fakes), m_environment(new Environment(fakes.services, this))
    {
    }

    Environment *environment() const { return m_environment; }

    Q_INVOKABLE void select(const QString &proofId)
    {
        m_environment->selectedProofModel()->setProof(m_fakes.proofService.proof(proofId));
    }
    Q_INVOKABLE void signIn(const QString &userId)
    {
        Halvane::Session session;
        session.userId = userId;
        session.user.id = userId;
        m_fakes.sessionStore.setSession(session);
    }
    Q_INVOKABLE void setReady(bool ready) { m_environment->mainAppState()->setIsReady(ready); }
    Q_INVOKABLE void holdComments(bool hold)
    {
        m_fakes.proofService.setMode(QStringLiteral("loadProofComments"),
                                     hold ? FakeProofService::Mode::Hold : FakeProofService::Mode::Answer);
    }
    Q_INVOKABLE int releaseComments() { return m_fakes.proofService.releaseHeld(QStringLiteral("loadProofComments")); }
    Q_INVOKABLE int callCount(const QString &operation) const { return m_fakes.proofService.callCount(operation); }

private:
    FakeServices &m_fakes;
    Environment *m_environment;
};

class Setup : public QmlTestSetup
{
    Q_OBJECT

public:
    Setup()
    {
        addFactory("CommentsFixture", [](FakeServices &fakes, QObject *parent) -> QObject * {
            return new CommentsFixture(fakes, parent);
        });
    }
};

QUICK_TEST_MAIN_WITH_SETUP(tst_commentsviews, Setup)
#include "tst_commentsviews.moc"
