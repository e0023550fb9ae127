// The Qt Quick Test runner of the proof grid and its tiles (qml/tst_*.qml), on fakes.
// `GridProbe.save(item, name)` writes the item's window to build/screenshots/proof-grid/<name>.png
// for people to look at; `GridProbe.setDownloadProgress(tiles, id, percent)` stands for a download.
#include "WorkflowExtension/Components/ProofCard/ProofTilesModel.h"
#include "WorkflowExtension/Components/Dashboard/DashboardViewModel.h"
#include "WorkflowExtension/Controllers/Environment.h"

#include "Support/QmlTestSetup.h"

#include <QDir>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQuickTest>

class GridProbe : public QmlScreenshots
{
    Q_OBJECT

public:
    explicit GridProbe(QObject *parent) : QmlScreenshots(QStringLiteral(QUORVELLA_SCREENSHOTS "/proof-grid"), parent) {}

    Q_INVOKABLE void setDownloadProgress(QObject *tiles, const QString &proofId, double percent) const
    {
        if (auto *model = qobject_cast<ProofTilesModel *>(tiles))
            model->setDownloadProgress(proofId, percent < 0 ? std::nullopt : std::optional(percent));
    }

    // Puts `count` more video proofs ("Bulk 1".."Bulk <count>") into the fake service's Inbox, with
    // files (and so thumbnails) when asked.
    Q_INVOKABLE void addInboxProofs(QObject *proofService, int count, bool withFiles = false) const
    {
        auto *service = qobject_cast<FakeProofService *>(proofService);
        for (int i = 1; service && i <= count; ++i) {
            Halvane::Proof proof;
            proof.id = QStringLiteral("bulk-%1").arg(i);
            proof.name = QStringLiteral("Bulk %1").arg(i);
            proof.fileCategory = QStringLiteral("video");
            if (withFiles)
                proof.fileId = QStringLiteral("bulk-file-%1").arg(i);
            service->proofs.append(proof);
            service->folders[QStringLiteral("inbox")].append(proof.id);
        }
    }
};

class Setup : public QmlTestSetup
{
    Q_OBJECT

public:
    Setup()
    {
        // The dashboard's model over a fresh environment, as the split view's model makes it.
        addFactory("Dashboard", [](FakeServices &fakes, QObject *parent) -> QObject * {
            auto *environment = new Environment(fakes.services, parent);
            return new DashboardViewModel(*environment, environment);
        });
    }

public slots:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        QmlTestSetup::qmlEngineAvailable(engine);
        qmlRegisterSingletonInstance("QuorvellaTest.GridProbe", 1, 0, "GridProbe", new GridProbe(engine));
    }
};

QUORVELLA_QUICK_TEST_MAIN(tst_proofgridviews, Setup)
#include "tst_proofgridviews.moc"
