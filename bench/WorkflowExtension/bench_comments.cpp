// The comments panel's view-model as the panel drives it: the real CommentsPanelView in a window
// (offscreen) on the fake service, at 1,000, 5,000 and 20,000 comments (two in five are main
// comments, every other one with three replies; every fifth mentions someone):
// - a load: from the service's answer (records already decoded) until the list is there as the
//   user sees it: the first frame that shows the groups' cards in place of "Loading comments...".
//   From 1,000 comments on the panel groups on a worker thread and takes the result in a later
//   turn of its loop;
// - the first keystroke of a search after a load, then each further keystroke of typing the term
//   and deleting it again, until the view-model returns (the view's own reactions included);
// - a pick of the state picker, timed the same way.
// Between two keys or picks the window draws a frame, as it does between a user's keys. Each
// figure is the median and the 95th percentile over every round's samples. The allocator keeps
// what it frees (large trim and map thresholds) and one round runs untimed first: otherwise the
// first figures are dominated by memory handed back to the kernel and faulted in again, which a
// panel that has run for a while does not meet. Run by hand (offscreen by default); the figures go
// to standard error, the panel's own lines to standard output:
//     bench_comments [rounds] > /dev/null

#include "BenchComments.h"
#include "BenchReport.h"
#include "EventWait.h"
#include "FrameWait.h"
#include "QuickItems.h"
#include "QuickSetup.h"

#include "WorkflowExtension/Components/Comments/CommentsPanelViewModel.h"
#include "WorkflowExtension/Components/Comments/List/CommentGrouping.h"
#include "WorkflowExtension/Controllers/Environment.h"
#include "WorkflowExtension/Models/SelectedProofModel.h"
#include "WorkflowExtension/Models/UsersInComments.h"

#include "Support/FakeServices.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLocale>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <malloc.h>
#include <memory>

using namespace Halvane;
using Bench::Report;
using Bench::Samples;
using Bench::findItem;

