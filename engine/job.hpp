// The row engine's numeric core: the pixels of one job, callable without a
// JVM. A job is one kernel, the string of every parameter that stays fixed,
// the strings of the columns' and the rows' coordinates, which parameter
// each of them sets, and the precision. Each string is parsed once per job,
// and every pixel then runs the kernel's own call with its inputs copied in;
// at 53 bits several pixels at once, in vector lanes (lane_pixels, which
// gives the argument that the counts are this one-pixel path's).
//
// Why every count is the count of the kernel's library for the same strings
// (frame/frame.hpp, run). A pixel's library call parses its strings and
// runs compute on them, in the hardware arithmetic at 53 and 64 bits, in
// the fixed-width one from 65 to 4096 bits, and redoes in MPFR any call
// those decline. Here the same compute runs (compute_with, the same
// instantiation of the same kernel code), with one difference: its inputs
// are copied from values parsed when the job was opened, by the same
// arithmetic's parse of the same string at the same precision. A parse is a
// function of the string and the precision alone, and a copy is exact, so
// the kernel starts from the same numbers and takes the same passes. What a
// library's parse does beyond giving a value is kept per value and applied
// per pixel as the library applies it:
// - a string the arithmetic does not take, or that raises a flag or a fault
//   while it is parsed, makes the pixel decline in that arithmetic, as the
//   whole call declines there; the pixel is then redone in MPFR, as there;
// - in MPFR, a string that does not parse gives the error count, as there
//   (its message is printed once, when the job is opened, not per pixel);
// - in MPFR, a string whose parse overflowed (a decimal beyond the default
//   exponent range), or a pixel whose computation raised the overflow flag,
//   is redone by the library's own MPFR call on the strings (run_mpfr),
//   which redoes it in the widest range.
// The floating-point state is the one each library call makes: a block on
// the hardware path runs inside one FpState, no fault flag raised when a
// pixel starts (a fresh FpState differs only in flags that decide nothing),
// and every block inside one MpfrEnvironment, the MPFR flags cleared before
// every pixel.
#pragma once

#include <mpfr.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/detail.hpp"
#include "engine/lanes.hpp"
#include "frame/frame.hpp"

namespace pv::rows {

// What a job is opened from. The strings are the kernel's string
// parameters, in its argument order, as a library call would get them; the
// entries at across and up are not read: each pixel's column string goes to
// parameter across and its row string to parameter up.
struct JobRequest {
  std::vector<std::string> arguments;
  std::size_t across = 0;
  std::size_t up = 1;
  std::vector<std::string> columns;
  std::vector<std::string> rows;
  std::int32_t precisionBits = 53;
};

class Job {
 public:
  virtual ~Job() = default;
  virtual std::size_t width() const = 0;
  virtual std::size_t height() const = 0;
  // counts[i] ← the count of pixel (rows[i], cols[i]) at the cap, for i < n,
  // and with detail, detail[i·kDetailStride ...] ← its escape detail, with
  // what it computes beyond the continuation (kDetail* flags).
  // Every index must lie inside the job. Safe on any number of threads.
  virtual void run(const std::int32_t* rows, const std::int32_t* cols, std::size_t n,
                   Count maxIterations, Count* counts, double* detail,
                   unsigned what) const = 0;
  // The same, for caps that rise: a pixel whose loop reaches the cap keeps
  // its state in the job (up to kKeptBytes in all; past that it is not
  // kept), and a later run of it at a higher cap, with the same what, goes
  // on from there instead of from pass 0, which gives the same count and
  // detail (see KeptCall). settled[i] ← 1 where the count is the cap and the
  // orbit can never escape (it repeats exactly, or its squared norm is no
  // number): its count is the cap at any cap, and it needs no later run.
  virtual void run_kept(const std::int32_t* rows, const std::int32_t* cols, std::size_t n,
                        Count maxIterations, Count* counts, double* detail, unsigned what,
                        std::uint8_t* settled) const = 0;
  // The states kept, and their bytes.
  virtual std::size_t kept() const = 0;
  virtual std::size_t kept_bytes() const = 0;
  // The vector instructions its 53-bit pixels run in (kScalar for other
  // precisions): chosen when the job opens (lane_level).
  virtual LaneLevel lanes() const = 0;
};

// All the states a job keeps between runs at rising caps, in bytes.
inline constexpr std::size_t kKeptBytes = std::size_t{512} << 20;

// An observer that is the escape detail or nothing, chosen per run: the
// kept calls of a job with detail and without are of one type.
template <template <class> class K>
class MaybeDetail {
 public:
  MaybeDetail(bool on, bool cPlane, unsigned what) : on_(on), d_(cPlane, what) {}
  template <class KA, class A> void start(KA& k, A& a) {
    if (on_) d_.start(k, a);
  }
  template <class KA, class A> PV_ALWAYS_INLINE void before_step(KA& k, A& a) {
    if (on_) d_.before_step(k, a);
  }
  template <class KA, class A> void escaped(KA& k, A& a, Count pass) {
    if (on_) d_.escaped(k, a, pass);
  }
  template <class KA, class A, class C, class St>
  void repeated(KA& k, A& a, const C& c, const St& st, std::int64_t passes) {
    if (on_) d_.repeated(k, a, c, st, passes);
  }
  void write(double* out, Count count, Count maxIterations) const {
    if (on_) d_.write(out, count, maxIterations);
  }

