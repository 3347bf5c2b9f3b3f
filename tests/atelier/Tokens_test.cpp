// The expression's tokens: cut where the engine cuts, found from a cursor
// position, and classified as the compiler classifies them.
#include <QTest>

#include <polonaise/Latin1.h>
#include <polonaise/Polonaise_inverse.h>
#include <polonaise/StringListUtil.h>

#include "Tokens.h"

using namespace atelier;

// The kind travels from the data table to the test inside a QVariant, as addColumn and QFETCH do
// with every column type, and this makes the enum storable there.
Q_DECLARE_METATYPE(atelier::TTokenKind)

class TokensTest : public QObject {
  Q_OBJECT

private slots:
  void SplitsWhereTheEngineDoes_data();
  void SplitsWhereTheEngineDoes();
  void FindsTheTokenAtACursor();
  void ClassifiesInTheCompilersOrder_data();
  void ClassifiesInTheCompilersOrder();
  void UnknownIsExactlyWhatTheCompilerRejects();
  void ConvertsACommaOnlyInNumbers();
};

// Writes each token as start+length, so one string comparison checks the number, order and place
// of the tokens: " 12 y" would give "1+2 4+1". An empty list gives an empty string.
QString Spans(const QString& text) {
  QStringList out;
  for (const TToken& t : SplitTokens(text)) out << QStringLiteral("%1+%2").arg(t.Start).arg(t.Length);
  return out.join(u' ');
}

void TokensTest::SplitsWhereTheEngineDoes_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("spans");
  QTest::newRow("empty") << ""
                         << "";
  QTest::newRow("blanks only") << "   "
                               << "";
  QTest::newRow("blanks around and between") << "  6   y 2  "
                                             << "2+1 6+1 8+1";
  QTest::newRow("CR, LF and CR LF separate") << "1\r2\n3\r\n4"
                                             << "0+1 2+1 4+1 7+1";
  // The tab stays inside its token: "1", tab and "2" make one token of length 3 at 0, and only the
  // blank before "+" cuts.
  QTest::newRow("a tab does not") << "1\t2 +"
                                  << "0+3 4+1";
  // The length 7 must be given, since fromUtf16 would otherwise stop at the NUL itself. An octal
  // escape takes at most three digits, so \0003 is a NUL followed by the character 3.
  QTest::newRow("a NUL ends the text") << QString::fromUtf16(u"1 2\0003 4", 7) << "0+1 2+1";
  // Starts and lengths count UTF-16 units. The root sign is one unit, so "√2" has length 2 and "+"
  // starts at 5.
  QTest::newRow("characters beyond latin-1 stay in their token") << "1 √2 +"
                                                                 << "0+1 2+2 5+1";
}

void TokensTest::SplitsWhereTheEngineDoes() {
  QFETCH(QString, text);
  QFETCH(QString, spans);
  QCOMPARE(Spans(text), spans);
  // As many tokens as the engine reads (for the texts it can hold).
  std::string latin1;
  // Required by the call but not read here. A text with a character outside Latin-1, such as the
  // row with the root sign, has no engine count to compare with.
  qsizetype bad;
  if (ToLatin1(text, latin1, bad)) {
    QCOMPARE(SplitTokens(text).size(), polonaise::CountTokens(latin1));
  }
}

void TokensTest::FindsTheTokenAtACursor() {
  // "12" starts at 1, "y" at 4 and "+" at 7. The expected token is the last one that starts at or
  // before the position, so the blanks after a token still belong to it: 6 gives "y", while 0
  // comes before any start and gives -1.
  const QString text = QStringLiteral(" 12 y  +");
  const std::vector<TToken> tokens = SplitTokens(text);
  // position: 0 before everything, 1 at the start of "12", 3 right after it,
  // 4 on the blank after it, 5 after "y", 6 in the blanks, 8 at the end.
  const std::pair<int, int> rows[] = {{0, -1}, {1, 0}, {2, 0}, {3, 0}, {4, 1}, {5, 1}, {6, 1}, {7, 2}, {8, 2}};
  for (const auto& [position, token] : rows) QCOMPARE(TokenAt(tokens, position), token);
  // With no tokens the answer is -1 at any position, the same as before the first token.
  QCOMPARE(TokenAt({}, 3), -1);
}

