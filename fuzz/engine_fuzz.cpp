// The engine on any texts: Compile and Evaluate end with a result text or a
// recorded error, or leave with Erreur_Polonaise_inverse (as the raise
// threshold asks) or FloatingPointFault, never anything else; a result text
// reads back as a number; an engine that has compiled and run before
// behaves exactly like a fresh one; and Run, with its fused form and with its
// machine code, cannot be told apart from RunSteps.
//
// The extended language, when the input asks for it, is checked the same way;
// and an expression that compiles without it gives exactly the same outcome
// with it.
//
// Input: one control byte, then expression|names|values (cut at the first two
// '|'). Control bits 0-2 choose the raise threshold; bit 3 the extended
// language; bit 4 chooses what the reused engine ran first: the same three
// texts, or the texts in another role (values as expression, expression as
// names, names as values); bit 7 raises the caller's fault flags before
// anything runs (the engine must compute as if they were not).
#include <algorithm>
#include <cfenv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <polonaise/FloatingPointFault.h>
#include <polonaise/NumberText.h>
#include <polonaise/Polonaise_inverse.h>
#include <polonaise/StringListUtil.h>

#include "FuzzCheck.h"

using namespace polonaise;
using namespace polonaise::fuzz;

namespace {

using E = TPolonaise_inverse;

constexpr int kRaiseLevels[8] = {0, 1, 2, 3, 4, 5, 6, E::MaxInt};
const std::string kUnwritten = "<unwritten>";

enum class Ending { Normally, Raised, Fault };

// Everything a caller can observe after Compile and Evaluate.
struct Outcome {
  Ending ending = Ending::Normally;
  bool compiled = false;
  bool evaluated = false; // Evaluate was entered
  bool compileRaised = false;
  std::string result = kUnwritten;
  std::string what;
  bool error = false;
  int code = 0;
  int type = 0;
  E::TErrorPlace place = E::TErrorPlace::None;
  int index = -1;
  std::vector<int> opcodes, refs;
  T_Vecteur1_extended constants, values;
  std::size_t stackSize = 0;
  long double bottom = 0;
};

bool IsFiniteArray(const T_Vecteur1_extended& a) {
  for (long double v : a)
    if (!std::isfinite(v)) return false;
  return true;
}

// The state right after Compile returned.
void CheckCompiled(const E& engine, bool compiled, const std::string& expression, const std::string& names) {
  const bool extended = engine.Language() == E::TLanguage::Extended;
  const std::size_t tokens = CountTokens(expression);
  Require(compiled == !engine.FError, "Compile returns true exactly when no error is recorded");
  Require(engine.Values().size() == CountTokens(names), "one value slot per name");
  if (!compiled) {
    Require(engine.ErrorCode() >= 1 && engine.ErrorCode() <= 4 && engine.ErrorType() == 6,
            "a failed Compile records a compile error (codes 1 to 4, type 6)");
    Require(engine.Stack().size() == 1 && engine.Opcodes().empty() && engine.OperandRefs().empty() &&
                engine.Constants().empty(),
            "a failed Compile leaves the failure sizes");
    return;
  }
  Require(engine.Opcodes().size() == tokens, "one step per token");
  Require(engine.Top() == 1, "a compiled program leaves one value");
  Require(!engine.Stack().empty() && engine.Stack().size() <= tokens, "the stack is sized to the greatest depth");
  Require(!engine.Constants().empty() && IsFiniteArray(engine.Constants()), "the constant pool holds finite values");
  std::size_t pushes = 0;
  for (int k : engine.Opcodes()) {
    // (the extended language's constants, its first two words, compile to pushes)
    Require(k >= 0 && k != 1 && (k < E::KeywordCount || (extended && k >= E::KeywordCount + 2 && k < E::OpcodeCount)),
            "every step is a push or a keyword that a token can name");
    pushes += k == 0;
  }
  Require(pushes == engine.OperandRefs().size(), "one operand reference per push");
  for (int r : engine.OperandRefs())
    Require(r >= 0 ? static_cast<std::size_t>(r) < engine.Values().size()
                   : static_cast<std::size_t>(-static_cast<long>(r)) < engine.Constants().size(),
            "every operand reference names a variable or a pooled constant");
}

void CheckRaised(const E& engine, const Erreur_Polonaise_inverse& e, int level) {
  Require(engine.FError && level > 0 && level <= engine.ErrorType(),
          "Erreur_Polonaise_inverse only for a recorded error whose type reaches the threshold");
  Require(e.what() == engine.ErrorTypeText() + " : " + engine.ErrorMessageText(),
          "the exception's text is the type text, \" : \", then the message");
}

// What an error belongs to lies within the texts it was found in.
void CheckPlace(const E& engine, const std::string& expression, const std::string& values) {
  const auto tokens = static_cast<int>(CountTokens(expression));
  const auto given = static_cast<int>(CountTokens(values));
  const int i = engine.ErrorIndex();
  switch (engine.ErrorPlace()) {
  case E::TErrorPlace::None:
    Require(i == -1 && (!engine.FError || engine.ErrorCode() == 0), "an error has a place, no error has none");
    break;
  case E::TErrorPlace::Token:
    Require(i >= 0 && i < tokens, "an error's token is one of the expression");
    break;
  case E::TErrorPlace::ExpressionEnd:
    Require(i == tokens && (engine.ErrorCode() == 3 || engine.ErrorCode() == 4),
            "only the balance is blamed on the end of the expression");
    break;
  case E::TErrorPlace::Value:
    Require(i >= 0 && i < given && engine.ErrorCode() == 5, "an error's value is one of the values text");
    break;
  case E::TErrorPlace::ValueCount:
    Require(i == given && engine.ErrorCode() == 5, "a wrong count of values reports the count given");
    break;
  }
}

Outcome RunOnce(E& engine, const std::string& expression, const std::string& names, const std::string& values,
                int level, E::TLanguage language) {
  Outcome out;
  engine.FRaiseLevel = level;
  engine.SetLanguage(language);
  try {
    try {
      out.compiled = engine.Compile(expression, names);
    } catch (...) {
      out.compileRaised = true;
      throw;
    }
    CheckCompiled(engine, out.compiled, expression, names);
    // The window evaluates only a compiled expression; Evaluate after a
    // failed Compile must still be harmless.
    out.evaluated = true;
    const bool errorBefore = engine.FError;
    engine.Evaluate(values, out.result);
    if (engine.FError) {
      Require(out.result == "0", "after a recorded error the result text is 0");
      Require(!(level > 0 && level <= engine.ErrorType()), "an error whose type reaches the threshold raises");
      if (!errorBefore)
        Require((engine.ErrorCode() >= 5 && engine.ErrorCode() <= 23) ||
                    (language == E::TLanguage::Extended && engine.ErrorCode() >= 25 && engine.ErrorCode() <= 29),
                "Evaluate records a value or operator error");
      Require(!engine.ErrorMessageText().empty() && !engine.ErrorTypeText().empty(),
              "a recorded error has a message and a type text");
    } else {
      long double back;
      int position = -1;
      try {
        position = TextToExtended(out.result, back);
      } catch (const FloatingPointFault&) {
        Fail("a result text reads back without overflow", Shown(out.result));
      }
      Require(position == 0, "a result text reads back as a number", Shown(out.result));
      Require(out.result == ExtendedToText(engine.Stack()[0]), "the result text is the text of the value of Run");
    }
  } catch (const Erreur_Polonaise_inverse& e) {
    out.ending = Ending::Raised;
    out.what = e.what();
    CheckRaised(engine, e, level);
    Require(out.result == kUnwritten, "a raised error leaves the result text unwritten");
  } catch (const FloatingPointFault& f) {
    out.ending = Ending::Fault;
    out.what = f.what();
    Require(out.result == kUnwritten, "a floating-point fault leaves the result text unwritten");
    Require(IsFiniteArray(engine.Stack()), "a fault leaves no infinity or NaN on the stack");
  }
  CheckPlace(engine, expression, values);
  out.error = engine.FError;
  out.code = engine.ErrorCode();
  out.type = engine.ErrorType();
  out.place = engine.ErrorPlace();
  out.index = engine.ErrorIndex();
  out.opcodes = engine.Opcodes();
  out.refs = engine.OperandRefs();
  out.constants = engine.Constants();
  out.values = engine.Values();
  out.stackSize = engine.Stack().size();
  out.bottom = engine.Stack()[0];
  return out;
}

bool SameArray(const T_Vecteur1_extended& a, const T_Vecteur1_extended& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!SameBits(a[i], b[i])) return false;
  return true;
}

