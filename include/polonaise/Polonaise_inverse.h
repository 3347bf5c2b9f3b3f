/// \file
/// The expression engine: compiles a reverse Polish expression against a list
/// of variable names, then evaluates it for rows of values.
///
///     polonaise::TPolonaise_inverse engine;
///     engine.FRaiseLevel = 0;            // record errors, never throw them
///     std::string text;
///     if (engine.Compile("6 y 2 + 312 / - 12 +", "x y")) engine.Evaluate("2 24", text); // "18"
///
/// Texts are Latin-1 bytes (Latin1.h converts to and from UTF-8).
#pragma once

#include <array>
#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include <polonaise/FloatingPointFault.h>
#include <polonaise/mathematica.h>

/// The Polonaise calculator: its expression engine and numeric library.
namespace polonaise {

/// Thrown for an error at or above TPolonaise_inverse::FRaiseLevel; what(): "Domaine : / : x = 0 !" (Latin-1), say.
class Erreur_Polonaise_inverse : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

class TNativeCode;
struct TEngineImpl;

/// The expression engine: compile an expression once, evaluate it for many
/// rows; errors are recorded, not thrown (docs/library.md: errors, faults,
/// the floating-point environment); one engine belongs to one thread at a time.
class TPolonaise_inverse {
public:
  static constexpr int MaxInt = INT_MAX;           ///< The largest int: FRaiseLevel of a new engine.
  static constexpr int KeywordCount = 44;          ///< Rows of the keyword table, indices 0 to 43.
  static constexpr int LastOneOperandKeyword = 20; ///< Keywords 1 to 20 take one operand, 21 to 43 two.
  /// Words of the extended language (KeywordCatalogue.h), opcodes KeywordCount and up.
  static constexpr int ExtendedWordCount = 22;
  static constexpr int OpcodeCount = KeywordCount + ExtendedWordCount; ///< Keywords and extended words.

  /// A new engine: no program, FError true with code 3 ("Dépilage excessif !"), FRaiseLevel MaxInt.
  TPolonaise_inverse();
  virtual ~TPolonaise_inverse();                                     ///< Releases the program and the stack.
  TPolonaise_inverse(const TPolonaise_inverse&) = delete;            ///< Not copyable.
  TPolonaise_inverse& operator=(const TPolonaise_inverse&) = delete; ///< Not copyable.

  /// Compiles Expression against VariableNames (Latin-1, blank-separated); false: code 1 to 4, no program.
  bool Compile(const std::string& Expression, const std::string& VariableNames);

  /// Binds ValuesText (one number per name) and runs: ResultText gets the result (15 digits), or "0" on an error.
  void Evaluate(const std::string& ValuesText, std::string& ResultText);

  /// The compiled program's result on the values bound (Evaluate, BindValues()); 0 when an error is recorded.
  TExtended Run() {
    if (FPureCode && !FError && EngineModesInPlace()) [[likely]] {
      const TExtended result = FPureCode(FValues.data(), FPureMemory, this, FPureConstants);
      if (result == result) [[likely]] // (a NaN: the step run must do the run instead)
        return FinishedLater(result, FValues.data());
      return RunStepsAfterFastRun();
    }
    return RunOtherwise();
  }
  /// Run() on Values (one per name) read where they lie; Values() unchanged unless the run records an error or a fault.
  TExtended Run(std::span<const TExtended> Values) {
    if (Values.size() == FPureWidth && !FError && EngineModesInPlace()) [[likely]] {
      const TExtended result = FPureCode(Values.data(), FPureMemory, this, FPureConstants);
      if (result == result) [[likely]] // (a NaN: the step run must do the run instead)
        return FinishedLater(result, Values.data());
    }
    return RunOtherwise(Values);
  }
  /// Runs each row of Rows (one value per name) into Results: the number of rows before the first error or fault.
  std::size_t Run(std::span<const TExtended> Rows, std::span<TExtended> Results);
  /// The fault that stopped the last Run(Rows, Results), met at step PC(); none after an error or every row run.
  std::optional<FloatingPointFault::Kind> RowFault() const noexcept { return FRowFault; }
  /// Run without the fused form: one handler call per step, the same results.
  TExtended RunSteps();

