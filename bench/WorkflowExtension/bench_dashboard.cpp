// The dashboard as its user meets it: the real DashboardView (header with the search field, the
// proof grid, the footer) offscreen on the fakes, with every thumbnail in the caches folder, at
// 2,000 and 10,000 proofs (half of them in the Inbox).
// - A keystroke in the search field, typed as keys into the window: the time until its handling
//   returns (the model, the tiles and the grid's bookkeeping), and until the next frame is on
//   screen (the grid's new tiles laid out and drawn). Keys come 100 ms apart, a brisk typist.
// - A change of order or direction from the filters menu, timed the same way.
// - A keystroke and an order change of the proofs model alone (filter, sort and the keyed update of its rows),
//   beside a bare filter and sort of the same list.
// Run by hand (offscreen by default); the figures go to standard error, the grid's own lines to
// standard output:
//     bench_dashboard [rounds] [grid | model] > /dev/null

#include "BenchReport.h"
#include "EventWait.h"
#include "QuickItems.h"
#include "QuickSetup.h"

#include "WorkflowExtension/Components/Dashboard/DashboardViewModel.h"
#include "WorkflowExtension/Components/Dashboard/FilterOptions.h"
#include "WorkflowExtension/Components/Dashboard/ProofsModel.h"
#include "WorkflowExtension/Controllers/Environment.h"

#include "Support/FakeServices.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRandomGenerator>
#include <QTest>

#include <cstdio>
#include <functional>
#include <memory>

using Halvane::Proof;
using Halvane::ProofOrderingEnum;
using Bench::Report;
using Bench::Samples;
using Bench::findItem;

namespace {

constexpr int frameWaitMs = 10'000;
constexpr int typingPaceMs = 100;

// `total` proofs, half in the Inbox, 30% in the Outbox, the rest sent; names from a small
// vocabulary so that a search narrows the grid step by step.
QList<QList<Proof>> makeLists(int total)
{
    const QStringList words{"Spring", "campaign", "spot", "final", "cut", "Director's", "review", "Teaser",
                            "Édition", "trailer", "colour", "grade", "Büro", "launch", "promo", "30s"};
    QRandomGenerator random(2000);
    const int sizes[3] = {total / 2, total * 3 / 10, total - total / 2 - total * 3 / 10};
    QList<QList<Proof>> lists(3);
    for (int folder = 0, n = 0; folder < 3; ++folder)
        for (int i = 0; i < sizes[folder]; ++i, ++n) {
            Proof p;
            p.id = QStringLiteral("proof-%1").arg(n);
            QStringList name;
            for (int w = 0; w < 4; ++w)
                name.append(words.at(random.bounded(int(words.size()))));
            p.name = name.join(u' ') + QStringLiteral(" %1").arg(n);
            p.status = QList<int>{0, 10, 30, 50, 60, 70}.at(random.bounded(6));
            p.commentCount = random.bounded(40);
            p.version = QString::number(random.bounded(12) + 1);
            p.fileCategory = QStringLiteral("video");
            p.fileId = QStringLiteral("file-%1").arg(n);
            p.fileExtension = QStringLiteral("mov");
            p.canDownload = true;
            if (random.bounded(10))
                p.createdDate = QDateTime::fromSecsSinceEpoch(1700000000 + random.bounded(5000000), Qt::UTC);
            if (random.bounded(3))
                p.dueDate = QDateTime::fromSecsSinceEpoch(1710000000 + random.bounded(5000000), Qt::UTC);
            lists[folder].append(p);
        }
    return lists;
}

// A key pressed and released as the platform delivers it. QTest's key clicks also run the event
// loop before they return, which would time a frame (and whatever else is due) as the keystroke.
void typeKey(QWindow *window, Qt::Key key, QChar text = {})
{
    const QString typed = text.isNull() ? QString() : QString(text);
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, typed);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, typed);
    QCoreApplication::sendEvent(window, &press);
    QCoreApplication::sendEvent(window, &release);
}

QString proofsText(int total)
{
    return QLocale(QLocale::English).toString(total) + QStringLiteral(" proofs");
}

