// The compiler: expression text to step list, operand references and constants.
#include <polonaise/Polonaise_inverse.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include <polonaise/NumberText.h>
#include <polonaise/StringListUtil.h>

#include "engine/EngineImpl.h"
#include "engine/ExtendedWords.h"
#include "engine/FoldedIndex.h"
#include "engine/NativeCode.h"
#include "numeric/FpuEnvironment.h"
#include "numeric/FpuFlags.h"

namespace polonaise {

namespace {

// The variable names: a few are compared in turn, more are looked up by
// their hash; the first name of a given text wins, as with IndexOf.
class TNames {
public:
  explicit TNames(const std::string& VariableNames) {
    TokenReader reader(VariableNames);
    for (std::string_view name; reader.Next(name);) {
      if (FCount < kFew) FFew[FCount] = name;
      ++FCount;
    }
    if (FCount <= kFew) return;
    FIndex.emplace(FCount);
    reader = TokenReader(VariableNames);
    std::string_view name;
    for (int i = 0; reader.Next(name); ++i) FIndex->FindOrInsert(name, i);
  }
  std::size_t Count() const noexcept { return FCount; }
  bool Hashed() const noexcept { return FIndex.has_value(); }
  const FoldedIndex& Index() const noexcept { return *FIndex; }
  // The index of the name equal to Token, or -1; Hash is Token's (read only
  // when the names are hashed).
  int Find(std::string_view Token, std::uint32_t Hash) const noexcept {
    if (FIndex) return FIndex->Find(Token, Hash);
    for (std::size_t i = 0; i < FCount; ++i) // (lengths compared first: most differ)
      if (FFew[i].size() == Token.size() && SameText(FFew[i], Token)) return static_cast<int>(i);
    return -1;
  }

private:
  static constexpr std::size_t kFew = 8;
  std::array<std::string_view, kFew> FFew; // (the first FCount; left unset, as the others are never read)
  std::size_t FCount = 0;
  std::optional<FoldedIndex> FIndex;
};

// The constants: those of a short expression are compared in turn, more are
// looked up by their hash in an index that each thread keeps from one Compile
// to the next, of whatever engine, and empties for each: an engine made for
// one expression then writes no fresh memory for it. The first constant of a
// given text wins.
class TConstants {
public:
  static constexpr std::size_t kFewTokens = 24; // an expression of that many tokens at most pushes that many

  explicit TConstants(std::size_t TokenCount) {
    if (TokenCount <= kFewTokens) return;
    const std::size_t expected = (TokenCount + 1) / 2; // as many as a valid program pushes
    std::unique_ptr<FoldedIndex>& kept = Kept();
    if (kept)
      kept->Reset(expected);
    else
      kept = std::make_unique<FoldedIndex>(expected);
    FIndex = kept.get();
  }
  // A very large index is given back (it keeps its keys' memory too).
  ~TConstants() {
    if (FIndex && FIndex->SlotCount() > kKeptSlots) Kept().reset();
  }
  TConstants(const TConstants&) = delete;
  TConstants& operator=(const TConstants&) = delete;

  bool Hashed() const noexcept { return FIndex != nullptr; }
  void Prefetch(std::uint32_t Hash) const noexcept { FIndex->Prefetch(Hash); }
  // The value of the constant equal to Key, or -1 when Key was inserted with
  // Value; Hash is Key's (read only when the constants are hashed).
  int FindOrInsert(std::string_view Key, std::uint32_t Hash, int Value) {
    if (FIndex) return FIndex->FindOrInsert(Key, Hash, Value);
    for (std::size_t i = 0; i < FCount; ++i)
      if (FFew[i].text.size() == Key.size() && SameText(FFew[i].text, Key)) return FFew[i].value;
    FFew[FCount++] = {Key, Value};
    return -1;
  }

private:
  static constexpr std::size_t kKeptSlots = std::size_t{1} << 17; // 1 MiB of slots, for 65,536 constants
  static std::unique_ptr<FoldedIndex>& Kept() noexcept {
    thread_local std::unique_ptr<FoldedIndex> index;
    return index;
  }
  struct Entry {
    std::string_view text;
    int value;
  };
  FoldedIndex* FIndex = nullptr;
  std::array<Entry, kFewTokens> FFew; // (the first FCount; left unset, as the others are never read)
  std::size_t FCount = 0;
};

// Whether TextToExtended reads Token without the floating-point unit: up to
// 19 digits and nothing else.
bool IsPlainInteger(std::string_view Token) noexcept {
  if (Token.empty() || Token.size() > 19) return false;
  for (const char c : Token)
    if (c < '0' || c > '9') return false;
  return true;
}

// A token read ahead: its keyword or word (-1: none), the name it is (-1:
// none, or a keyword of the standard language, which no name hides) and,
// unless either settles it, its hash.
struct TToken {
  std::string_view text;
  int keyword;
  int name;
  std::uint32_t hash;
};

// The tokens of a text, read a few ahead of their use, the slots of those
// that must be looked up by hash asked for early: the lookups in a large
// index then do not wait for memory one after the other.
class TokensAhead {
public:
  TokensAhead(std::string_view Text, const TNames& Names, const TConstants& Constants) noexcept
      : FReader(Text), FNames(Names), FConstants(Constants) {}

