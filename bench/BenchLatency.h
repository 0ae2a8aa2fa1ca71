#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace vexbench {

// The sample at quantile q (0..1), nearest rank from below; 0 when there are no samples.
inline double percentile(std::vector<double> samples, double q)
{
    if (samples.empty())
        return 0;
    const std::size_t at = std::min(samples.size() - 1, static_cast<std::size_t>(q * double(samples.size())));
    std::nth_element(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(at), samples.end());
    return samples[at];
}

// Reports the median and the 99th percentile of delays given in microseconds as p50_us and p99_us.
inline void setLatencyCounters(benchmark::State &state, const std::vector<double> &micros)
{
    if (micros.empty())
        return;
    state.counters["p50_us"] = percentile(micros, 0.50);
    state.counters["p99_us"] = percentile(micros, 0.99);
}

} // namespace vexbench