  /// One step of RunEachStep: the token it ran and the stack it left.
  struct TStepView {
    int Step;    ///< The step's index, which is its token's index in the expression (0-based).
    int Keyword; ///< The keyword index of the step's token (1 to 43), 0 for an operand pushed.
    int Depth;   ///< The number of values on the stack after the step.
    /// Those values, bottom first (Stack.back() is the top); valid during the call only.
    std::span<const TExtended> Stack;
  };
  /// How RunEachStep ended.
  struct TStepEnd {
    /// The ways a step-by-step run ends.
    enum class TKind {
      NotRun,   ///< No program, or an error already recorded: nothing ran, as with Run.
      Finished, ///< Every step ran; Result is what RunSteps() returns.
      Stopped,  ///< The visitor returned false after step Step, before the last step.
      Error,    ///< Step Step recorded an error (ErrorCode(), ErrorPlace() say which).
      Fault     ///< Step Step met the floating-point fault Fault.
    };
    TKind Kind = TKind::NotRun; ///< How the run ended.
    /// The failing step (Error, Fault), or the last step reported (-1: none).
    int Step = -1;
    TExtended Result = 0.0L;                                             ///< The result, for Finished.
    FloatingPointFault::Kind Fault = FloatingPointFault::Kind::Overflow; ///< The fault, for Fault.
  };
  /// Called after each step that ran; returning false ends the run there.
  using TStepVisitor = std::function<bool(const TStepView&)>;
  /// Runs as RunSteps() does, ending alike bit for bit, and shows Visit each step that completes with its stack.
  TStepEnd RunEachStep(const TStepVisitor& Visit);

  /// When Run translates the compiled program into machine code.
  enum class TNativeMode {
    Off,        ///< Never: Run executes the fused form.
    WhenItPays, ///< Once the runs of a program have made up for the translation (the default).
    Always      ///< At the first Run after each Compile.
  };
  /// Takes effect at once, also while an error is recorded (POLONAISE_NATIVE=0 or always: a new engine's mode).
  void SetNativeMode(TNativeMode Mode);
  TNativeMode NativeMode() const noexcept { return FNativeMode; }    ///< The mode set.
  bool HasNativeCode() const noexcept { return FNative != nullptr; } ///< Whether Run now executes machine code.
  /// Whether this build makes machine code at all (CMake option POLONAISE_NATIVE_CODE).
  static bool CanMakeNativeCode() noexcept;

  /// Records error Code (1 to 29; 24 free for callers) and stops a run; 0 clears it; others throw std::out_of_range.
  void SetError(int Code);

  std::string ErrorMessageText() const; ///< Latin-1 message of the recorded code; "" for none.
  std::string ErrorTypeText() const;    ///< Latin-1 text of the recorded type; "" for none.
  /// The Latin-1 message of error Code (1 to 29), as ErrorMessageText() gives it once recorded; "" otherwise.
  static std::string ErrorMessageTextOf(int Code);
  /// The Latin-1 text of error Code's type (1 to 29), as ErrorTypeText() gives it once recorded; "" otherwise.
  static std::string ErrorTypeTextOf(int Code);

  /// What the recorded error belongs to.
  enum class TErrorPlace {
    None,          ///< No error, or one recorded by a caller's SetError.
    Token,         ///< A token of the expression (compile and operator errors).
    ExpressionEnd, ///< The end of the expression (codes 3 and 4 found there).
    Value,         ///< One value of the values text.
    ValueCount     ///< The number of values.
  };
  TErrorPlace ErrorPlace() const noexcept { return FErrorPlace; } ///< Where the recorded error lies.
  /// The 0-based index of that token or value, the count for ExpressionEnd and ValueCount (at most MaxInt); else -1.
  int ErrorIndex() const noexcept { return FErrorIndex; }

  /// True while an error is recorded; a new engine has one (code 3).
  bool FError = true;
  /// Errors of type FRaiseLevel (1 to 6) or above throw Erreur_Polonaise_inverse; 0, negative or above 6: never.
  int FRaiseLevel = MaxInt;

