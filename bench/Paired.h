#pragma once

// Times a piece of work and its baseline one after the other in every iteration, so that both see
// the same machine at the same moment, and reports the median of their ratios with both medians.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace Paired {
inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Reports the median of the pairs' ratios with the medians of both sides, in microseconds.
inline void report(benchmark::State &state, const std::vector<double> &subjects, const std::vector<double> &baselines,
                   const std::vector<double> &ratios)
{
    state.counters["ratio"] = median(ratios);
    state.counters["subject_us"] = median(subjects) * 1e6;
    state.counters["baseline_us"] = median(baselines) * 1e6;
}

template<typename Work>
double secondsOf(Work &&work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// untimed runs after each pair, for whatever puts the state back.
template<typename Subject, typename Baseline, typename Untimed>
void compare(benchmark::State &state, Subject &&subject, Baseline &&baseline, Untimed &&untimed)
{
    std::vector<double> subjects, baselines, ratios;
    for (auto _ : state) {
        const double s = secondsOf(subject);
        const double b = secondsOf(baseline);
        untimed();
        subjects.push_back(s);
        baselines.push_back(b);
        ratios.push_back(s / b);
    }
    report(state, subjects, baselines, ratios);
}

template<typename Subject, typename Baseline>
void compare(benchmark::State &state, Subject &&subject, Baseline &&baseline)
{
    compare(state, subject, baseline, [] {});
}

// For a subject whose wait begins inside it (when the person answers a dialog): it gives its own seconds.
template<typename Subject, typename Baseline>
void compareTimedWithin(benchmark::State &state, Subject &&subject, Baseline &&baseline)
{
    std::vector<double> subjects, baselines, ratios;
    for (auto _ : state) {
        const double s = subject();
        const double b = secondsOf(baseline);
        subjects.push_back(s);
        baselines.push_back(b);
        ratios.push_back(s / b);
    }
    report(state, subjects, baselines, ratios);
}
} // namespace Paired
