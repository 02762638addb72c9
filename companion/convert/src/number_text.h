#pragma once
// Numbers as text for the text formats, written in place: the writers put
// millions of coordinates, where printf's exact decimal conversion would
// cost more than everything else together.

#include <charconv>
#include <cmath>
#include <cstdint>

namespace pixtra::convert {

// Longest text PutFixed writes (a double's whole digits and nine decimals).
inline constexpr int kMaxFixedText = 330;

inline constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

inline char* PutInt(char* p, int64_t v) { return std::to_chars(p, p + 24, v).ptr; }

// Short numbers, the common case of coordinates, by digit pairs.
inline char* PutUnsigned(char* p, unsigned long long v) {
  if (v < 10) {
    *p = static_cast<char>('0' + v);
    return p + 1;
  }
  if (v < 100) {
    p[0] = kDigitPairs[2 * v], p[1] = kDigitPairs[2 * v + 1];
    return p + 2;
  }
  if (v < 1000) {
    auto low = static_cast<unsigned>(v % 100);
    p[0] = static_cast<char>('0' + v / 100);
    p[1] = kDigitPairs[2 * low], p[2] = kDigitPairs[2 * low + 1];
    return p + 3;
  }
  if (v < 10000) {
    auto high = static_cast<unsigned>(v / 100), low = static_cast<unsigned>(v % 100);
    p[0] = kDigitPairs[2 * high], p[1] = kDigitPairs[2 * high + 1];
    p[2] = kDigitPairs[2 * low], p[3] = kDigitPairs[2 * low + 1];
    return p + 4;
  }
  return std::to_chars(p, p + 24, v).ptr;
}

// `v` rounded half away from zero to `decimals` places (1 to 9), trailing
// zeros dropped; with `keepPoint` one decimal stays ("2.0"), without it the
// point goes too ("2"). Never "-0"; a non-finite value is written as 0.
template <int decimals>
char* PutFixed(char* p, double v, bool keepPoint) {
  static_assert(decimals >= 1 && decimals <= 9);
  static constexpr double kScale[10] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
  if (!std::isfinite(v)) v = 0;
  double scaled = v * kScale[decimals];
  char* start = p;
  if (std::fabs(scaled) < 9e15) {
    // Half away from zero, as llround, without the library call.
    auto n = static_cast<long long>(scaled + (scaled < 0 ? -0.5 : 0.5));
    unsigned long long m = n < 0 ? 0ULL - static_cast<unsigned long long>(n) : n;
    if (n < 0) *p++ = '-';
    constexpr auto whole = static_cast<unsigned long long>(kScale[decimals]);
    unsigned long long integer = m / whole;
    auto frac = static_cast<uint32_t>(m - integer * whole);
    p = PutUnsigned(p, integer);
    if (frac == 0) {
      if (keepPoint) *p++ = '.', *p++ = '0';
      return p;
    }
    *p = '.';
    int i = decimals;
    for (; i >= 2; i -= 2, frac /= 100) {
      p[i - 1] = kDigitPairs[2 * (frac % 100)];
      p[i] = kDigitPairs[2 * (frac % 100) + 1];
    }
    if constexpr (decimals % 2 == 1) p[1] = static_cast<char>('0' + frac);
    char* end = p + decimals + 1;
    while (end[-1] == '0') --end;
    return end;
  }
  auto r = std::to_chars(p, p + kMaxFixedText - 2, v, std::chars_format::fixed, decimals);
  if (r.ec != std::errc()) {
    *start = '0';
    return start + 1;
  }
  char* end = r.ptr;
  while (end[-1] == '0') --end;
  if (end[-1] == '.') {
    if (keepPoint)
      *end++ = '0';
    else
      --end;
  }
  return end;
}

}  // namespace pixtra::convert
