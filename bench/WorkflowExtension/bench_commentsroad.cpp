// Choosing a proof on the real road: the stand-in service making up the proof's comments, the real
// client page and bridge, the real proof service, and the real comments panel in a window
// (offscreen). A choice is what a tile click does: the proof stored into the selection at once and
// its reloaded record when it comes. Timed from the click, stage by stage:
//   service   - until the answer's headers reach the page (the service makes the text meanwhile);
//   page      - the page reading the body into one text (the client-script contract's fixed cost);
//   pulling, decoding, grouping - until the panel lists the groups; decoding and grouping alone are
//               also timed on the same answer here, the rest is pulling the text from the page;
//   first frame - until a frame with cards.
// Also the longest stall of the main thread (a timer that should tick every 2 ms) and, for the ten
// quick choices, the peak memory of this process and of the page's render process against one load that
// replaces a list as long (the goal is on this process; the render process is shown beside it).
// Goals:
//   - 5,000 comments: first card within 300 ms of the click (400 ms for the first load after
//     start), longest stall at most 50 ms;
//   - 20,000 comments with HTML (about 46.5 MB): first card within 2 s, longest stall at most 100 ms;
//   - ten proofs chosen within 5 s, each 20,000 comments: the last one's list within 2.5 s of the
//     last click, no stall over 100 ms, peak memory at most one answer's size above a single load;
//   - a proof of 100 comments chosen 300 ms after one of 20,000: its first card within 0.5 s of its
//     click.
// Run by hand (as root with QTWEBENGINE_DISABLE_SANDBOX=1); the figures go to standard error:
//     bench_commentsroad > /dev/null

#include "BenchReport.h"
#include "EventWait.h"
#include "ProcessFacts.h"
#include "QuickItems.h"
#include "QuickSetup.h"

#include "WorkflowExtension/Components/Comments/CommentsPanelViewModel.h"
#include "WorkflowExtension/Components/Comments/List/CommentGrouping.h"
#include "WorkflowExtension/Controllers/Environment.h"
#include "WorkflowExtension/Models/SelectedProofModel.h"

#include "Halvane/Models/CommentEnvelope.h"
#include "Halvane/Models/Proof.h"
#include "Halvane/SDKClient.h"
#include "Halvane/SDKProofService.h"
#include "Support/FakeServices.h"
#include "Support/FrameGuard.h"
#include "standins/ServiceProcess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QWebEnginePage>

#include <cstdio>
#include <malloc.h>
#include <unistd.h>

using namespace Halvane;
using Bench::Report;
using Bench::statusKb;
using Bench::wallMs;
using Bench::findItem;

namespace {

Report report(stderr);

// --- memory ----------------------------------------------------------------------------------------

struct Memory
{
    qint64 ownKb = 0;
    qint64 rendererKb = 0;
};

Memory resident(qint64 renderer)
{
    return {statusKb(::getpid(), "VmRSS:"), renderer ? statusKb(renderer, "VmRSS:") : 0};
}

Memory peak(qint64 renderer)
{
    return {statusKb(::getpid(), "VmHWM:"), renderer ? statusKb(renderer, "VmHWM:") : 0};
}

// A new peak from here on, for this process and the render process.
bool resetPeaks(qint64 renderer)
{
    ::malloc_trim(0);
    bool reset = true;
    for (qint64 pid : {qint64(::getpid()), renderer}) {
        QFile clear(QStringLiteral("/proc/%1/clear_refs").arg(pid));
        reset = pid != 0 && clear.open(QIODevice::WriteOnly) && clear.write("5") == 1 && reset;
    }
    return reset;
}

// --- the main thread's stalls ----------------------------------------------------------------------

// A timer that should tick every 2 ms: the longest gap between two ticks, less the 2 ms, is the
// longest time the main thread did not get back to its loop.
class StallWatch : public QObject
{
public:
    StallWatch()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(2);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            if (now - m_lastNs > m_longestNs) {
                m_longestNs = now - m_lastNs;
                m_longestEndWall = wallMs();
            }
            m_lastNs = now;
        });
    }
    void start()
    {
        m_clock.start();
        m_lastNs = 0;
        m_longestNs = 0;
        m_timer.start();
    }
    // When the longest stall ended (wall clock).
    double longestEndWall() const { return m_longestEndWall; }
    double stop()
    {
        m_timer.stop();
        const qint64 now = m_clock.nsecsElapsed();
        return double(std::max(m_longestNs, now - m_lastNs)) / 1e6 - 2;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_lastNs = 0;
    qint64 m_longestNs = 0;
    double m_longestEndWall = 0;
};

