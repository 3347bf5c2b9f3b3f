// Machine code for a compiled program: what Run executes once the program
// has run often enough to pay for its translation (see ScheduleNativeProgram).
//
// The program's stack lives in the x87 registers as far as they go, the top
// in st0: a push is kept pending until an operator needs it, so that the
// operator reads a constant (as a double where that holds it exactly) or a
// value directly; values pushed twice or more stay in a register for the
// whole run. A pure program (arithmetic, comparisons, fuzzy logic) is first
// put in the order that needs the fewest registers; the values that still do
// not fit go to memory, deepest first. Each operation takes the same operands
// and is rounded once, as its handler does, so results are bit for bit those
// of the step run. Other keywords call their handler through NativeCall,
// with every value of the stack in FStack and FTop, FPC and FOperandPos as the
// step run leaves them.
//
// No flag is read. In round-to-nearest an overflow leaves an infinity and an
// invalid operation a NaN, which arithmetic carries to the result; only a
// comparison, a fuzzy clamp, a division or a handler can make one vanish. So
// the code tests the operands of comparisons, the values clamped, the
// divisors (for zero too), the operands of handlers and the result; NativeCall
// reads the flags only after the few handlers that may raise one and still
// return a number (fused::FlagsAfter). The tests raise no flag themselves.
// When one of them says a fault or an error may have happened, the step run
// does the run again and finds it exactly.
#include <polonaise/Polonaise_inverse.h>

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>
#include <vector>

#if POLONAISE_NATIVE_CODE
#include <asmjit/x86.h>
#endif

#include "engine/EngineImpl.h"
#include "engine/ExtendedWords.h"
#include "engine/FusedForm.h"
#include "engine/NativeCode.h"
#include "engine/Operators.h"
#include "numeric/FpuFlags.h"

namespace polonaise {

TPolonaise_inverse::TNativeMode DefaultNativeMode() noexcept {
  static const TPolonaise_inverse::TNativeMode mode = [] {
    const char* v = std::getenv("POLONAISE_NATIVE");
    const std::string_view s = v ? v : "";
    if (s == "0" || s == "off") return TPolonaise_inverse::TNativeMode::Off;
    if (s == "always") return TPolonaise_inverse::TNativeMode::Always;
    return TPolonaise_inverse::TNativeMode::WhenItPays;
  }();
  return mode;
}

TNativeCode::TNativeCode(void* mapping, std::size_t size, std::size_t memorySize, const T_Vecteur1_extended& constants)
    : FMapping(mapping), FSize(size), FMemory(memorySize), FConstants(constants) {
  for (TExtended& c : FConstants)
    if (fused::HeldByDouble(&c)) {
      const double d = static_cast<double>(c);
      std::memcpy(static_cast<void*>(&c), &d, sizeof d);
    }
}

TNativeCode::~TNativeCode() { munmap(FMapping, FSize); }

#if POLONAISE_NATIVE_CODE

namespace {

using namespace asmjit;
using fused::Item;
using fused::kTable;

// Keyword numbers of the pure operators.
enum Keyword {
  kNul = 2,
  kNon = 3,
  kPlusMinus = 4,
  kAbs = 20,
  kEt = 21,
  kOu,
  kExo,
  kSans,
  kNet,
  kNou,
  kNexo,
  kNsans,
  kLt = 29,
  kEq,
  kGt,
  kGe,
  kGe2,
  kLe,
  kLe2,
  kNe,
  kNe2,
  kAdd,
  kSub,
  kMul,
  kDiv,
};

// Registers beyond those of the program's values: two for the temporaries of
// an operator, the rest for values kept for the whole run.
constexpr int kRegisters = 8, kTemporaries = 2, kMaxPinned = 2;

// Where an operand that a push names comes from.
struct Slot {
  enum Kind { Narrow, Wide, Value } kind;
  int index; // the constant, or the value
};

// The register model went beyond the eight registers (a fault of the model):
// no machine code then.
struct TooDeep {};

class Emitter {
public:
  Emitter(x86::Assembler& a, const std::vector<int>& refs, const T_Vecteur1_extended& constants,
          TNativeCode::Thunk thunk)
      : a(a), FRefs(refs), FConstants(constants), FCalls(thunk != nullptr), FThunk(thunk),
        rValues(FCalls ? x86::rbx : x86::rdi), rMemory(FCalls ? x86::r12 : x86::rsi),
        rEngine(FCalls ? x86::r13 : x86::rdx), rConstants(FCalls ? x86::r14 : x86::rcx) {
    for (Label& l : FFail) l = a.newLabel();
    FHalf = a.newLabel();
    FNaN = a.newLabel();
  }

  // The two values pushed most often, if at least twice, stay in a register
  // from their first use (and again from their first use after a handler).
  void Pin(const std::vector<Item>& items) {
    std::vector<int> uses;
    for (const Item& it : items) {
      if (it.keyword != 0) continue;
      const int r = FRefs[static_cast<std::size_t>(it.pos)];
      if (r < 0) continue;
      if (uses.size() <= static_cast<std::size_t>(r)) uses.resize(static_cast<std::size_t>(r) + 1);
      ++uses[static_cast<std::size_t>(r)];
    }
    for (int k = 0; k < kMaxPinned; ++k) {
      const auto best = std::max_element(uses.begin(), uses.end());
      if (best == uses.end() || *best < 2) break;
      FPinned.push_back(static_cast<int>(best - uses.begin()));
      *best = 0;
    }
    FMaxProgramRegisters = kRegisters - kTemporaries - static_cast<int>(FPinned.size());
  }