// The dashboard in a window on the fakes, loaded and drawn.
class Dashboard
{
public:
    explicit Dashboard(int total)
    {
        const QList<QList<Proof>> lists = makeLists(total);
        const char *folders[3] = {"inbox", "outbox", "sent"};
        for (int folder = 0; folder < 3; ++folder)
            for (const Proof &proof : lists.at(folder)) {
                m_fakes.proofService.proofs.append(proof);
                m_fakes.proofService.folders[QLatin1StringView(folders[folder])].append(proof.id);
            }
        // Every thumbnail is in the caches folder already, as after the first visit.
        const QDir caches(m_fakes.caches.path());
        QImage thumbnail(320, 180, QImage::Format_RGB32);
        thumbnail.fill(QColor(0x30, 0x60, 0x90));
        const QString first = caches.filePath(QStringLiteral("thumbnail.png"));
        thumbnail.save(first, "PNG");
        for (const Proof &proof : std::as_const(m_fakes.proofService.proofs))
            QFile::copy(first, caches.filePath(*proof.fileId + QStringLiteral(".png")));
        m_environment = std::make_unique<Environment>(m_fakes.services);
        m_dashboardModel = std::make_unique<DashboardViewModel>(*m_environment);
    }

    // An empty text when the dashboard shows its tiles and has the search field's focus.
    QString open()
    {
        m_engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&m_engine);
        component.setData("import QtQuick\nimport Quorvella.Extension\n"
                          "Window { id: w; width: 1000; height: 800; visible: true\n"
                          "  required property DashboardViewModel dashboard\n"
                          "  DashboardView { anchors.fill: parent; viewModel: w.dashboard } }",
                          QUrl::fromLocalFile(QStringLiteral("/bench/dashboard.qml")));
        if (!component.isReady())
            return component.errorString();
        m_root.reset(component.createWithInitialProperties(
            {{"dashboard", QVariant::fromValue(m_dashboardModel.get())}}));
        m_window = qobject_cast<QQuickWindow *>(m_root.get());
        if (!m_window)
            return QStringLiteral("the dashboard did not open");
        m_dashboard = m_dashboardModel.get();
        QObject::connect(m_window, &QQuickWindow::frameSwapped, [this] {
            ++m_frames;
            m_lastFrameNs = m_clock.nsecsElapsed();
        });
        m_clock.start();
        QQuickItem *grid = findItem(m_window->contentItem(), QStringLiteral("proofList"));
        if (!QTest::qWaitFor([&] { return !m_dashboard->isLoadingProofs() && grid && grid->property("count").toInt() > 0; },
                             frameWaitMs))
            return QStringLiteral("no tiles within 10 s");
        QQuickItem *field = findItem(m_window->contentItem(), QStringLiteral("searchField"));
        m_window->requestActivate();
        field->forceActiveFocus();
        if (!QTest::qWaitFor([&] { return m_window->activeFocusItem() == field; }, frameWaitMs))
            return QStringLiteral("the search field took no focus");
        settle();
        return {};
    }

    DashboardViewModel &dashboard() { return *m_dashboard; }
    QQuickWindow *window() const { return m_window; }

    // Runs `action` and times it to its return and to the next frame after that; false when no
    // frame came within 10 s.
    bool time(const std::function<void()> &action, Samples &returned, Samples &frame)
    {
        const int framesBefore = m_frames;
        const qint64 start = m_clock.nsecsElapsed();
        action();
        const qint64 back = m_clock.nsecsElapsed();
        if (!Bench::waitUntil([&] { return m_frames > framesBefore && m_lastFrameNs >= back; }, frameWaitMs))
            return false;
        returned.add(double(back - start) / 1e6);
        frame.add(double(m_lastFrameNs - back) / 1e6);
        return true;
    }

    // What a user leaves between two keys: the event loop runs, frames and image loads go on.
    void settle() { QTest::qWait(typingPaceMs); }

