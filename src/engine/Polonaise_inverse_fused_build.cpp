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
// Run start again step by step in the written order anyway.
//
// The pushes that an operator consumes at once are then fused into it.
#include <polonaise/Polonaise_inverse.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "engine/FusedForm.h"

namespace polonaise {

namespace {

using namespace fused;
using namespace fused::form;

constexpr int kLastOneOperandKeyword = 20;

// The slot of a pushed value, and its double when that holds it exactly.
struct Slot {
  const long double* wide;
  const double* narrow;
};

// One step of a program in the order it will run.
struct Item {
  int keyword;   // 0: a push
  bool swapped;  // a two-operand operator whose operands come in the other order
  Slot operand;  // a push's slot
  int step, pos; // FPC and FOperandPos at the step, for a handler call
};

// A node of the tree of a pure program: a pushed slot, or an operator and
// the nodes of its operands.
struct Node {
  int keyword;
  int first = -1, last = -1; // operands, pushed first and last (a one-operand operator: first)
  Slot slot{};
  int height = 0; // the longest chain of operations down to a slot
};

// The steps of a pure program in the order described above.
std::vector<Item> Reordered(const std::vector<int>& opcodes, const std::vector<Slot>& pushed) {
  std::vector<Node> nodes;
  nodes.reserve(opcodes.size());
  std::vector<int> stack; // node indices, as the step list would stack their values
  std::size_t nextPush = 0;
  for (const int k : opcodes) {
    Node node{k};
    if (k == 0) {
      node.slot = pushed[nextPush++];
    } else if (kTable.op[k] == Skip) {
      continue;
    } else if (kTable.binary[k]) {
      node.last = stack.back();
      stack.pop_back();
      node.first = stack.back();
      stack.pop_back();
      node.height = std::max(nodes[node.first].height, nodes[node.last].height) + 1;
    } else {
      node.first = stack.back();
      stack.pop_back();
      node.height = nodes[node.first].height + 1;
    }
    stack.push_back(static_cast<int>(nodes.size()));
    nodes.push_back(node);
  }

  // Depth-first from the root, without recursion (trees can be a million deep).
  struct Visit {
    int node;
    enum { Operands, Operator, OperatorSwapped } what;
  };
  std::vector<Item> items;
  items.reserve(opcodes.size());
  std::vector<Visit> visits{{stack.back(), Visit::Operands}};
  while (!visits.empty()) {
    const Visit v = visits.back();
    visits.pop_back();
    const Node& node = nodes[static_cast<std::size_t>(v.node)];
    if (v.what != Visit::Operands) {
      items.push_back({node.keyword, v.what == Visit::OperatorSwapped, {}, 0, 0});
    } else if (node.keyword == 0) {
      items.push_back({0, false, node.slot, 0, 0});
    } else if (node.last < 0) {
      visits.push_back({v.node, Visit::Operator});
      visits.push_back({node.first, Visit::Operands});
    } else {
      const Node& first = nodes[static_cast<std::size_t>(node.first)];
      const Node& last = nodes[static_cast<std::size_t>(node.last)];
      // Swap when the first operand is a slot (fetched by the operator) or
      // has the longer chain, unless the last one is a slot already.
      const bool swap = last.keyword != 0 && (first.keyword == 0 || first.height > last.height);
      visits.push_back({v.node, swap ? Visit::OperatorSwapped : Visit::Operator});
      visits.push_back({swap ? node.first : node.last, Visit::Operands});
      visits.push_back({swap ? node.last : node.first, Visit::Operands});
    }
  }
  return items;
}

// Whether a double holds v exactly (zeros and normal doubles; subnormal
// doubles are left out), read from its bits so that no flag is raised.
bool HeldByDouble(long double v) {
  struct Bits {
    std::uint64_t significand;
    std::uint16_t signAndExponent;
  };
  static_assert(sizeof(Bits) <= sizeof(long double));
  Bits b;
  std::memcpy(&b, &v, sizeof b);
  if (b.significand == 0) return (b.signAndExponent & 0x7FFF) == 0; // a zero (not an infinity or a pseudo-value)
  const int exponent = (b.signAndExponent & 0x7FFF) - 16383;
  return (b.significand >> 63) != 0 && (b.significand & 0x7FF) == 0 && exponent >= -1022 && exponent <= 1023;
}

} // namespace

void TPolonaise_inverse::BuildFusedProgram() {
  FFused.clear();
  const std::size_t n = FOpcodes.size();
  FNarrowConstants.assign(FConstants.size(), 0.0);
  for (std::size_t j = 0; j < FConstants.size(); ++j)
    if (HeldByDouble(FConstants[j])) FNarrowConstants[j] = static_cast<double>(FConstants[j]);
  std::vector<Slot> pushed;
  pushed.reserve(FOperandRefs.size());
  for (const int r : FOperandRefs) {
    if (r >= 0) {
      pushed.push_back({&FValues[static_cast<std::size_t>(r)], nullptr});
    } else {
      const auto j = static_cast<std::size_t>(-r);
      pushed.push_back({&FConstants[j], HeldByDouble(FConstants[j]) ? &FNarrowConstants[j] : nullptr});
    }
  }

  FFusedCalls = std::any_of(FOpcodes.begin(), FOpcodes.end(), [](int k) { return k != 0 && kTable.op[k] == Unfused; });
  std::vector<Item> items;
  if (FFusedCalls) {
    // Handlers work on FStack as the step list leaves it: keep the written order.
    items.reserve(n);
    int pos = -1;
    for (std::size_t s = 0; s < n; ++s) {
      const int k = FOpcodes[s];
      if (k == 0) ++pos;
      items.push_back({k, false, k == 0 ? pushed[static_cast<std::size_t>(pos)] : Slot{}, static_cast<int>(s), pos});
    }
  } else {
    items = Reordered(FOpcodes, pushed);
  }

  // Fuse pushes into the operators after them. Whether u holds a value at
  // each instruction is known here: a push moves t into u (and u, if it holds
  // one, into memory); a two-operand operator takes u, or the last value in
  // memory when u holds none, and leaves u empty. With handlers, memory is
  // FStack, where the step list keeps those values; otherwise FScratch.
  FFused.reserve(items.size() + 1);
  int depth = 0;     // values on the stack
  bool full = false; // u holds one of them
  int inMemory = 0, greatestInMemory = 0;
  auto onPush = [&] {
    if (full) greatestInMemory = std::max(greatestInMemory, ++inMemory);
    full = ++depth >= 2;
  };
  auto keyword = [&](std::size_t j) { return j < items.size() ? items[j].keyword : 1; }; // 1: never fused
  auto twoOperands = [&](std::size_t j) { return kTable.binary[keyword(j)]; };
  auto withOperand = [](unsigned char op, Slot s) {
    TFusedStep step{op, 0, false, {}, {}};
    if (s.narrow) {
      step.op = static_cast<unsigned char>(op + Narrow);
      step.operand.narrow = s.narrow;
    } else {
      step.operand.wide = s.wide;
    }
    return step;
  };
  for (std::size_t i = 0; i < items.size(); ++i) {
    const Item& item = items[i];
    if (item.keyword == 0) {
      const unsigned char spill = full ? Spill : 0;
      if (keyword(i + 1) == 0 && twoOperands(i + 2)) {
        // Two pushes and an operator; when swapped, the operands come in the other order.
        const unsigned char base = static_cast<unsigned char>(kTable.op[items[i + 2].keyword] + Pair + spill);
        const bool swap = items[i + 2].swapped;
        const Slot f = items[i + (swap ? 1 : 0)].operand, l = items[i + (swap ? 0 : 1)].operand;
        TFusedStep step{base, 0, false, {}, {}};
        if (f.narrow && l.narrow) {
          step.op = static_cast<unsigned char>(base + Narrow);
          step.operand.narrow = f.narrow;
          step.operand2.narrow = l.narrow;
        } else {
          step.operand.wide = f.wide;
          step.operand2.wide = l.wide;
        }
        FFused.push_back(step);
        i += 2;
      } else if (twoOperands(i + 1)) {
        const unsigned char form = items[i + 1].swapped ? PushedSwapped : Pushed;
        FFused.push_back(withOperand(static_cast<unsigned char>(kTable.op[items[i + 1].keyword] + form), item.operand));
        i += 1;
        continue;
      } else {
        FFused.push_back(withOperand(static_cast<unsigned char>(Push + spill), item.operand));
      }
      onPush();
      continue;
    }
    const unsigned char f = kTable.op[item.keyword];
    if (f == Skip) continue;
    if (f == Unfused) {
      TFusedStep call{Call, static_cast<unsigned char>(item.keyword), full, {}, {}};
      call.at = {item.step, item.pos};
      FFused.push_back(call);
      if (item.keyword > kLastOneOperandKeyword) --depth;
      inMemory = depth - 1;
      full = false;
      continue;
    }
    if (!kTable.binary[item.keyword]) {
      FFused.push_back({f, 0, false, {}, {}});
      continue;
    }
    const int form = (item.swapped ? Swapped : Alone) + (full ? 0 : Memory);
    FFused.push_back({static_cast<unsigned char>(f + form), 0, false, {}, {}});
    if (!full) --inMemory;
    full = false;
    --depth;
  }
  FFused.push_back({End, 0, false, {}, {}});
  if (!FFusedCalls) FScratch.resize(static_cast<std::size_t>(std::max(greatestInMemory, 1)));
}

} // namespace polonaise
