#pragma once

// What every benchmark prints: one line per figure with its value, its goal and "met" or "missed",
// or why it could not be measured. A run ends with exitCode(): 0 when every goal was met, 1 when
// one was missed, 2 when a figure could not be measured (a missing measurement is never a pass).

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace Bench {

// Samples of one figure, in milliseconds.
class Samples
{
public:
    void add(double ms) { m_values.push_back(ms); }
    bool isEmpty() const { return m_values.empty(); }
    size_t size() const { return m_values.size(); }
    double at(size_t i) const { return m_values.at(i); } // in the order added

    // The nearest-rank quantile (0 < q <= 1); 0 without samples.
    double quantile(double q) const
    {
        if (m_values.empty())
            return 0;
        std::vector<double> sorted = m_values;
        std::sort(sorted.begin(), sorted.end());
        const size_t rank = std::max<size_t>(1, size_t(q * double(sorted.size()) + 0.999999));
        return sorted[std::min(rank, sorted.size()) - 1];
    }
    double median() const { return quantile(0.5); }
    double p95() const { return quantile(0.95); }
    double max() const { return quantile(1.0); }

private:
    std::vector<double> m_values;
};

class Report
{
public:
    enum class Statistic { Median, P95, Max };

    explicit Report(FILE *out = stdout) : m_out(out) {}

    // One value against a goal of at most (or at least) `limit`; `unit` follows both numbers.
    void atMost(const QString &what, double value, double limit, const char *unit, const QString &detail = {})
    {
        goal(what, value, limit, unit, detail, value <= limit, "<=");
    }
    void atLeast(const QString &what, double value, double limit, const char *unit, const QString &detail = {})
    {
        goal(what, value, limit, unit, detail, value >= limit, ">=");
    }

    // Samples in milliseconds: median, 95th percentile and maximum, the goal on one of them.
    void samplesAtMost(const QString &what, const Samples &samples, Statistic on, double limitMs)
    {
        if (samples.isEmpty())
            return unmeasured(what, QStringLiteral("no samples"));
        const double value = on == Statistic::Median ? samples.median()
            : on == Statistic::P95                   ? samples.p95()
                                                     : samples.max();
        const char *name = on == Statistic::Median ? "median" : on == Statistic::P95 ? "95%" : "max";
        const bool met = value <= limitMs;
        m_missed += met ? 0 : 1;
        std::fprintf(m_out, "%s: median %.2f ms, 95%% %.2f ms, max %.2f ms (%zu samples); goal %s <= %g ms: %s\n",
                     line(what).constData(), samples.median(), samples.p95(), samples.max(), samples.size(), name,
                     limitMs, met ? "met" : "missed");
        std::fflush(m_out);
    }

    // A figure shown beside the goals for context (a reference run, a count); it has no goal.
    void reference(const QString &what, const QString &text)
    {
        std::fprintf(m_out, "%s: %s (reference, no goal)\n", line(what).constData(), line(text).constData());
        std::fflush(m_out);
    }

    // A figure that could not be measured, and why.
    void unmeasured(const QString &what, const QString &why)
    {
        ++m_unmeasured;
        std::fprintf(m_out, "%s: NOT MEASURED: %s\n", line(what).constData(), line(why).constData());
        std::fflush(m_out);
    }

    // The closing line; returns the exit code.
    int finish() const
    {
        if (m_unmeasured > 0)
            std::fprintf(m_out, "%d figure(s) could not be measured, %d goal(s) missed\n", m_unmeasured, m_missed);
        else if (m_missed > 0)
            std::fprintf(m_out, "%d goal(s) missed\n", m_missed);
        else
            std::fprintf(m_out, "every goal met\n");
        std::fflush(m_out);
        return m_unmeasured > 0 ? 2 : m_missed > 0 ? 1 : 0;
    }

private:
    static QByteArray line(const QString &text) { return text.toLocal8Bit(); }

    void goal(const QString &what, double value, double limit, const char *unit, const QString &detail, bool met,
              const char *relation)
    {
        m_missed += met ? 0 : 1;
        std::fprintf(m_out, "%s: %.2f %s%s; goal %s %g %s: %s\n", line(what).constData(), value, unit,
                     detail.isEmpty() ? "" : (" (" + line(detail) + ")").constData(), relation, limit, unit,
                     met ? "met" : "missed");
        std::fflush(m_out);
    }

    FILE *m_out;
    int m_missed = 0;
    int m_unmeasured = 0;
};

} // namespace Bench
