// The proof grid's view-model on the fakes: columns, empty messages, the load, the thumbnail
// prefetch, taps and their late answers, and where the grid scrolls.
#include "GridFixture.h"

#include "WorkflowExtension/Components/Dashboard/FilterOptions.h"
#include "WorkflowExtension/Components/Dashboard/ProofsModel.h"
#include "WorkflowExtension/Components/Dashboard/ThumbnailPrefetch.h"
#include "WorkflowExtension/Components/ProofCard/ProofTilesModel.h"
#include "WorkflowExtension/Models/SelectedProofModel.h"

#include "Halvane/FileNames.h"

#include "WorkflowExtension/Components/Comments/Card/CommentRules.h"

#include "../../Support/StdoutCapture.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QScopeGuard>
#include <QTest>

#include <malloc.h>

using Halvane::Proof;
using Mode = FakeProofService::Mode;

namespace {

// Builds a proof with only the id, the name and the optional file and workflow ids set, always in
// the "video" category; every other field keeps its default.
Proof proof(const QString &id, const QString &name, std::optional<QString> fileId = std::nullopt,
            std::optional<QString> workflowId = std::nullopt)
{
    Proof p;
    p.id = id;
    p.name = name;
    p.fileCategory = QStringLiteral("video");
    p.fileId = std::move(fileId);
    p.workflowId = std::move(workflowId);
    return p;
}

// Creates an empty file, or empties an existing one. QVERIFY returns only from this helper on
// failure, so a failed open is reported but the calling test carries on.
void touch(const QString &path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}

} // namespace

// Each test function and each data row runs on a fresh GridFixture built in init and destroyed in
// cleanup, so no proofs, service modes, selection or timers carry over from one to the next.
class tst_ProofGrid : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<GridFixture> m;

    // Valid only between init and cleanup, while the fixture exists.
    GridFixture &f() { return *m; }
    ProofsModel &proofs() { return *f().dashboard.proofsModel(); }
    SelectedProofModel &selection() { return *f().environment.selectedProofModel(); }

    // The grid appeared and the fixture lists arrived.
    void loaded()
    {
        // The order matters: appear starts the load, the wait lets the loading flag fall, and
        // waitForPrefetch lets the prefetch pass caused by the arriving lists finish before the
        // test begins.
        f().grid.appear();
        QTRY_VERIFY(!f().dashboard.isLoadingProofs());
        f().grid.waitForPrefetch();
    }

