// The expression engine: compiles a reverse Polish expression against a list
// of variable names, then evaluates it for lists of values.
//
//   polonaise::TPolonaise_inverse engine;
//   engine.FRaiseLevel = 0;
//   if (engine.Compile("6 y 2 + 312 / - 12 +", "x y")) engine.Evaluate("2 24", text);
//
// Texts are Latin-1 bytes (see Latin1.h for the conversions to UTF-8).
#pragma once

#include <array>
#include <climits>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include <polonaise/FloatingPointFault.h>
#include <polonaise/mathematica.h>

namespace polonaise {

// Raised by SetError when the raise threshold asks for it; the message is
// "<type text> : <message text>".
class Erreur_Polonaise_inverse : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

class TNativeCode;

class TPolonaise_inverse {
public:
  static constexpr int MaxInt = INT_MAX;
  static constexpr int KeywordCount = 44;
  static constexpr int LastOneOperandKeyword = 20; // keywords 1 to 20 take one operand, the others two
  using THandler = void (TPolonaise_inverse::*)();

  TPolonaise_inverse();
  virtual ~TPolonaise_inverse();
  TPolonaise_inverse(const TPolonaise_inverse&) = delete;
  TPolonaise_inverse& operator=(const TPolonaise_inverse&) = delete;

  // Compiles Expression against VariableNames (both blank-separated); true on
  // success, otherwise the error record holds code 1 to 4.
  bool Compile(const std::string& Expression, const std::string& VariableNames);

  // Binds the blank-separated values and runs; ResultText gets the result text
  // ("0" after an error, whose record stays until the next Compile).
  void Evaluate(const std::string& ValuesText, std::string& ResultText);

  // Runs the compiled program on the bound values; 0 when an error is recorded.
  long double Run();
  // The same, one handler call per step, without the fused form that Run uses
  // for programs of arithmetic, comparisons and fuzzy logic; same results.
  long double RunSteps();

  // When Run translates the compiled program into machine code: never (it
  // runs the fused form), once the runs of a program have made up for the
  // translation, or at once. Results are the same. The environment variable
  // POLONAISE_NATIVE (0, always) sets the default of every new engine.
  enum class TNativeMode { Off, WhenItPays, Always };
  // Applies from the next Run: Off drops the machine code, Always makes it.
  void SetNativeMode(TNativeMode Mode);
  TNativeMode NativeMode() const noexcept { return FNativeMode; }
  // Whether Run now executes machine code.
  bool HasNativeCode() const noexcept { return FNative != nullptr; }
  // Whether this build can make machine code at all (CMake option POLONAISE_NATIVE_CODE).
  static bool CanMakeNativeCode() noexcept;

  // Records error Code (0 clears), stops a run, and raises
  // Erreur_Polonaise_inverse when 0 < FRaiseLevel <= the error's type.
  void SetError(int Code);

  std::string ErrorMessageText() const; // message of the recorded code
  std::string ErrorTypeText() const;    // text of the recorded type

  // What the recorded error belongs to: a token of the expression (compile
  // errors and operator errors), the end of the expression (no token to
  // blame), one value of the values text, or the number of values.
  enum class TErrorPlace { None, Token, ExpressionEnd, Value, ValueCount };
  TErrorPlace ErrorPlace() const noexcept { return FErrorPlace; }
  // The 0-based index of that token or value; for ValueCount, the number of
  // values given; -1 otherwise.
  int ErrorIndex() const noexcept { return FErrorIndex; }

  // The error record and raise threshold, used directly by callers.
  bool FError = false;
  int FRaiseLevel = 0;

  // Read access to the compiled program and the run state.
  const std::vector<int>& Opcodes() const noexcept { return FOpcodes; }
  const std::vector<int>& OperandRefs() const noexcept { return FOperandRefs; }
  const T_Vecteur1_extended& Stack() const noexcept { return FStack; }
  const T_Vecteur1_extended& Constants() const noexcept { return FConstants; }
  const T_Vecteur1_extended& Values() const noexcept { return FValues; }
  // The variable values, one slot per name, for callers that bind them before Run.
  std::span<long double> BindValues() noexcept { return FValues; }
  int Top() const noexcept { return FTop; }
  int PC() const noexcept { return FPC; }
  int OperandPos() const noexcept { return FOperandPos; }
  int ErrorCode() const noexcept { return FErrorCode; }
  int ErrorType() const noexcept { return FErrorType; }
  const std::array<THandler, KeywordCount>& Handlers() const noexcept { return FHandlers; }

