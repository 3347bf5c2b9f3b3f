// Deriving the fused form of a compiled program from its step list.
//
// A program whose operators are all pure (arithmetic, comparisons, fuzzy
// logic) is first rebuilt as a tree and its operations put in a better order:
// of two operands, the one with the longer chain of operations is computed
// last, so that chain stays in the register holding the top, and the shorter
// one waits in memory; an operand that is a value or a constant is fetched by
// the operation itself. Each operation still takes the same operands and is
// rounded once, so only the order of independent computations changes: the
// result is the same, and a division by zero or a floating-point fault makes
// Run start again step by step in the written order anyway (nothing is
// computed ahead of a division that can stop it: see Reordered).
//
// The pushes that an operator consumes at once are then fused into it.
#include <polonaise/Polonaise_inverse.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "engine/EngineImpl.h"
#include "engine/ExtendedWords.h"
#include "engine/FusedForm.h"

namespace polonaise {

namespace fused {

namespace {

// Whether an operator takes its operands in the other order, and what the
// operator's own measure is, from its operands' (-1: a slot).
//
// Longer chain last: the first operand when it is a slot (fetched by the
// operator) or has the longer chain, unless the last one is a slot already;
// the measure is the longest chain of operations down to a slot.
//
// More registers first: the measure is the number of registers the subtree
// needs; a slot needs one when computed first and none when computed second
// (the operator reads it from memory). The order that needs fewer wins, the
// written one on a tie.
//
// Either way, the written order is kept where it may not change (maySwap
// false).
struct Choice {
  bool swap;
  int measure;
};
constexpr Choice Choose(Order order, int first, int last, bool maySwap) {
  if (order == Order::LongerChainLast) {
    const bool firstIsSlot = first < 0, lastIsSlot = last < 0;
    return {maySwap && !lastIsSlot && (firstIsSlot || first > last), std::max({first, last, 0}) + 1};
  }
  auto before = [](int need) { return need < 0 ? 1 : need; };
  auto after = [](int need) { return need < 0 ? 0 : need; };
  const int written = std::max(before(first), after(last) + 1);
  const int swapped = std::max(before(last), after(first) + 1);
  if (!maySwap) return {false, written};
  return {swapped < written, std::min(written, swapped)};
}

} // namespace

// Every step is the root of the subtree that computes the value it leaves on
// top, so the last operand of an operator at step s is rooted at s - 1; only
// the root of its first operand is recorded.
//
// A division by zero stops the step run where it stands: the operations
// after it in the written order are never computed, and so never raise a
// flag. An operator whose first operand holds a division that can stop it
// (one whose divisor is not a constant other than zero) keeps the written
// order unless its last operand is a slot: a fast run put in another order
// then hands over to the step run with no flag that the step run would not
// have raised.
static_assert(
    [] {
      for (int k = TPolonaise_inverse::KeywordCount; k < TPolonaise_inverse::OpcodeCount; ++k)
        if (kTable.binary[k]) return false;
      return true;
    }(),
    "Reordered finds the words of the extended language among the one-operand operators");
namespace {

// A value on the stack of Reordered's walk.
struct Value {
  int root;
  int height;   // the operator's measure (see Choose); -1: a slot
  int pos;      // for a push, its operand
  bool mayStop; // holds a division that can stop the step run
};

// Reordered's work arrays, kept by each thread from one program to the next
// (allocating them costs a small program more than its walk); those of a
// large program are given back.
struct Scratch {
  std::vector<Value> stack;
  std::vector<int> link, visits;
  std::vector<Item> items; // BuildFusedProgram's