 private:
  bool on_;
  EscapeDetail<K> d_;
};

// A call's numbers up to its loop, as compute_with makes them: the
// constants, the inputs from load, the setup and the observer's start; false,
// after the constants, where load does not take the inputs. (compute_with
// keeps its own copy of these lines, so that the ten libraries' code stays
// as it is.)
template <class K, class A, class Load, class O>
inline bool prepare(K& k, A& a, const Load& load, O& o) {
  for (const Constant<A>& c : k.constants()) a.set(*c.x, c.value);
  if (!load(a, k.inputs())) return false;
  k.setup(a);
  o.start(k, a);
  return true;
}

// One pixel's call kept between runs at rising caps: the arithmetic, the
// kernel's numbers, the cycle check's checkpoint and schedule, and the
// observer, as the loop left them at the cap (iterate_from). It lives on
// the heap and is never moved: MPFR's numbers point into the arithmetic's
// own block. Going on from there runs the passes and comparisons that the
// call made again at the higher cap would run after the lower cap's
// (iterate_from), on the same numbers, so the count is that call's; the
// observer, which changes nothing in the loop, sees the same passes too. A
// fault is sticky and the passes are the same, so a call that faults on the
// way declines exactly where the call from pass 0 would; it is then made
// again in MPFR from pass 0, as there.
template <template <class> class K, bool DetectCycles, class A>
class KeptCall {
  using Kernel = K<A>;
  using Saved = std::conditional_t<DetectCycles, Checkpoint<A, kStateSize<Kernel>>,
                                   NoCheckpoint<A, kStateSize<Kernel>>>;

 public:
  KeptCall(mpfr_prec_t precision, const MaybeDetail<K>& o)
      : precision_(precision), a_(precision), o_(o) {}
  ~KeptCall() { clear(); }
  KeptCall(const KeptCall&) = delete;
  KeptCall& operator=(const KeptCall&) = delete;

  // From pass 0 with inputs from load, to the cap; empty when the
  // arithmetic declines, as compute_with.
  template <class Load>
  std::optional<Count> start(const Load& load, Count maxIterations, LoopEnd& end) {
    clear();
    all_numbers([this](auto&... x) { a_.init(x...); });
    live_ = true;
    at_ = LoopPoint{};
    end = LoopEnd::kNeverEscapes;
    Count count = maxIterations;
    return guarded(end, [&] {
      const bool taken = prepare(k_, a_, load, o_);
      if (taken && a_.is_number(k_.escape_bound())) end = loop(maxIterations, count);
      return taken && !a_.fault() ? std::optional<Count>(count) : std::nullopt;
    });
  }

  // On from where the loop stopped at a lower cap.
  std::optional<Count> resume(Count maxIterations, LoopEnd& end) {
    Count count = maxIterations;
    return guarded(end, [&] {
      end = loop(maxIterations, count);
      return a_.fault() ? std::nullopt : std::optional<Count>(count);
    });
  }

  const MaybeDetail<K>& observer() const { return o_; }
  // What the call holds, for the job's budget.
  std::size_t bytes() const {
    if constexpr (std::is_same_v<A, Mpfr>) {
      std::size_t n = 0;
      const_cast<KeptCall*>(this)->all_numbers([&n](auto&... x) { n = sizeof...(x); });
      return sizeof(*this) + n * mpfr_custom_get_size(precision_);
    } else {
      return sizeof(*this);
    }
  }

