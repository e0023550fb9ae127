// The Qt Quick Test runner of the comments panel's views (qml/tst_*.qml), on fakes.
#include "CommentFixtures.h"

#include "WorkflowExtension/Components/Comments/CommentsPanelViewModel.h"
#include "WorkflowExtension/Controllers/Environment.h"
#include "WorkflowExtension/Models/MainAppState.h"
#include "WorkflowExtension/Models/SelectedProofModel.h"

#include "Support/QmlTestSetup.h"

#include <QDir>
#include <QQmlContext>
#include <QQmlEngine>
#include <QtQuickTest>

using namespace CommentFixtures;

namespace {

// Builds a pin from a time and an optional duration; leaving the duration out gives a pin without
// one, as the second and third pins of c1 show.
Halvane::Pin pin(double time, std::optional<double> duration = std::nullopt)
{
    Halvane::Pin p;
    p.time = time;
    p.duration = duration;
    return p;
}

// A file entry with only an id and a name, enough for an attachment row on a card.
Halvane::QVFile file(const QString &id, const QString &name)
{
    Halvane::QVFile f;
    f.id = id;
    f.name = name;
    return f;
}

// Three comments that between them fill every part of a card: a to-do with a mention, a link,
// three pins and two attachments; a private comment whose htmlText is cleared, leaving only its
// plain text; and a reply.
QList<Halvane::CommentEnvelope> cardComments()
{
    // All three share one creation time, three hours before now in UTC with milliseconds, so the
    // date is three hours old on every run.
    const QString created = QDateTime::currentDateTimeUtc().addSecs(-3 * 3600).toString(Qt::ISODateWithMs);
    auto first = with(comment("c1"), [&](auto &c) {
        c.user.email = QStringLiteral("ann.editor@example.com");
        c.text = QStringLiteral("@Bob please trim the intro, see www.example.com/notes");
        // The span's data-mention-user-id is u-bob, the id of the one user the CardsPanel factory
        // puts in the fake service, so the mention resolves to a known user.
        c.htmlText = QStringLiteral("<p><span data-mention-user-id=\"u-bob\">@Bob</span> please trim the intro, see "
                                    "<a href=\"http://www.example.com/notes\">www.example.com/notes</a></p>");
        c.state = Halvane::CommentState::todo;
        // Only the first pin has a duration (3.5); the other two are points.
        c.pins = {pin(10, 3.5), pin(20), pin(31.25)};
        c.attachments = {file("f1", "notes.pdf"), file("f2", "frame.png")};
        c.agreeCount = 3;
        c.mediaTime = 12.5;
        c.createdDate = created;
    });
    auto second = with(comment("c2"), [&](auto &c) {
        c.user.email = QStringLiteral("owner@example.com");
        c.text = QStringLiteral("Only for the team: the logo is the old one.");
        c.htmlText.clear();
        c.isPrivate = true;
        c.attachments = {file("f3", "logo.svg")};
        c.createdDate = created;
    });
    // The second argument names c1, so this comment is built as a reply under the first one.
    auto reply = with(comment("r1", QStringLiteral("c1")), [&](auto &c) {
        c.text = QStringLiteral("Done in the next cut.");
        c.createdDate = created;
    });
    return {first, second, reply};
}

// `count` to-dos of one proof, in timecode order m0, m1, ...: each with two pins, every third with
// a reply, every fourth with an attachment.
QList<Halvane::CommentEnvelope> manyComments(int count)
{
    QList<Halvane::CommentEnvelope> list;
    // For count 60: replies for i = 0, 3, ..., 57 (20 of them) and attachments for i = 0, 4, ...,
    // 56 (15), so 80 envelopes in all.
    for (int i = 0; i < count; ++i) {
        const QString id = QStringLiteral("m%1").arg(i);
        list.append(with(comment(id), [&](auto &c) {
            c.proofId = QStringLiteral("p1");
            c.text = QStringLiteral("Comment number %1: hold the shot a little longer.").arg(i);
            c.htmlText = QStringLiteral("<p>") + c.text + QStringLiteral("</p>");
            c.state = Halvane::CommentState::todo;
            // Both pins and mediaTime grow with i, so timecode order matches the index: m0 at 0.5,
            // m1 at 1.5.
            c.pins = {pin(i + 0.5), pin(i + 0.75)};
            c.mediaTime = i + 0.5;
            if (i % 4 == 0)
                c.attachments = {file(QStringLiteral("f%1").arg(i), QStringLiteral("frame.png"))};
        }));
        // The reply goes straight after its parent and sets only its proof id, so it lands on the
        // same proof.
        if (i % 3 == 0)
            list.append(with(comment(QStringLiteral("r%1").arg(i), id), [](auto &c) { c.proofId = QStringLiteral("p1"); }));
    }
    return list;
}

} // namespace


