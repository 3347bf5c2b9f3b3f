// When the result's fraction says something: for a value of the inputs'
// making (only + − × / and their like on numbers and names), or with a small
// denominator, but never for the result of a transcendental function, whose
// fraction ("10 ln" = 1784326399/774923109) only restates its digits.
#pragma once

#include <QStringView>

#include <cstdint>

#include <polonaise/Polonaise_inverse.h>

#include "Tokens.h"

namespace atelier {

// What the words of an expression make of rational inputs.
enum class TValueKind {
  Rational,      // arithmetic, comparisons, fuzzy logic, rounding, min, max, stack words: a rational
  Algebraic,     // powers and roots: a rational or not
  Transcendental // exp, ln, the circular and hyperbolic functions, the factorial, pi, e, log
};

// The kind of the expression Engine compiled (Expression as typed, read by
// Classifier): the least rational of its words.
TValueKind KindOf(const polonaise::TPolonaise_inverse& engine, const TTokenClassifier& classifier,
                  QStringView expression);

constexpr std::int64_t SmallDenominator = 1000000;

// Whether a fraction with Denominator (equal to the result to its last bit)
// is shown for a result of that kind.
bool ShowsFraction(TValueKind kind, std::int64_t denominator);

} // namespace atelier