void TokensTest::ClassifiesInTheCompilersOrder_data() {
  QTest::addColumn<QString>("names");
  QTest::addColumn<QString>("token");
  QTest::addColumn<bool>("comma");
  QTest::addColumn<bool>("extended");
  QTest::addColumn<TTokenKind>("kind");
  // The values must be streamed in the order of the columns, with extended before kind. As a
  // parameter extended comes last so that it can default to false and leave the rows of the
  // standard language short.
  const auto row = [](const char* name, const char* names, const char* token, bool comma, TTokenKind kind,
                      bool extended = false) {
    QTest::newRow(name) << QString::fromUtf8(names) << QString::fromUtf8(token) << comma << extended << kind;
  };
  row("keyword", "", "exp", false, TTokenKind::Keyword);
  row("keyword in any case", "", "ExP", false, TTokenKind::Keyword);
  row("plus-minus", "", "±", false, TTokenKind::Keyword);
  row("a keyword wins over a name", "exp x", "EXP", false, TTokenKind::Keyword);
  row("the operand marker is no keyword", "", "p&5:%{", false, TTokenKind::Unknown);
  row("name", "x y", "y", false, TTokenKind::Variable);
  row("name in any case, latin-1 letters too", "Été", "éTÉ", false, TTokenKind::Variable);
  // A declared name may look like a number. The expected order is keyword, then name, then number,
  // and a token that fits none of them is unknown.
  row("a name wins over a number", "2 x", "2", false, TTokenKind::Variable);
  row("number", "", "-0.25", false, TTokenKind::Number);
  row("odd numbers", "", "-.e1", false, TTokenKind::Number);
  // The kind depends on the spelling alone; whether the value fits a long double plays no part in
  // it.
  row("a number beyond the range is still a number", "", "1e5000", false, TTokenKind::Number);
  row("a comma without the option", "", "1,5", false, TTokenKind::Unknown);
  row("a comma with it", "", "1,5", true, TTokenKind::Number);
  row("two commas", "", "1,5,2", true, TTokenKind::Unknown);
  row("a point and a comma", "", "1.5,2", true, TTokenKind::Unknown);
  row("undeclared", "x", "z", false, TTokenKind::Unknown);
  row("a tab makes one token", "", "1\t2", false, TTokenKind::Unknown);
  row("beyond latin-1", "", "√", false, TTokenKind::Unknown);
  row("a name beyond latin-1 matches nothing", "名", "名", false, TTokenKind::Unknown);
  // The extended language: its words are keywords when it is read, unless
  // a name is spelt so.
  row("extended word", "x", "racine", false, TTokenKind::Keyword, true);
  row("extended constant in any case", "", "PI", false, TTokenKind::Keyword, true);
  row("extended word not read", "x", "racine", false, TTokenKind::Unknown);
  // The words of the extended language rank below the names, while the standard keywords rank
  // above them: "e" and "min" give way to a declared name, "exp" does not.
  row("a name e wins", "x e", "E", false, TTokenKind::Variable, true);
  row("a name min wins", "Min", "min", false, TTokenKind::Variable, true);
  row("a keyword still wins", "exp", "exp", false, TTokenKind::Keyword, true);
  row("a near miss", "", "log3", false, TTokenKind::Unknown, true);
  row("a number with the comma", "", "1,5", true, TTokenKind::Number, true);
}

