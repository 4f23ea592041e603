// Differential fuzz entry: arbitrary bytes become one operation of the
// fixed-width arithmetic and of MPFR on the same two numbers; any difference
// in the result (bit for bit, the sign of zero included) or in where the
// exponent range is left aborts.
//
// Layout of an input (missing bytes read as 0):
//   byte 0         operation, modulo the number of operations
//   byte 1         precision, with byte 28 as its high byte:
//                  65 + ((byte 1 + 256 · byte 28) mod 4032), 65 to 4096 bits
//   bytes 2-14     operand a, then bytes 15-27 operand b, each:
//     byte 0       bits 0-1 kind: 0 regular, 1 zero, 2 regular near the top
//                  of the exponent range, 3 regular near its bottom;
//                  bit 2 negative; bit 3 (b only) exponent relative to a's
//     bytes 1-2    exponent (signed, little endian): the exponent itself, the
//                  distance below emax or above emin, or b's distance from a
//     bytes 3-12   seeds of the significand, stretched into runs of equal
//                  bits: each byte is one run, its low 7 bits the length
//                  (plus 1) and its top bit the value; the rest repeats them
//   byte 28        the precision's high byte
//   the rest       ignored
#include <mpfr.h>

#include <gmp.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/fixed_width_check.hpp"

namespace {

constexpr std::size_t kOperandBytes = 13;
constexpr std::size_t kPrecisionHigh = 2 + 2 * kOperandBytes;

std::uint8_t byte_at(const std::uint8_t* data, std::size_t size, std::size_t i) {
  return i < size ? data[i] : 0;
}

// x ← the operand described at data[at..]; e: a's exponent, for b.
void operand(mpfr_ptr x, const std::uint8_t* data, std::size_t size, std::size_t at, long aExp,
             bool isB) {
  const std::uint8_t head = byte_at(data, size, at);
  const auto word = static_cast<std::int16_t>(byte_at(data, size, at + 1) |
                                              (byte_at(data, size, at + 2) << 8));
  const bool neg = (head & 4) != 0;
  const int kind = head & 3;
  if (kind == 1) {
    mpfr_set_zero(x, neg ? -1 : 1);
    return;
  }
  const long emax = mpfr_get_emax(), emin = mpfr_get_emin();
  long e = word;
  if (kind == 2) e = emax - (word & 0xff);
  if (kind == 3) e = emin + (word & 0xff);
  if (kind == 0 && isB && (head & 8)) {
    e = aExp - word;
    if (e > emax) e = emax;
    if (e < emin) e = emin;
  }
  const mpfr_prec_t p = mpfr_get_prec(x);
  mpz_t z;
  mpz_init(z);
  mpfr_prec_t bit = p - 1;
  for (std::size_t k = 0; bit >= 0; ++k) {
    const std::uint8_t run = byte_at(data, size, at + 3 + k % 10);
    for (int n = (run & 0x7f) + 1; n > 0 && bit >= 0; --n, --bit) {
      if (run & 0x80) mpz_setbit(z, static_cast<mp_bitcnt_t>(bit));
    }
  }
  mpz_setbit(z, static_cast<mp_bitcnt_t>(p - 1));
  if (neg) mpz_neg(z, z);
  mpfr_set_z_2exp(x, z, e - p, MPFR_RNDN);  // exact: p bits, e in range
  mpz_clear(z);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const pv::fw::Op op = pv::fw::kOps[byte_at(data, size, 0) % std::size(pv::fw::kOps)];
  const mpfr_prec_t p =
      pv::fw::kMinPrecision +
      (byte_at(data, size, 1) + 256 * byte_at(data, size, kPrecisionHigh)) %
          (pv::fw::kMaxPrecision - pv::fw::kMinPrecision + 1);
  mpfr_t a, b;
  mpfr_inits2(p, a, b, static_cast<mpfr_ptr>(nullptr));
  operand(a, data, size, 2, 0, false);
  operand(b, data, size, 2 + kOperandBytes, mpfr_regular_p(a) ? mpfr_get_exp(a) : 0, true);
  const std::string why = pv::fw::check(op, a, b);
  mpfr_clears(a, b, static_cast<mpfr_ptr>(nullptr));
  if (!why.empty()) {
    std::fprintf(stderr, "%s\n", why.c_str());
    std::abort();
  }
  return 0;
}
