#include "Evaluator.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include <polonaise/Latin1.h>
#include <polonaise/NumberText.h>
#include <polonaise/StringListUtil.h>

#include "frontend/Numbers.h"

namespace cli {

using polonaise::FloatingPointFault;
using polonaise::TPolonaise_inverse;

const char* const kEncodingError = "Encodage : caract\xC3\xA8re hors Latin-1 dans les valeurs (refus\xC3\xA9)";

namespace {

// The type and message of a value that cannot be read, as the engine words them.
struct ValueTexts {
  std::string type, message;
  ValueTexts() {
    TPolonaise_inverse engine;
    engine.FRaiseLevel = 0;
    engine.SetError(5);
    type = polonaise::Latin1ToUtf8(engine.ErrorTypeText());
    message = polonaise::Latin1ToUtf8(engine.ErrorMessageText());
  }
};
const ValueTexts& Texts() {
  static const ValueTexts texts;
  return texts;
}

bool IsBlank(char c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

} // namespace

std::string Escape(std::string_view utf8) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    unsigned c = static_cast<unsigned char>(utf8[i]);
    if (c == 0xC2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) >= 0x80 &&
        static_cast<unsigned char>(utf8[i + 1]) <= 0x9F) {
      c = static_cast<unsigned char>(utf8[++i]); // a C1 control, U+0080 to U+009F
    } else if (c >= 0x20 && c != 0x7F) {
      out += static_cast<char>(c);
      continue;
    }
    out += "\\x";
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  return out;
}

void FormatResult(long double value, const Format& format, std::string& out) {
  frontend::WriteNumber(value, format.digits, format.decimalComma, out);
}

std::string CountText(std::size_t values, std::size_t variables) {
  return std::to_string(values) + (values > 1 ? " valeurs" : " valeur") + " pour " + std::to_string(variables) +
         (variables > 1 ? " variables" : " variable");
}

std::string ValueErrorText(std::string_view position) {
  const ValueTexts& texts = Texts();
  std::string text = texts.type + " : " + texts.message;
  if (!position.empty()) text.append(" (").append(position).append(")");
  return text;
}

std::string DescribeFault(FloatingPointFault::Kind kind, std::string_view position) {
  std::string text = "Processeur : " + polonaise::Latin1ToUtf8(FloatingPointFault::MessageOf(kind)) + " !";
  if (!position.empty()) text.append(" (").append(position).append(")");
  return text;
}

std::string MemoryErrorText(std::size_t bytes) {
  return "M\xC3\xA9moire : ligne trop longue pour la m\xC3\xA9moire disponible (" + std::to_string(bytes) +
         " octets lus)";
}

std::string Job::Prepare(const std::vector<std::string>& expressions, const std::string& names, const Format& format,
                         const std::vector<std::string>& labels) {
  FFormat = format;
  FLabels = labels;
  if (!polonaise::Utf8ToLatin1(names, FNames))
    return "les noms contiennent un caract\xC3\xA8re hors Latin-1 (refus\xC3\xA9)";
  FVariableCount = polonaise::CountTokens(FNames);
  FExpressions.resize(expressions.size());
  FTokens.assign(expressions.size(), {});
  for (std::size_t i = 0; i < expressions.size(); ++i) {
    if (!polonaise::Utf8ToLatin1(expressions[i], FExpressions[i]))
      return "l'expression contient un caract\xC3\xA8re hors Latin-1 (refus\xC3\xA9)";
  }
  // Token views point into FExpressions, which no longer moves.
  for (std::size_t i = 0; i < FExpressions.size(); ++i) {
    polonaise::TokenReader reader(FExpressions[i]);
    for (std::string_view token; reader.Next(token);) FTokens[i].push_back(token);
  }
  for (std::size_t i = 0; i < FExpressions.size(); ++i) {
    TPolonaise_inverse engine;
    engine.FRaiseLevel = 0;
    engine.SetLanguage(FFormat.Language());
    const std::string prefix = Prefix(i);
    try {
      if (!engine.Compile(FExpressions[i], FNames)) return prefix + DescribeError(engine, *this, i);
    } catch (const FloatingPointFault& fault) {
      // A constant beyond the extended range: name it.
      std::string position;
      for (std::size_t k = 0; k < FTokens[i].size(); ++k) {
        long double v;
        try {
          polonaise::TextToExtended(FTokens[i][k], v);
        } catch (const FloatingPointFault&) {
          position = "jeton " + std::to_string(k + 1) + " : " + TokenText(i, static_cast<int>(k));
          break;
        }
      }
      return prefix + DescribeFault(fault.kind(), position);
    }
  }
  return {};
}

