// The proof tiles: the thumbnail poll on a clock the test moves, tile state kept by proof id, the
// download's percentages and ends, the proof page's address, the upload button's rule, and the
// download dialog's percentage.
#include "GridFixture.h"

#include "WorkflowExtension/Components/Dashboard/FilterOptions.h"
#include "WorkflowExtension/Components/Dashboard/ProofsModel.h"
#include "WorkflowExtension/Components/Dialogs/DownloadProgressDialogModel.h"
#include "WorkflowExtension/Components/ProofCard/ProofTileActions.h"
#include "WorkflowExtension/Components/ProofCard/ProofTileAppearance.h"
#include "WorkflowExtension/Components/ProofCard/ProofTilesModel.h"
#include "WorkflowExtension/Models/MainAppState.h"

#include "Halvane/FileNames.h"
#include "Platform/Log.h"

#include "../../Support/StdoutCapture.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

using Halvane::Proof;

namespace {

const QString teaser = QStringLiteral("p-1001"); // status 10, file f-1001, downloadable

// Sets both the session's user id and its user's id to the same value; every other field keeps its
// default.
Halvane::Session sessionOf(const QString &userId)
{
    Halvane::Session session;
    session.userId = userId;
    session.user.id = userId;
    return session;
}

} // namespace

// Like the grid tests, each function and data row gets a fresh GridFixture from init, destroyed in
// cleanup.
class tst_ProofTiles : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<GridFixture> m;

    GridFixture &f() { return *m; }
    ProofTilesModel &tiles() { return *f().grid.tiles(); }
    // Uses the same file-name rule as the tiles. It dereferences the proof's file id, so it may be
    // called only for a proof that has a file.
    QString thumbnailOf(const QString &proofId)
    {
        return QDir(f().fakes.caches.path()).filePath(Halvane::thumbnailFileName(*f().service.proof(proofId)->fileId));
    }
    void loaded()
    {
        f().service.setInitialized(false); // no prefetch: the tests write the thumbnails
        // After the wait, loading has finished and the prefetch pass is done before the test
        // begins.
        f().grid.appear();
        QTRY_VERIFY(!f().dashboard.isLoadingProofs());
        f().grid.waitForPrefetch();
    }
    // Reads a role of the tile showing the proof, looked up by proof id in column 0.
    QVariant role(const QString &proofId, int role)
    {
        return tiles().data(tiles().index(tiles().rowOf(proofId), 0), role);
    }