 private:
  LoopEnd loop(Count maxIterations, Count& count) {
    if (maxIterations < 0) {
      count = maxIterations;
      return LoopEnd::kEscaped;
    }
    if constexpr (std::is_floating_point_v<Num<A>>) {
      // On a copy, whose numbers can stay in registers (see run_loop).
      Kernel copy = k_;
      const LoopEnd end = iterate_from(copy, a_, saved_, at_, maxIterations, o_, count);
      k_ = copy;
      return end;
    } else {
      return iterate_from(k_, a_, saved_, at_, maxIterations, o_, count);
    }
  }
  // f(), or the error count of an exception it throws, as compute_with
  // gives it; an error ends the loop.
  template <class F>
  std::optional<Count> guarded(LoopEnd& end, F&& f) {
    try {
      return f();
    } catch (const std::runtime_error& e) {
      end = LoopEnd::kEscaped;
      return report_runtime_error(e.what());
    } catch (...) {
      end = LoopEnd::kEscaped;
      return report_unknown_error();
    }
  }
  template <class F> void all_numbers(F&& f) {
    k_.numbers([&](auto&... x) { saved_.numbers([&](auto&... y) { f(x..., y...); }); });
  }
  void clear() {
    if (!live_) return;
    all_numbers([this](auto&... x) { a_.clear(x...); });
    live_ = false;
  }

  mpfr_prec_t precision_;
  A a_;
  Kernel k_;
  Saved saved_;
  LoopPoint at_;
  MaybeDetail<K> o_;
  bool live_ = false;
};

// The hardware arithmetic with every number starting at 0: for the escape
// detail, which takes all of a kernel's numbers over at the escape, scratch
// numbers no pass has written yet among them. The same operations, and so
// the same counts.
template <class T>
class ZeroedHardware : public Hardware<T> {
 public:
  using Hardware<T>::Hardware;
  template <class... X> static void init(X&... x) { ((x = 0), ...); }
};

// Numbers of one precision in one block, each parsed once.
class MpfrValues {
 public:
  MpfrValues(mpfr_prec_t precision, std::size_t n)
      : limbs_per_((mpfr_custom_get_size(precision) + sizeof(mp_limb_t) - 1) / sizeof(mp_limb_t)),
        limbs_(n * limbs_per_), values_(n) {
    for (std::size_t i = 0; i < n; ++i) {
      mpfr_custom_init(&limbs_[i * limbs_per_], precision);
      mpfr_custom_init_set(&values_[i], MPFR_NAN_KIND, 0, precision, &limbs_[i * limbs_per_]);
    }
  }
  MpfrValues(const MpfrValues&) = delete;
  MpfrValues& operator=(const MpfrValues&) = delete;
  mpfr_ptr operator[](std::size_t i) { return &values_[i]; }
  mpfr_srcptr operator[](std::size_t i) const { return &values_[i]; }

 private:
  std::size_t limbs_per_;
  std::vector<mp_limb_t> limbs_;
  std::vector<__mpfr_struct> values_;
};

template <class A>
inline constexpr bool kIsHardware = std::is_floating_point_v<Num<A>>;

// The arithmetic a job's pixels try first: Hardware<double>,
// Hardware<long double>, FixedWidth<N>, or Mpfr when there is none.
template <template <class> class K, bool DetectCycles, class Fast>
class KernelJob final : public Job {
  static constexpr std::size_t S = kStringCount<K<Mpfr>>;
  static constexpr bool kHasFast = !std::is_same_v<Fast, Mpfr>;
  enum class Parse : unsigned char { kDirect, kThroughStrings, kError };
  using Inputs = std::array<std::size_t, S>;

 public:
  explicit KernelJob(JobRequest request)
      : request_(std::move(request)),
        precision_(request_.precisionBits),
        cPlane_(request_.across >= kEscapeComponents),
        mpfr_(precisionOk() ? precision_ : MPFR_PREC_MIN, count()) {
    text_.reserve(count());
    for (const std::string& s : request_.arguments) text_.push_back(s.c_str());
    for (const std::string& s : request_.columns) text_.push_back(s.c_str());
    for (const std::string& s : request_.rows) text_.push_back(s.c_str());
    if (const Message bad = precision_error(request_.precisionBits); !bad.empty()) {
      report_runtime_error(bad.text);
      badPrecision_ = true;
      return;
    }
    parse_mpfr();
    if constexpr (kHasFast) parse_fast();
  }

  std::size_t width() const override { return request_.columns.size(); }
  LaneLevel lanes() const override { return level_; }
  std::size_t height() const override { return request_.rows.size(); }