void CheckSame(const Outcome& fresh, const Outcome& reused) {
  Require(fresh.ending == reused.ending && fresh.what == reused.what, "a reused engine ends as a fresh one",
          fresh.what + " / " + reused.what);
  Require(fresh.compiled == reused.compiled, "a reused engine compiles as a fresh one");
  Require(fresh.result == reused.result, "a reused engine gives the result text of a fresh one",
          fresh.result + " / " + reused.result);
  Require(fresh.error == reused.error && fresh.code == reused.code && fresh.type == reused.type &&
              fresh.place == reused.place && fresh.index == reused.index,
          "a reused engine records the error of a fresh one");
  Require(fresh.stackSize == reused.stackSize && fresh.opcodes.size() == reused.opcodes.size() &&
              fresh.refs.size() == reused.refs.size() && fresh.constants.size() == reused.constants.size() &&
              fresh.values.size() == reused.values.size(),
          "a reused engine sizes its arrays as a fresh one");
  Require(SameBits(fresh.bottom, reused.bottom), "a reused engine leaves the bottom of the stack of a fresh one");
  // A raised Compile stops with the working sizes: the slots it had not
  // reached keep what an earlier program left there, as resizing keeps
  // elements. Otherwise every array matches.
  if (!fresh.compileRaised) {
    Require(fresh.opcodes == reused.opcodes && fresh.refs == reused.refs &&
                SameArray(fresh.constants, reused.constants),
            "a reused engine compiles the program of a fresh one");
  }
  // Values are all bound unless binding stopped at a bad value (code 5) or
  // at one beyond the range (a fault), which leaves the later slots as they
  // were.
  if (fresh.evaluated && fresh.code != 5 && fresh.ending != Ending::Fault)
    Require(SameArray(fresh.values, reused.values), "a reused engine binds the values of a fresh one");
}