// What a view test drives: the environment of one sign-in on the fakes with its comments panel,
// the selection, the session, readiness, and held comment loads.
class CommentsFixture : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Environment *environment READ environment CONSTANT)
    Q_PROPERTY(CommentsPanelViewModel *panel READ panel CONSTANT)

public:
    // The fixture owns the environment and the environment owns the panel, so deleting the fixture
    // frees both; the fakes are held by reference and must outlive it.
    CommentsFixture(FakeServices &fakes, QObject *parent)
        : QObject(parent), m_fakes(fakes), m_environment(new Environment(fakes.services, this)),
          m_panel(new CommentsPanelViewModel(*m_environment, m_environment))
    {
    }

    Environment *environment() const { return m_environment; }
    CommentsPanelViewModel *panel() const { return m_panel; }

    Q_INVOKABLE void select(const QString &proofId)
    {
        // Looks the proof up by id in the fake proof service and makes it the selected proof, as
        // the user picking it would.
        m_environment->selectedProofModel()->setProof(m_fakes.proofService.proof(proofId));
    }
    Q_INVOKABLE void signIn(const QString &userId)
    {
        // Both userId and user.id get the same value before the session is stored.
        Halvane::Session session;
        session.userId = userId;
        session.user.id = userId;
        m_fakes.sessionStore.setSession(session);
    }
    Q_INVOKABLE void setReady(bool ready) { m_environment->mainAppState()->setIsReady(ready); }
    Q_INVOKABLE void holdComments(bool hold)
    {
        // In Hold mode loadProofComments calls wait until releaseComments; Answer replies at once.
        m_fakes.proofService.setMode(QStringLiteral("loadProofComments"),
                                     hold ? FakeProofService::Mode::Hold : FakeProofService::Mode::Answer);
    }
    Q_INVOKABLE int releaseComments() { return m_fakes.proofService.releaseHeld(QStringLiteral("loadProofComments")); }
    // Lets a test check how many times the panel called an operation, for example that a reselect
    // did not reload.
    Q_INVOKABLE int callCount(const QString &operation) const { return m_fakes.proofService.callCount(operation); }

private:
    FakeServices &m_fakes;
    Environment *m_environment;
    CommentsPanelViewModel *m_panel;
};

class Setup : public QmlTestSetup
{
    Q_OBJECT

public:
    // Each factory is registered by name and receives the shared fakes and a parent when a QML
    // test creates it.
    Setup()
    {
        addFactory("CommentsFixture", [](FakeServices &fakes, QObject *parent) -> QObject * {
            return new CommentsFixture(fakes, parent);
        });
        // A panel whose proof's comments show every part of a card.
        addFactory("CardsPanel", [](FakeServices &fakes, QObject *parent) -> QObject * {
            // Clears first, then gives every card comment proof id p1, the proof selected at the
            // end.
            fakes.proofService.comments.clear();
            for (auto c : cardComments()) {
                c.proofId = QStringLiteral("p1");
                fakes.proofService.comments.append(c);
            }
            Halvane::SpecialUser bob;
            bob.id = QStringLiteral("u-bob");
            bob.email = QStringLiteral("bob@example.com");
            fakes.proofService.users = {bob};
            auto *environment = new Environment(fakes.services, parent);
            auto *panel = new CommentsPanelViewModel(*environment, environment);
            // The state option is set to All here, unlike ManyCardsPanel, which keeps the panel's
            // default.
            panel->setSelectedStateOption(QStringLiteral("All"));
            Halvane::Proof proof;
            proof.id = QStringLiteral("p1");
            // The proof is selected last, after the comments and users are in place.
            environment->selectedProofModel()->setProof(proof);
            return panel;
        });
        // A proof with 60 to-dos, listed under To-do: more cards than a list builds at once.
        addFactory("ManyCardsPanel", [](FakeServices &fakes, QObject *parent) -> QObject * {
            // Assignment replaces any comments already in the fake with the 80 envelopes.
            fakes.proofService.comments = manyComments(60);
            auto *environment = new Environment(fakes.services, parent);
            auto *panel = new CommentsPanelViewModel(*environment, environment);
            Halvane::Proof proof;
            proof.id = QStringLiteral("p1");
            environment->selectedProofModel()->setProof(proof);
            return panel;
        });
    }

public slots:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        QmlTestSetup::qmlEngineAvailable(engine);
        const QString folder = QStringLiteral(SCREENSHOTS_DIR);
        // mkpath also succeeds when the folder exists, so repeated runs reuse it.
        QDir().mkpath(folder);
        // The folder path is exposed to every test file as screenshotsDir.
        engine->rootContext()->setContextProperty(QStringLiteral("screenshotsDir"), folder);
    }
};

QUORVELLA_QUICK_TEST_MAIN(tst_commentsviews, Setup)
#include "tst_commentsviews.moc"