  static Scratch& Mine() {
    thread_local Scratch scratch;
    return scratch;
  }
  static constexpr std::size_t kKept = std::size_t{1} << 16;
  template <class T>
  static void Release(std::vector<T>& v) {
    if (v.capacity() > kKept) std::vector<T>().swap(v);
  }
};

// Gives a large program's work arrays back on every way out (Reordered's,
// or BuildFusedProgram's items).
struct Released {
  Scratch& scratch;
  bool items = false;
  ~Released() {
    if (items) {
      Scratch::Release(scratch.items);
    } else {
      Scratch::Release(scratch.stack);
      Scratch::Release(scratch.link);
      Scratch::Release(scratch.visits);
    }
  }
};

} // namespace

bool Reordered(const std::vector<int>& opcodes, const std::vector<int>& refs, const T_Vecteur1_extended& constants,
               Order order, std::vector<Item>& items) {
  items.clear();
  const int n = static_cast<int>(opcodes.size());
  // Only an operator whose last operand is computed, not pushed, can swap
  // (in either order): a program without one, as a chain of operators each
  // taking a slot, keeps its order without a walk.
  bool mayReorder = false;
  for (int s = 1; s < n && !mayReorder; ++s)
    mayReorder = kTable.binary[opcodes[static_cast<std::size_t>(s)]] && opcodes[static_cast<std::size_t>(s - 1)] != 0;
  if (!mayReorder) return false;
  // One pass over the steps tells whether any operator swaps and records in
  // link a push's operand, and a two-operand operator's first operand root
  // (as ~root when the operator swaps).
  Scratch& scratch = Scratch::Mine();
  const Released released{scratch};
  auto nonzeroConstant = [&](const Value& v) {
    if (v.height >= 0 || v.pos < 0) return false;
    const int r = refs[static_cast<std::size_t>(v.pos)];
    return r < 0 && constants[static_cast<std::size_t>(-r)] != 0.0L;
  };
  // (the work arrays are sized once and written through pointers: a push_back
  // per step costs a small program more than its walk)
  std::vector<Value>& stackArray = scratch.stack;
  if (stackArray.size() < opcodes.size()) stackArray.resize(opcodes.size());
  std::vector<int>& linkArray = scratch.link;
  if (linkArray.size() < opcodes.size()) linkArray.resize(opcodes.size());
  int* const link = linkArray.data();
  auto walk = [&] {
    bool swaps = false;
    Value* top = stackArray.data() - 1; // the last value on the stack
    for (int s = 0, pos = 0; s < n; ++s) {
      const int k = opcodes[static_cast<std::size_t>(s)];
      if (k == 0) {
        link[s] = pos;
        *++top = {s, -1, pos++, false};
      } else if (kTable.binary[k]) {
        // (fields read and written one by one: a copy of a value whose
        // fields were just stored would wait for them to reach memory)
        const Value& last = top[0];
        Value& first = top[-1];
        const Choice choice = Choose(order, first.height, last.height, !first.mayStop || last.height < 0);
        swaps = swaps || choice.swap;
        link[s] = choice.swap ? ~first.root : first.root;
        // (the divisor of "x a /" is x, the first operand)
        const bool stops = kTable.op[k] == Div && !nonzeroConstant(first);
        const bool mayStop = first.mayStop || last.mayStop || stops;
        --top;
        first.root = s;
        first.height = choice.measure;
        first.pos = -1;
        first.mayStop = mayStop;
      } else {
        // The words of the extended language (none of them a two-operand
        // operator of the table) keep the written order: the stack words make
        // the program no tree, and several words can stop it.
        if (extended::IsExtended(k)) return false;
        Value& v = *top;
        const int h = v.height; // a one-operand operator computes in the register of its operand
        v.root = s;
        v.height = kTable.op[k] == Skip ? h : order == Order::LongerChainLast ? std::max(h, 0) + 1 : std::max(h, 1);
        if (v.height >= 0) v.pos = -1;
      }
    }
    return swaps;
  };
  if (!walk()) return false;

  // Depth-first from the root, without recursion (trees can be a million
  // deep): s evaluates the subtree rooted at step s, ~s applies its operator.
  // Each step gives one item, and each operator leaves at most two more
  // visits than it takes.
  items.resize(opcodes.size());
  Item* item = items.data();
  std::vector<int>& visitArray = scratch.visits;
  if (visitArray.size() < 2 * opcodes.size() + 1) visitArray.resize(2 * opcodes.size() + 1);
  int* const visits = visitArray.data();
  std::size_t pending = 0;
  visits[pending++] = n - 1;
  while (pending != 0) {
    const int v = visits[--pending];
    const int s = v < 0 ? ~v : v;
    const int k = opcodes[static_cast<std::size_t>(s)];
    const int l = link[static_cast<std::size_t>(s)];
    if (v < 0 || k == 0) {
      item->keyword = k; // (its fields stored one by one, as they are read)
      item->pos = v < 0 ? 0 : l;
      item->swapped = v < 0 && kTable.binary[k] && l < 0;
      ++item;
    } else if (kTable.binary[k]) {
      const int first = l < 0 ? ~l : l, last = s - 1;
      visits[pending++] = ~s;
      visits[pending++] = l < 0 ? first : last;
      visits[pending++] = l < 0 ? last : first;
    } else {
      if (kTable.op[k] != Skip) visits[pending++] = ~s;
      visits[pending++] = s - 1;
    }
  }
  items.resize(static_cast<std::size_t>(item - items.data()));
  return true;
}

// Subnormal doubles are left out; the value is read from its bits in memory:
// no flag is raised, and the value does not go through the floating-point unit.
bool HeldByDouble(const TExtended* v) {
  struct Bits {
    std::uint64_t significand;
    std::uint16_t signAndExponent;
  };
  static_assert(sizeof(Bits) <= sizeof(TExtended));
  Bits b;
  std::memcpy(&b, v, sizeof b);
  if (b.significand == 0) return (b.signAndExponent & 0x7FFF) == 0; // a zero (not an infinity or a pseudo-value)
  const int exponent = (b.signAndExponent & 0x7FFF) - 16383;
  return (b.significand >> 63) != 0 && (b.significand & 0x7FF) == 0 && exponent >= -1022 && exponent <= 1023;
}

} // namespace fused

namespace {

using namespace fused;
using namespace fused::form;

// The steps to fuse: the step list as written, or put in another order.
class Steps {
public:
  Steps(const std::vector<int>& opcodes, const std::vector<Item>& items, bool reordered)
      : FOpcodes(opcodes), FItems(items), FReordered(reordered) {}

