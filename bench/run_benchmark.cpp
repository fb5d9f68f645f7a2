// A whole run of the real binary, from its start to the complete picture, split into the
// time spent presenting (720 uploads of the whole buffer) and the rest, which is the
// arithmetic. Under a display (xvfb-run) the accelerated renderer is used, else SDL's dummy
// driver with the software renderer.
#include "Process.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

void WholeRun(benchmark::State& state)
{
    const std::string trace = "/tmp/quorvex-run-" + std::to_string(getpid());
    std::vector<std::string> environment = {"LD_PRELOAD=" SDL_PROBE, "PROBE_TRACE=" + trace,
                                            "PROBE_TIMING_AT=720", "PROBE_QUIT_AT_PRESENT=720"};
    if (getenv("DISPLAY") == nullptr) {
        environment.push_back("SDL_VIDEODRIVER=dummy");
        environment.push_back("SDL_RENDER_DRIVER=software");
    }
    double presenting = 0, total = 0;
    for (auto _ : state) {
        remove(trace.c_str());
        Process program({QUORVEX_BINARY}, environment);
        if (program.Wait(std::chrono::minutes(5)) != 0) {
            state.SkipWithError("the program did not end well");
            return;
        }
        std::ifstream lines(trace);
        long long totalUs = -1, presentingUs = -1;
        for (std::string line; std::getline(lines, line);) {
            if (sscanf(line.c_str(), "Timing total_us=%lld presenting_us=%lld", &totalUs,
                       &presentingUs) == 2)
                break;
        }
        state.SetIterationTime(totalUs * 1e-6);
        total += totalUs * 1e-3;
        presenting += presentingUs * 1e-3;
    }
    remove(trace.c_str());
    state.counters["presenting_ms"] = benchmark::Counter(presenting, benchmark::Counter::kAvgIterations);
    state.counters["arithmetic_ms"] =
        benchmark::Counter(total - presenting, benchmark::Counter::kAvgIterations);
    state.SetLabel(getenv("DISPLAY") != nullptr ? "X11, accelerated" : "dummy, software");
}

BENCHMARK(WholeRun)->Name("run/to_complete_picture")->UseManualTime()->Iterations(3)->Unit(
    benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