private:

    FakeServices m_fakes;
    std::unique_ptr<Environment> m_environment;
    std::unique_ptr<DashboardViewModel> m_dashboardModel;
    QQmlEngine m_engine;
    std::unique_ptr<QObject> m_root;
    QQuickWindow *m_window = nullptr;
    DashboardViewModel *m_dashboard = nullptr;
    QElapsedTimer m_clock;
    int m_frames = 0;
    qint64 m_lastFrameNs = 0;
};

struct Goals
{
    std::optional<double> returnMs; // from the action to its return
    std::optional<double> frameMs;  // from the return to the next frame
    std::optional<double> totalMs;  // from the action to the next frame
};

// The figures of one kind of action against their goals, on the 95th percentile.
void print(Report &report, const QString &what, const Samples &returned, const Samples &frame, const Goals &goals)
{
    Samples total;
    for (size_t i = 0; i < returned.size(); ++i)
        total.add(returned.at(i) + frame.at(i));
    const auto line = [&](const QString &part, const Samples &samples, std::optional<double> goal) {
        if (goal)
            report.samplesAtMost(what + part, samples, Report::Statistic::P95, *goal);
        else
            report.reference(what + part, QStringLiteral("median %1 ms, 95% %2 ms").arg(samples.median(), 0, 'f', 2)
                                              .arg(samples.p95(), 0, 'f', 2));
    };
    line(QStringLiteral(", until it returns"), returned, goals.returnMs);
    line(QStringLiteral(", from its return to the next frame"), frame, goals.frameMs);
    line(QStringLiteral(", from the action to the next frame"), total, goals.totalMs);
}

// Keystrokes and order changes with the grid attached.
void withGrid(Report &report, int total, int rounds, const Goals &goals)
{
    const QString proofs = proofsText(total);
    Dashboard view(total);
    if (const QString failed = view.open(); !failed.isEmpty()) {
        report.unmeasured(QStringLiteral("dashboard, %1").arg(proofs), failed);
        return;
    }
    Samples keyReturned, keyFrame;
    const QString term = QStringLiteral("spot cut");
    for (int round = 0; round < rounds; ++round) {
        for (const QChar c : term) {
            if (!view.time([&] { typeKey(view.window(), Qt::Key(c.toUpper().unicode()), c); }, keyReturned, keyFrame))
                return report.unmeasured(QStringLiteral("keystroke, %1").arg(proofs), QStringLiteral("no frame within 10 s"));
            view.settle();
        }
        for (qsizetype i = 0; i < term.size(); ++i) {
            if (!view.time([&] { typeKey(view.window(), Qt::Key_Backspace); }, keyReturned, keyFrame))
                return report.unmeasured(QStringLiteral("keystroke, %1").arg(proofs), QStringLiteral("no frame within 10 s"));
            view.settle();
        }
    }
    if (view.dashboard().filterOptions()->searchText() != QString())
        return report.unmeasured(QStringLiteral("keystroke, %1").arg(proofs),
                                 QStringLiteral("the keys did not reach the search field"));
    print(report, QStringLiteral("keystroke, %1").arg(proofs), keyReturned, keyFrame, goals);

    Samples orderReturned, orderFrame;
    FilterOptions &options = *view.dashboard().filterOptions();
    const QList<ProofOrderingEnum> orders = Halvane::allCases<ProofOrderingEnum>();
    // Every order in turn, each one reversed and back; starting from the first, each pick changes it.
    for (int round = 0; round < rounds; ++round)
        for (qsizetype i = 1; i <= orders.size(); ++i)
            for (const auto &change : std::initializer_list<std::function<void()>>{
                     [&] { options.setOrder(orders.at(i % orders.size())); },
                     [&] { options.setReverseOrder(true); }, [&] { options.setReverseOrder(false); }}) {
                if (!view.time(change, orderReturned, orderFrame))
                    return report.unmeasured(QStringLiteral("order change, %1").arg(proofs),
                                             QStringLiteral("no frame within 10 s"));
                view.settle();
            }
    print(report, QStringLiteral("order change, %1").arg(proofs), orderReturned, orderFrame, goals);
}

