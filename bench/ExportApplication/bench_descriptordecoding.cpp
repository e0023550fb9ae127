// How long the export program's scripting service takes to read a record from the bus's nodes, as
// the record grows, and to refuse one over the limits. Reading must grow in step with the record
// (linear): ten times the fields may take at most about ten times as long. Run by hand:
// bench_descriptordecoding [rounds]

#include "ExportApplication/ExportLimits.h"
#include "ExportApplication/Scripting/ScriptingBus.h"

#include <QElapsedTimer>

#include <time.h>

#include <algorithm>
#include <cstdio>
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

const char *verdict(bool met) { return met ? "met" : "missed"; }

} // namespace

int main(int argc, char *argv[])
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;

    // Reading alone, past the limits too: the reader itself must not be what makes a tree slow.
    for (const qsizetype count : {qsizetype(1000), ExportLimits::descriptorNodes - 1}) {
        const Bus::Nodes nodes = wideRecord(count);
        const double ms = medianMs(rounds, [&] {
            if (!Bus::unflatten(nodes))
                std::abort();
        });
        std::printf("read a record of %7lld fields: %8.2f ms (%.3f us a field)\n", qlonglong(count), ms,
                    ms * 1000.0 / double(count));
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
        std::printf("read a record of %7lld fields: %8.2f ms (%.3f us a field; processor time, best of %d)\n", qlonglong(count), ms,
                    ms * 1000.0 / double(count), growthRounds);
    const double growth = largeMs / smallMs;
    std::printf("ten times the fields took %.1f times as long (goal <= 15, linear; best of %d): %s\n", growth,
                growthRounds, verdict(growth <= 15));

    const Bus::Nodes limit = wideRecord(ExportLimits::descriptorNodes - 1);
    const double limitMs = medianMs(rounds, [&] { Bus::unflatten(limit); });
    std::printf("read a record at the node limit: %.2f ms (goal <= 20 ms): %s\n", limitMs, verdict(limitMs <= 20));

    const Bus::Nodes over = wideRecord(large);
    const double refuseMs = medianMs(rounds, [&] {
        if (!Bus::overLimits(over))
            std::abort();
    });
    std::printf("refuse a record of %lld fields: %.3f ms (goal <= 5 ms): %s\n", qlonglong(large), refuseMs,
                verdict(refuseMs <= 5));
    return 0;
}
