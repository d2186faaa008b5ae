// Runtime-selected variants of hot loops. The library is compiled for the
// x86-64 baseline; a kernel that pays off with wider registers is compiled a
// second time for AVX2 (with the F16C half-precision conversions, which every
// AVX2 processor has) and the variant is picked from the CPU's features,
// detected once when the library is loaded. Setting TAVREL_FORCE_BASELINE=1
// in the environment before the load keeps every kernel on the baseline
// variant, so that both can be tested on one machine.
//
// Both variants come from one body, and the library is built without floating
// contraction, so they give the same bits.
//
// Use: a kernel is a struct with a static, always-inlined `run`; the function
// pointer of its active variant is `select_kernel<Kernel, Fn>()`, where Fn is
// the pointer type (the signature of `run`). Select at plan time, once per
// call, never inside a loop.
//
//   struct ScaleF64 {
//       [[gnu::always_inline]] static void run(double* p, std::int64_t n) { ... }
//   };
//   using ScaleFn = void (*)(double*, std::int64_t);
//   ScaleFn scale = select_kernel<ScaleF64, ScaleFn>();
#pragma once

namespace tavrel::engine {

enum class Isa { baseline, avx2 };

// The variant chosen at load: avx2 when the CPU (and the OS) support it and F16C, and
// TAVREL_FORCE_BASELINE is not set to a non-empty value other than 0.
Isa active_isa() noexcept;
const char* isa_name(Isa isa) noexcept;

template <class Kernel, class Fn>
struct KernelVariants;

template <class Kernel, class R, class... Args>
struct KernelVariants<Kernel, R (*)(Args...)> {
    static R baseline(Args... args) { return Kernel::run(args...); }
    [[gnu::target("avx2,f16c")]] static R avx2(Args... args) { return Kernel::run(args...); }
};

template <class Kernel, class Fn>
Fn select_kernel() noexcept {
    using V = KernelVariants<Kernel, Fn>;
    return active_isa() == Isa::avx2 ? &V::avx2 : &V::baseline;
}

// For a kernel whose body takes the register width as a parameter: Kernel on
// the baseline, WideKernel compiled for AVX2. The two must give the same bits.
template <class Kernel, class WideKernel, class Fn>
Fn select_kernel() noexcept {
    return active_isa() == Isa::avx2 ? &KernelVariants<WideKernel, Fn>::avx2 : &KernelVariants<Kernel, Fn>::baseline;
}

}  // namespace tavrel::engine