  void run_kept(const std::int32_t* rows, const std::int32_t* cols, std::size_t n,
                Count maxIterations, Count* counts, double* detail, unsigned what,
                std::uint8_t* settled) const override {
    if (badPrecision_) {
      run(rows, cols, n, maxIterations, counts, detail, what);
      for (std::size_t i = 0; i < n; ++i) settled[i] = 0;
      return;
    }
    const auto all = [&] {
      for (std::size_t i = 0; i < n; ++i) {
        bool never = false;
        counts[i] = kept_pixel(static_cast<std::size_t>(rows[i]), static_cast<std::size_t>(cols[i]),
                               maxIterations, detail == nullptr ? nullptr : detail + i * kDetailStride,
                               what, never);
        settled[i] = never ? 1 : 0;
      }
    };
    if constexpr (kIsHardware<Fast>) {
      const FpState state(kX87);
      const MpfrEnvironment environment;
      all();
    } else {
      const NearestDoubles nearest;
      const MpfrEnvironment environment;
      all();
    }
  }

  std::size_t kept() const override {
    const std::lock_guard<std::mutex> lock(keptMutex_);
    return kept_.size();
  }
  std::size_t kept_bytes() const override {
    const std::lock_guard<std::mutex> lock(keptMutex_);
    return keptBytes_;
  }

  void run(const std::int32_t* rows, const std::int32_t* cols, std::size_t n, Count maxIterations,
           Count* counts, double* detail, unsigned what) const override {
    if (badPrecision_) {
      for (std::size_t i = 0; i < n; ++i) {
        counts[i] = kResultRuntimeError;
        if (detail != nullptr) {
          EscapeDetail<K>(cPlane_, what).write(detail + i * kDetailStride, counts[i], maxIterations);
        }
      }
      return;
    }
    if constexpr (kIsHardware<Fast>) {
      const FpState state(kX87);
      const MpfrEnvironment environment;
      pixels(rows, cols, n, maxIterations, counts, detail, what);
    } else {
      // The detail's double code in the state it is defined in.
      const NearestDoubles nearest;
      const MpfrEnvironment environment;
      pixels(rows, cols, n, maxIterations, counts, detail, what);
    }
  }

 private:
  static constexpr std::size_t kEscapeComponents = S <= 6 ? 2 : 4;
  // 53-bit jobs run their pixels in vector lanes where the processor has them.
  static constexpr bool kLaneJob = std::is_same_v<Fast, Hardware<double>>;
  static constexpr std::size_t kLaneState = kStateSize<K<Mpfr>>;
  static constexpr bool kX87 = kIsHardware<Fast> && sizeof(Num<Fast>) > sizeof(double);

  bool precisionOk() const { return precision_error(request_.precisionBits).empty(); }
  std::size_t count() const { return S + request_.columns.size() + request_.rows.size(); }

  // Value i of the flat list: the fixed arguments, then the columns, then the rows.
  Inputs inputs(std::size_t row, std::size_t col) const {
    Inputs at;
    for (std::size_t i = 0; i < S; ++i) at[i] = i;
    at[request_.across] = S + col;
    at[request_.up] = S + request_.columns.size() + row;
    return at;
  }

  // Which strings MPFR parses directly, which overflow in its default range
  // (redone through the strings) and which it does not take (one message
  // each, here, naming the parameter the library call would name).
  void parse_mpfr() {
    const MpfrEnvironment environment;
    status_.resize(count());
    for (std::size_t i = 0; i < count(); ++i) {
      if (i < S && (i == request_.across || i == request_.up)) {
        status_[i] = Parse::kDirect;  // never read
        continue;
      }
      mpfr_clear_flags();
      if (!Mpfr::parse(mpfr_[i], text_[i])) {
        status_[i] = Parse::kError;
        const std::size_t parameter = i < S ? i : i < S + width() ? request_.across : request_.up;
        report_runtime_error(parse_error(text_[i], K<Mpfr>::kParams[parameter]).what());
      } else {
        status_[i] = mpfr_overflow_p() ? Parse::kThroughStrings : Parse::kDirect;
      }
    }
  }

  // Each string in the arithmetic tried first; taken_ is false where it
  // declines the string, or the parse raised a flag or a fault.
  void parse_fast() {
    fast_.resize(count());
    taken_.assign(count(), 0);
    const auto parse_all = [&] {
      for (std::size_t i = 0; i < count(); ++i) {
        if (i < S && (i == request_.across || i == request_.up)) continue;
        if constexpr (kIsHardware<Fast>) FpState::clear(kX87);
        Fast a(precision_);
        taken_[i] = a.parse(fast_[i], text_[i]) && !a.fault();
      }
    };
    if constexpr (kIsHardware<Fast>) {
      const FpState state(kX87);
      parse_all();
    } else {
      const MpfrEnvironment environment;
      parse_all();
    }
  }

