// Edge coverage for libFuzzer from GCC's "trace-pc" instrumentation: every instrumented edge
// calls __sanitizer_cov_trace_pc, which counts a hash of its return address in a table that
// libFuzzer reads as inline 8-bit counters. Collisions only make the coverage coarser. GCC's
// "trace-cmp" callbacks go to libFuzzer directly.
#include <cstddef>
#include <cstdint>

extern "C" void __sanitizer_cov_8bit_counters_init(uint8_t* begin, uint8_t* end);
extern "C" void __sanitizer_cov_pcs_init(const uintptr_t* begin, const uintptr_t* end);

namespace {

constexpr size_t kCounters = size_t(1) << 18;
alignas(64) uint8_t counters[kCounters];
// libFuzzer expects a table of (pc, flags) pairs beside the counters; ours names slots, not code.
uintptr_t pcTable[2 * kCounters];

struct Registration {
    Registration() {
        for (size_t i = 0; i < kCounters; ++i) pcTable[2 * i] = i + 1;
        __sanitizer_cov_8bit_counters_init(counters, counters + kCounters);
        __sanitizer_cov_pcs_init(pcTable, pcTable + 2 * kCounters);
    }
};
// Before any instrumented constructor of the program runs.
__attribute__((init_priority(101))) Registration registration;

}  // namespace

extern "C" __attribute__((no_sanitize_address, no_sanitize_coverage)) void
__sanitizer_cov_trace_pc() {
    auto pc = reinterpret_cast<uintptr_t>(__builtin_return_address(0));
    counters[(pc ^ (pc >> 18)) & (kCounters - 1)]++;
}

// GCC also reports floating-point comparisons, which libFuzzer does not take.
extern "C" __attribute__((no_sanitize_coverage)) void __sanitizer_cov_trace_cmpf(float, float) {}
extern "C" __attribute__((no_sanitize_coverage)) void __sanitizer_cov_trace_cmpd(double, double) {}