  // The next token, valid until the next call (a pointer: copying the
  // entry just written would wait for the stores to reach memory).
  const TToken* Next() noexcept {
    for (std::string_view next; FCount < kDistance && FReader.Next(next); ++FCount) {
      TToken& t = FTokens[(FHead + FCount) % kDistance];
      t = {next, TEngineImpl::AnyKeywordIndex(next), -1, 0};
      if (t.keyword >= 1 && t.keyword < TPolonaise_inverse::KeywordCount) continue;
      if (FNames.Hashed()) {
        t.hash = FoldedIndex::Hash(next);
        FNames.Index().Prefetch(t.hash);
      }
      t.name = FNames.Find(next, t.hash);
      if (t.name >= 0 || !FConstants.Hashed()) continue;
      if (!FNames.Hashed()) t.hash = FoldedIndex::Hash(next);
      FConstants.Prefetch(t.hash);
    }
    if (FCount == 0) return nullptr;
    const TToken* const token = &FTokens[FHead];
    FHead = (FHead + 1) % kDistance;
    --FCount;
    return token;
  }

private:
  static constexpr std::size_t kDistance = 8;
  TokenReader FReader;
  const TNames& FNames;
  const TConstants& FConstants;
  std::array<TToken, kDistance> FTokens; // (the FCount from FHead on; left unset)
  std::size_t FHead = 0, FCount = 0;
};

} // namespace

void TEngineImpl::ResetProgram(TPolonaise_inverse& e) noexcept {
  e.FStack.resize(1);
  e.FFused.clear();
  e.FNative.reset();
  e.FNativeCountdown = 0;
  e.FPureCode = nullptr;
  e.FPureWidth = SIZE_MAX;
  e.FOpcodes.clear();
  e.FConstants.clear();
  e.FOperandRefs.clear();
  e.FExtendedSteps = false;
}

bool TPolonaise_inverse::Compile(const std::string& Expression, const std::string& VariableNames) {
  // Compiling touches the floating-point unit only to read a constant other
  // than a plain integer (whose bits are written directly); everything after
  // (copies, exact conversions to double, comparisons of such values) raises
  // no flag. The environment, which costs more than a short expression's
  // compilation, is put in place at the first such constant, and the
  // caller's given back when Compile ends.
  std::optional<fpu::Environment> environment;
  FRunnable = false; // until the whole program is built, whatever ends Compile
  FPureCode = nullptr;
  FPureWidth = SIZE_MAX;
  SetError(0);
  try {
    if (!TEngineImpl::Translate(*this, Expression, VariableNames, environment)) {
      TEngineImpl::ResetProgram(*this);
      return false;
    }
    TEngineImpl::BuildFusedProgram(*this);
    TEngineImpl::ScheduleNativeProgram(*this);
  } catch (const Erreur_Polonaise_inverse&) {
    throw; // a raised compile error: recorded, the arrays at their working sizes
  } catch (const FloatingPointFault&) {
    // A constant beyond the extended range is no readable number: recorded
    // as such (without raising: the fault is what leaves), nothing to run.
    TEngineImpl::Abandon(*this, 1, TErrorPlace::Token, FPC - 1);
    throw;
  } catch (...) {
    TEngineImpl::Abandon(*this, 3, TErrorPlace::None, -1); // out of memory, say: as if never compiled
    throw;
  }
  FRunnable = true;
  TEngineImpl::ChooseRunPath(*this);
  return true;
}

// A Compile ended by an exception other than its own error: the record says
// so without raising (the exception is on its way out), and no part of the
// program is left to run. Code 3 with the type "Utilisateur" is the record
// of an engine that has never compiled.
void TEngineImpl::Abandon(TPolonaise_inverse& e, int Code, TErrorPlace Place, int Index) noexcept {
  e.FError = true;
  e.FErrorCode = Code;
  e.FErrorType = Code == 3 ? 1 : 6;
  e.FErrorPlace = Place;
  e.FErrorIndex = Index;
  e.FPC = MaxInt;
  ResetProgram(e);
}

// The step list, operand references and constant pool of Expression; false
// (with the error recorded) when it does not compile.
bool TEngineImpl::Translate(TPolonaise_inverse& e, const std::string& Expression, const std::string& VariableNames,
                            std::optional<fpu::Environment>& Environment) {
  e.FFused.clear();
  e.FNative.reset(); // the machine code of the last program is freed here
  e.FNativeCountdown = 0;
  const std::size_t tokenCount = CountTokens(Expression);
  // Names and constants are looked up on case-folded text; the first name or
  // constant of a given text wins, as with IndexOf.
  const TNames names(VariableNames);
  const std::size_t nameCount = names.Count();
  TConstants constants(tokenCount);

  // The stack is not touched while compiling, and the pool and the references
  // fill in order, so they grow to their final sizes only; a raised error
  // leaves the sizes they would start with, one per token (as the step list).
  e.FValues.resize(nameCount);
  e.FOpcodes.resize(tokenCount);
  // (a valid program pushes at most half its tokens and one)
  e.FOperandRefs.clear();
  e.FOperandRefs.reserve((tokenCount + 1) / 2);
  e.FConstants.assign(1, 0.0L); // index 0 of the pool is reserved
  e.FConstants.reserve((tokenCount + 1) / 2 + 1);
  e.FPC = e.FTop = e.FOperandPos = 0;
  e.FExtendedSteps = false;
  int greatestDepth = 0;

  try {
    TokensAhead reader(Expression, names, constants);
    while (const TToken* const t = reader.Next()) {
      const std::string_view token = t->text;
      int k = t->keyword;
      // A word of the extended language, when it is read and no name; its
      // constants push as numbers do.
      const extended::TWordArity* word = nullptr;
      if (k >= KeywordCount) {
        if (e.FLanguage == TLanguage::Extended && t->name < 0) word = &extended::kArity[k - KeywordCount];
        if (!word || word->constant) k = -1;
      }
      if (k >= 1) {
        if (e.FOperandPos == 0) {
          SetErrorAt(e, 2, TErrorPlace::Token, e.FPC);
          break;
        }
        if (!word) {
          if (k > LastOneOperandKeyword) --e.FTop;
        } else {
          // The stack never empties: what a word takes beyond the top must be there.
          e.FTop = e.FTop >= word->takes ? e.FTop + word->leaves - word->takes : 0;
          if (e.FTop > greatestDepth) greatestDepth = e.FTop;
        }
        if (e.FTop == 0) {
          SetErrorAt(e, 3, TErrorPlace::Token, e.FPC);
          break;
        }
        e.FOpcodes[e.FPC++] = k;
        e.FExtendedSteps = e.FExtendedSteps || word;
        continue;
      }
      if (++e.FTop > greatestDepth) greatestDepth = e.FTop;
      e.FOpcodes[e.FPC++] = 0;
      if (const int v = word ? -1 : t->name; v >= 0) {
        e.FOperandRefs.push_back(v);
        ++e.FOperandPos;
        continue;
      }
      const int constantCount = static_cast<int>(e.FConstants.size());
      int j = constants.FindOrInsert(token, t->hash, constantCount);
      if (j < 0) {
        j = constantCount;
        // (read into its place: a copy would wait for the 80-bit store)
        if (word)
          e.FConstants.push_back(word->value);
        else
          e.FConstants.emplace_back();
        if (!word && !Environment && !IsPlainInteger(token)) Environment.emplace();
        if (!word && TextToExtended(token, e.FConstants.back()) != 0) {
          SetErrorAt(e, 1, TErrorPlace::Token, e.FPC - 1);
          break;
        }
      }
      e.FOperandRefs.push_back(-j);
      ++e.FOperandPos;
    }
    // The balance at the end raises, like any error above, with the working
    // sizes (never with those of an earlier program).
    if (!e.FError) {
      if (e.FTop < 1) SetErrorAt(e, 3, TErrorPlace::ExpressionEnd, e.FPC);
      if (e.FTop > 1) SetErrorAt(e, 4, TErrorPlace::ExpressionEnd, e.FPC);
    }
  } catch (const Erreur_Polonaise_inverse&) {
    e.FOperandRefs.resize(tokenCount);
    e.FStack.resize(tokenCount + 1);
    e.FConstants.resize(tokenCount + 1);
    throw;
  }
  if (e.FError) return false;
  e.FStack.resize(greatestDepth);
  e.FOpcodes.resize(e.FPC);
  return true;
}

} // namespace polonaise
