// The floating-point state of the hardware path on 64-bit ARM.
//
// The argument of frame/hardware.hpp holds here as on x86-64 for IEEE
// binary64 (double, 53 bits): every add, subtract, multiply, divide and
// square root rounds to nearest-even as MPFR does at 53 bits, and a result
// can differ from MPFR's only where it overflows or underflows inexactly,
// which the FPSR's cumulative flags record (OFC, UFC; IOC for a NaN made
// from numbers, DZC for a division by zero). What differs from x86-64:
// - There is no x87 unit and no 64-bit format (long double is a software
//   binary128), so 64-bit calls take the fixed-width or MPFR path; the x87
//   argument of FpState's constructor and of raised() and clear() is unused.
// - One register, FPCR, holds the rounding mode (RMode), flush-to-zero of
//   subnormal results and inputs (FZ, and FIZ where the processor has it),
//   default-NaN (DN), the alternate handling of FEAT_AFP (AH) and the trap
//   enables. All zero is IEEE's default: nearest, subnormals kept, NaNs
//   propagated, no trap. Writing FPCR can stall the pipeline, so it is
//   written only when the caller's differs.
// - Underflow is detected before rounding (with AH = 0), so UFC is set for
//   every inexact result that MPFR might round differently, and for some it
//   rounds the same: a fallback too many, never one too few.
// - The compiler could contract a multiply and an add into one fused
//   multiply-add, rounded once where MPFR rounds twice; the build compiles
//   with -ffp-contract=off, and a test checks that the built libraries hold
//   no fused instruction.
// - glibc's strtod rounds in FPCR's mode, which is nearest inside the state
//   (x86-64 needs NearestConversion for it, since its 53-bit calls leave the
//   x87 rounding control, which glibc reads there, as the caller set it).
#pragma once

#include <cstdint>
#include <limits>

namespace pv {

// The floating-point state of the calling thread, which belongs to its
// owner (the JVM): FPCR and FPSR saved on construction and restored exactly
// on destruction. In between: FPCR all zero (round to nearest, no flush to
// zero, no default NaN, no trap) and no exception flag set in FPSR.
class FpState {
 public:
  explicit FpState(bool /*x87*/) : fpcr_(read_fpcr()), fpsr_(read_fpsr()) {
    if (fpcr_ != 0) write_fpcr(0);
    if (fpsr_ != 0) write_fpsr(0);
  }
  ~FpState() {
    if (fpcr_ != 0) write_fpcr(fpcr_);
    write_fpsr(fpsr_);
  }
  FpState(const FpState&) = delete;
  FpState& operator=(const FpState&) = delete;

  // Whether the processor, as it runs this code, flags overflow and
  // underflow in FPSR. A memory checker's emulation may not; the hardware
  // path is then not taken. Probed once per process.
  static bool faithful() {
    static const bool yes = probe();
    return yes;
  }

  // Whether invalid operation, division by zero, overflow or underflow has
  // been flagged since the flags were last cleared.
  static bool raised(bool /*x87*/) { return (read_fpsr() & kFaults) != 0; }

  // Clears the cumulative exception flags.
  static void clear(bool /*x87*/) { write_fpsr(read_fpsr() & ~kFlags); }

 private:
  static constexpr std::uint64_t kFaults = 0x0f;  // FPSR: IOC, DZC, OFC, UFC
  static constexpr std::uint64_t kFlags = 0x9f;   // and IXC, IDC

  static std::uint64_t read_fpcr() {
    std::uint64_t v;
    asm volatile("mrs %0, fpcr" : "=r"(v) : : "memory");
    return v;
  }
  static void write_fpcr(std::uint64_t v) { asm volatile("msr fpcr, %0" : : "r"(v) : "memory"); }
  static std::uint64_t read_fpsr() {
    std::uint64_t v;
    asm volatile("mrs %0, fpsr" : "=r"(v) : : "memory");
    return v;
  }
  static void write_fpsr(std::uint64_t v) { asm volatile("msr fpsr, %0" : : "r"(v) : "memory"); }

  __attribute__((noinline)) static bool probe() {
    const FpState state(false);
    volatile double big = std::numeric_limits<double>::max(), sink = 0;
    sink = big * 2;
    const bool overflow = raised(false);
    clear(false);
    volatile double small = std::numeric_limits<double>::min(), three = 3;
    sink = small / three;  // inexact and below the normal range
    const bool underflow = raised(false) && sink != 0;
    clear(false);
    return overflow && underflow;
  }

  std::uint64_t fpcr_, fpsr_;

  friend class NearestDoubles;
};

// Double code outside the hardware path (the exact cubic escape bound) runs
// in the state it is defined in: FPCR all zero (round to nearest, no flush
// to zero, no default NaN, no trap). The caller's FPCR and FPSR, flags
// included, are restored exactly afterwards, so the flags the code raises
// are dropped: it is the same double code on every path, and its flags say
// nothing about a value leaving a format.
class NearestDoubles {
 public:
  NearestDoubles() : fpcr_(FpState::read_fpcr()), fpsr_(FpState::read_fpsr()) {
    if (fpcr_ != 0) FpState::write_fpcr(0);
  }
  ~NearestDoubles() {
    if (fpcr_ != 0) FpState::write_fpcr(fpcr_);
    FpState::write_fpsr(fpsr_);
  }
  NearestDoubles(const NearestDoubles&) = delete;
  NearestDoubles& operator=(const NearestDoubles&) = delete;

 private:
  std::uint64_t fpcr_, fpsr_;
};

}  // namespace pv