  void pixels(const std::int32_t* rows, const std::int32_t* cols, std::size_t n,
              Count maxIterations, Count* counts, double* detail, unsigned what) const {
    if constexpr (kLaneJob) {
      if (lanes_take(maxIterations, detail, what)) {
        lane_level_pixels(rows, cols, n, maxIterations, counts, detail, what);
        return;
      }
    }
    for (std::size_t i = 0; i < n; ++i) scalar_pixel(rows, cols, i, maxIterations, counts, detail, what);
  }

  // Pixel i of a run on the scalar path.
  void scalar_pixel(const std::int32_t* rows, const std::int32_t* cols, std::size_t i,
                    Count maxIterations, Count* counts, double* detail, unsigned what) const {
    const auto row = static_cast<std::size_t>(rows[i]);
    const auto col = static_cast<std::size_t>(cols[i]);
    if (detail == nullptr) {
      NoObserver o;
      counts[i] = pixel<Fast>(row, col, maxIterations, o);
    } else {
      EscapeDetail<K> o(cPlane_, what);
      using WithZeros = std::conditional_t<kIsHardware<Fast>, ZeroedHardware<Num<Fast>>, Fast>;
      counts[i] = pixel<WithZeros>(row, col, maxIterations, o);
      o.write(detail + i * kDetailStride, counts[i], maxIterations);
    }
  }

  // Whether a run takes the lanes: a 53-bit job at a level with lanes, a cap
  // the loop runs, and neither the derivative, which the lanes do not carry,
  // nor the period: whether a cycle is found by the cap, and so whether a
  // period is written, depends on when the cycle check looks, and the lanes
  // look on a schedule of their own.
  bool lanes_take(Count maxIterations, const double* detail, unsigned what) const {
    return level_ != LaneLevel::kScalar && maxIterations >= 0 &&
           (detail == nullptr || (what & (kDetailDerivative | kDetailPeriod)) == 0);
  }

  void lane_level_pixels(const std::int32_t* rows, const std::int32_t* cols, std::size_t n,
                         Count maxIterations, Count* counts, double* detail,
                         unsigned what) const {
    const auto run = [&](auto lanes, auto loop) {
      lane_pixels<decltype(lanes)>(rows, cols, n, maxIterations, counts, detail, what, loop);
    };
#if defined(__aarch64__)
    using Neon = Lanes<2, kLaneChains>;
    run(Neon(0), &lane_run_base<LaneGroupOf<Neon>, Neon>);
#else
    using Sse2 = Lanes<2, kLaneChains>;
    switch (level_) {
#if PV_LANE_TARGETS
      case LaneLevel::kAvx512: {
        using Avx512 = Lanes<8, kLaneChains>;
        run(Avx512(0), &lane_run_avx512<LaneGroupOf<Avx512>, Avx512>);
        return;
      }
      case LaneLevel::kAvx2: {
        using Avx2 = Lanes<4, kLaneChains>;
        run(Avx2(0), &lane_run_avx2<LaneGroupOf<Avx2>, Avx2>);
        return;
      }
#endif
      default:
        run(Sse2(0), &lane_run_base<LaneGroupOf<Sse2>, Sse2>);
        return;
    }
#endif
  }

  template <class L>
  using LaneGroupOf = LaneGroup<K<L>, L, kLaneState, K<ZeroedHardware<double>>>;
  template <class L>
  using LaneRun = int (*)(LaneGroupOf<L>&, L&, std::int64_t, int, bool, int);

