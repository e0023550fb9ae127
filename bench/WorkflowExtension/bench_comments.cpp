// The comments panel's view-model as the panel drives it, on the fake service, at 1,000, 5,000
// and 20,000 comments (two in five are main comments, every other one with three replies; every
// fifth mentions someone):
// - a load: from the service's answer (records already decoded) until the groups are grouped,
//   filtered, ordered and in the list's rows;
// - the first keystroke of a search after a load, then each further keystroke of typing the term
//   and deleting it again;
// - a pick of the state picker.
// Each figure is the median and the 95th percentile over every round's samples. The allocator
// keeps what it frees (large trim and map thresholds) and one round runs untimed first: otherwise
// the first figures are dominated by memory handed back to the kernel and faulted in again, which
// a panel that has run for a while does not meet. Run by hand; the figures go to standard error,
// the panel's own lines to standard output:
//     bench_comments [rounds] > /dev/null

#include "BenchComments.h"
#include "BenchReport.h"

#include "WorkflowExtension/Components/Comments/CommentsPanelViewModel.h"
#include "WorkflowExtension/Controllers/Environment.h"
#include "WorkflowExtension/Models/SelectedProofModel.h"

#include "Support/FakeServices.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocale>

#include <cstdio>
#include <functional>
#include <malloc.h>

using namespace Halvane;
using Bench::Report;
using Bench::Samples;

namespace {

double msSince(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

void run(Report &report, int total, int rounds)
{
    FakeServices fakes;
    BenchComments::serveComments(fakes.proofService, total);
    const Proof proof = fakes.proofService.proofs.first();
    Environment environment(fakes.services);
    CommentsPanelViewModel panel(environment);
    SelectedProofModel &selection = *environment.selectedProofModel();

    const QString term = QStringLiteral("colour here, pl");
    const QStringList states = CommentsPanelViewModel::stateOptions();
    Samples load, firstKey, typing, picker;
    qsizetype listed = 0;
    for (int round = -1; round < rounds; ++round) { // round -1 is not timed
        const bool timed = round >= 0;
        panel.setSearchText({});
        panel.setSelectedStateOption(QStringLiteral("To-do"));
        selection.setProof(proof);
        QElapsedTimer timer;
        timer.start();
        if (fakes.proofService.releaseHeld(QStringLiteral("loadProofComments")) != 1 || panel.isLoading())
            return report.unmeasured(QStringLiteral("comments, %1").arg(total), QStringLiteral("the load did not end"));
        if (timed)
            load.add(msSince(timer));
        listed = panel.groups()->rowCount();
        // The mentioned users' look-ups answer between the load and the first key.
        QCoreApplication::processEvents();

        for (qsizetype i = 1; i <= term.size(); ++i) {
            timer.start();
            panel.setSearchText(term.left(i));
            if (timed)
                (i == 1 ? firstKey : typing).add(msSince(timer));
        }
        for (qsizetype i = term.size() - 1; i >= 0; --i) {
            timer.start();
            panel.setSearchText(term.left(i));
            if (timed)
                typing.add(msSince(timer));
        }
        for (int repeat = 0; repeat < 2; ++repeat)
            for (const QString &state : states) {
                timer.start();
                panel.setSelectedStateOption(state);
                if (timed)
                    picker.add(msSince(timer));
            }
    }

    const QString size = QLocale(QLocale::English).toString(total) + QStringLiteral(" comments");
    report.reference(QStringLiteral("%1").arg(size),
                     QStringLiteral("%1 groups, %2 listed under To-do")
                         .arg(panel.groupedComments().size())
                         .arg(listed));
    // 20 ms for a load of 5,000 comments, in proportion for other sizes.
    report.samplesAtMost(QStringLiteral("load of %1, grouped, filtered and listed").arg(size), load,
                         Report::Statistic::Median, 20.0 * total / 5000);
    report.samplesAtMost(QStringLiteral("first keystroke after a load, %1").arg(size), firstKey,
                         Report::Statistic::P95, 5);
    report.samplesAtMost(QStringLiteral("keystroke while typing, %1").arg(size), typing, Report::Statistic::P95, 5);
    report.samplesAtMost(QStringLiteral("state picker, %1").arg(size), picker, Report::Statistic::P95, 5);
}

} // namespace

int main(int argc, char **argv)
{
    // Freed memory stays with the process, as in a panel that has run for a while.
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 1 << 26);
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    Report report(stderr);
    for (const int total : {1000, 5000, 20000})
        run(report, total, total > 5000 ? std::max(1, rounds / 2) : rounds);
    return report.finish();
}