namespace {

constexpr int loadTimeoutMs = 60'000;
constexpr int frameTimeoutMs = 10'000;

double msSince(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// The list's cards built now.
bool hasCards(QQuickWindow *window)
{
    QQuickItem *list = findItem(window->contentItem(), QStringLiteral("commentCards"));
    if (!list)
        return false;
    auto *content = qvariant_cast<QQuickItem *>(list->property("contentItem"));
    const QList<QQuickItem *> items = (content ? content : list)->childItems();
    return std::any_of(items.cbegin(), items.cend(),
                       [](const QQuickItem *item) { return item->objectName().startsWith(u"commentCard_"); });
}

qsizetype distinctMentioned(const UsersInComments &users)
{
    QSet<QString> ids;
    for (const MentionedUser &user : users.mentionedUsers())
        ids.insert(user.id);
    return ids.size();
}

void run(Report &report, int total, int rounds)
{
    const QString size = QLocale(QLocale::English).toString(total) + QStringLiteral(" comments");
    const QString loadWhat = QStringLiteral("load of %1, grouped, filtered and listed, to the list drawn").arg(size);
    FakeServices fakes;
    BenchComments::serveComments(fakes.proofService, total);
    const Proof proof = fakes.proofService.proofs.first();
    const qsizetype mentioned = Comments::findCommentUsers(fakes.proofService.comments).mentionedIds.size();
    Environment environment(fakes.services);
    CommentsPanelViewModel panel(environment);
    SelectedProofModel &selection = *environment.selectedProofModel();

    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport Quorvella.Extension\n"
                      "Window { id: w; width: 420; height: 900; visible: true; color: Theme.backgroundDarkest\n"
                      "  required property CommentsPanelViewModel panel\n"
                      "  CommentsPanelView { anchors.fill: parent; viewModel: w.panel } }",
                      QUrl::fromLocalFile(QStringLiteral("/bench/comments.qml")));
    if (!component.isReady())
        return report.unmeasured(size, component.errorString());
    std::unique_ptr<QObject> root(component.createWithInitialProperties({{"panel", QVariant::fromValue(&panel)}}));
    auto *window = qobject_cast<QQuickWindow *>(root.get());
    if (!window || !Bench::waitUntil([&] { return window->isExposed(); }, frameTimeoutMs))
        return report.unmeasured(size, QStringLiteral("the window did not show"));
    QQuickItem *loadingText = nullptr;

    // What a user's key or pick is followed by: the window draws the change before the next one.
    bool drawn = true;
    const auto timed = [&](Samples *samples, const std::function<void()> &action) {
        QElapsedTimer timer;
        timer.start();
        action();
        if (samples)
            samples->add(msSince(timer));
        drawn = drawn && Bench::frameWhere(window, [] { return true; }, frameTimeoutMs);
    };

    const QString term = QStringLiteral("colour here, pl");
    const QStringList states = CommentsPanelViewModel::stateOptions();
    Samples load, firstKey, typing, picker;
    qsizetype listed = 0;
    for (int round = -1; round < rounds; ++round) { // round -1 is not timed
        const bool isTimed = round >= 0;
        timed(nullptr, [&] {
            panel.setSearchText({});
            panel.setSelectedStateOption(QStringLiteral("To-do"));
        });
        // The proof chosen: "Loading comments..." on screen while the service is asked.
        const bool loadingShown = Bench::timeToFrame(
            window, [&] { selection.setProof(proof); },
            [&] {
                loadingText = findItem(window->contentItem(), QStringLiteral("loadingText"));
                return loadingText && loadingText->isVisible();
            },
            frameTimeoutMs) >= 0;
        if (!loadingShown || fakes.proofService.heldCount(QStringLiteral("loadProofComments")) != 1)
            return report.unmeasured(loadWhat, QStringLiteral("the panel did not show that it loads"));

        const double drawnMs = Bench::timeToFrame(
            window, [&] { fakes.proofService.releaseHeld(QStringLiteral("loadProofComments")); },
            [&] { return panel.content() == CommentsPanelViewModel::Content::List && hasCards(window); },
            loadTimeoutMs);
        if (drawnMs < 0)
            return report.unmeasured(loadWhat, QStringLiteral("the load did not end: no frame with the list within %1 s")
                                                   .arg(loadTimeoutMs / 1000));
        if (isTimed)
            load.add(drawnMs);
        listed = panel.groups()->rowCount();
        // The mentioned users' look-ups answer between the load and the first key.
        if (!Bench::waitUntil([&] { return distinctMentioned(*environment.usersInComments()) == mentioned; },
                              frameTimeoutMs))
            return report.unmeasured(QStringLiteral("keystrokes, %1").arg(size),
                                     QStringLiteral("the mentioned users were not looked up within %1 s")
                                         .arg(frameTimeoutMs / 1000));

        for (qsizetype i = 1; i <= term.size(); ++i)
            timed(isTimed ? (i == 1 ? &firstKey : &typing) : nullptr, [&] { panel.setSearchText(term.left(i)); });
        for (qsizetype i = term.size() - 1; i >= 0; --i)
            timed(isTimed ? &typing : nullptr, [&] { panel.setSearchText(term.left(i)); });
        for (int repeat = 0; repeat < 2; ++repeat)
            for (const QString &state : states)
                timed(isTimed ? &picker : nullptr, [&] { panel.setSelectedStateOption(state); });
        if (!drawn)
            return report.unmeasured(QStringLiteral("keystrokes, %1").arg(size),
                                     QStringLiteral("no frame within %1 s after a key").arg(frameTimeoutMs / 1000));
    }

    report.reference(size, QStringLiteral("%1 groups, %2 listed under To-do")
                               .arg(panel.groupedComments().size())
                               .arg(listed));
    // 20 ms for a load of 5,000 comments, in proportion for other sizes.
    report.samplesAtMost(loadWhat, load, Report::Statistic::Median, 20.0 * total / 5000);
    report.samplesAtMost(QStringLiteral("first keystroke after a load, %1").arg(size), firstKey,
                         Report::Statistic::P95, 5);
    report.samplesAtMost(QStringLiteral("keystroke while typing, %1").arg(size), typing, Report::Statistic::P95, 5);
    report.samplesAtMost(QStringLiteral("state picker, %1").arg(size), picker, Report::Statistic::P95, 5);
}

} // namespace

int main(int argc, char **argv)
{
    Bench::quickSetup();
    // Freed memory stays with the process, as in a panel that has run for a while.
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 1 << 26);
    QGuiApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    Report report(stderr);
    for (const int total : {1000, 5000, 20000})
        run(report, total, total > 5000 ? std::max(1, rounds / 2) : rounds);
    return report.finish();
}