// Fresh engines, one in each language, on an expression that compiles in the
// standard one: nothing a caller sees tells them apart.
void CheckSameInBothLanguages(const Outcome& standard, const Outcome& extended) {
  Require(standard.ending == extended.ending && standard.what == extended.what &&
              standard.compiled == extended.compiled && standard.result == extended.result,
          "the extended language ends as the standard one",
          standard.what + " / " + extended.what + ", " + standard.result + " / " + extended.result);
  Require(standard.error == extended.error && standard.code == extended.code && standard.type == extended.type &&
              standard.place == extended.place && standard.index == extended.index,
          "the extended language records the error of the standard one");
  Require(standard.opcodes == extended.opcodes && standard.refs == extended.refs &&
              SameArray(standard.constants, extended.constants) && SameArray(standard.values, extended.values) &&
              standard.stackSize == extended.stackSize && SameBits(standard.bottom, extended.bottom),
          "the extended language compiles the program of the standard one and leaves its state");
}

// The values text read as Evaluate reads it; false when Evaluate would not
// get as far as running (a wrong count, an unreadable value, an overflow).
bool ReadValues(const std::string& text, std::size_t count, std::vector<long double>& values) {
  TokenReader reader(text);
  std::string_view token;
  while (reader.Next(token)) {
    long double v;
    try {
      if (TextToExtended(token, v) != 0) return false;
    } catch (const FloatingPointFault&) {
      return false;
    }
    values.push_back(v);
  }
  return values.size() == count;
}

struct RunEnd {
  Ending ending = Ending::Normally;
  long double value = 0;
  std::string what;
  int code = 0;
  E::TErrorPlace place = E::TErrorPlace::None;
  int index = -1;
  long double bottom = 0;
};

// How the values reach the program: bound, then RunSteps or Run; or as the
// one row of Run(rows, results), a fault found by calling Run() again.
enum class Way { Steps, Run, Row };