  void Prologue() {
    if (FCalls) {
      // (five pushes leave rsp at a multiple of 16, as calls need)
      a.push(x86::rbx), a.push(x86::r12), a.push(x86::r13), a.push(x86::r14), a.push(x86::r15);
      a.mov(rValues, x86::rdi), a.mov(rMemory, x86::rsi), a.mov(rEngine, x86::rdx), a.mov(rConstants, x86::rcx);
    }
  }

  void Step(const Item& it, int step, int pos) {
    const int k = it.keyword;
    if (k == 0) {
      FStack.push_back({Entry::Pending, SlotOf(it.pos), false});
      if (FCalls) FLive.push_back(static_cast<int>(FStack.size()) - 1);
      return;
    }
    if (k == kNul) return;
    const int top = static_cast<int>(FStack.size()) - 1;
    if (extended::IsExtended(k))
      return Extended(static_cast<extended::Word>(k - TPolonaise_inverse::KeywordCount), top);
    if (const op::Ranged* f = op::RangedOf(k)) return CallRanged(*f);
    if (kTable.op[k] == fused::Unfused) return Call(k, step, pos);
    if (!kTable.binary[k]) return OneOperand(k, top);
    // L: the operand pushed last in the written order, F: the one pushed first.
    const int l = it.swapped ? top - 1 : top, f = it.swapped ? top : top - 1;
    if (k >= kAdd)
      Arithmetic(k, l, f);
    else if (k >= kLt)
      Comparison(k, l, f);
    else
      Fuzzy(k, l, f);
    // The result is in the register of the operand below; the top is gone.
    FStack.pop_back();
  }

  void End() {
    Materialize(0);
    ToTop(0);
    CheckFinite(0);
    while (FDepth > 1) {
      a.fstp(x86::st(1));
      Remove(1);
    }
    Epilogue();
    a.ret();
    // The way out when the step run must take over: the registers in use are
    // emptied, and a quiet NaN (which no finished run returns) says so; loading
    // it raises no flag.
    for (int d = kRegisters; d > 0; --d) {
      a.bind(FFail[d]);
      a.fstp(x86::st(0));
    }
    a.bind(FFail[0]);
    a.fld(x86::ptr(FNaN, 0, 8));
    Epilogue();
    a.ret();
    // The values whose half is themselves: a zero goes back, the others out.
    for (const Zero& z : FZeros) {
      a.bind(z.test);
      a.fldz();
      a.fucomip(x86::st(static_cast<uint32_t>(z.i + 1)));
      a.jne(FFail[z.depth]); // an infinity
      a.jp(FFail[z.depth]);  // a NaN
      a.jmp(z.back);
    }
    // Operands of min or max that compare equal: the one whose sign says.
    for (const Equal& q : FEquals) {
      a.bind(q.test);
      a.fxam(); // C1: the sign of st0
      a.fnstsw(x86::ax);
      a.test(x86::ah, 2); // ZF: st0 is positive
      q.max ? a.fcmovne(x86::st(1)) : a.fcmove(x86::st(1));
      a.jmp(q.back);
    }
    a.align(AlignMode::kData, 8);
    a.bind(FHalf);
    a.embedDouble(0.5);
    a.bind(FNaN);
    a.embedUInt64(0x7FF8000000000000); // the double quiet NaN
  }

  std::size_t MemorySize() const { return static_cast<std::size_t>(FMemorySize); }

private:
  struct Entry {
    enum Kind { Register, Memory, Pending } kind;
    Slot slot;           // for Pending
    bool stored = false; // a Register whose value memory holds too
  };

  x86::Assembler& a;
  const std::vector<int>& FRefs;
  const T_Vecteur1_extended& FConstants;
  bool FCalls;
  TNativeCode::Thunk FThunk;
  x86::Gp rValues, rMemory, rEngine, rConstants;
  Label FFail[kRegisters + 1]; // by the number of registers in use
  Label FHalf;                 // the double 0.5, after the code
  Label FNaN;                  // the double quiet NaN, after it
  // Out of line, after the code: whether st(i), its own half, is a zero.
  struct Zero {
    Label test, back;
    int i, depth;
  };
  std::vector<Zero> FZeros;
  // Out of line too: min or max of st0 and st1 when they compare equal.
  struct Equal {
    Label test, back;
    bool max;
  };
  std::vector<Equal> FEquals;
  std::vector<int> FPinned; // value indices
  int FMaxProgramRegisters = kRegisters - kTemporaries;

  std::vector<Entry> FStack; // the program's stack, bottom first
  std::vector<int> FLive;    // with handlers, the positions pushed since the last call (some may be pending)
  // The registers: st(i) holds FSt[i], a position of the stack or a pinned
  // value (-1 - its rank); an operator's temporaries live only within it.
  int FSt[kRegisters] = {};
  int FDepth = 0;
  int FProgramRegisters = 0;
  int FMemorySize = 1;

