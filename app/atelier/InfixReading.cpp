/*
 * Gets the infix text from the library, restores the number format the user typed, then renders it
 * as rich text. ReadInfix first rewrites comma constants for the engine and afterwards puts the
 * typed forms back at the offsets the library reports. Each of these replacements keeps the length
 * of the text, since TokenOffset and TokenLength would otherwise no longer point at the right
 * characters. InfixHtml relies on the resulting Mark to choose which part to show.
 */
#include "InfixReading.h"

#include <algorithm>

#include <polonaise/Infix.h>
#include <polonaise/Polonaise_inverse.h>
#include <polonaise/StringListUtil.h>

namespace atelier {

TInfixReading ReadInfix(const QString& expressionText, const QString& namesText, const TTokenClassifier& classifier,
                        int failingToken) {
  // The engine reads up to the first NUL.
  const auto read = [](const QString& text) {
    const qsizetype end = text.indexOf(QChar(u'\0'));
    return end < 0 ? text : text.left(end);
  };
  std::string expression, names;
  qsizetype bad = 0;
  // A text that cannot be converted to Latin-1 gives an empty reading with no mark.
  if (!ToLatin1(read(expressionText), expression, bad) || !ToLatin1(read(namesText), names, bad)) return {};
  std::vector<std::pair<std::size_t, std::string>> typed; // constants typed with a comma: token, text
  if (classifier.DecimalComma()) {
    polonaise::TokenReader reader(expression);
    std::size_t index = 0;
    // The index advances for skipped tokens too, so it matches the token numbers used by
    // TokenOffset.
    for (std::string_view token; reader.Next(token); ++index) {
      if (token.find(',') == std::string_view::npos || classifier.IsName(QString::fromLatin1(token))) continue;
      const std::string number = classifier.EngineNumber(std::string(token));
      typed.emplace_back(index, std::string(token));
      // Overwrites the token where it stands. In "1,5 2 +" the reader is at 3 after "1,5", and 3 -
      // 3 gives its start, 0.
      std::copy(number.begin(), number.end(), expression.begin() + (reader.Position() - token.size()));
    }
  }
  polonaise::TInfix infix =
      polonaise::Infix(expression, names,
                       classifier.Extended() ? polonaise::TPolonaise_inverse::TLanguage::Extended
                                             : polonaise::TPolonaise_inverse::TLanguage::Standard);
  if (infix.Text.empty()) return {};
  // A constant shows as it was typed, with its comma (the same length); and
  // every copy of it (dup) too, unless a name could hold a point.
  for (const auto& [token, text] : typed) {
    // Negative when the token has no place of its own in the infix text.
    const int at = infix.TokenOffset[token];
    if (at >= 0) std::copy(text.begin(), text.end(), infix.Text.begin() + at);
  }
  if (classifier.DecimalComma()) {
    if (names.find('.') == std::string::npos) std::replace(infix.Text.begin(), infix.Text.end(), '.', ',');
    // The operands of a function apart with "; ", as "min(1,5; 2)": the same length.
    for (std::size_t at = infix.Text.find(", "); at != std::string::npos; at = infix.Text.find(", ", at + 2))
      infix.Text[at] = ';';
  }
  TInfixReading reading;
  reading.Text = QString::fromLatin1(infix.Text.data(), static_cast<qsizetype>(infix.Text.size()));
  // A token number outside the table, or one with no place in the text, leaves Mark at -1.
  if (failingToken >= 0 && static_cast<std::size_t>(failingToken) < infix.TokenOffset.size() &&
      infix.TokenOffset[static_cast<std::size_t>(failingToken)] >= 0) {
    reading.Mark = infix.TokenOffset[static_cast<std::size_t>(failingToken)];
    reading.MarkLength = infix.TokenLength[static_cast<std::size_t>(failingToken)];
  }
  return reading;
}

QString InfixHtml(const TInfixReading& reading, const QString& colour, qsizetype length) {
  const QString& text = reading.Text;
  qsizetype from = 0, to = text.size();
  if (text.size() > length) {
    // The part around the mark, or the start.
    from = reading.Mark < 0 ? 0 : std::clamp<qsizetype>(reading.Mark - length / 2, 0, text.size() - length);
    to = from + length;
  }
  // Escapes after cutting: offsets count plain characters, and "<" grows to four once escaped.
  const auto escaped = [&](qsizetype a, qsizetype b) { return text.mid(a, b - a).toHtmlEscaped(); };
  QString html = from > 0 ? QStringLiteral("… ") : QString();
  // False for a Mark of -1, and for a token that runs past the cut, which then shows without
  // emphasis.
  if (reading.Mark >= from && reading.Mark + reading.MarkLength <= to) {
    const qsizetype end = reading.Mark + reading.MarkLength;
    html += escaped(from, reading.Mark) +
            QStringLiteral("<span style=\"color:%1; text-decoration:underline; font-weight:bold\">%2</span>")
                .arg(colour, escaped(reading.Mark, end)) +
            escaped(end, to);
  } else {
    html += escaped(from, to);
  }
  if (to < text.size()) html += QStringLiteral(" …");
  return html;
}

} // namespace atelier