  /// The step list: per token, 0 for an operand or its keyword index.
  const std::vector<int>& Opcodes() const noexcept { return FOpcodes; }
  /// Per operand, in order: r >= 0 for variable r, -r for constant r.
  const std::vector<int>& OperandRefs() const noexcept { return FOperandRefs; }
  /// The value stack; after a run, element 0 holds the result.
  const T_Vecteur1_extended& Stack() const noexcept {
    if (FResultPending) [[unlikely]]
      WritePendingResult();
    return FStack;
  }
  /// The constant pool; element 0 is reserved, 1 and up in order of appearance.
  const T_Vecteur1_extended& Constants() const noexcept { return FConstants; }
  /// The bound values, one per variable name.
  const T_Vecteur1_extended& Values() const noexcept { return FValues; }
  /// The variable values, one slot per name, for callers that bind them before Run.
  std::span<TExtended> BindValues() noexcept { return FValues; }
  int Top() const noexcept { return FTop; }               ///< Index of the top of the stack (-1: empty).
  int PC() const noexcept { return FPC; }                 ///< The current step; MaxInt after SetError.
  int OperandPos() const noexcept { return FOperandPos; } ///< The last operand reference read.
  int ErrorCode() const noexcept { return FErrorCode; }   ///< The recorded code, 0 to 29.
  int ErrorType() const noexcept { return FErrorType; }   ///< The recorded type, 0 to 6.

  /// The language that Compile reads.
  enum class TLanguage {
    Standard, ///< The keywords of the table below, and nothing else (the default).
    Extended  ///< Those and the words of ExtendedWords(): constants, more functions, stack words.
  };
  /// Takes effect at the next Compile; in the extended language a name still wins over a word.
  void SetLanguage(TLanguage Language) noexcept { FLanguage = Language; }
  TLanguage Language() const noexcept { return FLanguage; } ///< The language set.

  /// The keyword table, Latin-1: 44 lines separated by CR; a keyword's index is its line.
  static const char* KeywordText() noexcept;
  /// Index of the keyword equal to Token ignoring case, or -1.
  static int KeywordIndex(std::string_view Token) noexcept;
  /// The same in a language: with Extended, an extended word gives its opcode
  /// (KeywordCount and up; the constants pi and e too).
  static int KeywordIndex(std::string_view Token, TLanguage Language) noexcept;

private:
  friend struct TEngineImpl; // the engine's own files (src/engine/EngineImpl.h)
  struct TFusedStep;         // an instruction of the fused form (src/engine/EngineImpl.h)

  using THandler = void (TPolonaise_inverse::*)();

  // Operator handlers: one step each, working in place on FStack and FTop;
  // only a run calls them.
  void Op_push();
  void Op_stop();
  void Op_nul();
  // sign, absolute value, arithmetic and comparisons
  void Op_plusminus();
  void Op_abs();
  void Op_lt();
  void Op_eq();
  void Op_gt();
  void Op_ge();
  void Op_le();
  void Op_ne();
  void Op_add();
  void Op_sub();
  void Op_mul();
  void Op_div();
  // fuzzy logic
  void Op_non();
  void Op_et();
  void Op_ou();
  void Op_exo();
  void Op_sans();
  void Op_net();
  void Op_nou();
  void Op_nexo();
  void Op_nsans();
  // transcendental functions and factorial
  void Op_exp();
  void Op_ln();
  void Op_hsin();
  void Op_hcos();
  void Op_htan();
  void Op_ahsin();
  void Op_ahcos();
  void Op_ahtan();
  void Op_sin();
  void Op_cos();
  void Op_tan();
  void Op_asin();
  void Op_acos();
  void Op_atan();
  void Op_fact();
  // powers and roots
  void Op_pow();
  void Op_root();
  // the extended language: functions, then stack words
  void Op_sqrt();
  void Op_log10();
  void Op_log2();
  void Op_floor();
  void Op_ceil();
  void Op_trunc();
  void Op_round();
  void Op_frac();
  void Op_sign();
  void Op_recip();
  void Op_square();
  void Op_mod();
  void Op_min();
  void Op_max();
  void Op_atan2();
  void Op_hypot();
  void Op_dup();
  void Op_swap();
  void Op_drop();
  void Op_choice();
  static const std::array<THandler, KeywordCount> kHandlerTable; // row k's handler