// --- the page's marks ------------------------------------------------------------------------------

// The client script as the client carries it, and after it a wrapper that notes (in the page's wall
// clock) when a comments answer's headers came and when its body was read into a text, by proof id.
QString markedClientScript()
{
    const std::optional<QString> script = SDKClient::bundledClientScript();
    if (!script)
        qFatal("the client script is missing");
    return *script + QStringLiteral(R"JS(
;(function () {
    const marks = window.benchMarks = [];
    const now = () => performance.timeOrigin + performance.now();
    const proofOf = (url) => { const m = /\/api\/proofs\/([^/]+)\/comments/.exec(String(url)); return m && decodeURIComponent(m[1]); };
    const originalFetch = window.fetch;
    window.fetch = async function (resource, options) {
        const response = await originalFetch(resource, options);
        const proof = proofOf(resource);
        if (proof) {
            marks.push([proof, "headers", now()]);
            const originalText = response.text.bind(response);
            response.text = async function () {
                const text = await originalText();
                marks.push([proof, "text", now()]);
                return text;
            };
        }
        return response;
    };
})();
)JS");
}

// --- the road --------------------------------------------------------------------------------------

bool hasCard(QQuickItem *root, const QString &prefix)
{
    QQuickItem *list = findItem(root, QStringLiteral("commentCards"));
    if (!list)
        return false;
    auto *content = qvariant_cast<QQuickItem *>(list->property("contentItem"));
    for (QQuickItem *item : (content ? content : list)->childItems())
        if (item->objectName().startsWith(QStringLiteral("commentCard_") + prefix))
            return true;
    return false;
}

struct Road
{
    StandinTesting::ServiceProcess service;
    std::unique_ptr<SDKClient> client;
    std::unique_ptr<SDKProofService> proofService;
    std::unique_ptr<FakeServices> fakes;
    std::unique_ptr<ExtensionServices> services;
    std::unique_ptr<Environment> environment;
    std::unique_ptr<CommentsPanelViewModel> panel;
    QQmlEngine engine;
    std::unique_ptr<QObject> root;
    QQuickWindow *window = nullptr;
    qint64 renderer = 0;
    QHash<QString, Proof> proofs;