// The proofs model alone: every order in both directions, as the filters menu sets them.
void modelOnly(Report &report, int total, int rounds, std::optional<double> goalMs)
{
    const QList<QList<Proof>> lists = makeLists(total);
    ProofsModel model;
    FilterOptions options;
    QObject::connect(&options, &FilterOptions::triggerChanged, &model, [&] { model.filterProofs(options); });
    model.setProofsLists(lists);
    model.filterProofs(options);

    // One sample per change the user makes: a new order, or the other direction.
    Samples withModel, bare;
    QElapsedTimer timer;
    const auto timeChange = [&](const std::function<void()> &change) {
        timer.start();
        change();
        withModel.add(double(timer.nsecsElapsed()) / 1e6);
        timer.start();
        const QList<Proof> sorted =
            filteredAndOrdered(lists, 0, {}, std::nullopt, options.order(), options.reverseOrder());
        bare.add(double(timer.nsecsElapsed()) / 1e6);
        return sorted.size() == model.filteredProofs().size();
    };
    const QList<ProofOrderingEnum> orders = Halvane::allCases<ProofOrderingEnum>();
    for (int r = 0; r < rounds; ++r)
        for (const ProofOrderingEnum order : orders)
            for (const bool reverse : {false, true}) {
                const bool agree =
                    (options.order() == order || timeChange([&] { options.setOrder(order); }))
                    && (options.reverseOrder() == reverse || timeChange([&] { options.setReverseOrder(reverse); }));
                if (!agree)
                    return report.unmeasured(QStringLiteral("order change of the model"),
                                             QStringLiteral("the model and the bare sort disagree"));
            }
    // The grid's search, typed into the model alone: what a keystroke costs before any view reacts.
    Samples typed;
    const QString term = QStringLiteral("spot cut");
    for (int r = 0; r < rounds; ++r)
        for (qsizetype i = 1; i <= 2 * term.size(); ++i) {
            const QString text = term.left(i <= term.size() ? i : 2 * term.size() - i);
            timer.start();
            options.setSearchText(text);
            typed.add(double(timer.nsecsElapsed()) / 1e6);
        }
    report.reference(QStringLiteral("keystroke of the proofs model alone, %1").arg(proofsText(total)),
                     QStringLiteral("median %1 ms, 95% %2 ms").arg(typed.median(), 0, 'f', 2).arg(typed.p95(), 0, 'f', 2));
    const QString what = QStringLiteral("order change of the proofs model alone, %1").arg(proofsText(total));
    if (goalMs)
        report.samplesAtMost(what, withModel, Report::Statistic::P95, *goalMs);
    else
        report.reference(what, QStringLiteral("median %1 ms, 95% %2 ms").arg(withModel.median(), 0, 'f', 2)
                                   .arg(withModel.p95(), 0, 'f', 2));
    report.reference(QStringLiteral("bare filter and sort of the same list, %1").arg(proofsText(total)),
                     QStringLiteral("median %1 ms, 95% %2 ms").arg(bare.median(), 0, 'f', 2).arg(bare.p95(), 0, 'f', 2));
}

} // namespace

int main(int argc, char **argv)
{
    Bench::quickSetup();
    QGuiApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const QByteArray part = argc > 2 ? QByteArray(argv[2]) : QByteArray();
    Report report(stderr);

    // 2,000 proofs: back within 5 ms, on screen one frame (60 Hz) later; 10,000: on screen
    // within two frames. An order change is held to the keystroke's goals.
    constexpr double frame = 1000.0 / 60;
    if (part.isEmpty() || part == "grid") {
        withGrid(report, 2000, rounds, {5, frame, std::nullopt});
        withGrid(report, 10000, std::max(1, rounds / 2), {std::nullopt, std::nullopt, 2 * frame});
    }
    if (part.isEmpty() || part == "model") {
        modelOnly(report, 500, rounds * 4, std::nullopt);
        modelOnly(report, 2000, rounds * 4, std::nullopt);
        modelOnly(report, 10000, rounds * 2, 10);
    }
    return report.finish();
}