  // --- the register model
  int IndexOf(int id) const {
    for (int i = 0; i < FDepth; ++i)
      if (FSt[i] == id) return i;
    return -1;
  }
  void Pushed(int id) {
    if (FDepth + 1 > kRegisters - kTemporaries) throw TooDeep{}; // never, by the register budget
    for (int i = FDepth; i > 0; --i) FSt[i] = FSt[i - 1];
    FSt[0] = id;
    ++FDepth;
    if (id >= 0) ++FProgramRegisters;
  }
  void Remove(int i) {
    if (FSt[i] >= 0) --FProgramRegisters;
    for (int j = i; j + 1 < FDepth; ++j) FSt[j] = FSt[j + 1];
    --FDepth;
  }
  void Popped() { Remove(0); }
  void Exchange(int i) {
    if (i == 0) return;
    a.fxch(x86::st(static_cast<uint32_t>(i)));
    std::swap(FSt[0], FSt[i]);
  }
  void ToTop(int position) { Exchange(IndexOf(position)); }
  Label& Fail() { return FFail[FDepth]; }

  // Element index of an array of 16-byte slots at base, read as size bytes.
  // Beyond the reach of a 32-bit displacement (2^27 slots and more) the
  // offset is put in rax first, which holds nothing between instructions.
  x86::Mem Element(const x86::Gp& base, int index, uint32_t size) {
    const std::int64_t offset = std::int64_t{index} * 16;
    if (offset <= INT32_MAX) return x86::ptr(base, static_cast<int32_t>(offset), size);
    a.mov(x86::rax, offset);
    return x86::ptr(base, x86::rax, 0, 0, size);
  }
  x86::Mem MemoryOf(int position) { return Element(rMemory, position, 10); }
  x86::Mem ValueOf(int index) { return Element(rValues, index, 10); }
  // The constants, 16 bytes each: a double where that holds it exactly.
  x86::Mem ConstantOf(int j, bool narrow) { return Element(rConstants, j, narrow ? 8 : 10); }

  Slot SlotOf(int pos) const {
    const int r = FRefs[static_cast<std::size_t>(pos)];
    if (r >= 0) return {Slot::Value, r};
    return {fused::HeldByDouble(&FConstants[static_cast<std::size_t>(-r)]) ? Slot::Narrow : Slot::Wide, -r};
  }
  int PinOf(const Slot& s) const {
    if (s.kind != Slot::Value) return -1;
    for (std::size_t p = 0; p < FPinned.size(); ++p)
      if (FPinned[p] == s.index) return static_cast<int>(p);
    return -1;
  }
  // An operand that an operator reads itself: a double or a pinned register.
  bool Readable(const Entry& e) const {
    return e.kind == Entry::Pending && (e.slot.kind == Slot::Narrow || PinOf(e.slot) >= 0);
  }

  // The register of a pinned value, loaded at its first use (and again at
  // the first use after a handler, which empties the registers).
  int PinnedRegister(int pin) {
    int i = IndexOf(-1 - pin);
    if (i < 0) {
      a.fld(ValueOf(FPinned[static_cast<std::size_t>(pin)]));
      Pushed(-1 - pin);
      i = 0;
    }
    return i;
  }

  // Loads a slot's value into a new st0 (not yet recorded in the model).
  void Load(const Slot& s, bool pinnedInRegister = true) {
    const int pin = pinnedInRegister ? PinOf(s) : -1;
    if (pin >= 0 && IndexOf(-1 - pin) >= 0)
      a.fld(x86::st(static_cast<uint32_t>(IndexOf(-1 - pin))));
    else if (s.kind == Slot::Value)
      a.fld(ValueOf(s.index));
    else
      a.fld(ConstantOf(s.index, s.kind == Slot::Narrow));
  }

  // Stores the deepest value of the program held in a register.
  void SpillDeepest() {
    int deepest = -1;
    for (int i = 0; i < FDepth; ++i)
      if (FSt[i] >= 0 && (deepest < 0 || FSt[i] < deepest)) deepest = FSt[i];
    ToTop(deepest);
    Entry& e = FStack[static_cast<std::size_t>(deepest)];
    if (e.stored)
      a.fstp(x86::st(0));
    else
      a.fstp(MemoryOf(deepest));
    Popped();
    e.kind = Entry::Memory;
    FMemorySize = std::max(FMemorySize, deepest + 1);
  }

  // Brings the value at a position of the stack into a register.
  void Materialize(int position) {
    Entry& e = FStack[static_cast<std::size_t>(position)];
    if (e.kind == Entry::Register) return;
    while (FProgramRegisters >= FMaxProgramRegisters) SpillDeepest();
    e.stored = e.kind == Entry::Memory;
    if (e.kind == Entry::Pending) {
      if (const int pin = PinOf(e.slot); pin >= 0) PinnedRegister(pin);
      Load(e.slot);
    } else
      a.fld(MemoryOf(position));
    Pushed(position);
    e.kind = Entry::Register;
  }

  // --- checks, each jumping to the way out. They raise no flag of their
  // own (see op::Finite): half of st(i), compared quietly with it, is equal
  // or unordered exactly when st(i) is zero, infinite or NaN.
  void CompareWithHalf(int i) {
    a.fld(x86::st(static_cast<uint32_t>(i)));
    a.fmul(x86::ptr(FHalf, 0, 8));
    a.fucomip(x86::st(static_cast<uint32_t>(i + 1)));
  }
  // st(i) is infinite or NaN (a zero goes on, tested out of line).
  void CheckFinite(int i) {
    Zero z{a.newLabel(), a.newLabel(), i, FDepth};
    CompareWithHalf(i);
    a.je(z.test);
    a.bind(z.back);
    FZeros.push_back(z);
  }
  // st(i) is zero, infinite or NaN.
  void CheckDivisor(int i) {
    CompareWithHalf(i);
    a.je(Fail());
  }
  // st(i) or st(j) is infinite or NaN.
  void CheckPair(int i, int j) {
    CheckFinite(i);
    CheckFinite(j);
  }

