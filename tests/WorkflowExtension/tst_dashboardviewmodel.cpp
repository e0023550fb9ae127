/*
 * Checks the dashboard's view models over FakeServices: first and failed loads, when the proofs
 * model filters again, the header's folder texts and picks, the footer's profile menu, update
 * check, upload enabling, filter badge, reloads and the uploads list. init() builds fresh fakes,
 * an environment over them and a dashboard over that for every test, and cleanup() destroys them
 * in the opposite order. FakeProofService modes set per operation decide whether a call is
 * answered, failed, held until releaseHeld() or never answered, which lets tests hold a request
 * open and choose when, or in which order, answers arrive. VersionHost gives the update check a
 * real HTTP answer on loopback.
 */
#include "WorkflowExtension/Components/Dashboard/DashboardFooterViewModel.h"
#include "WorkflowExtension/Components/Dashboard/DashboardHeaderViewModel.h"
#include "WorkflowExtension/Components/Dashboard/DashboardViewModel.h"
#include "WorkflowExtension/Components/Dashboard/FilterOptions.h"
#include "WorkflowExtension/Components/Dashboard/FiltersMenuViewModel.h"
#include "WorkflowExtension/Components/Dashboard/ProofsModel.h"
#include "WorkflowExtension/Components/Dashboard/UploadsInProgress.h"

#include "WorkflowExtension/Controllers/AppVersionChecker.h"
#include "WorkflowExtension/Controllers/Environment.h"
#include "WorkflowExtension/Models/MainAppState.h"

#include "Platform/Deployment.h"

#include "../Support/FakeServices.h"
#include "../Support/StdoutCapture.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using Halvane::Proof;
using Halvane::ProofOrderingEnum;
using Mode = FakeProofService::Mode;

namespace {

// Compares by name so order checks and QCOMPARE failures read as lists of names.
QStringList names(const QList<Proof> &proofs)
{
    QStringList result;
    for (const Proof &p : proofs)
        result.append(p.name);
    return result;
}

// Only the email varies; userId and user.id carry the same fixed id.
Halvane::Session sessionOf(const QString &email)
{
    Halvane::Session session;
    session.userId = QStringLiteral("u-1");
    session.user.id = QStringLiteral("u-1");
    session.user.email = email;
    return session;
}

// An update host on loopback that serves one version text with HTTP 200.
class VersionHost : public QTcpServer
{
public:
    explicit VersionHost(QByteArray version) : m_version(std::move(version))
    {
        // One newConnection signal may come with several pending sockets, so the loop takes them
        // all.
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                // The socket is the context, so this connection goes away with the socket.
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // Answers once a read holds the blank line that ends the headers; any request
                    // body is not read.
                    if (!socket->readAll().contains("\r\n\r\n"))
                        return;
                    // Content-Length is the version's byte count, and Connection: close tells the
                    // client the answer ends with the connection.
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n"
                                  "Content-Length: " + QByteArray::number(m_version.size()) + "\r\n\r\n" + m_version);
                    // disconnectFromHost closes only after the written answer has been sent.
                    socket->disconnectFromHost();
                });
            }
        });
        // No port is given, so the system picks a free one; url() reads it back with serverPort().
        listen(QHostAddress::LocalHost);
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(serverPort())); }

private:
    QByteArray m_version;
};

} // namespace

class DashboardViewModelTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakeServices> m_fakes;
    // Declared after the fakes and before the dashboard: the dashboard is built on the environment
    // and the environment on the fakes' services.
    std::unique_ptr<Environment> m_environment;
    std::unique_ptr<DashboardViewModel> m_dashboard;

    FakeProofService &service() { return m_fakes->proofService; }
    // Reached through the dashboard each time, so it always refers to the dashboard of the current
    // test.
    ProofsModel &proofs() { return *m_dashboard->proofsModel(); }
    FilterOptions &options() { return *m_dashboard->filterOptions(); }

    // The dashboard after its grid's first load.
    void loaded()
    {
        // Loads every folder and waits until the loading state ends, so a test starts from filled
        // lists.
        m_dashboard->loadAllProofs();
        QTRY_VERIFY(!m_dashboard->isLoadingProofs());
    }