  // Run()'s inline path, and the two ways off it.
  // Whether the x87 unit computes as the engine does: extended precision,
  // rounding to nearest, every exception masked.
  static bool EngineModesInPlace() noexcept {
#if defined(__x86_64__) || defined(__i386__)
    std::uint16_t cw;
    __asm__ volatile("fnstcw %0" : "=m"(cw));
    return (cw & 0x0F3F) == 0x033F;
#else
    return false;
#endif
  }
  // The end of a fast run: the result in FStack[0] and the run state as the
  // step run leaves it.
  TExtended Finished(TExtended Result) noexcept {
    FStack[0] = Result;
    FResultPending = false;
    FTop = 0;
    FPC = FLastStep;
    FOperandPos = FLastOperand;
    return Result;
  }
  // The same end, FStack[0] left to Stack(): a finished machine code run
  // keeps its few values instead, and Stack() runs the code on them again
  // (the same bits) when it is asked for; more values, and the result goes
  // to FStack[0] at once.
  TExtended FinishedLater(TExtended Result, const TExtended* Values) noexcept {
    // (copied as bytes, in overlapping 32-byte blocks: an 80-bit load and
    // store of each value would cost more, and so would a branch per count)
    if (FPendingCount >= 2) [[likely]] {
      auto* const to = reinterpret_cast<unsigned char*>(FPendingValues.data());
      const auto* const from = reinterpret_cast<const unsigned char*>(Values);
      std::memcpy(to, from, 2 * sizeof(TExtended));
      if (FPendingTail != 0) std::memcpy(to + FPendingTail, from + FPendingTail, 2 * sizeof(TExtended));
      FResultPending = true;
    } else if (FPendingCount >= 0) {
      if (FPendingCount == 1) std::memcpy(FPendingValues.data(), Values, sizeof(TExtended));
      FResultPending = true;
    } else {
      FStack[0] = Result;
    }
    FTop = 0;
    FPC = FLastStep;
    FOperandPos = FLastOperand;
    return Result;
  }
  void WritePendingResult() const noexcept;
  TExtended RunStepsAfterFastRun();
  TExtended RunOtherwise();
  TExtended RunOtherwise(std::span<const TExtended> Values);

  std::vector<int> FOpcodes;
  std::vector<int> FOperandRefs;
  T_Vecteur1_extended FStack = T_Vecteur1_extended(1); // never empty: SetError clears element 0
  T_Vecteur1_extended FValues;
  T_Vecteur1_extended FConstants;
  int FTop = 0;
  int FPC = 0;
  int FOperandPos = 0;
  std::array<THandler, KeywordCount> FHandlers = kHandlerTable;
  int FErrorCode = 3; // a new engine reports code 3 as a user error
  int FErrorType = 1;
  bool FRunnable = false;  // a Compile ended with a whole program (whatever FError says)
  bool FRunning = false;   // inside Run: faults are checked before SetError acts
  bool FReplaying = false; // replaying a faulted run step by step
  bool FFastRun = false;   // running the fused form or machine code
  bool FAbandoned = false; // a handler of a fast run met an error: the step run takes over
  TErrorPlace FErrorPlace = TErrorPlace::None;
  int FErrorIndex = -1;
  std::optional<FloatingPointFault::Kind> FRowFault; // what stopped the last Run(rows, results), if a fault
  TErrorPlace FNextPlace = TErrorPlace::None;        // given by SetErrorAt to SetError
  int FNextIndex = -1;
  std::vector<TFusedStep> FFused; // empty: no program
  bool FFusedCalls = false;       // some operator calls its handler
  T_Vecteur1_extended FScratch;   // the values under the top when no handler is called
  TNativeMode FNativeMode;
  TLanguage FLanguage = TLanguage::Standard;
  bool FExtendedSteps = false;          // the program holds words of the extended language
  std::unique_ptr<TNativeCode> FNative; // null: Run executes the fused form
  int FNativeCountdown = 0;             // fused runs left before the machine code is made; 0: never
  // Run's common path, chosen once per program and machine code: the machine
  // code when it calls no handler (null otherwise), with its memory and
  // constants, and the step and operand position a finished run leaves.
  TExtended (*FPureCode)(const TExtended*, TExtended*, TPolonaise_inverse*, const TExtended*) = nullptr;
  TExtended* FPureMemory = nullptr;
  const TExtended* FPureConstants = nullptr;
  std::size_t FPureWidth = SIZE_MAX; // the number of values when FPureCode is set; SIZE_MAX otherwise
  int FLastStep = 0;
  int FLastOperand = 0;
  // A result that Stack() has still to write into FStack[0], and the values
  // it was computed from (FPendingCount of them; -1: the program has more, or
  // no machine code of its own, and FinishedLater writes the result at once).
  mutable bool FResultPending = false;
  int FPendingCount = -1;
  std::size_t FPendingTail = 0; // with 2 values or more, the byte offset of the last two
  std::array<TExtended, 4> FPendingValues{};
  T_Vecteur1_extended FSavedValues; // the values bound before a Run(Values) that binds its own
};

} // namespace polonaise
