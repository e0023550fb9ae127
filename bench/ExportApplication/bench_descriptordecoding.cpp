// How long the export program's scripting service takes to read a record from the bus's nodes, as
// the record grows, and to refuse one over the limits. Reading must grow in step with the record
// (linear): ten times the fields may take at most about ten times as long. Run by hand:
// bench_descriptordecoding [rounds]

#include "BenchReport.h"

#include "ExportApplication/ExportLimits.h"
#include "ExportApplication/Scripting/ScriptingBus.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstdlib>

using namespace Scripting;
using Bench::Report;
using Bench::Samples;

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

// Times of `rounds` runs of `work`; none when a run fails.
template <class Work>
Samples timed(int rounds, Work work)
{
    Samples samples;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        if (!work())
            return {};
        samples.add(double(timer.nsecsElapsed()) / 1e6);
    }
    return samples;
}

} // namespace

int main(int argc, char *argv[])
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    Report report;

    // Reading alone, also past the limits: the reader itself must not be what makes a tree slow.
    const Bus::Nodes atLimit = wideRecord(ExportLimits::descriptorNodes - 1);
    const Bus::Nodes tenth = wideRecord(30000);
    const Bus::Nodes large = wideRecord(300000);
    const auto reads = [](const Bus::Nodes &nodes) { return [&nodes] { return Bus::unflatten(nodes).has_value(); }; };

    report.samplesAtMost(QStringLiteral("read a record of 9,999 fields (the node limit)"), timed(rounds, reads(atLimit)),
                         Report::Statistic::Median, 20);
    const Samples small = timed(rounds, reads(tenth));
    const Samples big = timed(rounds, reads(large));
    report.samplesAtMost(QStringLiteral("read a record of 30,000 fields"), small, Report::Statistic::Median, 200);
    report.samplesAtMost(QStringLiteral("read a record of 300,000 fields"), big, Report::Statistic::Median, 2000);
    if (small.isEmpty() || big.isEmpty() || small.median() <= 0)
        report.unmeasured(QStringLiteral("growth from 30,000 to 300,000 fields"), QStringLiteral("a read failed"));
    else
        report.atMost(QStringLiteral("growth from 30,000 to 300,000 fields (linear: about 10)"),
                      big.median() / small.median(), 15, "times");

    report.samplesAtMost(QStringLiteral("refuse a record of 300,000 fields"),
                         timed(rounds, [&] { return Bus::overLimits(large).has_value(); }), Report::Statistic::Median, 5);
    return report.finish();
}