  // The value in st0 clamped to [0, 1] by strict tests, upper bound first or
  // lower bound first.
  void ClampHigh() {
    a.fld1();
    a.fucomi(x86::st(1)); // 1 < v: CF
    a.fcmovnb(x86::st(1));
    a.fstp(x86::st(1));
  }
  void ClampLow() {
    a.fldz();
    a.fucomi(x86::st(1)); // 0 < v: CF, 0 = v: ZF
    a.fcmovbe(x86::st(1));
    a.fstp(x86::st(1));
  }

  // Brings l to st0 and f to st1.
  void Arrange(int l, int f) {
    if (IndexOf(f) != 1) {
      ToTop(f);
      Exchange(1);
    }
    ToTop(l);
  }

  void OneOperand(int k, int top) {
    Materialize(top);
    ToTop(top);
    FStack[static_cast<std::size_t>(top)].stored = false;
    if (k == kPlusMinus) {
      a.fchs();
    } else if (k == kAbs) {
      a.fabs();
    } else { // non
      a.fld1();
      a.fsubrp(x86::st(1)); // st1 = 1 - st1
      CheckFinite(0);
      ClampLow();
      ClampHigh();
    }
  }

  // The two operands replaced by the result, which is in st0.
  void ResultOnTop(int l, int f) {
    Remove(1);
    FSt[0] = std::min(l, f);
    FStack[static_cast<std::size_t>(FSt[0])] = {Entry::Register, {}, false};
  }

  void Arithmetic(int k, int l, int f) {
    const Entry le = FStack[static_cast<std::size_t>(l)], fe = FStack[static_cast<std::size_t>(f)];
    const bool fConstant = fe.kind == Entry::Pending && fe.slot.kind != Slot::Value;
    const bool fZero = fConstant && FConstants[static_cast<std::size_t>(fe.slot.index)] == 0.0L;
    const int result = std::min(l, f);
    // One operand read by the instruction (a double or a pinned register),
    // the other in st0, which gets the result.
    const bool readL = Readable(le), readF = !readL && Readable(fe);
    if (readL || readF) {
      const int reg = readL ? f : l;
      const Slot read = readL ? le.slot : fe.slot;
      const int pin = PinOf(read);
      if (pin >= 0) PinnedRegister(pin);
      Materialize(reg);
      ToTop(reg);
      if (k == kDiv) {
        if (readL)
          CheckDivisor(0);
        else if (pin >= 0)
          CheckDivisor(IndexOf(-1 - pin));
        else if (fZero)
          a.jmp(Fail()); // always a division by zero here
      }
      const x86::St other = x86::st(static_cast<uint32_t>(pin >= 0 ? IndexOf(-1 - pin) : 0));
      const x86::Mem m = pin >= 0 ? x86::Mem() : ConstantOf(read.index, true);
      // st0 = st0 op operand, or operand op st0 (the reversed forms) when the
      // operand is L.
      switch (k) {
      case kAdd:
        pin >= 0 ? a.fadd(x86::st(0), other) : a.fadd(m);
        break;
      case kMul:
        pin >= 0 ? a.fmul(x86::st(0), other) : a.fmul(m);
        break;
      case kSub:
        if (pin >= 0)
          readL ? a.fsubr(x86::st(0), other) : a.fsub(x86::st(0), other);
        else
          readL ? a.fsubr(m) : a.fsub(m);
        break;
      default:
        if (pin >= 0)
          readL ? a.fdivr(x86::st(0), other) : a.fdiv(x86::st(0), other);
        else
          readL ? a.fdivr(m) : a.fdiv(m);
        break;
      }
      FSt[0] = result;
      FStack[static_cast<std::size_t>(result)] = {Entry::Register, {}, false};
      return;
    }
    Materialize(f);
    Materialize(l);
    if (k == kDiv) {
      if (fZero)
        a.jmp(Fail());
      else if (!fConstant)
        CheckDivisor(IndexOf(f));
    }
    // One operand in st0; the result goes to the other's register.
    const bool lOnTop = IndexOf(f) != 0;
    if (lOnTop) ToTop(l);
    const int other = IndexOf(lOnTop ? f : l);
    const x86::St r = x86::st(static_cast<uint32_t>(other));
    switch (k) {
    case kAdd:
      a.faddp(r);
      break;
    case kMul:
      a.fmulp(r);
      break;
    case kSub: // st(r) = L - F
      lOnTop ? a.fsubrp(r) : a.fsubp(r);
      break;
    default:
      lOnTop ? a.fdivrp(r) : a.fdivp(r);
      break;
    }
    FSt[other] = result;
    FStack[static_cast<std::size_t>(result)] = {Entry::Register, {}, false};
    Popped();
  }

  void Comparison(int k, int l, int f) {
    Materialize(f);
    Materialize(l);
    Arrange(l, f);
    CheckPair(0, 1);
    a.fucomi(x86::st(1)); // L < F: CF, L = F: ZF
    a.fstp(x86::st(0));
    a.fstp(x86::st(0));
    a.fldz();
    a.fld1();
    // st0 = 1 unless the relation fails, then 0 from st1.
    const x86::St zero = x86::st(1);
    switch (k) {
    case kLt:
      a.fcmovnb(zero);
      break;
    case kEq:
      a.fcmovne(zero);
      break;
    case kGt:
      a.fcmovbe(zero);
      break;
    case kGe:
    case kGe2:
      a.fcmovb(zero);
      break;
    case kLe:
    case kLe2:
      a.fcmovnbe(zero);
      break;
    default: // <>
      a.fcmove(zero);
      break;
    }
    a.fstp(x86::st(1));
    ResultOnTop(l, f);
  }

