// The kernel of the trigonometric functions, shared by the functions built
// on sin x: x = (N + g) pi/1024 with |g| <= 1/2, from the bits of 1/pi that
// the argument's exponent selects (Payne and Hanek's reduction, exact to
// within 2^-181 in g), then with r = g pi/1024, |r| <= pi/2048 = 2^-9.35,
// q = (N >> 9) mod 4, k = N mod 512 and b = k pi/1024 + r:
//
//   sin(q pi/2 + b) = [sin b, cos b, -sin b, -cos b][q],
//   sin b = S cos r + C sin r,  cos b = C cos r - S sin r,
//
// S = sin(k pi/1024), C = cos(k pi/1024) from a table of 513 values, and
// sin r = r (1 - sigma), cos r = 1 - kappa, tan r = r (1 + tau) by short
// series; tan b = (S + C tan r) / (C - S tan r) (the generator
// scripts/tables/families/trig.py checks the ranges, the truncation errors,
// and that the arguments nearest to the multiples of pi/2 keep g's
// relative precision: |g| >= 2^-67.19, so 2^-113.8 relatively). Below
// 2^-3, sin, cos and tan take no reduction: series of x^2 (SinSeries,
// CosSeries, TanSeries below).
#pragma once

#include "numeric/ExtendedMath_core.h"
#include "numeric/ExtendedMath_trig_tables.h"