  std::size_t size() const { return FReordered ? FItems.size() : FOpcodes.size(); }
  // The keyword at j; past the end, one that is never fused.
  int keyword(std::size_t j) const {
    if (j >= size()) return 1;
    return FReordered ? FItems[j].keyword : FOpcodes[j];
  }
  bool swapped(std::size_t j) const { return FReordered && FItems[j].swapped; }
  // The operand of the push at j; asked for every push, in order.
  int operand(std::size_t j) { return FReordered ? FItems[j].pos : FNextOperand++; }
  // FOperandPos after the pushes asked for so far, in the written order.
  int operandPos() const { return FNextOperand - 1; }

private:
  const std::vector<int>& FOpcodes;
  const std::vector<Item>& FItems;
  bool FReordered;
  int FNextOperand = 0;
};

} // namespace

void TEngineImpl::BuildFusedProgram(TPolonaise_inverse& e) {
  e.FFused.clear();
  // The slot of an operand, and the double that holds it exactly if any.
  struct Slot {
    const TExtended* wide;
    bool isNarrow;
    double narrow;
  };
  auto slot = [&](int pos) -> Slot {
    const int r = e.FOperandRefs[static_cast<std::size_t>(pos)];
    const TExtended* wide =
        r >= 0 ? &e.FValues[static_cast<std::size_t>(r)] : &e.FConstants[static_cast<std::size_t>(-r)];
    const bool isNarrow = r < 0 && HeldByDouble(wide);
    return {wide, isNarrow, isNarrow ? static_cast<double>(*wide) : 0.0};
  };
  auto set = [](TFusedStep::TOperand& operand, const Slot& s) {
    if (s.isNarrow)
      operand.narrow = s.narrow;
    else
      operand.wide = s.wide;
  };

  e.FFusedCalls =
      std::any_of(e.FOpcodes.begin(), e.FOpcodes.end(), [](int k) { return k != 0 && kTable.op[k] == Unfused; });
  // Handlers work on e.FStack as the step list leaves it: keep the written order.
  std::vector<Item>& order = Scratch::Mine().items;
  const bool reordered =
      !e.FFusedCalls && Reordered(e.FOpcodes, e.FOperandRefs, e.FConstants, Order::LongerChainLast, order);
  const Released released{Scratch::Mine(), true};
  Steps items(e.FOpcodes, order, reordered);

  // Fuse pushes into the operators after them. Whether u holds a value at
  // each instruction is known here: a push moves t into u (and u, if it holds
  // one, into memory); a two-operand operator takes u, or the last value in
  // memory when u holds none, and leaves u empty. With handlers, memory is
  // e.FStack, where the step list keeps those values; otherwise e.FScratch.
  e.FFused.reserve(items.size() + 1);
  int depth = 0;     // values on the stack
  bool full = false; // u holds one of them
  int inMemory = 0, greatestInMemory = 0;
  auto onPush = [&] {
    if (full) greatestInMemory = std::max(greatestInMemory, ++inMemory);
    full = ++depth >= 2;
  };
  auto twoOperands = [&](std::size_t j) { return kTable.binary[items.keyword(j)]; };
  // Each instruction is made in its place, field by field (a copy of one
  // just made would wait for its stores to reach memory).
  auto instruction = [&](int op) -> TFusedStep& {
    TFusedStep& step = e.FFused.emplace_back();
    step.op = static_cast<std::uint16_t>(op);
    return step;
  };
  for (std::size_t i = 0; i < items.size(); ++i) {
    const int k = items.keyword(i);
    if (k == 0) {
      if (items.keyword(i + 1) == 0 && twoOperands(i + 2)) {
        // Two pushes and an operator; when swapped, the operands come in the other order.
        const Slot first = slot(items.operand(i)), second = slot(items.operand(i + 1));
        const bool swap = items.swapped(i + 2);
        const Slot& f = swap ? second : first;
        const Slot& l = swap ? first : second;
        TFusedStep& step = instruction(kTable.op[items.keyword(i + 2)] + Pair + (full ? Spill : 0) +
                                       (f.isNarrow ? NarrowF : 0) + (l.isNarrow ? NarrowL : 0));
        set(step.operand, f);
        set(step.operand2, l);
        i += 2;
      } else {
        const Slot s = slot(items.operand(i));
        const bool fused = twoOperands(i + 1);
        const int op = !fused ? (full ? PushSpill : Push)
                              : kTable.op[items.keyword(i + 1)] + (items.swapped(i + 1) ? PushedSwapped : Pushed);
        TFusedStep& step = instruction(s.isNarrow ? op + Narrow : op);
        set(step.operand, s);
        if (fused) {
          ++i;
          continue;
        }
      }
      onPush();
      continue;
    }
    const int f = kTable.op[k];
    if (f == Skip) continue;
    if (f == Unfused) {
      TFusedStep& call = instruction(Call);
      call.keyword = static_cast<unsigned char>(k);
      call.deep = full;
      call.at = {static_cast<int>(i), items.operandPos()};
      if (extended::IsExtended(k))
        depth += extended::Of(k).Results - extended::Of(k).Operands;
      else if (k > LastOneOperandKeyword)
        --depth;
      inMemory = depth - 1;
      full = false;
      continue;
    }
    if (f >= Sqrt) { // the extended language, computed inline
      switch (f) {
      case Dup: // a push of t
        instruction(full ? DupSpill : Dup);
        onPush();
        continue;
      case Swap:
        instruction(full ? Swap : SwapMemory);
        if (full) greatestInMemory = std::max(greatestInMemory, ++inMemory);
        full = false;
        continue;
      case Min:
      case Max:
      case Drop:
      case Select: // two values or three, one left
        instruction(f + (full ? 0 : 1));
        inMemory -= (f == Select ? 2 : 1) - (full ? 1 : 0);
        depth -= f == Select ? 2 : 1;
        full = false;
        continue;
      default: // a function of t
        instruction(f);
        continue;
      }
    }
    if (!kTable.binary[k]) {
      instruction(f);
      continue;
    }
    instruction(f + (items.swapped(i) ? Swapped : Alone) + (full ? 0 : Memory));
    if (!full) --inMemory;
    full = false;
    --depth;
  }
  instruction(End);
  if (!e.FFusedCalls) e.FScratch.resize(static_cast<std::size_t>(std::max(greatestInMemory, 1)));
}

} // namespace polonaise
