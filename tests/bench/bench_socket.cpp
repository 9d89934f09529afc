// Round trip of a call to a server object over loopback: a small argument, a 1 MB text and an
// array of 1 MB in many short texts. Each call is timed on its own; median and 99th percentile
// are reported besides the mean, and the processor time per call of client and server together.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <vector>

#include "platform/SocketConnection.h"
#include "platform/SocketServer.h"

namespace {

using namespace krv;

double NowUs(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) * 1e6 + double(now.tv_nsec) / 1e3;
}

double Median(std::vector<double>& samples) {
    std::nth_element(samples.begin(), samples.begin() + samples.size() / 2, samples.end());
    return samples[samples.size() / 2];
}

DispatchPtr MakeMeasurer(const std::string&) {
    auto object = std::make_shared<DispatchObject>();
    // Answers small, so the argument's trip dominates; the argument is not changed, so it does
    // not travel back.
    object->RegisterMethod("Size", [](std::vector<Variant>& args) {
        return Variant(args.at(0).IsArray() ? int64_t(args[0].ElementCount()) : int64_t(args[0].NarrowRef().size()));
    });
    return object;
}

void CallRoundTrip(benchmark::State& state, const Variant& argument) {
    TSocketServer server(MakeMeasurer);
    server.Start("127.0.0.1", 0);
    TSocketConnection connection;
    connection.Address = "127.0.0.1";
    connection.Port = server.Port();
    connection.ServerName = "Bench.Server";
    connection.Open();
    IDispatch& app = *connection.AppServer().AsDispatch();
    std::vector<Variant> args{argument};
    // Wall time of each call, and the processor time both sides spent on it (the server runs in
    // this process), which a loaded machine does not inflate.
    std::vector<double> wall, work;
    for (auto _ : state) {
        const double start = NowUs(CLOCK_MONOTONIC), startWork = NowUs(CLOCK_PROCESS_CPUTIME_ID);
        benchmark::DoNotOptimize(app.Invoke("Size", args));
        wall.push_back(NowUs(CLOCK_MONOTONIC) - start);
        work.push_back(NowUs(CLOCK_PROCESS_CPUTIME_ID) - startWork);
    }
    state.counters["median_us"] = Median(wall);
    std::nth_element(wall.begin(), wall.begin() + wall.size() * 99 / 100, wall.end());
    state.counters["p99_us"] = wall[wall.size() * 99 / 100];
    state.counters["cpu_median_us"] = Median(work);
}

Variant ArrayOfTexts() {
    Variant array = VarArrayCreate(0, 65535);
    for (Variant& element : array.Elements()) element = Variant(std::string(14, 'x'));
    return array;  // 16 bytes a text on the wire: 1 MB
}

BENCHMARK_CAPTURE(CallRoundTrip, Small, Variant("ZPNR42"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(CallRoundTrip, Text1MB, Variant(std::string(1 << 20, 'x')))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(CallRoundTrip, Array1MB, ArrayOfTexts())->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