  // The pixels of a run in the lanes of L, each lane one pixel: the scalar
  // path's setup per pixel, whose numbers then go into a free lane, and the
  // passes on all lanes at once, a lane taking the next pixel as soon as its
  // own ends. Why every count, and every detail, is the scalar path's:
  // - A lane runs the scalar path's operations on its pixel's numbers, in
  //   the same floating-point state (engine/lanes.hpp), so while no flag is
  //   raised it holds the scalar loop's values, pass for pass, and its
  //   escape, its norm that is no number and its cap come at the scalar
  //   loop's passes. A free lane holds zeros, whose passes raise no flag and
  //   never end.
  // - The flags are the thread's and any lane may set them. They are clear
  //   when the lanes start and looked at whenever the loop returns, before
  //   any count is given; where they are raised, every pixel that was in a
  //   lane since they were last looked at (those still in one and those
  //   that ended since) goes to the scalar path, and they are cleared. A
  //   count is given only where they are clear, so its pixel's operations,
  //   all made since they were last cleared (every pixel in a lane then
  //   went to the scalar path), raised none: the scalar path runs the same
  //   operations and raises none either, so it answers too, with this count. A pixel
  //   whose setup raises a flag goes to the scalar path as well (the flags
  //   are clear before each setup), which redoes it, and where it declines,
  //   in MPFR, as its library call does.
  // - The cycle check looks at the lanes every kCycleStride passes of the
  //   lanes, a schedule of its own per lane (Brent's, as iterate's, counted
  //   from where the pixel started). It ends a lane only where the state
  //   equals an earlier state bit for bit (engine/lanes.hpp), and then the
  //   orbit repeats passes that did not escape: its count is the cap,
  //   whenever that is found, as on the scalar path. Nor can the moment
  //   change a flag: a pass after the first repeat repeats an earlier
  //   pass's operations on the same operands, and both paths run every
  //   pass up to it.
  // - The detail's observer starts after the setup, as there, and sees the
  //   kernel's numbers of the lane at the escape (kept when the lane ends);
  //   a run with the period does not come here (lanes_take).
  template <class L>
  void lane_pixels(const std::int32_t* rows, const std::int32_t* cols, std::size_t n,
                   Count maxIterations, Count* counts, double* detail, unsigned what,
                   LaneRun<L> loop) const {
    using Scalar = ZeroedHardware<double>;
    using KS = K<Scalar>;
    constexpr int kN = L::kLanes;
    L la(precision_);
    // On the heap: with its snapshots a group of the larger kernels takes
    // some kilobytes.
    const auto group = std::make_unique<LaneGroupOf<L>>();
    LaneGroupOf<L>& lanes = *group;
    lanes.k.numbers([&](auto&... x) { la.init(x...); });
    lanes.snapshots = detail != nullptr;
    std::size_t pixel[kN] = {};
    std::optional<MaybeDetail<K>> observer[kN];
    std::vector<std::size_t> scalar;  // the pixels left to the scalar path
    std::int64_t g = 0;               // passes the lanes have run
    std::size_t next = 0;
    // Refill once this many lanes are free, while pixels are left.
    constexpr int kRefill = kN / 2 > 0 ? kN / 2 : 1;

    const auto give = [&](int j, Count count) {
      counts[pixel[j]] = count;
      if (detail != nullptr) observer[j]->write(detail + pixel[j] * kDetailStride, count, maxIterations);
      observer[j].reset();
    };
    // The next pixels into the free lanes, with the flags clear.
    const auto fill = [&] {
      for (int j = 0; j < kN && next < n; ++j) {
        while (!lanes.busy(j) && next < n) {
          const std::size_t i = next++;
          const Inputs at = inputs(static_cast<std::size_t>(rows[i]), static_cast<std::size_t>(cols[i]));
          bool error = false, taken = true;
          for (std::size_t k = 0; k < S; ++k) {
            error = error || status_[at[k]] == Parse::kError;
            taken = taken && taken_[at[k]] != 0;
          }
          if (error || !taken) {
            scalar.push_back(i);
            continue;
          }
          Scalar a(precision_);
          KS ks;
          ks.numbers([&](auto&... x) { a.init(x...); });
          MaybeDetail<K> o(detail != nullptr, cPlane_, what);
          prepare(ks, a, Copy<decltype(fast_)>{fast_, at}, o);
          if (a.fault()) {
            FpState::clear(false);
            scalar.push_back(i);
          } else if (!a.is_number(ks.escape_bound())) {
            counts[i] = maxIterations;
            if (detail != nullptr) o.write(detail + i * kDetailStride, maxIterations, maxIterations);
          } else {
            lanes.put(j, ks, g);
            pixel[j] = i;
            observer[j].emplace(o);
          }
        }
      }
    };

    if (FpState::raised(false)) FpState::clear(false);
    fill();
    while (lanes.free < kN) {
      // On to the next pass where a lane reaches its cap, or until enough
      // lanes are free to refill.
      std::int64_t until = g + (std::int64_t{1} << 20);
      for (int j = 0; j < kN; ++j) {
        if (lanes.busy(j)) until = std::min(until, lanes.start[j] + std::int64_t{maxIterations} + 1);
      }
      g += loop(lanes, la, g, static_cast<int>(until - g), DetectCycles, next < n ? kRefill : kN);
      const bool flags = FpState::raised(false);
      for (int j = 0; j < kN; ++j) {
        if (lanes.busy(j)) {
          if (flags) {
            scalar.push_back(pixel[j]);
          } else if (g - lanes.start[j] == std::int64_t{maxIterations} + 1) {
            give(j, maxIterations);
          } else {
            continue;
          }
          lanes.empty(lanes.k, j);
          observer[j].reset();
        } else if (lanes.end[j] != LaneEnd::kRunning) {
          if (flags) {
            scalar.push_back(pixel[j]);
            observer[j].reset();
          } else if (lanes.end[j] == LaneEnd::kEscaped) {
            const auto pass = static_cast<Count>(lanes.pass[j]);
            if (detail != nullptr) {
              Scalar a(precision_);
              observer[j]->escaped(lanes.at[j], a, pass);
            }
            give(j, pass);
          } else {
            give(j, maxIterations);
          }
          lanes.end[j] = LaneEnd::kRunning;
        }
      }
      if (flags) FpState::clear(false);
      fill();
    }
    for (const std::size_t i : scalar) scalar_pixel(rows, cols, i, maxIterations, counts, detail, what);
  }

