// The compiler: expression text to step list, operand references and constants.
#include <polonaise/Polonaise_inverse.h>

#include <array>
#include <cstdint>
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

// The tokens of a text, read and hashed a few ahead of their use, their slots
// in the indexes asked for early: the lookups in a large index then do not
// wait for memory one after the other.
class TokensAhead {
public:
  TokensAhead(std::string_view Text, const FoldedIndex& First, const FoldedIndex& Second) noexcept
      : FReader(Text), FFirst(First), FSecond(Second) {}

  bool Next(std::string_view& Token, std::uint32_t& Hash) noexcept {
    for (std::string_view next; FCount < kDistance && FReader.Next(next); ++FCount) {
      const std::size_t i = (FHead + FCount) % kDistance;
      FTokens[i] = next;
      FHashes[i] = FoldedIndex::Hash(next);
      FFirst.Prefetch(FHashes[i]);
      FSecond.Prefetch(FHashes[i]);
    }
    if (FCount == 0) return false;
    Token = FTokens[FHead];
    Hash = FHashes[FHead];
    FHead = (FHead + 1) % kDistance;
    --FCount;
    return true;
  }

private:
  static constexpr std::size_t kDistance = 8;
  TokenReader FReader;
  const FoldedIndex& FFirst;
  const FoldedIndex& FSecond;
  std::array<std::string_view, kDistance> FTokens{};
  std::array<std::uint32_t, kDistance> FHashes{};
  std::size_t FHead = 0, FCount = 0;
};

} // namespace

void TEngineImpl::ResetProgram(TPolonaise_inverse& e) noexcept {
  e.FStack.resize(1);
  e.FFused.clear();
  e.FNative.reset();
  e.FNativeCountdown = 0;
  e.FPureCode = nullptr;
  e.FOpcodes.clear();
  e.FConstants.clear();
  e.FOperandRefs.clear();
  e.FExtendedSteps = false;
}

bool TPolonaise_inverse::Compile(const std::string& Expression, const std::string& VariableNames) {
  const fpu::Environment environment;
  FRunnable = false; // until the whole program is built, whatever ends Compile
  FPureCode = nullptr;
  SetError(0);
  try {
    if (!TEngineImpl::Translate(*this, Expression, VariableNames)) {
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
bool TEngineImpl::Translate(TPolonaise_inverse& e, const std::string& Expression, const std::string& VariableNames) {
  e.FFused.clear();
  e.FNative.reset(); // the machine code of the last program is freed here
  e.FNativeCountdown = 0;
  const std::size_t tokenCount = CountTokens(Expression);
  const std::size_t nameCount = CountTokens(VariableNames);
  // Names, keywords and constants are looked up by hashing on case-folded
  // text; the first name or constant of a given text wins, as with IndexOf.
  FoldedIndex names(nameCount);
  {
    TokenReader reader(VariableNames);
    std::string_view name;
    for (int i = 0; reader.Next(name); ++i) names.FindOrInsert(name, i);
  }
  FoldedIndex constants((tokenCount + 1) / 2); // room for as many constants as a valid program pushes

  // The stack is not touched while compiling, and the pool and the references
  // fill in order, so they grow to their final sizes only; a raised error
  // leaves the sizes they would start with, one per token (as the step list).
  e.FValues.resize(nameCount);
  e.FOpcodes.resize(tokenCount);
  e.FOperandRefs.clear();
  e.FOperandRefs.reserve(tokenCount);
  e.FConstants.assign(1, 0.0L); // index 0 of the pool is reserved
  e.FConstants.reserve(tokenCount + 1);
  e.FPC = e.FTop = e.FOperandPos = 0;
  e.FExtendedSteps = false;
  int greatestDepth = 0;

  try {
    TokensAhead reader(Expression, names, constants);
    std::string_view token;
    std::uint32_t hash;
    while (reader.Next(token, hash)) {
      int k = AnyKeywordIndex(token);
      // A word of the extended language, when it is read and no name; its
      // constants push as numbers do.
      const extended::TWordArity* word = nullptr;
      if (k >= KeywordCount) {
        if (e.FLanguage == TLanguage::Extended && names.Find(token, hash) < 0)
          word = &extended::kArity[k - KeywordCount];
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
      if (const int v = word ? -1 : names.Find(token, hash); v >= 0) {
        e.FOperandRefs.push_back(v);
        ++e.FOperandPos;
        continue;
      }
      const int constantCount = static_cast<int>(e.FConstants.size());
      int j = constants.FindOrInsert(token, hash, constantCount);
      if (j < 0) {
        j = constantCount;
        TExtended value = word ? word->value : 0.0L;
        const bool ok = word || TextToExtended(token, value) == 0;
        e.FConstants.push_back(value);
        if (!ok) {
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
