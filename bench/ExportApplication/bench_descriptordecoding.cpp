// How long the export program's scripting service takes to read a record from the bus's nodes, as
// the record grows, and to refuse one over the limits. Reading must grow in step with the record
// (linear): ten times the fields may take at most about ten times as long. Run by hand:
// bench_descriptordecoding [rounds]

#include "ExportApplication/ExportLimits.h"
#include "ExportApplication/Scripting/ScriptingBus.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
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

const char *verdict(bool met) { return met ? "met" : "missed"; }

} // namespace

int main(int argc, char *argv[])
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;

    // Reading alone, past the limits too: the reader itself must not be what makes a tree slow.
    const qsizetype small = 30000;
    const qsizetype large = 300000;
    double smallMs = 0;
    double largeMs = 0;
    for (const qsizetype count : {qsizetype(1000), ExportLimits::descriptorNodes - 1, small, large}) {
        const Bus::Nodes nodes = wideRecord(count);
        const double ms = medianMs(rounds, [&] {
            if (!Bus::unflatten(nodes))
                std::abort();
        });
        std::printf("read a record of %7lld fields: %8.2f ms (%.3f us a field)\n", qlonglong(count), ms,
                    ms * 1000.0 / double(count));
        if (count == small)
            smallMs = ms;
        if (count == large)
            largeMs = ms;
    }
    const double growth = largeMs / smallMs;
    std::printf("ten times the fields took %.1f times as long (goal <= 15, linear): %s\n", growth, verdict(growth <= 15));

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
