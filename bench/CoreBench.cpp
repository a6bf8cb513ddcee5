// Micro-benchmarks of the core's hot, widely used pieces.
#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "Core/Runtime/Signal.hpp"
#include "Platform/Settings/UserDefaults.hpp"

namespace {

// Times two core calls in isolation: one emit that reaches ten connected slots, and one string
// read answered from a registered default. All setup happens before the timed loops, so only the
// call itself is measured.
void BM_SignalEmitToTenSlots(benchmark::State& state) {
    brimlatch::Signal<int> signal;
    std::vector<brimlatch::Connection> connections;
    long long sum = 0;
    for (int i = 0; i < 10; ++i) {
        connections.push_back(signal.connect([&sum](int v) { sum += v; }));
    }
    for (auto _ : state) {
        signal.emit(1);
    }
    // Each emit adds 10 to the sum, 1 per slot; using the sum here keeps the compiler from
    // discarding that work.
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_SignalEmitToTenSlots);

void BM_UserDefaultsReadWithDefault(benchmark::State& state) {
    brimlatch::UserDefaults defaults;
    defaults.registerDefaults({{"panelHome", "notch"}});
    for (auto _ : state) {
        benchmark::DoNotOptimize(defaults.string("panelHome"));
    }
}
BENCHMARK(BM_UserDefaultsReadWithDefault);

}  // namespace
