// The Qt Quick Test runner of the card's replies, composer and attachments sheet (qml/tst_*.qml),
// on fakes.
#include "CommentFixtures.h"

#include "WorkflowExtension/Components/Comments/List/CommentsListViewModel.h"
#include "WorkflowExtension/Components/Comments/CommentsPanelViewModel.h"
#include "WorkflowExtension/Controllers/Environment.h"
#include "WorkflowExtension/Models/SelectedProofModel.h"

#include "Support/QmlTestSetup.h"

#include <QDir>
#include <QFile>
#include <QtQuickTest>

namespace {

// A proof p1 whose comment c1 is loaded into a panel and a list, for a card to show, with the
// levers a view test needs on the fake service and panels.
class ReplyScene : public QObject
{
    Q_OBJECT
    Q_PROPERTY(CommentsPanelViewModel *panel READ panel CONSTANT FINAL)
    Q_PROPERTY(CommentsListViewModel *list READ list CONSTANT FINAL)

public:
    ReplyScene(FakeServices &fakes, QObject *parent)
        : QObject(parent), m_fakes(fakes), m_environment(new Environment(fakes.services, this)),
          m_panel(new CommentsPanelViewModel(*m_environment, this)), m_list(new CommentsListViewModel(*m_panel, this))
    {
        m_panel->setSelectedStateOption(QStringLiteral("All"));
    }

    CommentsPanelViewModel *panel() const { return m_panel; }
    CommentsListViewModel *list() const { return m_list; }

    // c1 with one reply r1 carrying `replyAttachments` files (named `names`, as far as they go);
    // signed in to the proof's team.
    Q_INVOKABLE void load(int replyAttachments, const QStringList &names = {})
    {
        using namespace CommentFixtures;
        auto main = comment(QStringLiteral("c1"));
        auto reply = comment(QStringLiteral("r1"), QStringLiteral("c1"));
        reply.agreeCount = 2;
        for (int i = 0; i < replyAttachments; ++i) {
            Halvane::QVFile file;
            file.id = QStringLiteral("f%1").arg(i + 1);
            file.name = i < names.size() ? names.at(i) : QStringLiteral("file %1.pdf").arg(i + 1);
            reply.attachments.append(file);
        }
        m_fakes.proofService.comments = {main, reply};
        for (auto &c : m_fakes.proofService.comments)
            c.proofId = QStringLiteral("p1");
        Halvane::Session session;
        session.user.id = QStringLiteral("u-alice");
        session.user.email = QStringLiteral("alice@northwind.example");
        session.user.teamId = QStringLiteral("t1");
        m_fakes.sessionStore.setSession(session);
        Halvane::Proof proof;
        proof.id = QStringLiteral("p1");
        proof.teamId = QStringLiteral("t1");
        m_environment->selectedProofModel()->setProof(proof);
    }
    Q_INVOKABLE int groupCount() const { return m_panel->groups()->count(); }
    Q_INVOKABLE int replyCount() const
    {
        const auto group = m_panel->groups()->group(QStringLiteral("c1"));
        return group ? int(group->replies.size()) : -1;
    }

    // The next open panel chooses these files.
    Q_INVOKABLE void pickFiles(const QStringList &names)
    {
        QList<QUrl> urls;
        for (const QString &name : names)
            urls.append(QUrl::fromLocalFile(QStringLiteral("/tmp/") + name));
        m_fakes.filePanels.addFilesAnswer(urls);
    }
    Q_INVOKABLE void holdReplies() { m_fakes.proofService.setMode(QStringLiteral("sendReply"), FakeProofService::Mode::Hold); }
    Q_INVOKABLE void releaseReplies() { m_fakes.proofService.releaseHeld(QStringLiteral("sendReply")); }
    Q_INVOKABLE QStringList operations() const { return m_fakes.proofService.operations(); }
    // Where a picture of this road is saved: build/screenshots/replies/<step>.png.
    Q_INVOKABLE QString screenshot(const QString &step) const
    {
        const QDir dir(QStringLiteral(SCREENSHOTS_DIR "/replies"));
        dir.mkpath(QStringLiteral("."));
        const QString path = dir.filePath(step + QStringLiteral(".png"));
        QFile::remove(path); // pictures are not written over
        return path;
    }

private:
    FakeServices &m_fakes;
    Environment *m_environment;
    CommentsPanelViewModel *m_panel;
    CommentsListViewModel *m_list;
};

} // namespace

class Setup : public QmlTestSetup
{
    Q_OBJECT

public:
    Setup()
    {
        addFactory("ReplyScene", [](FakeServices &fakes, QObject *parent) -> QObject * {
            return new ReplyScene(fakes, parent);
        });
    }
};

QUORVELLA_QUICK_TEST_MAIN(tst_replyviews, Setup)
#include "tst_replyviews.moc"