namespace polonaise::xmath {

namespace detail {

// The reduced argument: x = (N + g) pi/1024 with |r| = |g| pi/1024.
struct Angle {
  unsigned n = 0;        // N modulo 2048
  bool negative = false; // the sign of g
  u128 r = 0;            // |r|, unit 2^-136 (below 2^126.65)
  Wide w;                // |r| within 2^-113 relatively, where k = 0 (else unset)
};

// The angle of N and g = G 2^-128 + g3 2^-192 (two's complement over 192
// bits, |g| <= 1/2).
[[gnu::always_inline]] inline Angle AngleOf(unsigned n, i128 G, u64 g3) {
  using namespace tables;
  Angle a;
  a.n = n;
  a.negative = G < 0;
  const u128 flip = static_cast<u128>(G >> 127); // all ones where g < 0
  const u128 magnitude = (static_cast<u128>(G) ^ flip) - flip;
  a.r = MulHi(magnitude, kPiOver4); // |g| pi/4 2^128 = |r| 2^136, within 2^-134
  if ((n & 511) == 0 && G != 0) [[unlikely]] {
    // Next to a multiple of pi/2: |g| from its 192 bits, normalized (|g| >= 2^-67.19,
    // so at least 60 bits lie in G).
    const u64 low = a.negative ? -g3 : g3;
    const u128 high = a.negative ? ~static_cast<u128>(G) + (g3 == 0) : static_cast<u128>(G);
    const int z = LeadingZeros(high);
    const u128 lowPart = z > 64 ? static_cast<u128>(low) << (z - 64) : (static_cast<u128>(low) << z) >> 64;
    const Wide gw{(high << z) | lowPart, -1 - z}; // |g|, within 2^-181 + 2^-192 absolutely
    a.w = Mul(gw, Wide{kPiOver4, -9});            // times pi/1024
  }
  return a;
}

// The reduction of a finite x with |x| >= 2^-10 (x's sign is left out; the
// functions take it from 2^-3 on):
// x 1024/pi modulo 2048 = (S W mod 2^256) 2^-245 for the 256-bit window W
// of 1/pi's bits from b_(E - 63) on, within 2^-181 below (the bits after the
// window weigh less than one unit of its last bit, times S < 2^64).
[[gnu::always_inline]] inline Angle Reduce(const Fields& f) {
  using namespace tables;
  const int p = f.exponent + 64; // the window's first bit, counted from kInvPi's first (b_i is bit i + 127)
  const u64* words = kInvPi + (p >> 6);
  const int o = p & 63;
  const auto window = [&](int i) { return Hi(U128(words[i], words[i + 1]) << o); };
  const u64 s = f.significand;
  const u128 t0 = Mul64(s, window(3));
  const u128 t1 = Mul64(s, window(2)) + Hi(t0);
  const u128 t2 = Mul64(s, window(1)) + Hi(t1);
  const u64 p3 = s * window(0) + Hi(t2); // the product modulo 2^256: p3 p2 p1 p0
  const u64 p2 = Lo(t2), p1 = Lo(t1), p0 = Lo(t0);
  // N = the top 11 bits rounded (2048 wraps to 0); g the 245 bits below, centred
  const unsigned n = static_cast<unsigned>((p3 + (u64{1} << 52)) >> 53);
  const i128 G = static_cast<i128>(U128((p3 << 11) | (p2 >> 53), (p2 << 11) | (p1 >> 53)));
  return AngleOf(n, G, (p1 << 11) | (p0 >> 53));
}

// The powers of r that the series take.
struct Powers {
  u128 r2; // r^2, unit 2^-144, within 2^-142
  u64 u;   // r^2, unit 2^-82 (below 2^63.3), within 2^-80.5
  u64 u2;  // r^4, unit 2^-100, within 2^-98.3
};

[[gnu::always_inline]] inline Powers PowersOf(u128 r) {
  const u64 top = static_cast<u64>(r >> 63); // r, unit 2^-73
  const u64 u = MulHi64(top, top);
  return {MulHi(r, r), u, MulHi64(u, u)};
}

// P(u) for the coefficients c of unit 2^-f and the signs (+1: P(u) =
// c0 + u c1 + ..., -1: c0 - u c1 + ...), by Horner's scheme in 64 bits:
// unit 2^-f, within 3 units.
template <int kTerms, bool kAlternating>
[[gnu::always_inline]] inline u64 Tail(const u64 (&c)[kTerms], u64 u) {
  u64 h = c[kTerms - 1];
  for (int k = kTerms - 2; k >= 0; --k) h = kAlternating ? c[k] - (MulHi64(h, u) >> 18) : c[k] + (MulHi64(h, u) >> 18);
  return h;
}

// sigma = r^2/6 - r^4 Ps(r^2) with sin r = r (1 - sigma): unit 2^-146,
// within 2^-105 for |r| <= pi/2048 (the series' first term left out, below
// 2^-118, and r^4 Ps, r^4 within 2^-98.3 times Ps < 2^-6.9 within 2^-68).
[[gnu::always_inline]] inline u128 Sigma(const Powers& p) {
  using namespace tables;
  return MulHi(p.r2, kSixth) - (Mul64(p.u2, Tail<3, true>(kSinTail, p.u)) >> 24);
}

// kappa = r^2/2 - r^4 Pc(r^2) with cos r = 1 - kappa: unit 2^-145, within
// 2^-102.9 (the first term left out below 2^-115; Pc < 2^-4.58 within 2^-66).
[[gnu::always_inline]] inline u128 Kappa(const Powers& p) {
  using namespace tables;
  return p.r2 - (Mul64(p.u2, Tail<3, true>(kCosTail, p.u)) >> 23);
}

// tau = r^2/3 + r^4 Pt(r^2) with tan r = r (1 + tau): unit 2^-145, within
// 2^-100.9 (the first term left out below 2^-119; Pt < 2^-2.9 within 2^-64).
[[gnu::always_inline]] inline u128 Tau(const Powers& p) {
  using namespace tables;
  return MulHi(p.r2, kThird) + (Mul64(p.u2, Tail<4, false>(kTanTail, p.u)) >> 21);
}

// |r| (1 - sigma) relatively, from a.w: within 2^-112.
inline Wide SinOfRWide(const Angle& a, u128 sigma) {
  const u128 d = sigma >> 18; // sigma, unit 2^-128
  return d == 0 ? a.w : Mul(a.w, Wide{-d, -1});
}

// u (1 - kappa) + vs with u from the table (unit 2^-127) and vs = v |sin r|
// (unit 2^-127) of the given sign: unit 2^-127.
[[gnu::always_inline]] inline u128 Combine(u128 u, u128 vs, u128 kappa, bool minus) {
  const u128 flip = -static_cast<u128>(minus);
  return u - (MulHi(u, kappa) >> 17) + ((vs ^ flip) - flip);
}

// a / b within 2^-122 relatively, by one hardware division and a Newton
// step: y0 = floor(2^127 / (B + 1)) for B the top word of b's significand
// is within 3 units of 2^-64 below 2^64 / d (d = b.m 2^-127 in [1, 2)), so
// e = 1 - d y0 2^-64 lies in [0, 2^-61.4], and y0 (1 + e) = (1 - e^2) / d.
[[gnu::always_inline]] inline Wide Quotient(Wide a, Wide b) {
  const u64 top = Hi(b.m);
  u64 rest;
  const u64 y0 = top == ~u64{0} ? u64{1} << 63 : DivideWord(u64{1} << 63, 0, top + 1, rest);
  // e 2^128 = 2^128 - d y0 2^64, below 2^67: the low 128 bits of -(b.m y0 >> 63)
  const u128 e = -((Mul64(top, y0) << 1) + (Mul64(Lo(b.m), y0) >> 63));
  const u128 y = (static_cast<u128>(y0) << 64) + MulHi(e, y0); // 2^128 / d, within 2^-122.7 below
  return Normalize(MulHi(a.m, y), a.e - b.e);
}

} // namespace detail

// ---- the series below 2^-3 ---------------------------------------------------
//
// For x = m 2^(e - 63) with -32 <= e <= -4 (2^-32 <= |x| < 2^-3) no reduction
// and no table: with u = x^2 < 2^-6,
//
//   sin x = x (1 - u P(u)),      P = 1/6 - u/120 + u^2 R(u),
//   cos x = 1 - u/2 + u^2 Q(u),  Q = 1/24 - u/720 + u^2 Rc(u),
//   tan x = x (1 + u T(u)),      T = 1/3 + u (2/15 + 17u/315 + u^2 Rt(u)),
//
// R, Rc and Rt fitted on [0, 2^-6] (scripts/tables/families/trig.py checks
// their errors, times the powers of u that multiply them below, under
// 2^-101, 2^-99 and 2^-93) and summed by Estrin's scheme in 64 bits; the
// leading terms, which need more than 64 bits, in 128. The dependency chain
// is what costs (calls overlap less as it grows): the tail's polynomial is
// followed by one 64-bit product only, x^6 m R or x^8 m Rt, the 128-bit
// terms being computed beside it from x^2 m.

// The powers of x that the series take, from m^2 exactly.
struct SeriesPowers {
  u128 x2; // x^2, unit 2^-134 (below 2^128), within 2^-134 below (m^2 >> (-2e - 8), a shift in [0, 56])
  u128 q;  // x^2 m, unit 2^-70 (below 2^128), within 2 units below
  u64 u;   // x^2, unit 2^-70 (below 2^64), within 2^-70 below
  u64 v;   // x^4, unit 2^-76, within 2^-74.4 below (2 u 2^-70 + 2^-76)
  u64 w;   // x^8, unit 2^-88, within 2^-85.5 below
};

[[gnu::always_inline]] inline SeriesPowers SeriesPowersOf(const Fields& f) {
  const u128 square = Mul64(f.significand, f.significand);
  const int shift = -2 * f.exponent - 8; // in [0, 56]
  const u128 x2 = square >> shift;
  const u64 u = Hi(square) >> shift;
  const u64 v = MulHi64(u, u);
  return {x2, MulHi(x2, f.significand), u, v, MulHi64(v, v)};
}

// m 2^(e - 127) for m >= 2^126: shifted by one bit where m < 2^127,
// without a branch.
[[gnu::always_inline]] inline Wide Normalize1(u128 m, int e) {
  const int shift = static_cast<int>(Hi(m) >> 63) ^ 1;
  return {m << shift, e - shift};
}

// a c 2^-128 for a constant c whose low word is its high word h or h + 1
// (the repeating fractions 1/3 and 1/120): a (h 2^64 + h) 2^-128 within 3
// below, in two products.
[[gnu::always_inline]] inline u128 MulHiRepeating(u128 a, u64 h) {
  const u128 t = MulHi(a, h);
  return t + (t >> 64);
}

// sin x for 2^-32 <= |x| < 2^-3: |sin x| = m (1 - D) 2^(e - 63) with
// D m = (x^2 m) (1/6 - x^2/120) + (x^6 m) R(x^2) within 2^-90.7 m (relatively
// to sin x, before the rounding): the first term from 128 bits within
// 2^-120; x^6 m R (below 2^-30.3 m) within 2^-92.7 m from x^4 (2^-62.4
// relatively), 2^-93.3 m from x^2 m's top word and 2^-93.3 m from the
// product's truncation (each a unit of 2^-18 times R < 2^-12.3), 2^-92 m from
// R (4 units of 2^-76, times x^6 < 2^-18), and R's fit within 2^-101.
[[gnu::always_inline]] inline Wide SinSeries(const Fields& f) {
  using namespace tables;
  static_assert(Lo(kSin120) == Hi(kSin120) + 1);
  const SeriesPowers p = SeriesPowersOf(f);
  const u64* c = kSinSeries; // R = (c0 - u c1) + x^4 (c2 - u c3 + x^4 c4), unit 2^-76
  const u64 low = c[0] - (MulHi64(p.u, c[1]) >> 6);
  const u64 high = c[2] - (MulHi64(p.u, c[3]) >> 6) + (MulHi64(p.v, c[4]) >> 12);
  const u64 r = low + (MulHi64(p.v, high) >> 12);
  const u128 A = kSixth - (MulHiRepeating(p.x2, Hi(kSin120)) >> 10); // 1/6 - x^2/120, unit 2^-130
  const u64 q3 = MulHi64(Hi(p.q), p.v);                              // x^6 m, unit 2^-18
  // m (1 - D) 2^64 = m 2^64 - (x^2 m 2^70) A 2^-136 - (x^6 m 2^18) R 2^-106, in (2^126.99, 2^128)
  const u128 M = (static_cast<u128>(f.significand) << 64) - (MulHi(p.q, A) >> 8) - (Mul64(q3, r) >> 30);
  return Normalize1(M, f.exponent);
}

// cos x for 2^-32 <= |x| < 2^-3: 1 - x^2/2 summed exactly in 192 bits (where
// it is a midpoint, the rest decides), then x^4 Q(x^2) (unit 2^-144) within
// 2^-92 (absolutely, cos x > 0.99): Q (unit 2^-132) within 2^-79.5 (x^2/720
// within 2^-80 from a 64-bit 1/720, x^4 Rc within 2^-89, Rc's fit within
// 2^-99 / x^8), times x^4 < 2^-12 from 128 bits.
[[gnu::always_inline]] inline TExtended CosSeries(const Fields& f) {
  using namespace tables;
  const u128 square = Mul64(f.significand, f.significand);     // x^2 = square 2^(2e - 126)
  U192 head = Sub(U192{}, Place(square, 2 * f.exponent + 65)); // 1 - x^2/2 in [1/2, 1): unit 2^-192, modulo 2^192
  const SeriesPowers p = SeriesPowersOf(f);
  const u64* c = kCosSeries; // Rc = (c0 - u c1) + x^4 (c2 - u c3), unit 2^-79
  const u64 low = c[0] - (MulHi64(p.u, c[1]) >> 6), high = c[2] - (MulHi64(p.u, c[3]) >> 6);
  const u64 rc = low + (MulHi64(p.v, high) >> 12);
  const u128 Q = kCos24 - (MulHi(p.x2, kCos720) >> 11) + (Mul64(p.v, rc) >> 23); // unit 2^-132
  const u128 tail = MulHi(MulHi(p.x2, p.x2), Q);                                 // x^4 (unit 2^-140) Q
  return RoundInexact(false, Add(head, Place(tail, 48)), -1);
}

// tan x for 2^-32 <= |x| < 2^-3: |tan x| = m (1 + E) 2^(e - 63) with
// E m = (x^2 m) (1/3 + x^2 (2/15 + 17x^2/315)) + (x^8 m) Rt(x^2) within
// 2^-90 m (relatively, before the rounding): the first term from 128 bits
// within 2^-120; x^8 m (unit 2^-24, below 2^40) within 2.1 units, times
// Rt < 2^-5.5: 2^-91.4 m; Rt within 4 units of 2^-69, times x^8 < 2^-24:
// 2^-91 m; Rt's fit within 2^-93.4.
[[gnu::always_inline]] inline Wide TanSeries(const Fields& f) {
  using namespace tables;
  static_assert(Lo(kThird) == Hi(kThird) + 1);
  const SeriesPowers p = SeriesPowersOf(f);
  const u64* c = kTanSeries; // Rt = (c0 + u c1) + x^4 (c2 + u c3) + x^8 (c4 + u c5 + x^4 c6), unit 2^-69
  const u64 g0 = c[0] + (MulHi64(p.u, c[1]) >> 6), g1 = c[2] + (MulHi64(p.u, c[3]) >> 6);
  const u64 g2 = c[4] + (MulHi64(p.u, c[5]) >> 6) + (MulHi64(p.v, c[6]) >> 12);
  const u64 rt = g0 + (MulHi64(p.v, g1) >> 12) + (MulHi64(p.w, g2) >> 24);
  const u128 B = kTan2Over15 + (MulHi(p.x2, kTan17Over315) >> 8); // 2/15 + 17x^2/315, unit 2^-130
  const u128 A = kThird + (MulHi(p.x2, B) >> 7);                  // 1/3 + x^2 B, unit 2^-129
  const u64 q4 = MulHi64(MulHi64(Hi(p.q), p.v), p.u);             // x^8 m, unit 2^-24
  // m (1 + E) 2^63 = m 2^63 + (x^2 m 2^70) A 2^-136 + (x^8 m 2^24) Rt 2^-30, below 2^128
  const u128 M = (static_cast<u128>(f.significand) << 63) + (MulHi(p.q, A) >> 8) + (Mul64(q4, rt) >> 30);
  return Normalize1(M, f.exponent + 1);
}

// sin(n pi/1024 + r) for the angle a and n modulo 2048 (a.n for the sine,
// a.n + 512 for the cosine): within 2^-101 relatively. The value lies at
// least 2^-9.35 from 0 but where k = 0 and q is even (sin r, from a.w).
[[gnu::always_inline]] inline Signed SinOfAngle(const detail::Angle& a, unsigned n) {
  using namespace tables;
  const unsigned q = (n >> 9) & 3, k = n & 511;
  const detail::Powers p = detail::PowersOf(a.r);
  const u128 sigma = detail::Sigma(p);
  if (k == 0 && (q & 1) == 0) [[unlikely]]
    return {detail::SinOfRWide(a, sigma), (q >= 2) != a.negative};
  // q even: S cos r + C sin r; q odd: C cos r - S sin r (S = T[k], C = T[512 - k])
  const unsigned iu = (q & 1) ? 512 - k : k;
  const u128 vr = MulHi(kTrigSin[512 - iu].Unsigned(), a.r); // v r, unit 2^-135
  const u128 vs = (vr - (MulHi(vr, sigma) >> 18)) >> 8;      // v |sin r|, unit 2^-127
  const u128 f = detail::Combine(kTrigSin[iu].Unsigned(), vs, detail::Kappa(p), a.negative != ((q & 1) != 0));
  return {Normalize(f, 0), q >= 2};
}

// tan(n pi/1024 + r), n modulo 2048: within 2^-100 relatively. With
// t = tan r, tan b = (S + C t) / (C - S t) (sin b and cos b over cos r),
// both terms positive but S + C t = t where k = 0 (then from a.w).
[[gnu::always_inline]] inline Signed TanOfAngle(const detail::Angle& a) {
  using namespace tables;
  const unsigned q = (a.n >> 9) & 3, k = a.n & 511;
  const bool odd = q & 1;
  const u128 tau = detail::Tau(detail::PowersOf(a.r));
  Wide num;
  if (k == 0) [[unlikely]] { // tan r = r (1 + tau); tan x = tan r or -1 / tan r
    num = Mul(a.w, Wide{(static_cast<u128>(1) << 127) + (tau >> 18), 0});
    if (!odd) return {num, a.negative};
    return {detail::Quotient(Wide{static_cast<u128>(1) << 127, 0}, num), !a.negative};
  }
  const u128 t = a.r + (MulHi(a.r, tau) >> 17); // |tan r|, unit 2^-136
  const u128 S = kTrigSin[k].Unsigned(), C = kTrigSin[512 - k].Unsigned();
  const u128 flip = -static_cast<u128>(a.negative);
  const u128 ct = MulHi(C, t) >> 8, st = MulHi(S, t) >> 8; // unit 2^-127
  num = Normalize(S + ((ct ^ flip) - flip), 0);
  const Wide den = Normalize(C - ((st ^ flip) - flip), 0);
  // q even: tan b; q odd: -1 / tan b
  return {odd ? detail::Quotient(den, num) : detail::Quotient(num, den), odd};
}

// sin(pi d) for a finite |d| <= 1/2 (zero for d = 0): within 2^-102
// relatively. The reduction is exact: 1024 d = N + g with g dyadic.
inline Signed SinPiOf(const Fields& d) {
  using namespace tables;
  if (d.kind == Fields::Zero) return {};
  detail::Angle a;
  if (d.exponent < -11) { // |d| < 2^-11: r = pi |d| < pi/2048 itself
    a.w = Mul(Wide{static_cast<u128>(d.significand) << 64, d.exponent}, Wide{kPiOver4, 1});
    a.r = ShiftRight(a.w.m, -(a.w.e + 9)); // |r| 2^136 = m 2^(e + 9), e <= -10
  } else {                                 // 1024 |d| = S 2^-sh, sh in [54, 64]: N rounded, g = G 2^-128 exactly
    const int sh = 53 - d.exponent;
    const u128 N = (static_cast<u128>(d.significand) + (static_cast<u128>(1) << (sh - 1))) >> sh;
    const i128 G = (static_cast<i128>(d.significand) - static_cast<i128>(N << sh)) << (128 - sh);
    a = detail::AngleOf(static_cast<unsigned>(N), G, 0);
  }
  Signed s = SinOfAngle(a, a.n);
  s.negative = s.negative != d.negative;
  return s;
}

} // namespace polonaise::xmath