private slots:
    void init()
    {
        m_fakes = std::make_unique<FakeServices>();
        m_environment = std::make_unique<Environment>(m_fakes->services);
        m_dashboard = std::make_unique<DashboardViewModel>(*m_environment);
    }

    void cleanup()
    {
        // Dashboard first, then environment, then fakes: each is torn down before what it was
        // built on.
        m_dashboard.reset();
        m_environment.reset();
        m_fakes.reset();
    }

    // Nothing filters at creation; the first load fills the lists and filters once, with the
    // defaults: the Inbox in the service's order.
    void firstLoad()
    {
        // The spy is made before any load so the count shows that creation filtered nothing.
        QSignalSpy filtered(&proofs(), &ProofsModel::filteredProofsChanged);
        // Before any load the lists compare equal to ProofLists(3), one for each of the three
        // folders.
        QCOMPARE(proofs().proofsLists(), ProofLists(3));
        QVERIFY(!m_dashboard->isLoadingProofs());
        // Hold keeps the answer back, so the loading state can be seen while the call is open.
        service().setMode(QStringLiteral("loadAllProofs"), Mode::Hold);
        m_dashboard->loadAllProofs();
        QVERIFY(m_dashboard->isLoadingProofs());
        QCOMPARE(filtered.size(), 0);
        // releaseHeld() returns how many held calls it let go, one here.
        QCOMPARE(service().releaseHeld(), 1);
        QTRY_VERIFY(!m_dashboard->isLoadingProofs());
        QCOMPARE(filtered.size(), 1);
        // With defaults the grid shows folder 0, the Inbox, in the order the service gave.
        QCOMPARE(names(proofs().filteredProofs()), names(service().folder(0)));
        // The first load fills folders that are not shown as well.
        QCOMPARE(proofs().proofsLists().at(2), service().folder(2));
    }

    // A failed load ends the loading state, keeps the lists and says it failed until a load succeeds.
    void failedLoad()
    {
        service().setMode(QStringLiteral("loadAllProofs"), Mode::Fail);
        m_dashboard->loadAllProofs();
        QVERIFY(m_dashboard->isLoadingProofs());
        QTRY_VERIFY(!m_dashboard->isLoadingProofs());
        // The failed load leaves the lists as they were before, here still empty.
        QCOMPARE(proofs().proofsLists(), ProofLists(3));
        QVERIFY(m_dashboard->proofsLoadFailed());
        // Answer mode lets the next load succeed, which clears the failed flag.
        service().setMode(QStringLiteral("loadAllProofs"), Mode::Answer);
        m_dashboard->loadAllProofs();
        QTRY_VERIFY(!m_dashboard->isLoadingProofs());
        QVERIFY(!m_dashboard->proofsLoadFailed());
    }

    // Re-filtering follows real changes of the lists and of the trigger only.
    void refiltering()
    {
        loaded();
        QSignalSpy filtered(&proofs(), &ProofsModel::filteredProofsChanged);
        const QStringList all = names(proofs().filteredProofs());

        // Each search change filters once, so the spy counts one per set.
        options().setSearchText(QStringLiteral("l"));
        QCOMPARE(filtered.size(), 1);
        options().setSearchText(QString());
        QCOMPARE(filtered.size(), 2);
        QCOMPARE(names(proofs().filteredProofs()), all);

        // Setting lists equal to the ones held emits nothing.
        proofs().setProofsLists(ProofLists(proofs().proofsLists())); // equal lists: no change
        // A folder with the same id counts as unchanged though its name differs.
        options().setSelectedFolder({0, QStringLiteral("Renamed")});   // same id: same trigger
        QCOMPARE(filtered.size(), 2);

        // Reversing the order with no other filter gives the service order backwards, checked
        // against the saved names.
        options().setReverseOrder(true);
        QCOMPARE(filtered.size(), 3);
        QStringList reversed = all;
        std::reverse(reversed.begin(), reversed.end());
        QCOMPARE(names(proofs().filteredProofs()), reversed);
    }

    void folderTexts()
    {
        DashboardHeaderViewModel &header = *m_dashboard->header();
        // Before a load the folder texts carry no counts.
        QCOMPARE(header.folderTexts(), (QStringList{"Inbox", "Outbox", "Sent"}));
        QSignalSpy texts(&header, &DashboardHeaderViewModel::folderTextsChanged);
        loaded();
        QCOMPARE(texts.size(), 1);
        QCOMPARE(header.folderTexts(),
                 (QStringList{QStringLiteral("Inbox (%1)").arg(service().folder(0).size()),
                              QStringLiteral("Outbox (%1)").arg(service().folder(1).size()),
                              QStringLiteral("Sent (%1)").arg(service().folder(2).size())}));
        // the count is the whole folder's, whatever the search leaves
        options().setSearchText(QStringLiteral("no such proof"));
        // The count string is a leading space and the count in brackets, taken from the whole
        // Inbox though the search matches nothing.
        QCOMPARE(header.getProofCountString(0), QStringLiteral(" (%1)").arg(service().folder(0).size()));
        // An empty list drops the count from its folder's text.
        proofs().setProofsList(1, {});
        QCOMPARE(header.folderTexts().at(1), QStringLiteral("Outbox"));
        // An index past the three folders gives an empty string.
        QCOMPARE(header.getProofCountString(5), QString());
    }

    // A pick fetches the picked folder once; the answer replaces its list and the grid shows it
    // with the search, status and order of the moment.
    void folderPick()
    {
        loaded();
        DashboardHeaderViewModel &header = *m_dashboard->header();
        service().clearCalls();
        // Picking the folder already picked fetches nothing, even with the search changed
        // afterwards.
        header.pickFolder(0); // already picked
        options().setSearchText(QStringLiteral("o"));
        QCOMPARE(service().callCount(QStringLiteral("fetchProofsInFolder")), 0);

        // Dropping the Outbox's last proof makes the answer differ from the held list, so its
        // replacing the list can be seen.
        service().folders[QStringLiteral("outbox")].removeLast();
        service().setMode(QStringLiteral("fetchProofsInFolder"), Mode::Hold);
        header.pickFolder(1);
        QCOMPARE(service().operations(), QStringList{"fetchProofsInFolder"});
        // The fetch's argument is the folder index as text.
        QCOMPARE(service().calls().first().arguments, QStringList{"1"});
        QCOMPARE(header.selectedFolderIndex(), 1);
        // re-filtered at once with the lists already held
        QCOMPARE(proofs().filteredProofs().size(), proofs().proofsLists().at(1).size() -
                                                       std::count_if(proofs().proofsLists().at(1).cbegin(),
                                                                     proofs().proofsLists().at(1).cend(),
                                                                     [](const Proof &p) {
                                                                         // Counts the proofs whose lowercased name lacks an
                                                                         // 'o', so the expected size is those the search "o"
                                                                         // keeps, without regard to case.
                                                                         return !p.name.toLower().contains(u'o');
                                                                     }));
        // The order changes while the fetch is held; the answer must be shown in this new order.
        options().setOrder(ProofOrderingEnum::name);
        QCOMPARE(service().releaseHeld(), 1);
        QTRY_COMPARE(proofs().proofsLists().at(1), service().folder(1));
        QCOMPARE(header.getProofCountString(1), QStringLiteral(" (%1)").arg(service().folder(1).size()));
        // The expected grid comes from the same filteredAndOrdered function over the new lists:
        // folder 1, search "o", no status, name order, not reversed.
        const QList<Proof> expected =
            filteredAndOrdered(proofs().proofsLists(), 1, QStringLiteral("o"), std::nullopt, ProofOrderingEnum::name,
                               false);
        QCOMPARE(proofs().filteredProofs(), expected);
    }

    // A fetch that fails changes nothing.
    void failedFolderFetch()
    {
        loaded();
        const ProofLists before = proofs().proofsLists();
        service().setMode(QStringLiteral("fetchProofsInFolder"), Mode::Fail);
        QSignalSpy texts(m_dashboard->header(), &DashboardHeaderViewModel::folderTextsChanged);
        m_dashboard->header()->pickFolder(2);
        QTRY_COMPARE(service().callCount(QStringLiteral("fetchProofsInFolder")), 1);
        // Gives the failed answer time to arrive before the lists are compared.
        QTest::qWait(20);
        QCOMPARE(proofs().proofsLists(), before);
        QCOMPARE(texts.size(), 0);
        // The grid shows the Sent folder from the lists already held, so the pick took effect even
        // though its fetch failed.
        QCOMPARE(names(proofs().filteredProofs()), names(before.at(2)));
    }

    // Two quick picks whose fetches come back in the other order, the later one with the list
    // already held: the grid still ends on the folder picked last.
    void lateFetchOfAnEarlierPick()
    {
        loaded();
        DashboardHeaderViewModel &header = *m_dashboard->header();
        // The first pick's fetch is held while the second is answered at once, so the answers
        // arrive in the other order.
        service().setMode(QStringLiteral("fetchProofsInFolder"), Mode::Hold);
        header.pickFolder(1);
        service().setMode(QStringLiteral("fetchProofsInFolder"), Mode::Answer);
        header.pickFolder(2);
        QTRY_COMPARE(service().callCount(QStringLiteral("fetchProofsInFolder")), 2);
        QTest::qWait(20);
        // The Outbox list is the same as before, so its late answer can change the grid only by
        // switching the folder back.
        QCOMPARE(service().releaseHeld(), 1); // the Outbox's answer, unchanged, arrives last
        QTest::qWait(20);
        QCOMPARE(names(proofs().filteredProofs()), names(service().folder(2)));
    }

    void logoOpensTheWebApplication()
    {
        // The logo opens the root of the web application's URL through the workspace, recorded as
        // an "open" call.
        m_dashboard->header()->openWebApplication();
        QCOMPARE(m_fakes->workspace.calls,
                 QStringList{QStringLiteral("open ") +
                             Platform::Deployment::webApplicationUrl().resolved(QUrl("/")).toString()});
    }

    void profileMenu()
    {
        DashboardFooterViewModel &footer = *m_dashboard->footer();
        // With no session the email reads "Unknown".
        QCOMPARE(footer.emailText(), QStringLiteral("Unknown"));
        QCOMPARE(footer.versionText(), QStringLiteral("v1.0.0"));
        QSignalSpy sessionChanges(&footer, &DashboardFooterViewModel::sessionChanged);
        m_fakes->sessionStore.setSession(sessionOf(QStringLiteral("editor@example.com")));
        QCOMPARE(footer.emailText(), QStringLiteral("editor@example.com"));
        // The test asks only that at least one change was signalled.
        QVERIFY(sessionChanges.size() >= 1);

        footer.aboutQuorvella();
        QCOMPARE(m_fakes->workspace.calls,
                 QStringList{QStringLiteral("open ") + Platform::Deployment::aboutPageUrl().toString()});
        // Installing the share destination posts one notification carrying true.
        footer.installShareDestination();
        QCOMPARE(m_fakes->notifications.posts, QStringList{"installShareDestination true"});
        footer.logout();
        // Logging out clears the stored session, and the email goes back to "Unknown".
        QVERIFY(!m_fakes->sessionStore.session());
        QCOMPARE(footer.emailText(), QStringLiteral("Unknown"));
        // up to date: the update entry posts nothing
        QVERIFY(!footer.newVersionAvailable());
        QCOMPARE(footer.updateText(), QStringLiteral("Up to date"));
        footer.downloadUpdate();
        // The notifications are unchanged: downloading while up to date posts nothing.
        QCOMPARE(m_fakes->notifications.posts, QStringList{"installShareDestination true"});
    }

    void updateAvailable()
    {
        // Serves a version above the checker's 1.0.0, so an update shows as available.
        VersionHost host("9.9.9");
        QNetworkAccessManager network;
        AppVersionChecker checker(network, QStringLiteral("1.0.0"), host.url());
        MainAppState state;
        bool reloaded = false, loading = false, failed = false;
        // Built directly, with its own state and checker; the three getter and setter pairs keep
        // the reloaded, loading and failed flags in local bools.
        DashboardFooterViewModel footer(m_fakes->services, state, checker, proofs(), options(),
                                        {[&] { return reloaded; }, [&](const bool &v) { reloaded = v; }},
                                        {[&] { return loading; }, [&](const bool &v) { loading = v; }},
                                        {[&] { return failed; }, [&](const bool &v) { failed = v; }});
        QSignalSpy updates(&footer, &DashboardFooterViewModel::newVersionAvailableChanged);
        // The check goes over the network, so the flag is awaited.
        QTRY_VERIFY(footer.newVersionAvailable());
        QCOMPARE(updates.size(), 1);
        QCOMPARE(footer.updateText(), QStringLiteral("Update Available"));
        footer.downloadUpdate();
        // The post carries the version text the host served.
        QCOMPARE(m_fakes->notifications.posts, QStringList{"downloadUpdate 9.9.9"});
    }

    void uploadNewProofEnabling_data()
    {
        QTest::addColumn<bool>("ready");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("enabled");
        // Upload is enabled only when the app is ready and a user is signed in.
        QTest::newRow("not ready, signed in") << false << true << false;
        QTest::newRow("ready, signed in") << true << true << true;
        QTest::newRow("ready, signed out") << true << false << false;
        QTest::newRow("neither") << false << false << false;
    }

    void uploadNewProofEnabling()
    {
        QFETCH(bool, ready);
        QFETCH(bool, signedIn);
        QFETCH(bool, enabled);
        DashboardFooterViewModel &footer = *m_dashboard->footer();
        QSignalSpy changes(&footer, &DashboardFooterViewModel::uploadNewProofEnabledChanged);
        // Ready is set before the sign-in; the default is not ready.
        m_environment->mainAppState()->setIsReady(ready);
        if (signedIn)
            m_fakes->sessionStore.setSession(sessionOf(QStringLiteral("e@example.com")));
        QCOMPARE(footer.uploadNewProofEnabled(), enabled);
        // Disabling follows the sign-in only, whatever the readiness.
        QCOMPARE(footer.disableUploadNewProof(), !signedIn);
        // A change is signalled whenever readiness or sign-in moves from the default, even when
        // enabled stays false, as in the rows with only one of them.
        QCOMPARE(changes.isEmpty(), !ready && !signedIn);
    }

    // The filter badge: any status, any order but priority, or the reverse flag; never the search
    // or the folder.
    void filterBadge_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("visible");
        QTest::newRow("defaults") << "" << false;
        QTest::newRow("search") << "search" << false;
        QTest::newRow("folder") << "folder" << false;
        QTest::newRow("status") << "status" << true;
        QTest::newRow("order") << "order" << true;
        QTest::newRow("reverse") << "reverse" << true;
    }

    void filterBadge()
    {
        QFETCH(QString, change);
        QFETCH(bool, visible);
        DashboardFooterViewModel &footer = *m_dashboard->footer();
        QSignalSpy changes(&footer, &DashboardFooterViewModel::filterBadgeVisibleChanged);
        // Each change goes the way a user's would, through the options or the filters menu.
        if (change == QLatin1String("search"))
            options().setSearchText(QStringLiteral("x"));
        else if (change == QLatin1String("folder"))
            options().selectFolder(2);
        else if (change == QLatin1String("status"))
            footer.filtersMenu()->pickStatus(0);
        else if (change == QLatin1String("order"))
            footer.filtersMenu()->pickOrder(1);
        else if (change == QLatin1String("reverse"))
            footer.filtersMenu()->toggleReverseOrder();
        QCOMPARE(footer.filterBadgeVisible(), visible);
        // A visible badge comes with exactly one change signal; a hidden one with none.
        QCOMPARE(changes.size(), visible ? 1 : 0);
    }

    // A reload fetches the selected folder only; while it runs a second one cannot start; its
    // answer is filtered with the folder and search of its start and the status and order of its end.
    void reload()
    {
        loaded();
        // Selecting the Outbox fetches it once; the wait lets that answer land before the reload
        // starts.
        options().selectFolder(1);
        QTRY_COMPARE(service().callCount(QStringLiteral("fetchProofsInFolder")), 1);
        QTest::qWait(20);
        options().setSearchText(QStringLiteral("o"));
        const ProofLists before = proofs().proofsLists();
        DashboardFooterViewModel &footer = *m_dashboard->footer();
        service().clearCalls();
        // Dropping the Outbox's first proof makes the reload's answer differ from the held list.
        service().folders[QStringLiteral("outbox")].removeFirst();
        service().setMode(QStringLiteral("fetchProofsInFolder"), Mode::Hold);
        // Set beforehand so the test sees the reload clear the flag while it runs.
        m_dashboard->setProofsReloaded(true);

        footer.reload();
        footer.reload();
        // The second reload came while the first was held, so only one fetch was made.
        QCOMPARE(service().callCount(QStringLiteral("fetchProofsInFolder")), 1);
        QVERIFY(m_dashboard->isLoadingProofs());
        QVERIFY(!m_dashboard->proofsReloaded());
        options().setSearchText(QStringLiteral("zzz")); // the reload keeps the search of its start
        footer.filtersMenu()->pickOrder(3);               // ... and takes the order of its end

        QCOMPARE(service().releaseHeld(), 1);
        QTRY_VERIFY(!m_dashboard->isLoadingProofs());
        QVERIFY(m_dashboard->proofsReloaded());
        // Only the selected folder's list is replaced; the other two stay as before.
        QCOMPARE(proofs().proofsLists().at(0), before.at(0));
        QCOMPARE(proofs().proofsLists().at(2), before.at(2));
        QCOMPARE(proofs().proofsLists().at(1), service().folder(1));
        // Expected with the search "o" of the reload's start, not "zzz", and with name order, the
        // order pickOrder(3) set before the answer came.
        QCOMPARE(proofs().filteredProofs(),
                 filteredAndOrdered(proofs().proofsLists(), 1, QStringLiteral("o"), std::nullopt,
                                    ProofOrderingEnum::name, false));
    }

    // A failed reload ends the loading state, keeps the lists, raises no reloaded flag and says it
    // failed until a reload succeeds.
    void failedReload()
    {
        loaded();
        const ProofLists before = proofs().proofsLists();
        service().setMode(QStringLiteral("fetchProofsInFolder"), Mode::Fail);
        m_dashboard->footer()->reload();
        QVERIFY(m_dashboard->isLoadingProofs());
        QTRY_VERIFY(!m_dashboard->isLoadingProofs());
        // A failed reload raises no reloaded flag and leaves the lists as they were.
        QVERIFY(!m_dashboard->proofsReloaded());
        QCOMPARE(proofs().proofsLists(), before);
        QVERIFY(m_dashboard->proofsLoadFailed());
        service().setMode(QStringLiteral("fetchProofsInFolder"), Mode::Answer);
        // Answer mode lets this reload succeed, which raises the flag and clears the failed state.
        m_dashboard->footer()->reload();
        QTRY_VERIFY(m_dashboard->proofsReloaded());
        QVERIFY(!m_dashboard->proofsLoadFailed());
    }

    // A reload the service never answers ends at the call's deadline; the line the service prints
    // is the only one.
    void unansweredReload()
    {
        loaded();
        // Short deadlines so the unanswered call ends quickly.
        service().setDeadlines({50, 50});
        service().setMode(QStringLiteral("fetchProofsInFolder"), Mode::Never);
        StdoutCapture capture;
        m_dashboard->footer()->reload();
        QTRY_VERIFY(!m_dashboard->isLoadingProofs());
        // Keeps only stdout lines that start with "Error: "; exactly one is expected.
        const QStringList errors = capture.lines().filter(QRegularExpression(QStringLiteral("^Error: ")));
        QCOMPARE(errors, QStringList{"Error: The service did not answer in time"});
    }

    // The uploads come from the app group's entry.
    void uploadsFromTheAppGroup()
    {
        UploadsInProgress &uploads = *m_dashboard->footer()->uploads();
        QCOMPARE(uploads.rowCount(), 0);
        // Writing a one-item JSON array under "uploads" adds a row at once, with no further call.
        m_fakes->appGroupDefaults.setValue(
            QStringLiteral("uploads"),
            QByteArray(R"([{"id":"u","filename":"cut.mov","progress":12.5,"timestamp":0}])"));
        QCOMPARE(uploads.rowCount(), 1);
        // One write, the test's own: the uploads model writes nothing back to the app group.
        QVERIFY(m_fakes->appGroupDefaults.writes.size() == 1); // only the test wrote
    }
};

QTEST_MAIN(DashboardViewModelTest)
#include "tst_dashboardviewmodel.moc"
