// The rounds of a benchmark and the checks of its limits, shared by every benchmark program.
// A measured quantity (a ratio, a time per item) is kept round by round and shown as the
// min, median and max of its rounds; a limit holds when the median is within it, so that a
// slow spell of the machine in one round does not decide a check. Two paths compared with
// each other run in turns within each round (the order swapped every round), so that the
// machine's noise falls on both. A program collects its checks in one `Checks` and returns
// `Finish()` from main: 0 when every limit held, 1 when one was missed.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace orvbench {

// The values of one quantity, one per round.
class Rounds {
public:
    Rounds() = default;
    explicit Rounds(std::vector<double> values) : m_values(std::move(values)) {}
    void Add(double value) { m_values.push_back(value); }
    bool Empty() const { return m_values.empty(); }
    std::size_t Count() const { return m_values.size(); }
    const std::vector<double>& Values() const { return m_values; }
    double Min() const { return m_values.empty() ? 0 : *std::min_element(m_values.begin(), m_values.end()); }
    double Max() const { return m_values.empty() ? 0 : *std::max_element(m_values.begin(), m_values.end()); }
    // The middle value (the mean of the middle two of an even count).
    double Median() const {
        if (m_values.empty()) return 0;
        std::vector<double> sorted = m_values;
        std::sort(sorted.begin(), sorted.end());
        const std::size_t mid = sorted.size() / 2;
        return sorted.size() % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
    }
    // Every value multiplied by `factor` (seconds to microseconds per item, say).
    Rounds Scaled(double factor) const {
        Rounds scaled;
        for (double v : m_values) scaled.Add(v * factor);
        return scaled;
    }
    // Each value divided by `divisor` (a time per round over another path's median, say).
    Rounds Over(double divisor) const { return Scaled(divisor != 0 ? 1 / divisor : 0); }
    // "min / median / max" with the given format for each figure.
    std::string Text(const char* format = "%.2f") const {
        char buffer[128];
        const std::string f = std::string(format) + " / " + format + " / " + format;
        std::snprintf(buffer, sizeof(buffer), f.c_str(), Min(), Median(), Max());
        return buffer;
    }

private:
    std::vector<double> m_values;
};

// The seconds `f` takes.
template <typename F>
double SecondsOf(F&& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Two paths timed round by round: each path's seconds per round and the ratio of the first
// to the second in that round.
struct PairRounds {
    Rounds first, second, ratio;
    void Add(double a, double b) {
        first.Add(a);
        second.Add(b);
        if (b > 0) ratio.Add(a / b);
    }
    // `rounds` rounds of `a` then `b`, the order swapped every round.
    template <typename A, typename B>
    void Run(int rounds, A&& a, B&& b) {
        for (int round = 0; round < rounds; ++round) {
            double ta = 0, tb = 0;
            if (round % 2 == 0) {
                ta = SecondsOf(a);
                tb = SecondsOf(b);
            } else {
                tb = SecondsOf(b);
                ta = SecondsOf(a);
            }
            Add(ta, tb);
        }
    }
};

// The checks of one benchmark program; each prints one line.
class Checks {
public:
    // Rounds of a ratio against `limit` (0: shown only): holds when the median is within it.
    bool Limit(const std::string& what, const Rounds& ratios, double limit) {
        std::printf("  %-58s ratio %s", what.c_str(), ratios.Text().c_str());
        return Verdict(ratios.Median(), limit);
    }
    // Two paths: the time per operation of each (the medians of the rounds' times divided by
    // `operations`, an operation being what one round does `operations` times) and the
    // rounds' ratios against `limit` (0: shown only).
    bool Pair(const std::string& what, const PairRounds& t, double operations, double limit) {
        const double scale = operations > 0 ? 1e6 / operations : 1e6;
        std::printf("  %-58s %9.1f us vs %9.1f us: ratio %s", what.c_str(), t.first.Median() * scale,
                    t.second.Median() * scale, t.ratio.Text().c_str());
        return Verdict(t.ratio.Median(), limit);
    }
    // One measured value against `limit` (a value measured once, such as a memory growth).
    bool Value(const std::string& what, double value, double limit, const std::string& detail = "") {
        std::printf("  %-58s %s%svalue %.2f", what.c_str(), detail.c_str(), detail.empty() ? "" : ": ", value);
        return Verdict(value, limit);
    }
    // A check that is not a measure (a count equal to another's, nothing written...).
    bool Require(const std::string& what, bool ok, const std::string& detail = "") {
        std::printf("  %-58s %s%s%s\n", what.c_str(), detail.c_str(), detail.empty() ? "" : ": ", ok ? "ok" : "FAILED");
        if (!ok) ++m_failures;
        return ok;
    }
    // A failure found outside a measure (a statement that failed, say).
    void Fail(const std::string& what) {
        std::printf("  FAILED: %s\n", what.c_str());
        ++m_failures;
    }
    int Failures() const { return m_failures; }
    // Prints the outcome; the program's exit code (1 when a check failed).
    int Finish() const {
        if (m_failures)
            std::printf("FAILED: %d check(s) missed\n", m_failures);
        else
            std::printf("all checks passed\n");
        return m_failures ? 1 : 0;
    }

private:
    bool Verdict(double value, double limit) {
        const bool ok = limit <= 0 || value <= limit;
        if (limit > 0)
            std::printf(" (limit %.2f) %s\n", limit, ok ? "ok" : "MISSED");
        else
            std::printf(" (no limit)\n");
        if (!ok) ++m_failures;
        return ok;
    }
    int m_failures = 0;
};

}  // namespace orvbench
