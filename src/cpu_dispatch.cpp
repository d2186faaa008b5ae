#include "cpu_dispatch.hpp"

#include <cstdlib>
#include <cstring>

namespace tavrel::engine {
namespace {

bool baseline_forced() noexcept {
    const char* value = std::getenv("TAVREL_FORCE_BASELINE");
    return value && *value && std::strcmp(value, "0") != 0;
}

Isa detect_isa() noexcept {
    // The check also requires the OS to save the wide registers.
    __builtin_cpu_init();
    if (baseline_forced()) return Isa::baseline;
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("f16c") ? Isa::avx2 : Isa::baseline;
}

// Decided while the library loads; a reader that ran earlier would see the
// zero value, the baseline, which is always correct.
const Isa chosen_isa = detect_isa();

}  // namespace

Isa active_isa() noexcept { return chosen_isa; }

const char* isa_name(Isa isa) noexcept { return isa == Isa::avx2 ? "avx2" : "baseline"; }

}  // namespace tavrel::engine

// For tools outside the extension (the benchmark, the tests): the variant the
// loaded library runs, without adding to the module's Python surface.
extern "C" [[gnu::visibility("default")]] const char* tavrel_kernel_variant() noexcept {
    return tavrel::engine::isa_name(tavrel::engine::active_isa());
}
