// The infix reading: the compiled program's steps rebuilt as a tree of
// operations (the stack holding subtrees instead of values), then written
// out with an explicit stack, so that neither a deep expression nor a long
// one costs more than its length.
#include <polonaise/Infix.h>
#include <polonaise/StringListUtil.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

namespace polonaise {

namespace {

using TLanguage = TPolonaise_inverse::TLanguage;

// How an opcode is written.
enum class TShape : std::uint8_t {
  Internal, // the push and stop rows of the table: never a token's
  Identity, // nul: its operand, unchanged
  Prefix,   // the sign change: -x
  Postfix,  // the factorial: x!
  Infix,    // a OP x
  Root,     // a^(1/x)
  Call,     // name(a, ...)
  Dup,
  Swap,
  Drop
};

// Binding strengths, weakest first; an operand is put in parentheses when it
// binds less strongly than its place requires.
enum TStrength : int { Comparison = 1, Sum = 2, Product = 3, Sign = 4, Power = 5, Factorial = 6, Atom = 7 };

struct TOpcodeForm {
  TShape Shape;
  int Operands;
  TStrength Strength; // of the operation's result
  const char* Symbol; // the text written for it (Infix, Prefix, Postfix, Root); Call uses the keyword
};

constexpr TOpcodeForm Call1{TShape::Call, 1, Atom, nullptr};
constexpr TOpcodeForm Call2{TShape::Call, 2, Atom, nullptr};
constexpr TOpcodeForm Compare(const char* symbol) { return {TShape::Infix, 2, Comparison, symbol}; }

// The keyword table's rows, then the extended words in their order.
// clang-format off
constexpr std::array<TOpcodeForm, TPolonaise_inverse::OpcodeCount> kForms = {{
    {TShape::Internal, 0, Atom, nullptr}, {TShape::Internal, 0, Atom, nullptr}, // push, stop
    {TShape::Identity, 1, Atom, nullptr},                                       // nul
    Call1,                                                                      // non
    {TShape::Prefix, 1, Sign, "-"},                                             // ±
    Call1, Call1, Call1, Call1, Call1, Call1, Call1, Call1, // exp ln hsin hcos htan ahsin ahcos ahtan
    Call1, Call1, Call1, Call1, Call1, Call1,               // sin cos tan asin acos atan
    {TShape::Postfix, 1, Factorial, "!"},                   // !
    Call1,                                                  // abs
    Call2, Call2, Call2, Call2, Call2, Call2, Call2, Call2, // et ou exo sans net nou nexo nsans
    Compare(" < "), Compare(" = "), Compare(" > "), Compare(" >= "), Compare(" >= "), // < = > >= =>
    Compare(" <= "), Compare(" <= "), Compare(" <> "), Compare(" <> "),                // <= =< <> ><
    {TShape::Infix, 2, Sum, " + "}, {TShape::Infix, 2, Sum, " - "},
    {TShape::Infix, 2, Product, " \xD7 "}, {TShape::Infix, 2, Product, " / "}, // × (Latin-1), /
    {TShape::Infix, 2, Power, "^"}, {TShape::Root, 2, Power, "^(1/"},
    {TShape::Internal, 0, Atom, nullptr}, {TShape::Internal, 0, Atom, nullptr}, // pi e: pushes once compiled
    Call1, Call1, Call1, Call1, Call1, Call1, Call1, Call1, Call1, Call1, Call1, // racine ... carre
    Call2, Call2, Call2, Call2, Call2,                                         // mod min max atan2 hypot
    {TShape::Dup, 1, Atom, nullptr}, {TShape::Swap, 2, Atom, nullptr}, {TShape::Drop, 2, Atom, nullptr},
    {TShape::Call, 3, Atom, nullptr}, // si
}};
// clang-format on

// One node of the tree: a token and the subtrees it takes, first operand
// (the value pushed last) first.
struct TNode {
  int Token;
  int Opcode; // 0 for an operand
  TStrength Strength;
  bool Signed; // a number written with its sign: binds like the sign change
  std::array<int, 3> Children;
  std::uint64_t Length; // of its text, saturating
};

// Whether operand `child` of an operation of strength `outer` needs
// parentheses, as its left (first) or right operand.
bool NeedsParentheses(const TNode& child, TStrength outer, bool right, bool rightAssociative) {
  const int strength = child.Signed ? Sign : child.Strength;
  if (right && (child.Signed || child.Strength == Sign) && outer >= Sum) return true; // a - (-x)
  if (outer == Comparison) return strength <= Comparison;
  if (rightAssociative) return right ? strength < outer : strength <= outer;
  return right ? strength <= outer : strength < outer;
}

} // namespace

TInfix Infix(std::string_view Expression, std::string_view Names, TLanguage Language) {
  TInfix out;
  TPolonaise_inverse engine;
  engine.FRaiseLevel = 0;
  engine.SetLanguage(Language);
  if (!engine.Compile(std::string(Expression), std::string(Names))) return out;

  std::vector<std::string_view> tokens;
  {
    TokenReader reader(Expression);
    for (std::string_view token; reader.Next(token);) tokens.push_back(token);
  }
  const std::vector<int>& opcodes = engine.Opcodes();
  if (opcodes.size() < tokens.size()) return out;

  // The text written for a token: its own text for operands and calls (as
  // typed), the symbol otherwise.
  const auto symbolOf = [&](const TNode& n) -> std::string_view {
    if (n.Opcode == 0) return tokens[static_cast<std::size_t>(n.Token)];
    const TOpcodeForm& f = kForms[static_cast<std::size_t>(n.Opcode)];
    return f.Shape == TShape::Call ? tokens[static_cast<std::size_t>(n.Token)] : std::string_view(f.Symbol);
  };

  const std::uint64_t limit = 8 * static_cast<std::uint64_t>(Expression.size()) + 4096;
  std::vector<TNode> nodes;
  nodes.reserve(tokens.size());
  std::vector<int> stack;
  const auto add = [](std::uint64_t a, std::uint64_t b) {
    return std::min<std::uint64_t>(a + b, std::numeric_limits<std::uint32_t>::max());
  };
  for (std::size_t t = 0; t < tokens.size(); ++t) {
    const int opcode = opcodes[t];
    if (opcode == 0) {
      const std::string_view text = tokens[t];
      nodes.push_back(
          {static_cast<int>(t), 0, Atom, text.front() == '-' || text.front() == '+', {-1, -1, -1}, text.size()});
      stack.push_back(static_cast<int>(nodes.size() - 1));
      continue;
    }
    if (opcode < 0 || opcode >= TPolonaise_inverse::OpcodeCount) return out;
    const TOpcodeForm& form = kForms[static_cast<std::size_t>(opcode)];
    if (form.Shape == TShape::Internal || stack.size() < static_cast<std::size_t>(form.Operands)) return out;
    std::array<int, 3> operands{-1, -1, -1}; // the value pushed last first
    for (int k = 0; k < form.Operands; ++k) {
      operands[static_cast<std::size_t>(k)] = stack.back();
      stack.pop_back();
    }
    switch (form.Shape) {
    case TShape::Identity:
      stack.push_back(operands[0]);
      continue;
    case TShape::Dup:
      stack.push_back(operands[0]);
      stack.push_back(operands[0]);
      continue;
    case TShape::Swap:
      stack.push_back(operands[0]);
      stack.push_back(operands[1]);
      continue;
    case TShape::Drop:
      stack.push_back(operands[1]);
      continue;
    default:
      break;
    }
    TNode n{static_cast<int>(t), opcode, form.Strength, false, operands, 0};
    std::uint64_t length = symbolOf(n).size();
    for (int k = 0; k < form.Operands; ++k)
      length = add(length, nodes[static_cast<std::size_t>(operands[static_cast<std::size_t>(k)])].Length + 4);
    n.Length = length;
    if (length > limit) return out;
    nodes.push_back(n);
    stack.push_back(static_cast<int>(nodes.size() - 1));
  }
  if (stack.size() != 1) return out;

  // Written from the root with a stack of things to write: a node (with or
  // without parentheses) or a piece of text, marked with its token or not.
  struct TPiece {
    int Node;              // >= 0: a node to write
    bool Parenthesised;    // for a node
    std::string_view Text; // otherwise
    int Token;             // the token Text shows, or -1
  };
  out.TokenOffset.assign(tokens.size(), -1);
  out.TokenLength.assign(tokens.size(), 0);
  std::string& text = out.Text;
  text.reserve(nodes[static_cast<std::size_t>(stack.back())].Length);
  std::vector<TPiece> todo{{stack.back(), false, {}, -1}};
  const auto node = [&](int i, bool parenthesised) { return TPiece{i, parenthesised, {}, -1}; };
  const auto piece = [](std::string_view s, int token = -1) { return TPiece{-1, false, s, token}; };
  while (!todo.empty()) {
    const TPiece p = todo.back();
    todo.pop_back();
    if (p.Node < 0) {
      if (p.Token >= 0 && out.TokenOffset[static_cast<std::size_t>(p.Token)] < 0) {
        // The symbol without its blanks; the root's "^" alone.
        const std::size_t first = p.Text.find_first_not_of(' ');
        std::size_t length = p.Text.find_last_not_of(' ') + 1 - first;
        if (p.Text == kForms[43].Symbol) length = 1;
        out.TokenOffset[static_cast<std::size_t>(p.Token)] = static_cast<int>(text.size() + first);
        out.TokenLength[static_cast<std::size_t>(p.Token)] = static_cast<int>(length);
      }
      text += p.Text;
      continue;
    }
    const TNode& n = nodes[static_cast<std::size_t>(p.Node)];
    // Pieces pushed in reverse order of writing.
    if (p.Parenthesised) todo.push_back(piece(")"));
    if (n.Opcode == 0) {
      todo.push_back(piece(symbolOf(n), n.Token));
    } else {
      const TOpcodeForm& f = kForms[static_cast<std::size_t>(n.Opcode)];
      const auto& c = n.Children;
      const auto operand = [&](int k) -> const TNode& { return nodes[static_cast<std::size_t>(c[k])]; };
      switch (f.Shape) {
      case TShape::Prefix:
        todo.push_back(node(c[0], NeedsParentheses(operand(0), Sign, false, true)));
        todo.push_back(piece(f.Symbol, n.Token));
        break;
      case TShape::Postfix:
        todo.push_back(piece(f.Symbol, n.Token));
        todo.push_back(
            node(c[0], NeedsParentheses(operand(0), Factorial, false, false) || operand(0).Strength == Factorial));
        break;
      case TShape::Infix: {
        const bool right = f.Strength == Power;
        todo.push_back(node(c[1], NeedsParentheses(operand(1), f.Strength, true, right)));
        todo.push_back(piece(f.Symbol, n.Token));
        todo.push_back(node(c[0], NeedsParentheses(operand(0), f.Strength, false, right)));
        break;
      }
      case TShape::Root:
        todo.push_back(piece(")"));
        todo.push_back(node(c[1], NeedsParentheses(operand(1), Product, true, false)));
        todo.push_back(piece(f.Symbol, n.Token));
        todo.push_back(node(c[0], NeedsParentheses(operand(0), Power, false, true)));
        break;
      default: // Call
        todo.push_back(piece(")"));
        for (int k = f.Operands - 1; k >= 0; --k) {
          todo.push_back(node(c[k], false));
          if (k > 0) todo.push_back(piece(", "));
        }
        todo.push_back(piece("("));
        todo.push_back(piece(symbolOf(n), n.Token));
        break;
      }
    }
    if (p.Parenthesised) todo.push_back(piece("("));
  }
  return out;
}

} // namespace polonaise