  // st0 = a (L), st1 = x (F); each leaves the value before clamping in st0 and
  // nothing else of its own.
  void Fuzzy(int k, int l, int f) {
    Materialize(f);
    Materialize(l);
    Arrange(l, f);
    using x86::st;
    switch (k) {
    case kEt: // x * a
      a.fmulp(st(1));
      break;
    case kOu:                             // (x + a) - (x * a)
      a.fld(st(1)), a.fmul(st(0), st(1)); // m, a, x
      a.fxch(st(1)), a.faddp(st(2));      // m, s
      a.fsubp(st(1));                     // s - m
      break;
    case kExo:                                                  // (x + a) - ((2 * x) * a)
      a.fld(st(1)), a.fadd(st(0), st(0)), a.fmul(st(0), st(1)); // m, a, x
      a.fxch(st(1)), a.faddp(st(2));                            // m, s
      a.fsubp(st(1));
      break;
    case kSans:                           // a - (x * a)
      a.fld(st(0)), a.fmul(st(0), st(2)); // m, a, x
      a.fsubp(st(1));                     // a - m, x
      a.fstp(st(1));
      break;
    case kNet: // 1 - (a * x)
      a.fmulp(st(1));
      a.fld1(), a.fsubrp(st(1));
      break;
    case kNou:                                              // ((1 - x) - a) + (x * a)
      a.fld1(), a.fsub(st(0), st(2)), a.fsub(st(0), st(1)); // w, a, x
      a.fxch(st(2)), a.fmulp(st(1));                        // m, w
      a.faddp(st(1));
      break;
    case kNexo:                                             // ((1 - a) - x) + ((2 * a) * x)
      a.fld1(), a.fsub(st(0), st(1)), a.fsub(st(0), st(2)); // w, a, x
      a.fxch(st(1)), a.fadd(st(0), st(0)), a.fmulp(st(2));  // w, m
      a.faddp(st(1));
      break;
    default:                          // nsans: (1 - a) + (a * x)
      a.fld1(), a.fsub(st(0), st(1)); // w, a, x
      a.fxch(st(2)), a.fmulp(st(1));  // m, w
      a.faddp(st(1));
      break;
    }
    ResultOnTop(l, f);
    CheckFinite(0);
    ClampHigh();
    ClampLow();
  }

  // Empties the registers, the program's values going to memory (a pinned
  // value is loaded again at its next use).
  void EmptyRegisters() {
    while (FDepth > 0) {
      const int id = FSt[0];
      if (id >= 0) {
        Entry& e = FStack[static_cast<std::size_t>(id)];
        e.stored ? a.fstp(x86::st(0)) : a.fstp(MemoryOf(id));
        e.kind = Entry::Memory;
        FMemorySize = std::max(FMemorySize, id + 1);
      } else {
        a.fstp(x86::st(0));
      }
      Popped();
    }
  }

  // A function that tests only its operand's range (exp, ln, sin ...): the
  // range is tested here (outside it, the step run records the error) and the
  // function called directly, without the handler's stack in memory.
  void CallRanged(const op::Ranged& f) {
    const int top = static_cast<int>(FStack.size()) - 1;
    const Entry& operand = FStack[static_cast<std::size_t>(top)];
    const bool constant = operand.kind == Entry::Pending && operand.slot.kind != Slot::Value;
    Materialize(top);
    ToTop(top);
    if (!constant) CheckFinite(0);
    const auto bound = [&] {
      a.mov(x86::rax, imm(reinterpret_cast<std::uint64_t>(&f.bound)));
      a.fld(x86::qword_ptr(x86::rax));
    };
    switch (f.test) {
    case op::Ranged::Above: // bound < x: CF
      bound();
      a.fucomip(x86::st(1));
      a.jb(Fail());
      break;
    case op::Ranged::NotPositive: // 0 < x: CF
      a.fldz();
      a.fucomip(x86::st(1));
      a.jae(Fail());
      break;
    case op::Ranged::MagnitudeAbove: // bound < |x|: CF
      a.fld(x86::st(0));
      a.fabs();
      bound();
      a.fucomip(x86::st(1));
      a.fstp(x86::st(0));
      a.jb(Fail());
      break;
    default:
      break;
    }
    // The operand is passed in memory; the function may use every register.
    a.sub(x86::rsp, 16);
    a.fstp(x86::tword_ptr(x86::rsp));
    Popped();
    EmptyRegisters();
    a.mov(x86::rax, imm(reinterpret_cast<std::uint64_t>(f.function)));
    a.call(x86::rax);
    a.add(x86::rsp, 16);
    Pushed(top);
    FStack[static_cast<std::size_t>(top)] = {Entry::Register, {}, false};
  }