private slots:
    void init() { m = std::make_unique<GridFixture>(); }
    void cleanup() { m.reset(); }

    // The rows pin the boundaries. 408 and 616 are 208 apart, the width each further column needs,
    // and one point under 408 drops back to one column. All rows fit 208·n − 8 points for n
    // columns: four columns need 824 and fit in 1000, while five would need 1032. A zero width, or
    // one below a single column, still gives 1 and never 0.
    void columnCount_data()
    {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<int>("columns");
        QTest::newRow("two fit exactly") << 408.0 << 2;
        QTest::newRow("one point short of two") << 407.0 << 1;
        QTest::newRow("three fit exactly") << 616.0 << 3;
        QTest::newRow("wide") << 1000.0 << 4;
        QTest::newRow("narrower than one column") << 120.0 << 1;
        QTest::newRow("no width yet") << 0.0 << 1;
    }
    void columnCount()
    {
        QFETCH(qreal, width);
        QFETCH(int, columns);
        QCOMPARE(InboxViewModel::columnCount(width), columns);
    }

    // Folders 0, 1 and 2 carry the inbox, outbox and sent texts. When the selected folder is
    // empty, its own text wins even with a search typed, as the "x" in the outbox row shows.
    // Otherwise a non-empty search text, even a single space, gives the search text, and an empty
    // one gives the filters text.
    void emptyFilterMessage_data()
    {
        QTest::addColumn<qint64>("folder");
        QTest::addColumn<bool>("folderEmpty");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty inbox") << qint64(0) << true << "" << "There are no proofs you need to action right now.";
        QTest::newRow("empty outbox") << qint64(1) << true << "x"
                                      << "There are no proofs waiting to be sent out right now.";
        QTest::newRow("empty sent") << qint64(2) << true << ""
                                    << QStringLiteral("You haven\u2019t got any proofs out being reviewed right now.");
        QTest::newRow("filters match nothing") << qint64(0) << false << "" << "No proofs match your filters.";
        QTest::newRow("search matches nothing") << qint64(1) << false << "zzz" << "No proofs match your search.";
        QTest::newRow("blank search is a search") << qint64(2) << false << " " << "No proofs match your search.";
    }
    void emptyFilterMessage()
    {
        QFETCH(qint64, folder);
        QFETCH(bool, folderEmpty);
        QFETCH(QString, search);
        QFETCH(QString, message);
        // Three lists, each holding Alpha; only the selected folder's list is emptied, so the
        // other folders stay non-empty.
        ProofLists lists(3, {proof("a", "Alpha")});
        if (folderEmpty)
            lists[folder].clear();
        // The spy is made before the lists, folder and search change, so an emission caused by any
        // of the three steps counts; at least one is required.
        QSignalSpy changed(&f().grid, &InboxViewModel::emptyFilterMessageChanged);
        proofs().setProofsLists(lists);
        f().dashboard.filterOptions()->selectFolder(folder);
        f().dashboard.filterOptions()->setSearchText(search);
        QCOMPARE(f().grid.emptyFilterMessage(), message);
        QVERIFY(!changed.isEmpty());
    }

    // Folder 2 has no list at all here. The message falls back to that folder's empty text instead
    // of failing on the missing index.
    void emptyFilterMessageSurvivesAFolderWithoutList()
    {
        proofs().setProofsLists({{proof("a", "Alpha")}}); // one list only
        f().dashboard.filterOptions()->selectFolder(2);
        QCOMPARE(f().grid.emptyFilterMessage(), QStringLiteral("You haven\u2019t got any proofs out being reviewed right now."));
    }

    void appearLoadsEveryFolderAndFills()
    {
        // Two emissions, one when loading starts and one when it ends.
        QSignalSpy loading(&f().dashboard, &DashboardViewModel::isLoadingProofsChanged);
        f().grid.appear();
        // The flag rises synchronously inside appear, before any answer arrives.
        QVERIFY(f().dashboard.isLoadingProofs());
        QTRY_VERIFY(!f().dashboard.isLoadingProofs());
        QCOMPARE(loading.size(), 2);
        // One loadAllProofs call fills every folder.
        QCOMPARE(f().service.callCount(QStringLiteral("loadAllProofs")), 1);
        // No folder is selected, so the tiles show the fake service's folder 0.
        QCOMPARE(f().grid.tiles()->rowCount(), f().service.folder(0).size());
    }

    // The service's failure ends "Loading proofs..." and gives the controls back.
    void failedLoadEndsLoading()
    {
        // Mode::Fail makes the fake answer this operation with a failure instead of its data.
        f().service.setMode(QStringLiteral("loadAllProofs"), Mode::Fail);
        f().grid.appear();
        QVERIFY(f().dashboard.isLoadingProofs());
        QTRY_VERIFY(!f().dashboard.isLoadingProofs());
        // The failed load leaves no tiles.
        QCOMPARE(f().grid.tiles()->rowCount(), 0);
    }

    // Each proof takes one path. "Held" has a file whose thumbnail already exists and is only
    // printed. "No file" has no file id, so it prints nothing and requests nothing. "Missing" and
    // "Odd id" are printed and requested. The lines follow the order of the lists.
    void prefetchDecisionsAndLines()
    {
        const QString caches = f().fakes.caches.path();
        // This file makes p1 count as already having its thumbnail.
        touch(QDir(caches).filePath(QStringLiteral("f-have.png")));
        const ProofLists lists = {{proof("p1", "Held", "f-have"), proof("p2", "No file")},
                                  {proof("p3", "Missing", "f-miss")},
                                  {proof("p4", "Odd id", "../f/odd")}};
        // The capture starts before the call so that the pass's first line, the caches directory,
        // is captured too.
        StdoutCapture out;
        prefetchThumbnails(lists, caches, f().service);
        const QStringList lines = out.lines();
        QCOMPARE(lines, (QStringList{QStringLiteral("Caches directory: ") + caches,
                                     "Thumbnail already exists for Held", "Downloading thumbnail for Missing",
                                     "Downloading thumbnail for Odd id"}));
        // The requests may come after prefetchThumbnails returns, so their count is awaited;
        // exactly two are made, for p3 and p4.
        QTRY_COMPARE(f().service.callCount(QStringLiteral("getThumbnail")), 2);
        const auto calls = f().service.calls();
        QStringList destinations;
        for (const auto &call : calls)
            if (call.operation == u"getThumbnail")
                destinations.append(call.arguments.at(1));
        // The odd id stays one file inside the caches folder.
        QCOMPARE(destinations, (QStringList{QDir(caches).filePath("f-miss.png"),
                                            QDir(caches).filePath(Halvane::thumbnailFileName("../f/odd"))}));
        // The odd id's destination directory is the caches directory itself, so the "../" in the
        // id does not climb out of it.
        QCOMPARE(QFileInfo(destinations.last()).absolutePath(), QFileInfo(caches).absoluteFilePath());
    }

    void prefetchSkipsWhileTheServiceIsNotReady()
    {
        // With the service not initialized, each proof that needs a thumbnail is still announced
        // and then skipped.
        f().service.setInitialized(false);
        StdoutCapture out;
        prefetchThumbnails({{proof("p1", "Teaser", "f-1")}}, f().fakes.caches.path(), f().service);
        // mid(1) drops the "Caches directory:" line.
        QCOMPARE(out.lines().mid(1), (QStringList{"Downloading thumbnail for Teaser",
                                                  "SDK not initialized yet, skipping thumbnail for Teaser"}));
        // Gives any queued request time to reach the fake before the count is checked.
        QTest::qWait(20);
        QCOMPARE(f().service.callCount(QStringLiteral("getThumbnail")), 0);
    }

    void prefetchMakesAMissingCachesFolder()
    {
        // A nested folder that does not exist yet; the pass creates it, parents included, before
        // writing into it.
        const QString caches = QDir(f().fakes.caches.path()).filePath(QStringLiteral("new/caches"));
        StdoutCapture out;
        prefetchThumbnails({{proof("p1", "Teaser", "f-1")}}, caches, f().service);
        out.lines();
        QVERIFY(QDir(caches).exists());
        // The fake service writes the thumbnail at its destination, so the file shows up inside
        // the new folder.
        QTRY_VERIFY(QFileInfo::exists(QDir(caches).filePath("f-1.png")));
    }

    // A pass runs for each change of the lists by value: none for the grid's appearance itself,
    // none for an unchanged reload.
    void prefetchFollowsChangesOfTheLists()
    {
        // The capture starts before loaded(), so the first pass's header line is counted.
        StdoutCapture out;
        loaded();
        // Each pass prints one "Caches directory:" header, so counting those lines counts the
        // passes.
        const auto passes = [&] { return out.linesSoFar().filter(QStringLiteral("Caches directory: ")).size(); };
        QCOMPARE(passes(), 1);
        // The reload delivers lists equal to the current ones, so no second pass runs.
        f().grid.appear();
        QTRY_VERIFY(!f().dashboard.isLoadingProofs());
        f().grid.waitForPrefetch();
        QCOMPARE(passes(), 1);
        // A copy of the current lists; appending to the copy makes them differ by value.
        ProofLists changed = proofs().proofsLists();
        changed[2].append(proof("new", "New one", "f-new"));
        proofs().setProofsLists(changed);
        f().grid.waitForPrefetch();
        QCOMPARE(passes(), 2);
        // The fake writes thumbnails: they are all there after the passes' requests have run.
        QTRY_VERIFY(QFileInfo::exists(QDir(f().fakes.caches.path()).filePath("f-new.png")));
    }

    // The service's copy of the first shown proof is renamed, so the reload's answer can be told
    // apart from what the grid already shows.
    void tapSelectsAtOnceThenTakesTheReload()
    {
        loaded();
        const Proof first = proofs().filteredProofs().first();
        Proof reloaded = *f().service.proof(first.id);
        reloaded.name = QStringLiteral("Renamed by the service");
        // indexOf finds the service's current entry for the proof, which is then replaced in place
        // by the renamed copy.
        f().service.proofs.replace(f().service.proofs.indexOf(*f().service.proof(first.id)), reloaded);

        f().grid.handleProofCardTap(first.id);
        // The selection is set synchronously from the grid's own copy, before the reload answers.
        QCOMPARE(selection().proof()->name, first.name);
        QTRY_COMPARE(selection().proof()->name, reloaded.name);
        // The reload's answer also replaces the proof in the filtered list shown by the grid.
        QCOMPARE(proofs().filteredProofs().first().name, reloaded.name);
        // The folder's list keeps the proof as the last load delivered it.
        QCOMPARE(proofs().proofsLists().at(0).first().name, first.name);
        // A workflow is loaded only for a proof that has a workflow id.
        QTRY_VERIFY(selection().proofWorkflow().has_value() == first.workflowId.has_value());
    }

    // Answers for a proof the user has left are dropped; a proof without a workflow never shows
    // the previous proof's workflow.
    void lateAnswersAreDropped_data()
    {
        QTest::addColumn<QString>("heldOperation");
        QTest::newRow("late reload") << "loadProof";
        QTest::newRow("late workflow") << "loadWorkflow";
    }
    // p-1001 has a workflow and p-1002 has none. The first tap's answer for the held operation is
    // kept back, the second tap runs normally, and then the held answer is released. It must
    // change neither the selected id nor the missing workflow.
    void lateAnswersAreDropped()
    {
        QFETCH(QString, heldOperation);
        loaded();
        const QString withWorkflow = QStringLiteral("p-1001"), without = QStringLiteral("p-1002");
        QVERIFY(f().service.proof(withWorkflow)->workflowId);
        QVERIFY(!f().service.proof(without)->workflowId);

        f().service.setMode(heldOperation, Mode::Hold);
        f().grid.handleProofCardTap(withWorkflow);
        // The new mode affects only calls made from now on; the first tap's call stays held until
        // releaseHeld.
        f().service.setMode(heldOperation, Mode::Answer);
        f().grid.handleProofCardTap(without);
        QCOMPARE(selection().proofId(), without);
        QVERIFY(!selection().proofWorkflow());
        // Both taps send a reload, the held one included.
        QTRY_COMPARE(f().service.callCount(QStringLiteral("loadProof")), 2);
        // Lets the second tap's answers land before the held answer is released.
        QTest::qWait(20);

        // Exactly one call was held, the first tap's.
        QCOMPARE(f().service.releaseHeld(heldOperation), 1);
        QTest::qWait(20);
        QCOMPARE(selection().proofId(), without);
        QVERIFY(!selection().proofWorkflow());
    }

    void workflowClearedAtOnceOnATapWithoutOne()
    {
        loaded();
        // p-1001 has a workflow, so this tap loads one.
        f().grid.handleProofCardTap(QStringLiteral("p-1001"));
        QTRY_VERIFY(selection().proofWorkflow());
        f().grid.handleProofCardTap(QStringLiteral("p-1002"));
        // Checked without waiting: the workflow is cleared synchronously by the tap.
        QVERIFY(!selection().proofWorkflow());
        QTest::qWait(20);
        QVERIFY(!selection().proofWorkflow());
        // Only p-1001's tap loads a workflow; p-1002 has none to load.
        QCOMPARE(f().service.callCount(QStringLiteral("loadWorkflow")), 1);
    }

    void failedReloadKeepsTheTappedProof()
    {
        loaded();
        f().service.setMode(QStringLiteral("loadProof"), Mode::Fail);
        // The second shown proof.
        const Proof tapped = proofs().filteredProofs().at(1);
        f().grid.handleProofCardTap(tapped.id);
        QTest::qWait(20);
        // After a failed reload, the selection keeps the tapped copy field for field, and the
        // grid's entry is left as it was.
        QCOMPARE(*selection().proof(), tapped);
        QCOMPARE(proofs().filteredProofs().at(1), tapped);
    }

    // A failed reload or workflow load is printed; a proof whose workflow did not load keeps Done
    // disabled until a later tap loads it.
    void tapFailuresArePrinted_data()
    {
        QTest::addColumn<QString>("failing");
        QTest::addColumn<QString>("line");
        QTest::newRow("reload") << "loadProof" << "Error loading proof: ";
        QTest::newRow("workflow") << "loadWorkflow" << "Error loading workflow: ";
    }
    // The failure's description is printed after the prefix.
    void tapFailuresArePrinted()
    {
        QFETCH(QString, failing);
        QFETCH(QString, line);
        loaded();
        const QString withWorkflow = QStringLiteral("p-1001");
        const Halvane::Error failure = Halvane::Error::sdkClient(QStringLiteral("Scripted failure"));
        f().service.setMode(failing, Mode::Fail, failure);
        StdoutCapture output;
        f().grid.handleProofCardTap(withWorkflow);
        QTRY_VERIFY(output.linesSoFar().contains(line + failure.description()));
        QCOMPARE(selection().proofId(), withWorkflow);
        if (failing == u"loadWorkflow") {
            QVERIFY(!selection().proofWorkflow());
            // The proof's first owner id, or an empty string when it has none, is passed as the
            // user for the Done rule.
            const auto owner = selection().proof()->ownerUserIds.value(0);
            QVERIFY(CommentRules::disableDoneCheckbox(selection().proof(), false, owner));
        }

        // The second tap succeeds, loads the workflow, and prints no second error line.
        f().service.setMode(failing, Mode::Answer);
        f().grid.handleProofCardTap(withWorkflow);
        QTRY_VERIFY(selection().proofWorkflow().has_value());
        // The error line was printed exactly once, by the first tap.
        QCOMPARE(output.lines().filter(line).size(), 1);
    }

    // The grid works on what the dashboard and the environment own; when either goes first, the
    // tiles and their actions go with it, and a tap's answers that come afterwards touch nothing
    // that is gone. Freed memory is scrambled here, so a read of it fails at once.
    void ownersGoFirst_data()
    {
        QTest::addColumn<bool>("dashboardFirst");
        QTest::newRow("dashboard first") << true;
        QTest::newRow("environment first") << false;
    }
    // The objects are built here instead of taken from the fixture, so the test decides which
    // owner is destroyed first.
    void ownersGoFirst()
    {
        QFETCH(bool, dashboardFirst);
        // M_PERTURB is a glibc option that fills freed memory with the given byte.
        mallopt(M_PERTURB, 0xa5);
        // The guard is declared first, so it is destroyed last: the scrambling lasts through the
        // destruction of every object below and is switched off even when a check returns early.
        const auto unscramble = qScopeGuard([] { mallopt(M_PERTURB, 0); });
        FakeServices fakes;
        auto environment = std::make_unique<Environment>(fakes.services);
        auto dashboard = std::make_unique<DashboardViewModel>(*environment);
        ManualTimers timers;
        InboxViewModel grid(*dashboard, timers.factory());
        grid.appear();
        QTRY_VERIFY(!dashboard->isLoadingProofs());
        grid.waitForPrefetch();
        QVERIFY(grid.tiles()->rowCount() > 0);
        // Both modes are set only after the load, so the load itself still answers.
        fakes.proofService.setMode(QStringLiteral("loadProof"), Mode::Hold);
        fakes.proofService.setMode(QStringLiteral("loadWorkflow"), Mode::Hold);
        grid.handleProofCardTap(QStringLiteral("p-1001"));
        // Both requests are held at once, so the workflow load is sent without waiting for the
        // reload's answer.
        QCOMPARE(fakes.proofService.heldCount(), 2);

        QSignalSpy tiles(&grid, &InboxViewModel::dashboardChanged);
        if (dashboardFirst)
            dashboard.reset();
        else
            environment.reset();
        // dashboardChanged is emitted exactly once when either owner goes.
        QCOMPARE(tiles.size(), 1);
        QCOMPARE(grid.tiles(), nullptr);
        QVERIFY(grid.emptyFilterMessage().isEmpty());
        // The tap and the download run after the owner is gone; both modes are still Hold.
        grid.handleProofCardTap(QStringLiteral("p-1002"));
        grid.download(QStringLiteral("p-1001"));
        // Only the two earlier calls were held, so the tap made after the owner went sent no held
        // request.
        QCOMPARE(fakes.proofService.releaseHeld(), 2);
        if (dashboardFirst) { // the selection lives on and takes the answers
            QCOMPARE(environment->selectedProofModel()->proofId(), QStringLiteral("p-1001"));
            QVERIFY(environment->selectedProofModel()->proofWorkflow().has_value());
        }
    }

    // The reload is held, so the proof can be filtered out of view before its answer arrives.
    void reloadOfAProofFilteredAwayOnlySelects()
    {
        loaded();
        f().service.setMode(QStringLiteral("loadProof"), Mode::Hold);
        const Proof tapped = proofs().filteredProofs().first();
        f().grid.handleProofCardTap(tapped.id);
        f().dashboard.filterOptions()->setSearchText(QStringLiteral("no proof is called this"));
        QVERIFY(proofs().filteredProofs().isEmpty());
        // The spy is made after the filtering, so only the reload's answer is counted.
        QSignalSpy filtered(&proofs(), &ProofsModel::filteredProofsChanged);
        QCOMPARE(f().service.releaseHeld(QStringLiteral("loadProof")), 1);
        QTRY_VERIFY(selection().proof()->id == tapped.id);
        // The answer updates the selection but does not touch the filtered list, so the proof does
        // not come back into view.
        QVERIFY(filtered.isEmpty());
    }

    void triggerChangeScrollsToTheTop()
    {
        loaded();
        QSignalSpy top(&f().grid, &InboxViewModel::scrollToTop);
        // Changing the sort order emits scrollToTop once.
        f().dashboard.filterOptions()->setReverseOrder(true);
        QCOMPARE(top.size(), 1);
        f().dashboard.filterOptions()->setSearchText(QStringLiteral("no proof is called this"));
        QCOMPARE(top.size(), 1); // nothing to scroll to
    }

    // The last shown proof is selected, so the expected row is easy to tell: shown.size() − 1.
    void reloadedFlagScrollsToTheSelection()
    {
        loaded();
        const QList<Proof> shown = proofs().filteredProofs();
        f().grid.handleProofCardTap(shown.last().id);
        QSignalSpy row(&f().grid, &InboxViewModel::scrollToRow);

        // Seen only once the list is back on screen.
        f().dashboard.setIsLoadingProofs(true);
        // While loading, the raised flag stays up and nothing scrolls.
        f().dashboard.setProofsReloaded(true);
        QVERIFY(f().dashboard.proofsReloaded());
        QVERIFY(row.isEmpty());
        // When loading ends, the flag is lowered and the grid scrolls once to the selection's row.
        f().dashboard.setIsLoadingProofs(false);
        QVERIFY(!f().dashboard.proofsReloaded());
        QCOMPARE(row.size(), 1);
        // The row is the first argument of the first emission.
        QCOMPARE(row.first().first().toInt(), int(shown.size() - 1));

        // The selection filtered away: the flag is lowered, nothing scrolls.
        f().dashboard.filterOptions()->setSearchText(shown.first().name);
        // Raised while not loading and with the selection not shown, the flag is lowered at once.
        f().dashboard.setProofsReloaded(true);
        QVERIFY(!f().dashboard.proofsReloaded());
        QCOMPARE(row.size(), 1);
    }
};

QTEST_GUILESS_MAIN(tst_ProofGrid)
#include "tst_proofgrid.moc"