std::string ExpressionPrefix(const std::vector<std::string>& labels, std::size_t i, std::size_t count) {
  if (i < labels.size() && !labels[i].empty()) return labels[i] + " : ";
  return count > 1 ? "expression " + std::to_string(i + 1) + " : " : "";
}

std::string Job::Prefix(std::size_t i) const { return ExpressionPrefix(FLabels, i, FExpressions.size()); }

std::string Job::TokenText(std::size_t i, int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= FTokens[i].size()) return {};
  return Escape(polonaise::Latin1ToUtf8(FTokens[i][static_cast<std::size_t>(index)]));
}

std::string DescribeError(const TPolonaise_inverse& engine, const Job& job, std::size_t i) {
  using Place = TPolonaise_inverse::TErrorPlace;
  std::string text = polonaise::Latin1ToUtf8(engine.ErrorTypeText() + " : " + engine.ErrorMessageText());
  const int index = engine.ErrorIndex();
  switch (engine.ErrorPlace()) {
  case Place::Token:
    text += " (jeton " + std::to_string(index + 1) + " : " + job.TokenText(i, index) + ")";
    break;
  case Place::ExpressionEnd:
    text += " (fin de l'expression)";
    break;
  case Place::Value:
    text += " (valeur " + std::to_string(index + 1) + ")";
    break;
  case Place::ValueCount:
    text += " (" + CountText(static_cast<std::size_t>(index), job.VariableCount()) + ")";
    break;
  case Place::None:
    break;
  }
  return text;
}

Evaluator::Evaluator(const Job& job) : FJob(job) {
  for (std::size_t i = 0; i < job.ExpressionCount(); ++i) {
    auto engine = std::make_unique<TPolonaise_inverse>();
    engine->FRaiseLevel = 0;
    engine->SetLanguage(job.Formatting().Language());
    engine->Compile(job.Expression(i), job.Names()); // known to compile
    FEngines.push_back(std::move(engine));
  }
}

bool Evaluator::BindRow(std::string_view row, std::string& error) {
  const std::size_t n = FJob.VariableCount();
  const bool comma = FJob.Formatting().decimalComma;
  std::span<long double> values = FEngines[0]->BindValues();
  std::size_t count = 0, failed = n;
  std::string_view failedToken;
  bool overflow = false;
  const char* p = row.data();
  const char* const end = p + row.size();
  for (;;) {
    while (p < end && IsBlank(*p)) ++p;
    if (p == end) break;
    const char* start = p;
    while (p < end && !IsBlank(*p)) ++p;
    if (count < n && failed == n) {
      const std::string_view token(start, static_cast<std::size_t>(p - start));
      try {
        if (frontend::ReadValue(token, comma, values[count]) != 0) failed = count;
      } catch (const FloatingPointFault&) {
        failed = count;
        overflow = true;
      }
      if (failed == count) failedToken = token;
    }
    ++count;
  }
  if (count == n && failed == n) {
    for (std::size_t k = 1; k < FEngines.size(); ++k)
      std::copy(values.begin(), values.end(), FEngines[k]->BindValues().begin());
    return true;
  }
  if (!polonaise::Utf8ToLatin1(row, FScratch)) {
    error = kEncodingError;
  } else if (count != n) {
    error = ValueErrorText(CountText(count, n));
  } else {
    const std::string position = "valeur " + std::to_string(failed + 1) + " : " + Escape(failedToken);
    error = overflow ? DescribeFault(FloatingPointFault::Kind::Overflow, position) : ValueErrorText(position);
  }
  return false;
}

bool Evaluator::BindValue(std::size_t i, std::string_view text, std::string_view position, std::string& error) {
  long double value;
  try {
    if (frontend::ReadValue(text, FJob.Formatting().decimalComma, value) == 0) {
      for (auto& engine : FEngines) engine->BindValues()[i] = value;
      return true;
    }
  } catch (const FloatingPointFault& fault) {
    error = DescribeFault(fault.kind(), std::string(position) + " : " + Escape(text));
    return false;
  }
  error = ValueErrorText(std::string(position) + " : " + Escape(text));
  return false;
}

bool Evaluator::Run(std::size_t i, std::string& cell) {
  TPolonaise_inverse& engine = *FEngines[i];
  try {
    const long double result = engine.Run();
    if (!engine.FError) {
      FormatResult(result, FJob.Formatting(), cell);
      return true;
    }
    cell = DescribeError(engine, FJob, i);
    engine.SetError(0); // the program stays; the next row starts clean
    return false;
  } catch (const FloatingPointFault& fault) {
    const int step = engine.PC();
    const std::string token = FJob.TokenText(i, step);
    cell = DescribeFault(fault.kind(),
                         token.empty() ? std::string() : "jeton " + std::to_string(step + 1) + " : " + token);
    return false;
  }
}

} // namespace cli