  // A handler: every value of the stack in FStack, the registers empty.
  void Call(int k, int step, int pos) {
    const int top = static_cast<int>(FStack.size()) - 1;
    const Entry& operand = FStack[static_cast<std::size_t>(top)];
    if (!fused::FlagsAfter(k) && !(operand.kind == Entry::Pending && operand.slot.kind != Slot::Value)) {
      Materialize(top);
      CheckFinite(IndexOf(top));
    }
    EmptyRegisters();
    for (int p : FLive) {
      if (p > top) continue;
      Entry& e = FStack[static_cast<std::size_t>(p)];
      if (e.kind != Entry::Pending) continue;
      Load(e.slot, false);
      a.fstp(MemoryOf(p));
      e.kind = Entry::Memory;
    }
    FLive.clear();
    a.mov(x86::rdi, rEngine);
    a.mov(x86::esi, k);
    a.mov(x86::edx, step);
    a.mov(x86::ecx, pos);
    a.mov(x86::r8d, top);
    a.mov(x86::rax, imm(reinterpret_cast<std::uint64_t>(FThunk)));
    a.call(x86::rax);
    a.test(x86::eax, x86::eax);
    a.jnz(FFail[0]);
    if (k > TPolonaise_inverse::LastOneOperandKeyword) FStack.pop_back();
    // The result stays in FStack until an operator needs it.
    FStack.back() = {Entry::Memory, {}, false};
  }

  // --- the extended language

  void Extended(extended::Word w, int top) {
    using namespace extended;
    switch (w) {
    case kLog10:
    case kLog2:
      return CallRanged(*op::ExtendedRangedOf(Opcode(w)));
    case kMod:
    case kAtan2:
    case kHypot:
      return CallTwo(w);
    case kMin:
    case kMax:
      return MinMax(w == kMax);
    case kDup:
      return Duplicate(top);
    case kSwap:
      return SwapTop(top);
    case kDrop:
      return Drop(top);
    case kChoice:
      return Choose(top);
    default:
      return Function(w, top);
    }
  }

  // The x87 rounding mode set to Mode (bits 10-11 of the control word: 1
  // down, 2 up, 3 towards zero) for the instructions until RestoreRounding;
  // the engine's control word waits below the stack pointer meanwhile.
  void SetRounding(int mode) {
    a.fnstcw(x86::word_ptr(x86::rsp, -8));
    a.movzx(x86::eax, x86::word_ptr(x86::rsp, -8));
    a.and_(x86::eax, ~0x0C00);
    a.or_(x86::eax, mode << 10);
    a.mov(x86::word_ptr(x86::rsp, -6), x86::ax);
    a.fldcw(x86::word_ptr(x86::rsp, -6));
  }
  void RestoreRounding() { a.fldcw(x86::word_ptr(x86::rsp, -8)); }

  // A function of the top, in place. Rounding to a whole number is frndint
  // in the rounding mode that says which way; every step is exact, and a
  // zero keeps the sign that IEEE 754 gives it, as the C library's does.
  void Function(extended::Word w, int top) {
    using namespace extended;
    using x86::st;
    Materialize(top);
    ToTop(top);
    FStack[static_cast<std::size_t>(top)].stored = false;
    constexpr int kDown = 1, kUp = 2, kTowardsZero = 3;
    switch (w) {
    case kSqrt:
      a.fldz();
      a.fucomip(st(1)); // 0 > x: neither CF nor ZF (a NaN sets both and goes on)
      a.ja(Fail());
      a.fsqrt();
      break;
    case kFloor:
    case kCeil:
    case kTrunc:
      SetRounding(w == kFloor ? kDown : w == kCeil ? kUp : kTowardsZero);
      a.frndint();
      RestoreRounding();
      break;
    case kRound: // t = trunc x, c = trunc 2(x - t), then t + c, or t when c is a zero
      SetRounding(kTowardsZero);
      a.fld(st(0));         // x, x
      a.frndint();          // t, x
      a.fsub(st(1), st(0)); // t, d = x - t
      a.fxch(st(1));        // d, t
      a.fadd(st(0), st(0)); // 2d, t
      a.frndint();          // c, t
      RestoreRounding();
      a.fldz();
      a.fucomip(st(1));     // c = 0: ZF
      a.fadd(st(0), st(1)); // t + c, t
      a.fcmove(st(1));      // t when c is a zero
      a.fstp(st(1));
      break;
    case kFrac: // d = x - trunc x, or x 0 (a zero with the sign of x) when d is a zero
      SetRounding(kTowardsZero);
      a.fld(st(0)); // x, x
      a.frndint();  // t, x
      RestoreRounding();
      a.fsubr(st(0), st(1)); // d = x - t, x
      a.fldz();              // 0, d, x
      a.fucomi(st(1));       // d = 0: ZF
      a.fmulp(st(2));        // d, x 0
      a.fcmove(st(1));
      a.fstp(st(1));
      break;
    case kSign: // 1, -1, or x itself for a zero
      CheckFinite(0);
      a.fldz();
      a.fucomip(st(1)); // 0 < x: CF, 0 = x: ZF
      a.fld1();
      a.fchs();         // -1, x
      a.fld1();         // 1, -1, x
      a.fcmovnb(st(1)); // -1 unless 0 < x
      a.fstp(st(1));
      a.fcmove(st(1)); // x when it is a zero
      a.fstp(st(1));
      break;
    case kRecip:
      CheckDivisor(0);
      a.fld1();
      a.fdivrp(st(1)); // st1 = 1 / st1
      break;
    default: // carre
      a.fmul(st(0), st(0));
      break;
    }
  }

