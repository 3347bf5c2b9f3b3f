// Small helpers for engine tests: one fresh engine per calculation, as the
// window uses it.
#pragma once

#include <cmath>
#include <string>

#include <polonaise/NumberText.h>
#include <polonaise/Polonaise_inverse.h>
#include <polonaise/StringListUtil.h>

#include "support/Numeric.h"

namespace polonaise::test {

struct Outcome {
  std::string text; // result text, or "" when an error is recorded
  int code = 0;     // recorded error code
  std::string message;
  std::string type;
};

// Compile, then Evaluate when compiling succeeded; the window's cycle.
inline Outcome Calc(const std::string& expression, const std::string& names = "", const std::string& values = "") {
  TPolonaise_inverse engine;
  engine.FRaiseLevel = 0;
  Outcome out;
  if (engine.Compile(expression, names)) engine.Evaluate(values, out.text);
  if (engine.FError) {
    out.text.clear();
    out.code = engine.ErrorCode();
    out.message = engine.ErrorMessageText();
    out.type = engine.ErrorTypeText();
  }
  return out;
}

// The value that Run returns, all 80 bits, for an expression of constants
// (or of variables bound from a values text).
inline polonaise::TExtended RunValue(const std::string& expression, const std::string& names = "",
                                     const std::string& values = "") {
  TPolonaise_inverse engine;
  engine.FRaiseLevel = 0;
  if (!engine.Compile(expression, names)) return std::numeric_limits<polonaise::TExtended>::quiet_NaN();
  std::string text;
  engine.Evaluate(values, text);
  return engine.FError ? std::numeric_limits<polonaise::TExtended>::quiet_NaN() : engine.Stack()[0];
}

} // namespace polonaise::test