void TokensTest::ClassifiesInTheCompilersOrder() {
  QFETCH(QString, names);
  QFETCH(QString, token);
  QFETCH(bool, comma);
  QFETCH(bool, extended);
  QFETCH(TTokenKind, kind);
  // A new classifier for each row, so no names or options carry over from the row before.
  TTokenClassifier classifier;
  classifier.SetNames(names);
  classifier.SetDecimalComma(comma);
  classifier.SetExtended(extended);
  QCOMPARE(classifier.Kind(token), kind);
}

// Over a vocabulary of near misses, a token is unknown exactly when the
// compiler rejects it as neither keyword, name nor number (error 1), in
// either language.
void TokensTest::UnknownIsExactlyWhatTheCompilerRejects() {
  // The bytes are Latin-1, as the engine reads them. The entry for plus-minus followed by 1 is
  // written as two literals, because a hex escape would otherwise take the 1 as a further digit.
  const char* tokens[] = {"x",
                          "X",
                          "xx",
                          "y",
                          "1",
                          "1.",
                          ".",
                          "e5",
                          "-.e1",
                          "1e",
                          "1e+",
                          "5-",
                          "+",
                          "-",
                          "--1",
                          "+-1",
                          "0x1",
                          "$1",
                          "1,5",
                          "exp",
                          "EXPO",
                          "stop0",
                          "nul",
                          "Nul",
                          "\xB1",
                          "\xB1"
                          "1",
                          "\xE9",
                          "\xC9",
                          "abs",
                          "1e5000",
                          "\t",
                          "pi",
                          "PI",
                          "e",
                          "E",
                          "e1",
                          "min",
                          "Max",
                          "racine",
                          "racines",
                          "log2",
                          "log3",
                          "si"};
  using L = polonaise::TPolonaise_inverse::TLanguage;
  for (const L language : {L::Standard, L::Extended}) {
    TTokenClassifier classifier;
    // These must be the same names as the Latin-1 ones given to Compile below. "Max" is also an
    // extended word, "\xC9" differs from a name only in case, and "y" is only the beginning of
    // one.
    classifier.SetNames(QStringLiteral("x \u00E9 y2 Max"));
    classifier.SetExtended(language == L::Extended);
    for (const char* t : tokens) {
      const QString token = QString::fromLatin1(t);
      polonaise::TPolonaise_inverse engine;
      engine.FRaiseLevel = 0;
      engine.SetLanguage(language);
      bool rejected = false;
      try {
        // Compile may fail for other reasons than the token's spelling, such as an operator short
        // of operands, so a failure counts as a rejection only with code 1.
        rejected = !engine.Compile(std::string(t) + " nul", "x \xE9 y2 Max") && engine.ErrorCode() == 1;
      } catch (const polonaise::FloatingPointFault&) {
        rejected = false; // a number, only too large
      }
      // Comparing the two truth values checks both directions at once: a token wrongly called
      // unknown fails as surely as one wrongly accepted. The token itself is the failure message.
      QVERIFY2((classifier.Kind(token) == TTokenKind::Unknown) == rejected, t);
    }
  }
}

void TokensTest::ConvertsACommaOnlyInNumbers() {
  TTokenClassifier classifier;
  QCOMPARE(classifier.EngineNumber("1,5"), std::string("1,5")); // the option is off
  classifier.SetDecimalComma(true);
  QCOMPARE(classifier.EngineNumber("1,5"), std::string("1.5"));
  // Only the comma changes; no digit is needed before it, and sign and exponent stay as they are.
  QCOMPARE(classifier.EngineNumber("-,5e3"), std::string("-.5e3"));
  // A text that is no number even with the option on comes back unchanged, and so does one with
  // two commas.
  QCOMPARE(classifier.EngineNumber("a,b"), std::string("a,b"));
  QCOMPARE(classifier.EngineNumber("1,5,6"), std::string("1,5,6"));
  QCOMPARE(classifier.EngineNumber("1.5"), std::string("1.5"));
}

// No GUI application is created, so these tests run without a display.
QTEST_GUILESS_MAIN(TokensTest)
#include "Tokens_test.moc"