private slots:
    void init() { m = std::make_unique<GridFixture>(); }
    void cleanup() { m.reset(); }

    // The poll on its own: ticks every 0.5 s, gives up after 20, reports a found file once.
    void watcher_data()
    {
        // The rows cover each way the poll can end. A file already present when the tile is shown
        // needs no timer and is not reported. One written at tick 6, or at the last tick, 20, is
        // reported once and stops the poll. One never written stops the poll after all 20 ticks.
        QTest::addColumn<int>("fileAtTick"); // -1 never, 0 there from the start
        QTest::addColumn<int>("ticks");
        QTest::addColumn<int>("found");
        QTest::addColumn<bool>("timerMade");
        QTest::newRow("there when shown") << 0 << 0 << 0 << false;
        QTest::newRow("written after 3 s") << 6 << 6 << 1 << true;
        QTest::newRow("written at the last tick") << 20 << 20 << 1 << true;
        QTest::newRow("never written") << -1 << 20 << 0 << true;
    }
    void watcher()
    {
        QFETCH(int, fileAtTick);
        QFETCH(int, ticks);
        QFETCH(int, found);
        QFETCH(bool, timerMade);
        // The test moves this clock: tickAll fires every active timer once.
        ManualTimers clock;
        int tick = 0, reports = 0;
        // The check sees the tick counter. It is raised before each tickAll, so during tick n the
        // check sees n, and a file due at tick 6 is found on the sixth tick.
        ThumbnailWatcher watcher(
            clock.factory(), [&](const QString &) { return fileAtTick >= 0 && tick >= fileAtTick; },
            [&] { ++reports; });
        watcher.appear(QStringLiteral("/caches/f.png"));
        QCOMPARE(clock.made() > 0, timerMade);
        // The cap of 30, above the 20-tick limit, ends the loop even if a watcher keeps polling.
        for (int i = 0; i < 30 && clock.active(); ++i) {
            ++tick;
            clock.tickAll();
        }
        QCOMPARE(watcher.ticks(), ticks);
        QCOMPARE(reports, found);
        QVERIFY(!watcher.isPolling());
    }

    void watcherStopsWhenTheTileGoesAndStartsAfreshWhenItComesBack()
    {
        ManualTimers clock;
        ThumbnailWatcher watcher(clock.factory(), [](const QString &) { return false; }, [] {});
        watcher.appear(QStringLiteral("/caches/f.png"));
        for (int i = 0; i < 5; ++i)
            clock.tickAll();
        watcher.disappear();
        QVERIFY(!watcher.isPolling());
        // No timer fires once the watcher has stopped.
        QCOMPARE(clock.tickAll(), 0);
        watcher.appear(QStringLiteral("/caches/f.png"));
        // Coming back starts a new count of ticks instead of continuing the old one.
        QCOMPARE(watcher.ticks(), 0);
        for (int i = 0; i < 25; ++i)
            clock.tickAll();
        // The new poll again stops at 20 ticks, even though the clock is moved 25 times.
        QCOMPARE(watcher.ticks(), 20);
    }

    // While the grid rebinds its tiles, the tile taking a proof can announce it before the tile
    // giving it up lets go: the proof stays shown until the last of them goes.
    void aProofShownByTwoTilesStaysShownUntilBothGo()
    {
        loaded();
        tiles().tileAppeared(teaser);
        tiles().tileAppeared(teaser);
        tiles().setHovering(teaser, true);
        tiles().tileDisappeared(teaser);
        QVERIFY(tiles().isPolling(teaser));
        QVERIFY(tiles().isHovering(teaser));
        tiles().tileDisappeared(teaser);
        QVERIFY(!tiles().isPolling(teaser));
        QVERIFY(!tiles().isHovering(teaser));
        // A surplus call counts for nothing: the next tile polls again.
        tiles().tileDisappeared(teaser);
        tiles().tileAppeared(teaser);
        QVERIFY(tiles().isPolling(teaser));
    }

    // A grid tile's appearance: its proof counts as shown from the tile's completion, and stops
    // when the tile is handed another proof, is pooled or goes. A tiles model that goes first is
    // not called.
    void tileAppearanceFollowsTheTile()
    {
        // Two proofs, each with a file id whose thumbnail is not in the empty caches folder.
        Proof a, b;
        a.id = QStringLiteral("a");
        a.fileId = QStringLiteral("file-a");
        b.id = QStringLiteral("b");
        b.fileId = QStringLiteral("file-b");
        ProofListModel proofs;
        proofs.setProofs({a, b});
        ManualTimers clock;
        QTemporaryDir caches; // empty: a shown proof polls for its thumbnail
        // The tiles model is built directly over a plain ProofListModel, with the test's clock and
        // a null last argument.
        auto tiles = std::make_unique<ProofTilesModel>(proofs, caches.path(), clock.factory(), nullptr);
        {
            ProofTileAppearance appearance;
            // classBegin and componentComplete play the QML creation steps; tiles and id set
            // between them do not start a poll until completion.
            appearance.classBegin();
            appearance.setTiles(tiles.get());
            appearance.setProofId(a.id);
            QVERIFY(!tiles->isPolling(a.id));
            appearance.componentComplete();
            QVERIFY(tiles->isPolling(a.id));
            appearance.setProofId(b.id);
            QVERIFY(!tiles->isPolling(a.id));
            QVERIFY(tiles->isPolling(b.id));
            // Leaving the grid stops the poll, and coming back resumes it.
            appearance.setInGrid(false);
            QVERIFY(!tiles->isPolling(b.id));
            appearance.setInGrid(true);
            QVERIFY(tiles->isPolling(b.id));
            // Detaching from the tiles model stops the poll, and attaching again resumes it.
            appearance.setTiles(nullptr);
            QVERIFY(!tiles->isPolling(b.id));
            appearance.setTiles(tiles.get());
            QVERIFY(tiles->isPolling(b.id));
        }
        // The appearance was destroyed at the end of the block, which stopped b's poll.
        QVERIFY(!tiles->isPolling(b.id));

        // Declared after tiles, so it is destroyed after the tiles model has been reset below; its
        // destruction must not reach the freed model.
        ProofTileAppearance outlived;
        outlived.setTiles(tiles.get());
        outlived.setProofId(a.id);
        outlived.componentComplete();
        QVERIFY(tiles->isPolling(a.id));
        tiles.reset();
    }

    void noFileMeansNoPollAndTheDefaultName()
    {
        ManualTimers clock;
        ThumbnailWatcher watcher(clock.factory(), [](const QString &) { return false; }, [] {});
        // An empty path starts no timer.
        watcher.appear({});
        QCOMPARE(clock.made(), 0);
        // A proof without a file falls back to default.png in the caches folder.
        QCOMPARE(thumbnailPath(QStringLiteral("/caches"), std::nullopt), QStringLiteral("/caches/default.png"));
        QCOMPARE(thumbnailPath(QStringLiteral("/caches"), QStringLiteral("a/../b")),
                 QStringLiteral("/caches/") + Halvane::thumbnailFileName(QStringLiteral("a/../b")));
    }

    // In the grid: a thumbnail that arrives while the tile polls changes the tile's image address
    // once, in a later turn.
    void tileReadsTheThumbnailAgainWhenItArrives()
    {
        loaded();
        // No thumbnail file exists yet, so the address is empty.
        QCOMPARE(role(teaser, ProofTilesModel::ThumbnailUrlRole).toUrl(), QUrl());
        tiles().tileAppeared(teaser);
        QVERIFY(tiles().isPolling(teaser));
        // The first tick finds nothing.
        f().timers.tickAll();
        // The temporary QFile creates the empty file and closes it at the end of the statement.
        QFile(thumbnailOf(teaser)).open(QIODevice::WriteOnly);
        QSignalSpy changed(&tiles(), &QAbstractItemModel::dataChanged);
        // This tick finds the file and ends the poll, but the change is not signalled within the
        // tick itself.
        f().timers.tickAll();
        QVERIFY(!tiles().isPolling(teaser));
        QVERIFY(changed.isEmpty());
        QTRY_COMPARE(changed.size(), 1);
        // The third argument of dataChanged holds the changed roles, here only the thumbnail
        // address.
        QCOMPARE(changed.first().at(2).value<QList<int>>(), QList<int>{ProofTilesModel::ThumbnailUrlRole});
        const QUrl after = role(teaser, ProofTilesModel::ThumbnailUrlRole).toUrl();
        QCOMPARE(after.toLocalFile(), thumbnailOf(teaser));
        QVERIFY(after != QUrl::fromLocalFile(thumbnailOf(teaser))); // a new address: the image view reads again
    }

    // A tile scrolled away and built again finds its download and stops polling meanwhile; a
    // proof that leaves the list takes its state with it.
    void tileStateIsKeptByProofId()
    {
        // Hover, progress and poll are kept for the proof id, not for the tile object.
        loaded();
        tiles().tileAppeared(teaser);
        tiles().setHovering(teaser, true);
        tiles().setDownloadProgress(teaser, 30);
        tiles().tileDisappeared(teaser);
        QVERIFY(!tiles().isPolling(teaser));
        QVERIFY(!tiles().isHovering(teaser));
        tiles().tileAppeared(teaser);
        QVERIFY(tiles().isPolling(teaser));
        // The rebuilt tile finds the progress stored while it was away.
        QCOMPARE(role(teaser, ProofTilesModel::DownloadProgressRole).toDouble(), 30.0);

        // A keystroke that keeps the proof moves nothing of its state.
        f().dashboard.filterOptions()->setSearchText(QStringLiteral("teaser"));
        QCOMPARE(tiles().downloadProgress(teaser), 30.0);
        // The proof leaves the results and then returns; its state is gone and no timer is left
        // running.
        f().dashboard.filterOptions()->setSearchText(QStringLiteral("no proof is called this"));
        f().dashboard.filterOptions()->setSearchText({});
        QCOMPARE(tiles().downloadProgress(teaser), std::nullopt);
        QCOMPARE(f().timers.active(), 0);

        // The same when other proofs stay.
        tiles().setDownloadProgress(teaser, 40);
        // A search that keeps other proofs but, as the cleared progress shows, drops the teaser.
        f().dashboard.filterOptions()->setSearchText(QStringLiteral("campaign"));
        QVERIFY(tiles().rowCount() > 0);
        f().dashboard.filterOptions()->setSearchText({});
        QCOMPARE(tiles().downloadProgress(teaser), std::nullopt);
    }

    // The fake service records each download it is asked for, and the test drives that download's
    // start, progress and end.
    void downloadShowsItsPercentagesAndRevealsTheFile()
    {
        loaded();
        QSignalSpy changed(&tiles(), &QAbstractItemModel::dataChanged);
        f().grid.download(teaser);
        QCOMPARE(f().service.downloads.size(), 1);
        auto &download = f().service.downloads.first();
        // No progress exists until the download starts.
        QCOMPARE(tiles().downloadProgress(teaser), std::nullopt);
        download.start();
        QCOMPARE(tiles().downloadProgress(teaser), 0.0);
        QCOMPARE(role(teaser, ProofTilesModel::HasDownloadProgressRole).toBool(), true);
        download.progress(40);
        QCOMPARE(tiles().downloadProgress(teaser), 40.0);
        download.progress(100);
        // Reaching 100 percent ends the ring before success arrives.
        QCOMPARE(tiles().downloadProgress(teaser), std::nullopt);
        StdoutCapture out;
        const QUrl saved = QUrl::fromLocalFile(QStringLiteral("/home/u/Downloads/teaser.mov"));
        download.success(saved);
        QCOMPARE(out.lines(), QStringList{QStringLiteral("Downloaded file to: ") + saved.toString()});
        QCOMPARE(tiles().downloadProgress(teaser), std::nullopt);
        // The saved file is revealed through the workspace, using its local path.
        QCOMPARE(f().fakes.workspace.calls, QStringList{"reveal /home/u/Downloads/teaser.mov"});
        QVERIFY(f().fakes.alerts.alerts().isEmpty());
        QVERIFY(!changed.isEmpty());
    }

    // Every failure ends the ring and tells the user: a script error, an answer that does not
    // decode, a service that stops answering.
    void downloadFailureEndsTheRing_data()
    {
        // The rows cover a script error with a message, a message with a line break and control
        // characters, a client error, and the service's deadline error.
        QTest::addColumn<Halvane::Error>("error");
        QTest::newRow("script error") << Halvane::Error{QStringLiteral("WKErrorDomain"), 4, {{"message", "Boom"}}};
        QTest::newRow("message on many lines")
            << Halvane::Error{QStringLiteral("WKErrorDomain"), 4, {{"message", "two\nlines\x1B[2J\u202E"}}};
        QTest::newRow("undecodable answer") << Halvane::Error::sdkClient(QStringLiteral("Invalid file"));
        QTest::newRow("no answer in time") << Halvane::ProofService::deadlineError();
    }
    void downloadFailureEndsTheRing()
    {
        QFETCH(Halvane::Error, error);
        loaded();
        f().grid.download(teaser);
        auto &download = f().service.downloads.first();
        download.start();
        download.progress(40);
        StdoutCapture out;
        download.failure(error);
        QCOMPARE(tiles().downloadProgress(teaser), std::nullopt);
        // The printed line and the alert text both run the description through Platform::oneLine,
        // so a message on many lines becomes a single line.
        const QString line = QStringLiteral("Download failed: ") + Platform::oneLine(error.description());
        QCOMPARE(out.lines(), QStringList{line});
        QCOMPARE(f().fakes.alerts.alerts().size(), 1);
        const Platform::Alert alert = f().fakes.alerts.alerts().first();
        QCOMPARE(alert.messageText, QStringLiteral("Error"));
        QCOMPARE(alert.informativeText, line);
        QCOMPARE(alert.style, Platform::AlertStyle::warning);
        QCOMPARE(alert.buttons, QStringList{"OK"});
        QVERIFY(!alert.showsSuppressionButton);
        // A failed download reveals nothing.
        QVERIFY(f().fakes.workspace.calls.isEmpty());
    }

    void downloadOfAProofThatMayNotBeDownloadedIsNotStarted()
    {
        loaded();
        // The proof page still opens for a proof that may not be downloaded.
        const QString locked = QStringLiteral("p-1004"); // canDownload false
        QVERIFY(!f().service.proof(locked)->canDownload);
        f().grid.download(locked);
        QVERIFY(f().service.downloads.isEmpty());
        f().grid.openProofPage(locked);
        QCOMPARE(f().fakes.workspace.calls.size(), 1);
    }

    // The id is encoded as a single path segment after "/proof/video/". A slash becomes %2F, "?"
    // %3F, "=" %3D, "#" %23, a space %20, and "é" its UTF-8 bytes. A trailing slash on the base is
    // not doubled, and an empty base gives an empty address.
    void proofPageAddress_data()
    {
        QTest::addColumn<QString>("webApplication");
        QTest::addColumn<QString>("proofId");
        QTest::addColumn<QString>("page");
        QTest::newRow("plain id") << "https://app.example.com" << "p-1001" << "https://app.example.com/proof/video/p-1001";
        QTest::newRow("trailing slash") << "https://app.example.com/" << "p-1" << "https://app.example.com/proof/video/p-1";
        QTest::newRow("slashes and dots stay in the id")
            << "http://127.0.0.1:8080" << "../../admin" << "http://127.0.0.1:8080/proof/video/..%2F..%2Fadmin";
        QTest::newRow("query and fragment characters")
            << "https://app.example.com" << "a?b=c#d" << "https://app.example.com/proof/video/a%3Fb%3Dc%23d";
        QTest::newRow("spaces and non-ASCII") << "https://app.example.com" << QStringLiteral("é x")
                                              << "https://app.example.com/proof/video/%C3%A9%20x";
        QTest::newRow("no address") << "" << "p-1" << "";
    }
    void proofPageAddress()
    {
        QFETCH(QString, webApplication);
        QFETCH(QString, proofId);
        QFETCH(QString, page);
        const QUrl url = ProofTileActions::proofPageUrl(QUrl(webApplication), proofId);
        QCOMPARE(url.toString(QUrl::FullyEncoded), page);
        // Decoding the path gives the id back unchanged.
        if (!page.isEmpty())
            QCOMPARE(url.path(QUrl::FullyDecoded), QStringLiteral("/proof/video/") + proofId);
    }

    // The upload button follows the readiness flag, the session and the proof.
    void uploadNewVersion()
    {
        loaded();
        const QString waiting = QStringLiteral("p-1002"); // status 50, edited by u-eli, owned by u-chen
        QStringList requests;
        // The export request records each id it receives, or "none" for an empty id; an ignored
        // request records nothing.
        f().grid.actions()->setExportRequest([&](const std::optional<QString> &id) { requests.append(id.value_or("none")); });
        const auto enabled = [&] { return role(waiting, ProofTilesModel::UploadNewVersionEnabledRole).toBool(); };
        // At least one dataChanged follows the ready flag's change.
        QSignalSpy changed(&tiles(), &QAbstractItemModel::dataChanged);

        // The session is u-eli's, p-1002's editor, but the ready flag is not yet set.
        f().fakes.sessionStore.setSession(sessionOf(QStringLiteral("u-eli")));
        QVERIFY(!enabled()); // not ready yet
        f().environment.mainAppState()->setIsReady(true);
        QVERIFY(enabled());
        QVERIFY(changed.size() >= 2);
        QVERIFY(!role(teaser, ProofTilesModel::UploadNewVersionEnabledRole).toBool()); // status 10
        // The teaser's request is ignored because its button is disabled.
        f().grid.requestNewVersion(teaser);
        f().grid.requestNewVersion(waiting);
        QCOMPARE(requests, QStringList{waiting});

        // Without a session, the button is disabled and the request is ignored.
        f().fakes.sessionStore.setSession(std::nullopt);
        QVERIFY(!enabled());
        f().grid.requestNewVersion(waiting);
        QCOMPARE(requests.size(), 1);
    }

    void downloadDialogTakesFloatingPointProgressOnly()
    {
        // Starts at 0 percent.
        DownloadProgressDialogModel dialog(f().environment);
        QCOMPARE(dialog.percentText(), QStringLiteral("0%"));
        f().fakes.localNotifications.post(QStringLiteral("progress"), {{"progress", 12.0}});
        QCOMPARE(dialog.progress(), 0.0); // not listening before it is shown
        dialog.appear();
        // Shown twice, it still listens once: one post below causes exactly one change signal.
        dialog.appear(); // shown twice: still one listener
        f().fakes.localNotifications.post(QStringLiteral("progress"), {{"progress", 42.9}});
        QCOMPARE(dialog.progress(), 42.9);
        QCOMPARE(dialog.percentText(), QStringLiteral("42%"));
        // Only floating-point values change the progress. An integer, a string, a missing key and
        // a notification with another name are all ignored, so the progress stays 42.9.
        f().fakes.localNotifications.post(QStringLiteral("progress"), {{"progress", 60}}); // an integer
        f().fakes.localNotifications.post(QStringLiteral("progress"), {{"progress", "70"}});
        f().fakes.localNotifications.post(QStringLiteral("progress"));
        f().fakes.localNotifications.post(QStringLiteral("other"), {{"progress", 80.0}});
        QCOMPARE(dialog.progress(), 42.9);
        // A negative value is taken, and it shows as 0% because it is cut toward zero.
        f().fakes.localNotifications.post(QStringLiteral("progress"), {{"progress", -0.5}});
        QCOMPARE(dialog.percentText(), QStringLiteral("0%"));
        QSignalSpy changed(&dialog, &DownloadProgressDialogModel::progressChanged);
        f().fakes.localNotifications.post(QStringLiteral("progress"), {{"progress", 99.99}});
        QCOMPARE(changed.size(), 1);
        QCOMPARE(dialog.percentText(), QStringLiteral("99%"));
    }

    // Whole percent toward zero; a value no qint64 holds is pinned to its nearest end.
    void downloadDialogPercent_data()
    {
        // 250 is not capped at 100. 1e300 and 9.3e18 are both beyond the largest qint64, so they
        // show qint64's maximum, and −1e300 shows its minimum. NaN and infinity both show 0%, and
        // infinity is not pinned to an end.
        QTest::addColumn<double>("progress");
        QTest::addColumn<QString>("text");
        QTest::newRow("cut, not rounded") << 42.9 << "42%";
        QTest::newRow("past the end") << 250.0 << "250%";
        QTest::newRow("beyond whole numbers") << 1e300 << "9223372036854775807%";
        QTest::newRow("just past qint64") << 9.3e18 << "9223372036854775807%";
        QTest::newRow("far below zero") << -1e300 << "-9223372036854775808%";
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << "0%";
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << "0%";
    }
    void downloadDialogPercent()
    {
        QFETCH(double, progress);
        QFETCH(QString, text);
        // Built without an environment; the progress is set directly instead of arriving by
        // notification.
        DownloadProgressDialogModel dialog;
        dialog.setProgress(progress);
        QCOMPARE(dialog.percentText(), text);
    }
};

QTEST_GUILESS_MAIN(tst_ProofTiles)
#include "tst_prooftiles.moc"