  // Copies the job's values into a call's inputs.
  template <class Values>
  struct Copy {
    const Values& values;
    const Inputs& at;
    template <class A, class In>
    bool operator()(A& a, const In& in) const {
      for (std::size_t i = 0; i < S; ++i) a.copy(*in[i], values[at[i]]);
      return true;
    }
  };

  // One pixel, as its library call computes it (see the top of this file).
  template <class A, class O>
  Count pixel(std::size_t row, std::size_t col, Count maxIterations, O& o) const {
    const Inputs at = inputs(row, col);
    Strings<K<Mpfr>> text;
    bool direct = true;
    for (std::size_t i = 0; i < S; ++i) {
      text[i] = text_[at[i]];
      if (status_[at[i]] == Parse::kError) return kResultRuntimeError;
      direct = direct && status_[at[i]] == Parse::kDirect;
    }
    if constexpr (kHasFast) {
      bool taken = true;
      for (std::size_t i = 0; i < S; ++i) taken = taken && taken_[at[i]] != 0;
      if (taken) {
        // Clearing costs more than looking: only a raised fault flag is cleared.
        if constexpr (kIsHardware<Fast>) {
          if (FpState::raised(kX87)) FpState::clear(kX87);
        }
        A a(precision_);
        const Copy<decltype(fast_)> load{fast_, at};
        if (const auto count = compute_with<K, DetectCycles>(a, load, maxIterations, o)) {
          return *count;
        }
      }
    }
    if (direct) {
      Mpfr a(precision_);
      mpfr_clear_flags();
      const Copy<MpfrValues> load{mpfr_, at};
      const Count count = *compute_with<K, DetectCycles>(a, load, maxIterations, o);
      if (count < 0 || !mpfr_overflow_p()) return count;
    }
    const MpfrEnvironment environment;
    return run_mpfr<K, DetectCycles>(text, maxIterations, precision_, o);
  }

  using WithZeros = std::conditional_t<kIsHardware<Fast>, ZeroedHardware<Num<Fast>>, Fast>;
  using FastCall = KeptCall<K, DetectCycles, WithZeros>;
  using MpfrCall = KeptCall<K, DetectCycles, Mpfr>;
  // A pixel's kept call: in the arithmetic tried first, or in MPFR where
  // that declined; with the detail flags it runs with.
  struct Kept {
    std::unique_ptr<FastCall> fast;
    std::unique_ptr<MpfrCall> mpfr;
    unsigned what = 0;
    Count cap = 0;
    std::size_t bytes = 0;
  };