    bool start(const QStringList &proofIds)
    {
        if (!service.start()) {
            report.unmeasured(QStringLiteral("the road"), service.errorString());
            return false;
        }
        qputenv("QUORVELLA_SERVICE_URL", service.url().toEncoded());
        client = std::make_unique<SDKClient>(markedClientScript());
        if (!Bench::waitUntil([&] { return client->initialized(); }, 60'000)) {
            report.unmeasured(QStringLiteral("the road"), QStringLiteral("the page did not get ready"));
            return false;
        }
        client->setSessionJSON(service.sessionJson());
        proofService = std::make_unique<SDKProofService>(*client);
        fakes = std::make_unique<FakeServices>();
        FakeServices &f = *fakes;
        services = std::make_unique<ExtensionServices>(ExtensionServices{
            *proofService, f.sessionStore, f.standardDefaults, f.appGroupDefaults, f.workspace, f.filePanels,
            f.alerts, f.notifications, f.localNotifications, f.network, f.launcher, QStringLiteral("1.0.0"),
            f.caches.path(), [] { return nullptr; }, f.services.startErrorReporting});
        environment = std::make_unique<Environment>(*services);
        panel = std::make_unique<CommentsPanelViewModel>(*environment);

        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Quorvella.Extension\n"
                          "Window { id: w; width: 420; height: 900; visible: true; color: Theme.backgroundDarkest\n"
                          "  required property CommentsPanelViewModel panel\n"
                          "  CommentsPanelView { anchors.fill: parent; viewModel: w.panel } }",
                          QUrl::fromLocalFile(QStringLiteral("/bench/commentsroad.qml")));
        root.reset(component.createWithInitialProperties({{"panel", QVariant::fromValue(panel.get())}}));
        window = qobject_cast<QQuickWindow *>(root.get());
        if (!window || !Bench::waitUntil([&] { return window->isExposed(); }, 10'000)) {
            report.unmeasured(QStringLiteral("the road"), QStringLiteral("the panel's window did not show: ")
                                                              + component.errorString());
            return false;
        }
        // The proofs' records, as the proof grid holds them.
        for (const QString &id : proofIds) {
            bool done = false;
            const FrameGuard guard;
            proofService->loadProof(
                root.get(), id, guard([&](const Proof &proof) { proofs.insert(proof.id, proof), done = true; }),
                guard([&](const Error &) { done = true; }));
            Bench::waitUntil([&] { return done; }, 30'000);
            if (!proofs.contains(id)) {
                report.unmeasured(QStringLiteral("the road"), QStringLiteral("proof %1 did not load").arg(id));
                return false;
            }
        }
        renderer = client->webView()->renderProcessPid();
        return true;
    }

    // What a tile click does: the proof at once, its reloaded record when it comes.
    void choose(const QString &proofId)
    {
        SelectedProofModel *selection = environment->selectedProofModel();
        selection->setProof(proofs.value(proofId));
        const QPointer<SelectedProofModel> guarded(selection);
        proofService->loadProof(root.get(), proofId, [guarded](const Proof &reloaded) {
            if (guarded && guarded->proofId() == reloaded.id)
                guarded->setProof(reloaded);
        }, {});
    }

    QHash<QString, QHash<QString, double>> takeMarks()
    {
        QHash<QString, QHash<QString, double>> marks;
        bool done = false;
        const FrameGuard guard;
        client->callAsyncJavaScript(QStringLiteral("return JSON.stringify(window.benchMarks.splice(0));"), {},
                                    guard([&](const ScriptOutcome &outcome) {
                                        if (const auto *text = std::get_if<QString>(&outcome))
                                            for (const QJsonValue &mark :
                                                 QJsonDocument::fromJson(text->toUtf8()).array())
                                                marks[mark[0].toString()].insert(mark[1].toString(),
                                                                                 mark[2].toDouble());
                                        done = true;
                                    }));
        Bench::waitUntil([&] { return done; }, 30'000);
        return marks;
    }
};

// Decoding and grouping alone, on the same answer, as the road's worker does them.
struct Alone
{
    double decodingMs = -1;
    double groupingMs = -1;
    qint64 bytes = 0;
};

Alone alone(Road &road, const QString &proofId)
{
    Alone figures;
    const auto answer = road.service.request("GET", QStringLiteral("/api/proofs/%1/comments").arg(proofId), {},
                                             road.service.token());
    figures.bytes = answer.body.size();
    QElapsedTimer clock;
    clock.start();
    const auto decoded = detail::decodeText<QList<CommentEnvelope>>(answer.body);
    figures.decodingMs = double(clock.nsecsElapsed()) / 1e6;
    if (!decoded.value)
        return figures;
    clock.restart();
    const auto users = Comments::findCommentUsers(*decoded.value);
    const auto groups = Comments::groupComments(*decoded.value);
    figures.groupingMs = double(clock.nsecsElapsed()) / 1e6;
    Q_UNUSED(users)
    Q_UNUSED(groups)
    return figures;
}

struct Choice
{
    double clickWall = 0;
    double listedMs = -1;     // click to the panel listing the groups
    double firstCardMs = -1;  // click to the frame with the first card
    double stallMs = 0;
};

// Chooses `proofIds` one after another, `gapMs` apart (0: the next once the list is there), and waits
// for the last one's first card.
QList<Choice> choose(Road &road, const QStringList &proofIds, int gapMs, double *stallMs, double *stallEndWall = nullptr)
{
    QList<Choice> choices;
    StallWatch stalls;
    QElapsedTimer clock;
    bool listed = false;
    bool framed = false;
    QString waitingFor;
    const auto listedConnection = QObject::connect(road.panel.get(), &CommentsPanelViewModel::contentChanged, [&] {
        if (!listed && road.panel->content() == CommentsPanelViewModel::Content::List
            && road.environment->selectedProofModel()->proofId() == waitingFor) {
            listed = true;
            choices.last().listedMs = double(clock.nsecsElapsed()) / 1e6;
        }
    });
    const auto frameConnection = QObject::connect(road.window, &QQuickWindow::frameSwapped, [&] {
        if (listed && !framed && hasCard(road.window->contentItem(), waitingFor + u'-')) {
            framed = true;
            choices.last().firstCardMs = double(clock.nsecsElapsed()) / 1e6;
        }
    });
    stalls.start();
    for (const QString &id : proofIds) {
        if (!choices.isEmpty() && gapMs > 0) {
            QElapsedTimer gap;
            gap.start();
            Bench::waitUntil([&] { return gap.elapsed() >= gapMs; }, gapMs + 1000);
        }
        listed = framed = false;
        waitingFor = id;
        choices.append({wallMs(), -1, -1, 0});
        clock.start();
        road.choose(id);
        road.window->requestUpdate();
        if (gapMs == 0 || id == proofIds.last())
            Bench::waitUntil([&] { return framed; }, 60'000);
    }
    *stallMs = stalls.stop();
    if (stallEndWall)
        *stallEndWall = stalls.longestEndWall();
    QObject::disconnect(listedConnection);
    QObject::disconnect(frameConnection);
    return choices;
}

QString stages(const Choice &choice, const QHash<QString, double> &marks, const Alone &alone)
{
    const double headers = marks.value(QStringLiteral("headers"), 0) - choice.clickWall;
    const double text = marks.value(QStringLiteral("text"), 0) - choice.clickWall;
    const double afterPage = choice.listedMs - text;
    return QStringLiteral("service %1 ms, page %2 ms, pulling %3 ms, decoding %4 ms, grouping %5 ms (the last "
                          "three together %6 ms), first frame %7 ms; answer %8 MB")
        .arg(headers, 0, 'f', 0)
        .arg(text - headers, 0, 'f', 0)
        .arg(afterPage - alone.decodingMs - alone.groupingMs, 0, 'f', 0)
        .arg(alone.decodingMs, 0, 'f', 0)
        .arg(alone.groupingMs, 0, 'f', 0)
        .arg(afterPage, 0, 'f', 0)
        .arg(choice.firstCardMs - choice.listedMs, 0, 'f', 0)
        .arg(double(alone.bytes) / 1e6, 0, 'f', 1);
}

// The page's own reading, as a share of a goal.
QString pageShare(const QHash<QString, double> &marks, double goalMs)
{
    const double page = marks.value(QStringLiteral("text"), 0) - marks.value(QStringLiteral("headers"), 0);
    return QStringLiteral("the page's reading of the body into a text: %1 ms, %2% of the %3 ms goal")
        .arg(page, 0, 'f', 0)
        .arg(100 * page / goalMs, 0, 'f', 0)
        .arg(goalMs, 0, 'f', 0);
}

void single(Road &road, const QString &what, const QString &proofId, double goalMs, double stallGoalMs,
            Memory *peakGrowth = nullptr)
{
    if (peakGrowth && !resetPeaks(road.renderer))
        report.unmeasured(what + QStringLiteral(", peak memory"), QStringLiteral("the peak cannot be reset"));
    const Memory before = resident(road.renderer);
    double stall = 0;
    const QList<Choice> choices = choose(road, {proofId}, 0, &stall);
    const Memory top = peak(road.renderer);
    const QHash<QString, double> marks = road.takeMarks().value(proofId);
    const Alone figures = alone(road, proofId);
    if (choices.isEmpty() || choices.last().firstCardMs < 0)
        return report.unmeasured(what, QStringLiteral("no first card within a minute"));
    report.atMost(what + QStringLiteral(": click to the first card"), choices.last().firstCardMs, goalMs, "ms",
                  stages(choices.last(), marks, figures));
    report.atMost(what + QStringLiteral(": longest main-thread stall"), stall, stallGoalMs, "ms");
    report.reference(what + QStringLiteral(": fixed cost"), pageShare(marks, goalMs));
    if (peakGrowth)
        *peakGrowth = {top.ownKb - before.ownKb, top.rendererKb - before.rendererKb};
    Bench::waitUntil([] { return false; }, 300); // the page and the worker settle
}

} // namespace

int main(int argc, char **argv)
{
    Bench::quickSetup();
    QGuiApplication app(argc, argv);

    const QStringList small{QStringLiteral("p-1001"), QStringLiteral("p-1002")};
    const QString big = QStringLiteral("p-1004");
    const QString bigAgain = QStringLiteral("p-1003"); // one load in place of a list as long: the memory baseline
    const QString bigBefore = QStringLiteral("p-1005");
    const QString smallAfter = QStringLiteral("p-2002");
    const QStringList ten{QStringLiteral("p-1006"), QStringLiteral("p-1007"), QStringLiteral("p-1008"),
                          QStringLiteral("p-1009"), QStringLiteral("p-1010"), QStringLiteral("p-1011"),
                          QStringLiteral("p-2001"), QStringLiteral("p-2003"), QStringLiteral("p-3001"),
                          QStringLiteral("p-3002")};
    Road road;
    if (!road.start(small + QStringList{big, bigAgain, bigBefore, smallAfter} + ten))
        return report.finish();
    // 5,000 comments of about 0.9 KB; 20,000 of about 2.3 KB (2,000 threads of ten).
    if (!road.service.setManyComments(small, 5000, 1, 280)
        || !road.service.setManyComments({smallAfter}, 100, 1, 280)
        || !road.service.setManyComments(QStringList{big, bigAgain, bigBefore} + ten, 20000, 9, 1560)) {
        report.unmeasured(QStringLiteral("the road"), QStringLiteral("the service took no comments"));
        return report.finish();
    }

    single(road, QStringLiteral("5,000 comments, first load after start"), small.at(0), 400, 50);
    single(road, QStringLiteral("5,000 comments"), small.at(1), 300, 50);
    single(road, QStringLiteral("20,000 comments with HTML"), big, 2000, 100);
    Memory oneLoad;
    single(road, QStringLiteral("20,000 comments with HTML in place of as many"), bigAgain, 2000, 100, &oneLoad);
    const qint64 answerKb = alone(road, big).bytes / 1024;

    {
        double afterStall = 0;
        const QList<Choice> pair = choose(road, {bigBefore, smallAfter}, 300, &afterStall);
        if (pair.size() != 2 || pair.last().firstCardMs < 0)
            report.unmeasured(QStringLiteral("a small proof after a big one"), QStringLiteral("no first card within a minute"));
        else
            report.atMost(QStringLiteral("100 comments chosen 300 ms after 20,000: click to the first card"),
                          pair.last().firstCardMs, 500, "ms");
        road.takeMarks();
        Bench::waitUntil([] { return false; }, 300); // the page and the worker settle
    }

    // Ten choices, half a second apart.
    if (!resetPeaks(road.renderer))
        report.unmeasured(QStringLiteral("ten choices, peak memory"), QStringLiteral("the peak cannot be reset"));
    const Memory before = resident(road.renderer);
    double stall = 0;
    double stallEnd = 0;
    const QList<Choice> choices = choose(road, ten, 500, &stall, &stallEnd);
    const Memory top = peak(road.renderer);
    const QHash<QString, double> marks = road.takeMarks().value(ten.last());
    const Alone figures = alone(road, ten.last());
    if (choices.size() != ten.size() || choices.last().firstCardMs < 0) {
        report.unmeasured(QStringLiteral("ten choices"), QStringLiteral("no last list within a minute"));
        return report.finish();
    }
    const double lastListMs = choices.last().firstCardMs;
    report.atMost(QStringLiteral("ten choices of 20,000 comments within 5 s: last click to the last list"),
                  lastListMs, 2500, "ms",
                  QStringLiteral("choices over %1 ms; last: %2")
                      .arg(choices.last().clickWall - choices.first().clickWall, 0, 'f', 0)
                      .arg(stages(choices.last(), marks, figures)));
    QStringList clicks;
    for (const Choice &choice : choices)
        clicks.append(QString::number(stallEnd - choice.clickWall, 'f', 0));
    report.atMost(QStringLiteral("ten choices: longest main-thread stall"), stall, 100, "ms",
                  QStringLiteral("it ended this many ms after each click: %1").arg(clicks.join(u' ')));
    report.reference(QStringLiteral("ten choices: fixed cost"), pageShare(marks, 2500));
    const Memory growth{top.ownKb - before.ownKb, top.rendererKb - before.rendererKb};
    report.atMost(QStringLiteral("ten choices: peak memory of this process above a single load"),
                  double(growth.ownKb - oneLoad.ownKb) / 1024, double(answerKb) / 1024, "MB",
                  QStringLiteral("peak %1 MB above the start against %2 MB for one load; the answer is %3 MB")
                      .arg(growth.ownKb / 1024)
                      .arg(oneLoad.ownKb / 1024)
                      .arg(answerKb / 1024));
    report.reference(QStringLiteral("ten choices: peak memory of the page's render process"),
                     QStringLiteral("%1 MB above the start against %2 MB for one load")
                         .arg(growth.rendererKb / 1024)
                         .arg(oneLoad.rendererKb / 1024));
    return report.finish();
}