  // The keyword table: 44 lines separated by CR; a keyword's index is its line.
  static const char* KeywordText() noexcept;
  // Index of the keyword equal to Token ignoring case, or -1.
  static int KeywordIndex(std::string_view Token) noexcept;

  // Operator handlers: one step each, working in place on FStack and FTop.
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

private:
  struct StepInterrupted {}; // ends a replayed step at its SetError

  // Marks a run in progress (FRunning) for as long as it lasts; a fast run
  // (fused form or machine code) leaves any error to the step run.
  class TRunning {
  public:
    explicit TRunning(TPolonaise_inverse& engine, bool fast = false) : FEngine(engine) {
      FEngine.FRunning = true;
      FEngine.FFastRun = fast;
      FEngine.FAbandoned = false;
    }
    ~TRunning() { FEngine.FRunning = FEngine.FFastRun = false; }
    TRunning(const TRunning&) = delete;
    TRunning& operator=(const TRunning&) = delete;

  private:
    TPolonaise_inverse& FEngine;
  };

  // One instruction of the fused form: an operator, possibly fused with the
  // one or two pushes before it (operands: the pushed values' slots, in the
  // order pushed, or a constant's value as a double), or a call of the handler
  // of a keyword at a given step.
  struct TFusedStep {
    struct TPlace {
      int step; // FPC
      int pos;  // FOperandPos
    };
    union TOperand {
      const long double* wide;
      double narrow; // a constant that a double holds exactly, kept here
    };
    std::uint16_t op;
    unsigned char keyword;
    bool deep; // a call with two values or more on the stack
    TOperand operand;
    union {
      TOperand operand2;
      TPlace at;
    };
  };
  void BuildFusedProgram();
  // The result, with Done false when the step run must do the run instead.
  long double RunFused(bool& Done);

  // Machine code for the program, made when the mode asks for it.
  void BuildNativeProgram();
  void ScheduleNativeProgram();
  long double RunNative(bool& Done);
  // Called by the machine code for a keyword's handler, with the state the
  // step run would have; nonzero when the step run must do the run instead.
  static int NativeCall(TPolonaise_inverse* Engine, int Keyword, int Step, int Pos, int Top) noexcept;

  [[noreturn]] void RaiseFirstFault(int LastStep, int Pending);
  void SetErrorAt(int Code, TErrorPlace Place, int Index);
  void ResetProgram() noexcept;

  std::vector<int> FOpcodes;
  std::vector<int> FOperandRefs;
  T_Vecteur1_extended FStack;
  T_Vecteur1_extended FValues;
  T_Vecteur1_extended FConstants;
  int FTop = 0;
  int FPC = 0;
  int FOperandPos = 0;
  std::array<THandler, KeywordCount> FHandlers{};
  int FErrorCode = 0;
  int FErrorType = 0;
  bool FRunning = false;   // inside Run: faults are checked before SetError acts
  bool FReplaying = false; // replaying a faulted run step by step
  bool FFastRun = false;   // running the fused form or machine code
  bool FAbandoned = false; // a handler of a fast run met an error: the step run takes over
  TErrorPlace FErrorPlace = TErrorPlace::None;
  int FErrorIndex = -1;
  TErrorPlace FNextPlace = TErrorPlace::None; // given by SetErrorAt to SetError
  int FNextIndex = -1;
  std::vector<TFusedStep> FFused; // empty: no program
  bool FFusedCalls = false;       // some operator calls its handler
  T_Vecteur1_extended FScratch;   // the values under the top when no handler is called
  TNativeMode FNativeMode;
  std::unique_ptr<TNativeCode> FNative; // null: Run executes the fused form
  int FNativeCountdown = 0;             // fused runs left before the machine code is made; 0: never
};

} // namespace polonaise