  // min or max of L (the top) and F: the one the comparison picks, or when
  // they compare equal (0 and -0 among them) the one the sign picks, out of
  // line.
  void MinMax(bool max) {
    const int l = static_cast<int>(FStack.size()) - 1, f = l - 1;
    Materialize(f);
    Materialize(l);
    Arrange(l, f);
    CheckPair(0, 1);
    Equal q{a.newLabel(), a.newLabel(), max};
    a.fucomi(x86::st(1)); // L < F: CF, L = F: ZF
    a.je(q.test);
    max ? a.fcmovb(x86::st(1)) : a.fcmovnb(x86::st(1));
    a.bind(q.back);
    FEquals.push_back(q);
    a.fstp(x86::st(1));
    ResultOnTop(l, f);
    FStack.pop_back();
  }

  // mod, atan2 or hypot: both operands tested, then the C library's function
  // called with L and F in memory, as CallRanged calls one.
  void CallTwo(extended::Word w) {
    using Function = long double (*)(long double, long double) noexcept;
    const Function function =
        w == extended::kMod     ? Function{[](long double l, long double f) noexcept { return op::Mod(l, f); }}
        : w == extended::kAtan2 ? Function{[](long double l, long double f) noexcept { return op::Atan2(l, f); }}
                                : Function{[](long double l, long double f) noexcept { return op::Hypot(l, f); }};
    const int l = static_cast<int>(FStack.size()) - 1, f = l - 1;
    Materialize(f);
    Materialize(l);
    Arrange(l, f);
    CheckFinite(0);
    w == extended::kMod ? CheckDivisor(1) : CheckFinite(1);
    a.sub(x86::rsp, 32);
    a.fstp(x86::tword_ptr(x86::rsp));
    Popped();
    a.fstp(x86::tword_ptr(x86::rsp, 16));
    Popped();
    EmptyRegisters();
    a.mov(x86::rax, imm(reinterpret_cast<std::uint64_t>(function)));
    a.call(x86::rax);
    a.add(x86::rsp, 32);
    FStack.pop_back();
    Pushed(f);
    FStack[static_cast<std::size_t>(f)] = {Entry::Register, {}, false};
  }

  // dup: a pending push is pushed again; a value gets a register of its own.
  void Duplicate(int top) {
    const Entry e = FStack[static_cast<std::size_t>(top)];
    if (e.kind == Entry::Pending) {
      FStack.push_back(e);
      if (FCalls) FLive.push_back(top + 1);
      return;
    }
    Materialize(top);
    while (FProgramRegisters >= FMaxProgramRegisters) SpillDeepest(); // (never the top)
    a.fld(x86::st(static_cast<uint32_t>(IndexOf(top))));
    FStack.push_back({Entry::Register, {}, false});
    Pushed(top + 1);
  }

  // swap: no instruction, the two positions change places in the model. A
  // value in memory is brought into a register first: its slot belongs to
  // its position.
  void SwapTop(int top) {
    for (int p : {top - 1, top})
      if (FStack[static_cast<std::size_t>(p)].kind == Entry::Memory) Materialize(p);
    std::swap(FStack[static_cast<std::size_t>(top - 1)], FStack[static_cast<std::size_t>(top)]);
    for (int p : {top - 1, top}) FStack[static_cast<std::size_t>(p)].stored = false;
    for (int i = 0; i < FDepth; ++i)
      if (FSt[i] == top || FSt[i] == top - 1) FSt[i] = 2 * top - 1 - FSt[i];
    if (FCalls) FLive.insert(FLive.end(), {top - 1, top}); // a pending push may have moved
  }

  // drop: a computed value dropped is tested first, as it could hide a fault.
  void Drop(int top) {
    if (FStack[static_cast<std::size_t>(top)].kind != Entry::Pending) {
      Materialize(top);
      ToTop(top);
      CheckFinite(0);
      a.fstp(x86::st(0));
      Popped();
    }
    FStack.pop_back();
  }

  // "x a c si": a when c >= 1/2, else x; all three tested first.
  void Choose(int top) {
    const int c = top, l = top - 1, f = top - 2;
    for (int p : {f, l, c}) Materialize(p);
    for (int p : {c, l, f}) CheckFinite(IndexOf(p));
    ToTop(c);
    a.fld(x86::ptr(FHalf, 0, 8));
    a.fucomip(x86::st(1)); // c >= 1/2: CF or ZF
    a.fstp(x86::st(0));
    Popped();
    FStack.pop_back();
    Arrange(l, f); // (exchanges keep the flags)
    a.fcmovnbe(x86::st(1));
    a.fstp(x86::st(1));
    ResultOnTop(l, f);
    FStack.pop_back();
  }

