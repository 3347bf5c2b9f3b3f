/*
 * Evaluates one compiled expression over many abscissae, giving each point a small status number
 * instead of its own message. Prepare has to succeed first; until it does, Evaluate fails every
 * point with the stored error. Evaluate cuts the abscissae into runs of finite ones, and
 * EvaluateFinite hands each run to Tabulate, whose callback words a failed row while the engine
 * still describes it. A status can be read only through the MessageTable that gave it.
 */
#include "frontend/Function.h"

#include <algorithm>
#include <cmath>

#include <polonaise/NumberText.h>
#include <polonaise/StringListUtil.h>

#include "frontend/Diagnostics.h"
#include "frontend/Numbers.h"
#include "frontend/Tabulation.h"
#include "numeric/Real.h"

namespace frontend {

using polonaise::FloatingPointFault;
using polonaise::TPolonaise_inverse;

namespace {

// Rows handed to the engine at a time: the scratch rows stay small whatever
// the number of points.
constexpr std::size_t kBatch = 4096;

// Copies each token, so the result does not depend on the text staying alive.
std::vector<std::string> Tokens(std::string_view text) {
  std::vector<std::string> tokens;
  polonaise::TokenReader reader(text);
  for (std::string_view token; reader.Next(token);) tokens.emplace_back(token);
  return tokens;
}

} // namespace

std::uint16_t MessageTable::Status(const std::string& text) {
  const auto found = std::find(FTexts.begin(), FTexts.end(), text);
  // One more than the index, because 0 is MessageTable::Ok.
  if (found != FTexts.end()) return static_cast<std::uint16_t>(found - FTexts.begin() + 1);
  // Past the last status a point can hold, the last message stands for the
  // rest: the count of failures stays right, only their texts merge.
  if (FTexts.size() == 0xFFFE) {
    // This also changes what earlier points holding status 0xFFFE will read. The table stops
    // growing here, so a status never reaches 0xFFFF or wraps to 0, which would pass for success.
    FTexts.back() = "(plusieurs erreurs)";
    return 0xFFFE;
  }
  FTexts.push_back(text);
  return static_cast<std::uint16_t>(FTexts.size());
}

Function::Function() { FEngine.FRaiseLevel = 0; }

bool Function::Prepare(const FunctionInput& input) {
  FInput = input;
  // Cleared before any check, so that a failed call cannot leave the previous expression in use
  // with the new input.
  FReady = false;
  FError.clear();
  FVariableName.clear();
  std::string expression, names;
  if (auto error = ToLatin1(input.expression, PlaceKind::Token, expression)) {
    FError = error->Text();
    return false;
  }
  if (auto error = ToLatin1(input.names, PlaceKind::Name, names)) {
    FError = error->Text();
    return false;
  }
  // Made from the UTF-8 text, while the engine compiles the Latin-1 one. Both are cut into the
  // same tokens, so the engine's indices find the text as typed.
  FTokens = TokenTexts(input.expression);
  const std::vector<std::string> nameList = Tokens(input.names);
  FWidth = nameList.size();
  // Also catches an empty list of names, where FWidth is 0 and no index fits. The sign is tested
  // before the cast, which would turn -1 into a huge number.
  if (input.variable < 0 || static_cast<std::size_t>(input.variable) >= FWidth) {
    FError = "aucune variable à faire varier";
    return false;
  }
  FVariableName = nameList[static_cast<std::size_t>(input.variable)];

  // The values: one per name; the variable's own may be anything, or absent
  // when it is the only name.
  const std::vector<std::string> valueList = Tokens(input.values);
  // With two names and one value this fails as "1 valeur pour 2 variables"; a single name with no
  // value passes.
  if (valueList.size() != FWidth && !(FWidth == 1 && valueList.empty())) {
    FError = Diagnostic::Error(5, Place::ValueCount(valueList.size(), FWidth)).Text();
    return false;
  }
  FValues.assign(FWidth, 0.0L);
  for (std::size_t i = 0; i < valueList.size(); ++i) {
    // The variable's own value is never read, so a malformed one is no error; its slot keeps the 0
    // assigned above.
    if (i == static_cast<std::size_t>(input.variable)) continue;
    const Place place = Place::Value(static_cast<int>(i), valueList[i]);
    try {
      // A result of 0 means the value was read; anything else falls through to the conversion
      // error below.
      if (ReadValue(valueList[i], input.decimalComma, FValues[i]) == 0) continue;
    } catch (const FloatingPointFault& fault) {
      FError = Diagnostic::Fault(fault.kind(), place).Text();
      return false;
    }
    FError = Diagnostic::Error(5, place).Text();
    return false;
  }

  FEngine.SetLanguage(input.extended ? TPolonaise_inverse::TLanguage::Extended
                                     : TPolonaise_inverse::TLanguage::Standard);
  try {
    // Compile can fail in two ways: by returning false with the error recorded, or by throwing a
    // fault. Both must end with FReady still false.
    if (!FEngine.Compile(expression, names)) {
      FError = Diagnostic::Recorded(FEngine, FTokens).Text();
      return false;
    }
  } catch (const FloatingPointFault& fault) {
    FError = Diagnostic::CompileFault(FEngine, fault.kind(), FTokens).Text();
    return false;
  }
  FReady = true;
  return true;
}

std::size_t Function::Evaluate(std::span<const polonaise::TExtended> xs, std::span<polonaise::TExtended> ys,
                               std::span<std::uint16_t> status, MessageTable& messages) {
  // ys and status need at least as many elements as xs, as they are filled and cut by the same
  // positions.
  if (!FReady) {
    const std::uint16_t s = messages.Status(FError.empty() ? std::string("aucune expression") : FError);
    std::fill(ys.begin(), ys.end(), 0.0L);
    std::fill(status.begin(), status.end(), s);
    return xs.size();
  }
  // Runs of finite abscissae go to the engine; an infinite or NaN one (a
  // table's step carried past the extended range) cannot be bound.
  std::size_t failed = 0;
  for (std::size_t i = 0; i < xs.size();) {
    std::size_t end = i;
    while (end < xs.size() && polonaise::real::IsFinite(xs[end]) && end - i < kBatch) ++end;
    // An empty run means that xs[i] itself is not finite. It fails alone and i moves past it,
    // which keeps the loop advancing. Otherwise 10000 finite points go in runs of 4096, 4096 and
    // 1808.
    if (end == i) {
      ys[i] = 0.0L;
      status[i] = messages.Status("abscisse hors de l'étendue des réels");
      ++failed;
      ++i;
      continue;
    }
    failed += EvaluateFinite(xs.subspan(i, end - i), ys.subspan(i, end - i), status.subspan(i, end - i), messages);
    i = end;
  }
  return failed;
}

std::size_t Function::EvaluateFinite(std::span<const polonaise::TExtended> xs, std::span<polonaise::TExtended> ys,
                                     std::span<std::uint16_t> status, MessageTable& messages) {
  // Every point starts as a success, and the callback then overwrites the failed ones; its index i
  // counts from the start of this run, as the spans do.
  std::fill(status.begin(), status.end(), MessageTable::Ok);
  std::size_t failed = 0;
  Tabulate(FEngine, FValues, static_cast<std::size_t>(FInput.variable), xs, ys, FRows,
           [&](std::size_t i, const RowFailure&) {
             ys[i] = 0.0L;
             status[i] = messages.Status(Diagnostic::FailedRow(FEngine, FTokens).Text());
             ++failed;
             return true;
           });
  return failed;
}

bool Function::At(polonaise::TExtended x, polonaise::TExtended& value, std::string& message) {
  // The table is local, so the message is copied out before it goes. On failure, value has already
  // been set to 0 by Evaluate; on success, message is left untouched.
  MessageTable messages;
  std::uint16_t status = 0;
  Evaluate(std::span<const polonaise::TExtended>(&x, 1), std::span<polonaise::TExtended>(&value, 1),
           std::span<std::uint16_t>(&status, 1), messages);
  if (status == MessageTable::Ok) return true;
  message = messages.Text(status);
  return false;
}

} // namespace frontend