  // One pixel as pixel() computes it, through kept calls: on from the
  // pixel's kept call when there is one of the same what, else from pass 0;
  // kept again when the cap is reached.
  Count kept_pixel(std::size_t row, std::size_t col, Count maxIterations, double* detail,
                   unsigned what, bool& settled) const {
    settled = false;
    const std::uint64_t key = static_cast<std::uint64_t>(row) * width() + col;
    Kept was;
    {
      const std::lock_guard<std::mutex> lock(keptMutex_);
      if (const auto it = kept_.find(key); it != kept_.end()) {
        was = std::move(it->second);
        keptBytes_ -= was.bytes;
        kept_.erase(it);
      }
    }
    if (was.what != what || was.cap >= maxIterations) was = Kept{};
    const MaybeDetail<K> observer(detail != nullptr, cPlane_, what);
    const auto finish = [&](auto& call, Count count, LoopEnd end) {
      if (detail != nullptr) call->observer().write(detail, count, maxIterations);
      if (count != maxIterations || count < 0) return count;
      if (end == LoopEnd::kNeverEscapes) settled = true;
      if (end != LoopEnd::kAtCap) return count;
      Kept keep;
      keep.what = what;
      keep.cap = maxIterations;
      keep.bytes = call->bytes();
      const std::lock_guard<std::mutex> lock(keptMutex_);
      if (keptBytes_ + keep.bytes > kKeptBytes) return count;
      keptBytes_ += keep.bytes;
      if constexpr (std::is_same_v<std::decay_t<decltype(*call)>, FastCall>) {
        keep.fast = std::move(call);
      } else {
        keep.mpfr = std::move(call);
      }
      kept_.emplace(key, std::move(keep));
      return count;
    };

    const Inputs at = inputs(row, col);
    Strings<K<Mpfr>> text;
    bool direct = true;
    for (std::size_t i = 0; i < S; ++i) {
      text[i] = text_[at[i]];
      if (status_[at[i]] == Parse::kError) {
        if (detail != nullptr) EscapeDetail<K>(cPlane_, what).write(detail, kResultRuntimeError, maxIterations);
        return kResultRuntimeError;
      }
      direct = direct && status_[at[i]] == Parse::kDirect;
    }
    LoopEnd end = LoopEnd::kEscaped;
    if constexpr (kHasFast) {
      bool taken = true;
      for (std::size_t i = 0; i < S; ++i) taken = taken && taken_[at[i]] != 0;
      if (taken && was.mpfr == nullptr) {
        if constexpr (kIsHardware<Fast>) {
          if (FpState::raised(kX87)) FpState::clear(kX87);
        }
        std::unique_ptr<FastCall> call = std::move(was.fast);
        std::optional<Count> count;
        if (call != nullptr) {
          count = call->resume(maxIterations, end);
        } else {
          call = std::make_unique<FastCall>(precision_, observer);
          count = call->start(Copy<decltype(fast_)>{fast_, at}, maxIterations, end);
        }
        if (count) return finish(call, *count, end);
        // Declined, from pass 0 or on the way: MPFR from pass 0, as the call.
      }
    }
    if (direct) {
      std::unique_ptr<MpfrCall> call = std::move(was.mpfr);
      mpfr_clear_flags();
      Count count;
      if (call != nullptr) {
        count = *call->resume(maxIterations, end);
      } else {
        call = std::make_unique<MpfrCall>(precision_, observer);
        count = *call->start(Copy<MpfrValues>{mpfr_, at}, maxIterations, end);
      }
      if (count < 0 || !mpfr_overflow_p()) return finish(call, count, end);
    }
    // Beyond MPFR's default exponent range: the library's own call on the
    // strings, from pass 0 and not kept.
    const MpfrEnvironment environment;
    MaybeDetail<K> o = observer;
    const Count count = run_mpfr<K, DetectCycles>(text, maxIterations, precision_, o);
    if (detail != nullptr) o.write(detail, count, maxIterations);
    return count;
  }

  JobRequest request_;
  mpfr_prec_t precision_;
  bool cPlane_;
  LaneLevel level_ = kLaneJob ? lane_level() : LaneLevel::kScalar;
  bool badPrecision_ = false;
  std::vector<const char*> text_;
  std::vector<Parse> status_;
  MpfrValues mpfr_;
  // The values in the arithmetic tried first (none where that is MPFR).
  std::vector<std::conditional_t<kHasFast, Num<Fast>, char>> fast_;
  std::vector<unsigned char> taken_;
  mutable std::mutex keptMutex_;
  mutable std::unordered_map<std::uint64_t, Kept> kept_;
  mutable std::size_t keptBytes_ = 0;
};

// The job of kernel K, in the arithmetic that its library call would try
// first at the request's precision.
template <template <class> class K>
std::unique_ptr<Job> open_job(JobRequest request) {
  constexpr bool detect = kDetectCycles;
  const std::int32_t bits = request.precisionBits;
  if constexpr (kHardwareArithmetic) {
    if (FpState::faithful()) {
      if (bits == 53) return std::make_unique<KernelJob<K, detect, Hardware<double>>>(std::move(request));
      if constexpr (kHardwareLongDouble) {
        if (bits == 64) {
          return std::make_unique<KernelJob<K, detect, Hardware<long double>>>(std::move(request));
        }
      }
    }
  }
  if constexpr (kFixedWidth) {
    if (bits >= fw::kMinPrecision && bits <= fw::kMaxPrecision) {
      return fw::with_limbs(bits, [&](auto limbs) -> std::unique_ptr<Job> {
        return std::make_unique<KernelJob<K, detect, FixedWidth<decltype(limbs)::value>>>(
            std::move(request));
      });
    }
  }
  return std::make_unique<KernelJob<K, detect, Mpfr>>(std::move(request));
}

}  // namespace pv::rows