  void Epilogue() {
    if (FCalls) {
      a.pop(x86::r15), a.pop(x86::r14), a.pop(x86::r13), a.pop(x86::r12), a.pop(x86::rbx);
    }
  }
};

} // namespace

std::unique_ptr<TNativeCode> TNativeCode::Translate(const std::vector<int>& opcodes,
                                                    const std::vector<int>& operandRefs,
                                                    const T_Vecteur1_extended& constants, Thunk thunk) {
  const bool callsHandlers = thunk != nullptr;
  if (opcodes.size() > kNativeMaxSteps) return nullptr;
  // The steps in the order that needs the fewest registers, or as written
  // when handlers are called (they see FStack as the step run leaves it).
  std::vector<Item> items;
  if (callsHandlers || !fused::Reordered(opcodes, operandRefs, constants, fused::Order::MoreRegistersFirst, items)) {
    items.reserve(opcodes.size());
    int pos = 0;
    for (int k : opcodes) items.push_back({k, k == 0 ? pos++ : 0, false});
  }

  CodeHolder code;
  if (code.init(Environment::host()) != kErrorOk) return nullptr;
  x86::Assembler a(&code);
  Emitter emit(a, operandRefs, constants, thunk);
  try {
    emit.Pin(items);
    emit.Prologue();
    int pos = -1;
    for (std::size_t s = 0; s < items.size(); ++s) {
      if (items[s].keyword == 0) ++pos;
      emit.Step(items[s], static_cast<int>(s), pos);
    }
    emit.End();
  } catch (const TooDeep&) {
    return nullptr;
  }

  if (code.flatten() != kErrorOk || code.resolveUnresolvedLinks() != kErrorOk) return nullptr;
  const std::size_t size = code.codeSize();
  void* mapping = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED) return nullptr;
  auto native = std::make_unique<TNativeCode>(mapping, size, callsHandlers ? 0 : emit.MemorySize(), constants);
  if (code.relocateToBase(reinterpret_cast<std::uint64_t>(mapping)) != kErrorOk ||
      code.copyFlattenedData(mapping, size, CopySectionFlags::kPadSectionBuffer) != kErrorOk ||
      mprotect(mapping, size, PROT_READ | PROT_EXEC) != 0)
    return nullptr;
  return native;
}

#else

std::unique_ptr<TNativeCode> TNativeCode::Translate(const std::vector<int>&, const std::vector<int>&,
                                                    const T_Vecteur1_extended&, Thunk) {
  return nullptr; // built without AsmJit: the fused form runs
}

#endif

} // namespace polonaise

namespace polonaise {

namespace {
// When machine code pays. Making it costs about 19 us (mapping, protecting,
// the first write to a fresh page) plus 70 ns per instruction of the fused
// form; each run of the machine code then saves about 1.2 ns per instruction
// (measured on W1 and W3 of bench/Workloads_bench.cpp). In units of that
// saving, the cost is kFixedCost + kStepCost per instruction.
constexpr long kFixedCost = 16000, kStepCost = 60;
// Beyond this many instructions, the machine code no longer fits the caches
// and runs no faster than the fused form, whose loop does: it is made only
// when asked for (TNativeMode::Always).
constexpr std::size_t kWorthInstructions = 32768;
} // namespace

void TEngineImpl::ScheduleNativeProgram(TPolonaise_inverse& e) {
  e.FNativeCountdown = 0;
  if (e.FNativeMode == TNativeMode::Off || e.FFused.empty() || e.FOpcodes.size() > kNativeMaxSteps) return;
  if (e.FNativeMode == TNativeMode::Always) return BuildNativeProgram(e);
  if (e.FFused.size() > kWorthInstructions) return;
  const long size = static_cast<long>(e.FFused.size());
  e.FNativeCountdown = static_cast<int>((kFixedCost + kStepCost * size) / size + 1);
}

void TEngineImpl::BuildNativeProgram(TPolonaise_inverse& e) {
  e.FNativeCountdown = 0;
  try {
    e.FNative = TNativeCode::Translate(e.FOpcodes, e.FOperandRefs, e.FConstants, e.FFusedCalls ? &NativeCall : nullptr);
  } catch (const std::bad_alloc&) {
    e.FNative.reset(); // the fused form goes on
  }
  ChooseRunPath(e);
}

void TEngineImpl::ChooseRunPath(TPolonaise_inverse& e) noexcept {
  const bool pure = e.FRunnable && e.FNative && e.FNative->memory() != nullptr;
  e.FPureCode = pure ? e.FNative->function() : nullptr;
  e.FPureMemory = pure ? e.FNative->memory() : nullptr;
  e.FPureConstants = pure ? e.FNative->constants() : nullptr;
  e.FLastStep = static_cast<int>(e.FOpcodes.size()) - 1;
  e.FLastOperand = static_cast<int>(e.FOperandRefs.size()) - 1;
  e.FPendingCount = pure && e.FValues.size() <= e.FPendingValues.size() ? static_cast<int>(e.FValues.size()) : -1;
  e.FPendingTail = e.FPendingCount >= 2 ? (e.FValues.size() - 2) * sizeof(TExtended) : 0;
  e.FPureWidth = pure ? e.FValues.size() : SIZE_MAX;
}

bool TPolonaise_inverse::CanMakeNativeCode() noexcept { return POLONAISE_NATIVE_CODE != 0; }

// At once, whatever the error record says: Off stops a countdown already
// started, Always translates now (Run uses the code once the record is
// cleared).
void TPolonaise_inverse::SetNativeMode(TNativeMode Mode) {
  if (FResultPending) WritePendingResult(); // (with the code that computes it)
  FNativeMode = Mode;
  FNative.reset();
  FNativeCountdown = 0;
  if (FRunnable) TEngineImpl::ScheduleNativeProgram(*this);
  TEngineImpl::ChooseRunPath(*this);
}

int TEngineImpl::NativeCall(TPolonaise_inverse* Engine, int Keyword, int Step, int Pos, int Top) noexcept {
  TPolonaise_inverse& e = *Engine;
  e.FTop = Top;
  e.FPC = Step;
  e.FOperandPos = Pos;
  try {
    (e.*HandlerOf(e, Keyword))();
  } catch (...) {
    return 1; // the step run meets it again
  }
  // A handler may raise a flag and still return a number.
  return e.FAbandoned || (fused::FlagsAfter(Keyword) && fpu::Pending()) ? 1 : 0;
}

} // namespace polonaise
