// The Qt Quick Test runner of the comment card's views, on fakes with a proof whose comments show
// every part of a card.
#include "CommentFixtures.h"

#include "WorkflowExtension/Components/Comments/CommentsPanelViewModel.h"
#include "WorkflowExtension/Controllers/Environment.h"
#include "WorkflowExtension/Models/SelectedProofModel.h"

#include "Support/QmlTestSetup.h"

#include <QDir>
#include <QQmlContext>
#include <QQmlEngine>
#include <QtQuickTest>

using namespace CommentFixtures;

namespace {

// Every pin made here has a time; one with a duration is a range.
Halvane::Pin pin(double time, std::optional<double> duration = std::nullopt)
{
    Halvane::Pin p;
    p.time = time;
    p.duration = duration;
    return p;
}

// Only the id and name are set.
Halvane::QVFile file(const QString &id, const QString &name)
{
    Halvane::QVFile f;
    f.id = id;
    f.name = name;
    return f;
}

QList<Halvane::CommentEnvelope> cardComments()
{
    // Three hours before the run, so the age shown is the same on every run.
    const QString created = QDateTime::currentDateTimeUtc().addSecs(-3 * 3600).toString(Qt::ISODateWithMs);
    auto first = with(comment("c1"), [&](auto &c) {
        c.user.email = QStringLiteral("ann.editor@example.com");
        c.text = QStringLiteral("@Bob please trim the intro, see www.example.com/notes");
        c.htmlText = QStringLiteral("<p><span data-mention-user-id=\"u-bob\">@Bob</span> please trim the intro, see "
                                    "<a href=\"http://www.example.com/notes\">www.example.com/notes</a></p>");
        c.state = Halvane::CommentState::todo;
        c.pins = {pin(10, 3.5), pin(20), pin(31.25)};
        c.attachments = {file("f1", "notes.pdf"), file("f2", "frame.png")};
        c.agreeCount = 3;
        c.mediaTime = 12.5;
        c.createdDate = created;
    });
    auto second = with(comment("c2"), [&](auto &c) {
        c.user.email = QStringLiteral("owner@example.com");
        c.text = QStringLiteral("Only for the team: the logo is the old one.");
        // A private comment with no HTML text and one attachment.
        c.htmlText.clear();
        c.isPrivate = true;
        c.attachments = {file("f3", "logo.svg")};
        c.createdDate = created;
    });
    // A reply to c1, so c1's group has one reply.
    auto reply = with(comment("r1", QStringLiteral("c1")), [&](auto &c) {
        c.text = QStringLiteral("Done in the next cut.");
        c.createdDate = created;
    });
    return {first, second, reply};
}

} // namespace

class Setup : public QmlTestSetup
{
    Q_OBJECT

public:
    Setup()
    {
        // The CommentsPanel factory builds a panel on these fakes. The environment is parented to
        // `parent` and the panel to the environment.
        addFactory("CommentsPanel", [](FakeServices &fakes, QObject *parent) -> QObject * {
            fakes.proofService.comments.clear();
            for (auto c : cardComments()) {
                c.proofId = QStringLiteral("p1");
                fakes.proofService.comments.append(c);
            }
            // Bob's id matches the data-mention-user-id in c1's text.
            Halvane::SpecialUser bob;
            bob.id = QStringLiteral("u-bob");
            bob.email = QStringLiteral("bob@example.com");
            fakes.proofService.users = {bob};
            auto *environment = new Environment(fakes.services, parent);
            auto *panel = new CommentsPanelViewModel(environment, environment);
            // "All" lists every comment whatever its mark.
            panel->setSelectedStateOption(QStringLiteral("All"));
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
        // Screenshots go into a comment-card folder, which is made if missing and handed to QML as
        // screenshotsDir.
        const QString folder = QStringLiteral(SCREENSHOTS_DIR "/comment-card");
        QDir().mkpath(folder);
        engine->rootContext()->setContextProperty(QStringLiteral("screenshotsDir"), folder);
    }
};

QUICK_TEST_MAIN_WITH_SETUP(tst_commentcardviews, Setup)
#include "tst_commentcardviews.moc"