// The run of a freshly compiled program on the values, with its machine code
// in the given mode.
RunEnd RunBound(const std::string& expression, const std::string& names, const std::vector<long double>& values,
                int level, E::TLanguage language, Way way, E::TNativeMode mode = E::TNativeMode::Off) {
  E engine;
  engine.SetNativeMode(mode);
  engine.SetLanguage(language);
  engine.FRaiseLevel = 0;
  engine.Compile(expression, names);
  std::copy(values.begin(), values.end(), engine.BindValues().begin());
  engine.FRaiseLevel = level;
  RunEnd end;
  try {
    if (way == Way::Row) {
      long double result = 0;
      if (engine.Run(values, std::span(&result, 1)) == 1)
        end.value = result;
      else if (!engine.FError)
        engine.Run(); // the fault that stopped the row
    } else {
      end.value = way == Way::Steps ? engine.RunSteps() : engine.Run();
    }
  } catch (const Erreur_Polonaise_inverse& e) {
    end.ending = Ending::Raised;
    end.what = e.what();
  } catch (const FloatingPointFault& f) {
    end.ending = Ending::Fault;
    end.what = f.what();
  }
  end.code = engine.ErrorCode();
  end.place = engine.ErrorPlace();
  end.index = engine.ErrorIndex();
  end.bottom = engine.Stack()[0];
  return end;
}

// Run takes a faster path than one handler call per step; nothing it leaves
// may tell it apart from RunSteps.
void CheckRunMatchesSteps(const std::string& expression, const std::string& names, const std::string& valuesText,
                          int level, E::TLanguage language) {
  {
    E probe;
    probe.FRaiseLevel = 0;
    probe.SetLanguage(language);
    try {
      if (!probe.Compile(expression, names)) return;
    } catch (const FloatingPointFault&) {
      return;
    }
  }
  std::vector<long double> values;
  if (!ReadValues(valuesText, CountTokens(names), values)) return;
  const RunEnd steps = RunBound(expression, names, values, level, language, Way::Steps);
  for (const auto& [way, mode] :
       {std::pair{Way::Run, E::TNativeMode::Off}, std::pair{Way::Run, E::TNativeMode::Always},
        std::pair{Way::Row, E::TNativeMode::Off}, std::pair{Way::Row, E::TNativeMode::Always}}) {
    const RunEnd run = RunBound(expression, names, values, level, language, way, mode);
    Require(run.ending == steps.ending && run.what == steps.what, "Run ends as RunSteps",
            run.what + " / " + steps.what);
    Require(SameBits(run.value, steps.value) && SameBits(run.bottom, steps.bottom), "Run computes what RunSteps does",
            Hex(run.value) + " / " + Hex(steps.value));
    Require(run.code == steps.code && run.place == steps.place && run.index == steps.index,
            "Run records the error that RunSteps does");
  }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::setlocale(LC_ALL, ""); // the fuzzer runs in whatever locale it is given
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t control = data[0];
  const int level = kRaiseLevels[control & 7];
  std::string texts[3];
  Split(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1), '|', texts);
  const std::string& expression = texts[0];
  const std::string& names = texts[1];
  const std::string& values = texts[2];

  const E::TLanguage language = control & 0x08 ? E::TLanguage::Extended : E::TLanguage::Standard;
  // (flags left by an earlier input, the reading of a value beyond the range
  // in ReadValues say, are not this one's)
  std::feclearexcept(FE_ALL_EXCEPT);
  if (control & 0x80) std::feraiseexcept(FE_OVERFLOW | FE_INVALID | FE_DIVBYZERO);

  E fresh;
  const Outcome first = RunOnce(fresh, expression, names, values, level, language);

  E reused;
  if (control & 0x10)
    RunOnce(reused, expression, names, values, level, language);
  else
    RunOnce(reused, values, expression, names, level, language);
  const Outcome second = RunOnce(reused, expression, names, values, level, language);
  CheckSame(first, second);

  // What compiles in the standard language means the same in the extended one.
  if (language == E::TLanguage::Standard && first.compiled) {
    E extended;
    CheckSameInBothLanguages(first, RunOnce(extended, expression, names, values, level, E::TLanguage::Extended));
  }

  CheckRunMatchesSteps(expression, names, values, level, language);
  return 0;
}
