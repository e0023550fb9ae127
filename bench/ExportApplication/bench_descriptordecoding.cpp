// How long the export program's scripting service takes to read a record from the bus's nodes, as
// the record grows, and to refuse one over the limits. Reading must grow in step with the record
// (linear): ten times the fields may take at most about ten times as long. Run by hand; the
// figures go through BenchReport.h:
// bench_descriptordecoding [rounds]

#include "BenchReport.h"

#include "ExportApplication/ExportLimits.h"
#include "ExportApplication/Scripting/ScriptingBus.h"

#include <QElapsedTimer>

#include <time.h>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

using namespace Scripting;

namespace {

// A record of `count` fields keyed 1, 2, 3 ..., each a short text, as the bus delivers it.
Bus::Nodes wideRecord(qsizetype count)
{
    Bus::Nodes nodes;
    nodes.reserve(count + 1);
    nodes.append({2, DescType::record, {}, 0, quint32(count)});
    for (qsizetype i = 1; i <= count; ++i)
        nodes.append({0, DescType::utf8Text, QByteArrayLiteral("value"), quint32(i), 0});
    return nodes;
}

template <class Work>
double medianMs(int rounds, Work work)
{
    std::vector<double> times;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// The processor time of one run of `work` on this thread, in milliseconds: a busy machine takes
// turns away from a long run more often than from a short one, which the clock on the wall counts
// and this does not.
template <class Work>
double processorMs(Work work)
{
    timespec start{}, end{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
    work();
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
    return double(end.tv_sec - start.tv_sec) * 1e3 + double(end.tv_nsec - start.tv_nsec) / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    Bench::Report report;

    // Reading alone, past the limits too: the reader itself must not be what makes a tree slow.
    for (const qsizetype count : {qsizetype(1000), ExportLimits::descriptorNodes - 1}) {
        const Bus::Nodes nodes = wideRecord(count);
        const double ms = medianMs(rounds, [&] {
            if (!Bus::unflatten(nodes))
                std::abort();
        });
        report.reference(QStringLiteral("read a record of %1 fields").arg(count),
                         QStringLiteral("%1 ms (%2 us a field)").arg(ms, 0, 'f', 2).arg(ms * 1000.0 / double(count), 0, 'f', 3));
    }

    // The growth from one short timing of each size swings with whatever else runs (11x to 127x
    // on one machine): both sizes are timed in turn, round after round, by the processor time they
    // took, and the best of each judged.
    const qsizetype small = 30000;
    const qsizetype large = 300000;
    const Bus::Nodes smallNodes = wideRecord(small);
    const Bus::Nodes largeNodes = wideRecord(large);
    const int growthRounds = std::max(rounds, 9);
    double smallMs = 0;
    double largeMs = 0;
    for (int round = 0; round < growthRounds; ++round) {
        for (const auto &[nodes, best] : {std::pair{&smallNodes, &smallMs}, std::pair{&largeNodes, &largeMs}}) {
            const double ms = processorMs([&] {
                if (!Bus::unflatten(*nodes))
                    std::abort();
            });
            *best = round == 0 ? ms : std::min(*best, ms);
        }
    }
    for (const auto &[count, ms] : {std::pair{small, smallMs}, std::pair{large, largeMs}})
        report.reference(QStringLiteral("read a record of %1 fields").arg(count),
                         QStringLiteral("%1 ms (%2 us a field; processor time, best of %3)")
                             .arg(ms, 0, 'f', 2)
                             .arg(ms * 1000.0 / double(count), 0, 'f', 3)
                             .arg(growthRounds));
    report.atMost(QStringLiteral("ten times the fields against as many (linear)"), largeMs / smallMs, 15, "times",
                  QStringLiteral("processor time, best of %1").arg(growthRounds));

    const Bus::Nodes limit = wideRecord(ExportLimits::descriptorNodes - 1);
    const double limitMs = medianMs(rounds, [&] { Bus::unflatten(limit); });
    report.atMost(QStringLiteral("read a record at the node limit"), limitMs, 20, "ms");

    const Bus::Nodes over = wideRecord(large);
    const double refuseMs = medianMs(rounds, [&] {
        if (!Bus::overLimits(over))
            std::abort();
    });
    report.atMost(QStringLiteral("refuse a record of %1 fields").arg(large), refuseMs, 5, "ms");
    return report.finish();
}
