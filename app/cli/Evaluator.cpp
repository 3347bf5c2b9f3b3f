/*
 * Turns expression texts into compiled engines, and texts of values into results or error
 * messages. Job::Prepare converts the expressions and names to Latin-1 and proves by a trial
 * compilation that each expression is usable; only then may an Evaluator be built on the Job, and
 * it compiles the same texts again into engines of its own. For each row a caller binds the values
 * with BindRow or BindValue, then calls Run once per expression. The floating point faults caught
 * here and the errors recorded by an engine both end as text for the caller, with a false return
 * or a non-empty message.
 */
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

using frontend::Diagnostic;
using frontend::Place;
using frontend::PlaceKind;

namespace {

// The same four characters as kValueBreaks, which ToLatin1 is given for the same rows: change both
// together.
bool IsBlank(char c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

} // namespace

void FormatResult(polonaise::TExtended value, const Format& format, std::string& out) {
  frontend::WriteNumber(value, format.digits, format.decimalComma, out);
}

std::string ValueErrorText(Place place) { return Diagnostic::Error(5, std::move(place)).Text(); }

std::string MemoryErrorText(std::size_t bytes, bool record) { return Diagnostic::TooLong(bytes, record).Text(); }

std::string DecimalCommaHint(std::string_view token, const Format& format) {
  polonaise::TExtended value;
  // Three cases give no hint: the option is already on, the token has no comma, or it is no number
  // even when read with a decimal comma. Only a token such as "1,5" passes, because the trial read
  // with the comma allowed succeeds.
  if (format.decimalComma || token.find(',') == std::string_view::npos || !frontend::TryReadValue(token, true, value))
    return {};
  return frontend::Suggestion(token, "--decimal-comma");
}

namespace {

// What to do about a compile error at a token: the option of the extended
// language for one of its words, the decimal comma for a number written
// with one, or the keyword one slip away.
std::string CompileHint(const TPolonaise_inverse& engine, std::string_view latin1Token, std::string_view token,
                        const Format& format) {
  // Only error code 1 at a token can get a hint; for other codes or places the message stands
  // alone.
  if (engine.ErrorCode() != 1 || engine.ErrorPlace() != TPolonaise_inverse::TErrorPlace::Token) return {};
  // The order decides which hint wins: a word of the extended language is named before the decimal
  // comma is tried, and a similar keyword comes last.
  if (!format.extended && TPolonaise_inverse::KeywordIndex(latin1Token, TPolonaise_inverse::TLanguage::Extended) >= 0)
    return frontend::Suggestion(token, "--etendu");
  if (std::string hint = DecimalCommaHint(token, format); !hint.empty()) return hint;
  if (const std::string word = frontend::CloseKeyword(latin1Token, format.Language()); !word.empty())
    return frontend::Suggestion(token, word);
  return {};
}

} // namespace

std::string Job::Prepare(const std::vector<std::string>& expressions, const std::string& names, const Format& format,
                         const std::vector<std::string>& labels) {
  // The format and labels are stored first because the error returns below already use them,
  // through Prefix and Language().
  FFormat = format;
  FLabels = labels;
  if (auto error = frontend::ToLatin1(names, PlaceKind::Name, FNames)) return error->Text();
  FVariableCount = polonaise::CountTokens(FNames);
  // Sized before the first check because Prefix looks at the number of expressions: with three of
  // them, a failure in the first must already read "expression 1 : ".
  FExpressions.resize(expressions.size());
  FTokens.clear();
  for (std::size_t i = 0; i < expressions.size(); ++i) {
    if (auto error = frontend::FindNul(expressions[i], {})) return Prefix(i) + error->Text();
    if (auto error = frontend::ToLatin1(expressions[i], PlaceKind::Token, FExpressions[i]))
      return Prefix(i) + error->Text();
    // Taken from the UTF-8 input and before CommaConstants changes the Latin-1 copy, so that
    // messages quote "1,5" as it was typed.
    FTokens.emplace_back(expressions[i]);
    // Needs FNames, filled above: a token that is also a variable name must keep its comma.
    if (FFormat.decimalComma) CommaConstants(FExpressions[i]);
  }
  // A second pass, so a text that cannot be converted is reported before a compile error, even
  // when the compile error is in an earlier expression.
  for (std::size_t i = 0; i < FExpressions.size(); ++i) {
    // This engine serves only as a test and is dropped. It gets the same raise level and language
    // as the engines of the Evaluator constructor; if the two differed, an expression accepted
    // here could fail there, where the result of Compile is not looked at.
    TPolonaise_inverse engine;
    engine.FRaiseLevel = 0;
    engine.SetLanguage(FFormat.Language());
    try {
      if (!engine.Compile(FExpressions[i], FNames)) {
        Diagnostic d = Diagnostic::Recorded(engine, FTokens[i]);
        const int at = engine.ErrorIndex();
        polonaise::TokenReader reader(FExpressions[i]);
        std::string_view latin1Token;
        // Steps to the token numbered `at`, from 0. With at = 2, Next runs three times and the
        // loop stops with k = 2, leaving the third token in latin1Token.
        for (int k = 0; reader.Next(latin1Token) && k < at; ++k) {
        }
        d.WithHint(CompileHint(engine, latin1Token, FTokens[i][at], FFormat));
        return Prefix(i) + d.Text();
      }
    } catch (const FloatingPointFault& fault) {
      return Prefix(i) + Diagnostic::CompileFault(engine, fault.kind(), FTokens[i]).Text();
    }
  }
  return {};
}

// Rewrites its argument in place: "x 1,5 +" becomes "x 1.5 +". A token is changed only if it has a
// comma, matches no variable name and reads as a number with a decimal comma; others stay as they
// are.
void Job::CommaConstants(std::string& latin1) const {
  // The same length: every token keeps its place.
  polonaise::TokenReader reader(latin1);
  for (std::string_view token; reader.Next(token);) {
    if (token.find(',') == std::string_view::npos) continue;
    bool name = false;
    polonaise::TokenReader names(FNames);
    for (std::string_view n; !name && names.Next(n);) name = polonaise::SameText(n, token);
    polonaise::TExtended value;
    if (name || !frontend::TryReadValue(token, true, value)) continue;
    // The reader stands just after the token, so its start is found by going back its length: in
    // "x 1,5 +" the position is 5 after "1,5", and 5 - 3 = 2.
    const std::size_t start = reader.Position() - token.size();
    std::replace(latin1.begin() + static_cast<std::ptrdiff_t>(start),
                 latin1.begin() + static_cast<std::ptrdiff_t>(start + token.size()), ',', '.');
  }
}

std::string ExpressionPrefix(const std::vector<std::string>& labels, std::size_t i, std::size_t count) {
  // An index past the end of the labels and an empty label are treated alike: both fall back to
  // the number, counted from 1.
  if (i < labels.size() && !labels[i].empty()) return labels[i] + " : ";
  return count > 1 ? "expression " + std::to_string(i + 1) + " : " : "";
}

std::string Job::Prefix(std::size_t i) const { return ExpressionPrefix(FLabels, i, FExpressions.size()); }

// Keeps a reference to the job, which must therefore outlive the evaluator and not be prepared
// again while it is in use. The engines are in the order of the expressions, so index i means the
// same in both.
Evaluator::Evaluator(const Job& job) : FJob(job) {
  for (std::size_t i = 0; i < job.ExpressionCount(); ++i) {
    auto engine = std::make_unique<TPolonaise_inverse>();
    engine->FRaiseLevel = 0;
    engine->SetLanguage(job.Formatting().Language());
    engine->Compile(job.Expression(i), job.Names()); // known to compile
    FEngines.push_back(std::move(engine));
  }
}

// Reads the values straight into the first engine and copies them to the others once the whole row
// is good. It needs at least one expression. After a false return the first engine may already
// hold some of the new values, so the row must not be run.
bool Evaluator::BindRow(std::string_view row, std::string& error) {
  const std::size_t n = FJob.VariableCount();
  const bool comma = FJob.Formatting().decimalComma;
  std::span<polonaise::TExtended> values = FEngines[0]->BindValues();
  // failed = n stands for "no failure", as real indices are below n.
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
    // Values past the n-th, or after the first bad one, are counted but not read. For two
    // variables, "1 x 3" gives failed = 1 and count = 3, and the message is then about the number
    // of values, since count is tested before failed.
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
  // These searches run only for a row that did not bind. A NUL is looked for first, then a wrong
  // encoding, then a wrong count, and last the value that could not be read.
  if (const std::size_t nul = row.find('\0'); nul != std::string_view::npos) {
    // The value that holds it, counted as the values are.
    int index = -1;
    // Counts the starts of values up to the NUL. In "1 2" followed by a NUL, values start at 0 and
    // 2, so index ends at 1, the second value counted from 0.
    for (std::size_t i = 0; i <= nul; ++i)
      if (!IsBlank(row[i]) && (i == 0 || IsBlank(row[i - 1]))) ++index;
    // Widened to the blanks on both sides, so that the message quotes the whole value.
    std::size_t start = nul, end = nul;
    while (start > 0 && !IsBlank(row[start - 1])) --start;
    while (end < row.size() && !IsBlank(row[end])) ++end;
    error = frontend::FindNul(row, Place::Value(index, frontend::Excerpt(row.substr(start, end - start))))->Text();
  } else if (auto encoding = frontend::ToLatin1(row, PlaceKind::Value, FScratch, kValueBreaks)) {
    error = encoding->Text();
  } else if (count != n) {
    error = ValueErrorText(Place::ValueCount(count, n));
  } else {
    // Here count equals n, so failed is a real index below n: a row with the right count and no
    // failure has already returned.
    const Place place = Place::Value(static_cast<int>(failed), frontend::Excerpt(failedToken));
    error = overflow ? Diagnostic::Fault(FloatingPointFault::Kind::Overflow, place).Text()
                     : Diagnostic::Error(5, place).WithHint(DecimalCommaHint(failedToken, FJob.Formatting())).Text();
  }
  return false;
}

// Reads into a local first and then stores the value in slot i of every engine, so a text that
// cannot be read leaves the earlier value in place. The index i must be below the variable count;
// it is not checked here.
bool Evaluator::BindValue(std::size_t i, std::string_view text, std::string_view position, std::string& error) {
  polonaise::TExtended value;
  try {
    if (frontend::ReadValue(text, FJob.Formatting().decimalComma, value) == 0) {
      for (auto& engine : FEngines) engine->BindValues()[i] = value;
      return true;
    }
  } catch (const FloatingPointFault& fault) {
    error =
        Diagnostic::Fault(fault.kind(), Place::Other(std::string(position) + " : " + frontend::Excerpt(text))).Text();
    return false;
  }
  const Place place = Place::Other(std::string(position) + " : " + frontend::Excerpt(text));
  if (auto nul = frontend::FindNul(text, place)) {
    error = nul->Text();
  } else if (auto encoding = frontend::ToLatin1(text, PlaceKind::Value, FScratch, kValueBreaks)) {
    error = encoding->WithPlace(place).Text(); // at the column, not at a value of a row
  } else {
    error = Diagnostic::Error(5, place).WithHint(DecimalCommaHint(text, FJob.Formatting())).Text();
  }
  return false;
}

// Runs one engine on the values last bound. On true, cell was passed to FormatResult; on false it
// has been replaced by the message, which the caller can write in place of the result.
bool Evaluator::Run(std::size_t i, std::string& cell) {
  TPolonaise_inverse& engine = *FEngines[i];
  try {
    const polonaise::TExtended result = engine.Run();
    if (!engine.FError) {
      FormatResult(result, FJob.Formatting(), cell);
      return true;
    }
    // The message is built before SetError(0), since it is drawn from the error the engine still
    // records.
    cell = Diagnostic::Recorded(engine, FJob.Tokens(i)).Text();
    engine.SetError(0); // the program stays; the next row starts clean
    return false;
  } catch (const FloatingPointFault& fault) {
    cell = Diagnostic::RunFault(engine, fault.kind(), FJob.Tokens(i)).Text();
    return false;
  }
}

} // namespace cli
