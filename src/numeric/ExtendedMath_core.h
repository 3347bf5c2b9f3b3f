// What every family of the extended functions shares: signed wide numbers
// and the results outside a domain.
#pragma once

#include "numeric/Wide.h"

namespace polonaise::xmath {

// A wide number with a sign; zero has m = 0.
struct Signed {
  Wide w;
  bool negative = false;
};

// The extended real x as a signed wide number (x finite).
inline Signed ToSigned(TExtended x) {
  const Fields f = Split(x);
  if (f.kind != Fields::Finite) return {{}, f.negative};
  return {FromFields(f), f.negative};
}

// Whether |a| < |b| (zero, m = 0, below every other number).
inline bool Less(Wide a, Wide b) {
  if (a.m == 0 || b.m == 0) return b.m != 0;
  return a.e < b.e || (a.e == b.e && a.m < b.m);
}

inline Signed Negate(Signed a) { return {a.w, !a.negative}; }
inline Signed Mul(Signed a, Signed b) { return {Mul(a.w, b.w), a.negative != b.negative}; }
inline Signed Div(Signed a, Signed b) { return {Div(a.w, b.w), a.negative != b.negative}; }
inline Signed Add(Signed a, Signed b) {
  if (a.negative == b.negative) return {Add(a.w, b.w), a.negative};
  if (Less(a.w, b.w)) return {Sub(b.w, a.w), b.negative};
  return {Sub(a.w, b.w), a.negative};
}
inline Signed Sub(Signed a, Signed b) { return Add(a, Negate(b)); }

// s rounded into the format (zero: +0, or -0 when negative).
inline TExtended Round(const Signed& s) {
  if (s.w.m == 0) return s.negative ? -0.0L : 0.0L;
  return Round(s.negative, s.w.m, s.w.e);
}

// The special values that IEEE 754 gives outside a domain: a NaN with the
// invalid-operation flag, an infinity with the division-by-zero flag.
TExtended InvalidResult();
TExtended PoleResult(bool negative);

} // namespace polonaise::xmath
