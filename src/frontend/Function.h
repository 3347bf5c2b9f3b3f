// One expression as a function of one of its declared variables: compiled
// once, the other variables held at fixed values, evaluated over many
// abscissae at a time through the engine's row run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <polonaise/Polonaise_inverse.h>

#include "frontend/Diagnostics.h"

namespace frontend {

// What to draw or tabulate. Texts are UTF-8.
struct FunctionInput {
  std::string expression;
  std::string names;         // blank-separated, as the engine reads them
  std::string values;        // one per name; the variable's own is not used
  int variable = 0;          // index of the variable among the names
  bool decimalComma = false; // values written "1,5"
  bool extended = false;     // the engine reads the extended language

  bool operator==(const FunctionInput&) const = default;
};

// The distinct failure messages of a batch of points, in the order met; a
// point refers to its message by index, so that a million failed points cost
// a number each.
class MessageTable {
public:
  static constexpr std::uint16_t Ok = 0;
  // The status of a point failing with Text: 1 + the index of Text.
  std::uint16_t Status(const std::string& text);
  // The message of a failed point's status.
  const std::string& Text(std::uint16_t status) const { return FTexts[status - 1u]; }
  bool Empty() const noexcept { return FTexts.empty(); }
  void Clear() noexcept { FTexts.clear(); }

private:
  std::vector<std::string> FTexts;
};

class Function {
public:
  Function();
  // Compiles Input and reads its values; false with Error() saying why.
  bool Prepare(const FunctionInput& input);
  bool Ready() const noexcept { return FReady; }
  const std::string& Error() const noexcept { return FError; }
  const FunctionInput& Input() const noexcept { return FInput; }
  // The variable's name (UTF-8), or "" when the names have none at that index.
  const std::string& VariableName() const noexcept { return FVariableName; }

  // f at each of Xs into Ys; Status gets MessageTable::Ok for a value, else
  // the point's message from Messages (its value is then 0). A point whose
  // run records an error or meets a processor fault is a failure. Returns the
  // number of failed points.
  std::size_t Evaluate(std::span<const polonaise::TExtended> xs, std::span<polonaise::TExtended> ys,
                       std::span<std::uint16_t> status, MessageTable& messages);

  // f at one abscissa: true with Value, or false with Message.
  bool At(polonaise::TExtended x, polonaise::TExtended& value, std::string& message);

private:
  std::size_t EvaluateFinite(std::span<const polonaise::TExtended> xs, std::span<polonaise::TExtended> ys,
                             std::span<std::uint16_t> status, MessageTable& messages);

  polonaise::TPolonaise_inverse FEngine;
  FunctionInput FInput;
  std::string FError;
  std::string FVariableName;
  TokenTexts FTokens;                        // UTF-8, for the failing token's name
  std::vector<polonaise::TExtended> FValues; // one per name
  std::vector<polonaise::TExtended> FRows;   // scratch: one row per point
  std::size_t FWidth = 0;                    // the number of names
  bool FReady = false;
};

} // namespace frontend
