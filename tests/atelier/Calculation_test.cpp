// One calculation, texts in and texts out: the result in its three forms,
// or the error with its type, message and place, as the Atelier shows them.
#include <QTest>

#include <cstring>

#include <polonaise/NumberText.h>

#include "Calculation.h"
#include "frontend/Diagnostics.h"

using namespace atelier;

// Feeds literal expressions, names and values to TCalculation and compares the fields of the
// resulting TOutcome with texts written out in full. Slots ending in _data fill tables, and Qt
// Test calls the slot of the same name once per row, where QFETCH takes the columns back by name.
// The two enums are registered as metatypes because table cells travel as QVariant. Each row or
// loop pass builds its own TCalculation, so no outcome depends on an earlier one. The tables also
// fix the operand order of the language: the top of the stack is the left operand.
Q_DECLARE_METATYPE(atelier::TStatus)
Q_DECLARE_METATYPE(atelier::TPlace)

class CalculationTest : public QObject {
  Q_OBJECT

private slots:
  void ShowsTheResultOrTheErrorInPlace_data();
  void ShowsTheResultOrTheErrorInPlace();
  void KeepsTheEngineForTheStepsOnlyWhenTheValuesWereBound_data();
  void KeepsTheEngineForTheStepsOnlyWhenTheValuesWereBound();
  void TwentyOneDigitsReadBackToTheResult();
  void AFractionOnlyWhenItIsTheResultToTheLastBit();
  void ReadsTheExtendedLanguageOnlyWhenAskedAndNamesWin_data();
  void ReadsTheExtendedLanguageOnlyWhenAskedAndNamesWin();
  void ShowsTheCoresDiagnosticsUnchanged();
};

// The cells of a row are streamed in the order of these columns and with exactly these types, so a
// new column must also be added to both helpers and to the handwritten row below them.
void CalculationTest::ShowsTheResultOrTheErrorInPlace_data() {
  QTest::addColumn<QString>("expression");
  QTest::addColumn<QString>("names");
  QTest::addColumn<QString>("values");
  QTest::addColumn<bool>("comma");
  QTest::addColumn<int>("digits");
  QTest::addColumn<TStatus>("status");
  QTest::addColumn<QString>("result");
  QTest::addColumn<QString>("typeAndMessage");
  QTest::addColumn<TPlace>("place");
  QTest::addColumn<int>("index");
  QTest::addColumn<QString>("placeText");

  // Fills the error columns with their neutral values, None, -1 and empty texts, so a success is
  // also checked for leaving no place behind. The literals hold accents and go through fromUtf8.
  const auto ok = [](const char* name, const char* e, const char* n, const char* v, bool comma, int digits,
                     const char* result) {
    QTest::newRow(name) << QString::fromUtf8(e) << QString::fromUtf8(n) << QString::fromUtf8(v) << comma << digits
                        << TStatus::Result << QString::fromUtf8(result) << QString() << TPlace::None << -1 << QString();
  };
  // Expects an empty result and fixes the digits at 15. The index counts from 0 while the place
  // text counts from 1, so index 2 goes with "jeton 3".
  const auto failed = [](const char* name, const char* e, const char* n, const char* v, bool comma, TStatus status,
                         const char* typeAndMessage, TPlace place, int index, const char* placeText) {
    QTest::newRow(name) << QString::fromUtf8(e) << QString::fromUtf8(n) << QString::fromUtf8(v) << comma << 15 << status
                        << QString() << QString::fromUtf8(typeAndMessage) << place << index
                        << QString::fromUtf8(placeText);
  };
  // With y = 24: y 2 + gives 26, 312 / gives 312 / 26 = 12, - gives 12 - 6 = 6, and 12 + gives 18.
  // The name x has a value but is not used, which is no error.
  ok("initial", "6 y 2 + 312 / - 12 +", "x y", "2 24", false, 15, "18");
  ok("fifteen digits, the calculator's own text", "3 1 /", "", "", false, 15, "0.333333333333333");
  ok("more digits", "3 1 /", "", "", false, 18, "0.333333333333333333");
  // The tail 685 is the binary rounding of 2/3 becoming visible: a 64-bit mantissa carries about
  // 19 decimal digits.
  ok("21 digits", "3 2 /", "", "", false, 21, "0.666666666666666666685");
  // A request for 40 digits gives 21, without an error.
  ok("digits clamped", "3 1 /", "", "", false, 40, "0.333333333333333333342");
  ok("decimal comma written", "2 1 /", "", "", true, 15, "0,5");
  ok("decimal comma read in values", "x y *", "x y", "1,5 2", true, 15, "3");
  ok("decimal comma read in constants", "1,5 2 * 0,25 +", "", "", true, 15, "3,25");
  ok("a point still reads with the comma", "1.5 2 *", "", "", true, 15, "3");
  // Declared names come before the decimal comma: a,b is looked up whole and gives 4 * 2 = 8.
  ok("a name with a comma stays a name", "a,b 2 *", "a,b", "4", true, 15, "8");
  // Names match without regard to letter case for accented letters too: é finds the declared É.
  ok("latin-1 keyword and name", "é ±", "É", "3", false, 15, "-3");
  // Written by hand because the helper takes a const char*, which would stop at the NUL. The
  // explicit length of 11 UTF-16 units carries the NUL and the text after it into the QString.
  // That text holds a character which gives an encoding error in a row below, so the result 3
  // shows that reading stopped at the NUL.
  QTest::newRow("a NUL ends the text") << QString::fromUtf16(u"1 2 +\0 √ zz", 11) << QString() << QString() << false
                                       << 15 << TStatus::Result << "3" << QString() << TPlace::None << -1 << QString();

  // The divisor is the lower operand: 0 1 / is 1 / 0, and the x of the message is that 0.
  failed("division by zero", "0 1 /", "", "", false, TStatus::Error, "Domaine : / : x = 0 !", TPlace::Token, 2,
         "jeton 3 : /");
  // A decimal comma while the option is off: the message says where it is.
  failed("comma without the option", "1,5 2 *", "", "", false, TStatus::Error,
         "Compilation : Expression ni fonction, ni variable, ni constante ! — virgule décimale : Options, Ctrl+,",
         TPlace::Token, 0, "jeton 1 : 1,5");
  failed("comma in a value without the option", "x 2 *", "x", "1,5", false, TStatus::Error,
         "Convertion : Représentation ASCII corrompue pour une variable ! — virgule décimale : Options, Ctrl+,",
         TPlace::Value, 0, "valeur 1 : 1,5");
  // Reading the commas as points would still give no number, so the message carries no hint about
  // the option.
  failed("a comma that is no number", "x 2 *", "x", "1,5,2", false, TStatus::Error,
         "Convertion : Représentation ASCII corrompue pour une variable !", TPlace::Value, 0, "valeur 1 : 1,5,2");
  failed("unknown name", "1 x +", "y", "2", false, TStatus::Error,
         "Compilation : Expression ni fonction, ni variable, ni constante !", TPlace::Token, 1, "jeton 2 : x");
  // A function meeting a stack that nothing was pushed on has its own message; the next row, with
  // one operand where two are needed, gets the general one.
  failed("operator first", "exp 1", "", "", false, TStatus::Error, "Compilation : Fonction sur pile non initialisée !",
         TPlace::Token, 0, "jeton 1 : exp");
  failed("stack runs short", "1 + 2", "", "", false, TStatus::Error, "Compilation : Dépilage excessif !", TPlace::Token,
         1, "jeton 2 : +");
  // Two values remain where one is expected. No single token is to blame, so the index is the
  // number of tokens, one past the last.
  failed("values left over", "1 2", "", "", false, TStatus::Error, "Compilation : Dépilage insuffisant !",
         TPlace::ExpressionEnd, 2, "fin de l'expression");
  // Spaces alone make no token, so the end of the expression is at index 0.
  failed("empty", "   ", "", "", false, TStatus::Error, "Compilation : Dépilage excessif !", TPlace::ExpressionEnd, 0,
         "fin de l'expression");
  // For a wrong count the index holds how many values were given, not a position. The place text
  // puts each noun in the singular or plural by its own number, as this row and the next show.
  failed("too few values", "x y +", "x y", "2", false, TStatus::Error,
         "Convertion : Représentation ASCII corrompue pour une variable !", TPlace::ValueCount, 1,
         "1 valeur pour 2 variables");
  failed("too many values", "x", "x", "2 3 4", false, TStatus::Error,
         "Convertion : Représentation ASCII corrompue pour une variable !", TPlace::ValueCount, 3,
         "3 valeurs pour 1 variable");
  failed("unreadable value", "x y +", "x y", "2 abc", false, TStatus::Error,
         "Convertion : Représentation ASCII corrompue pour une variable !", TPlace::Value, 1, "valeur 2 : abc");
  // Each constant fits the extended range, which ends near 1.19e4932, but their product 1e8000
  // does not. The fault therefore belongs to the multiplication, not to the constants or the later
  // +.
  failed("the issue's overflow", "1e4000 1e4000 * 2 +", "", "", false, TStatus::Fault,
         "Processeur : Débordement en virgule flottante !", TPlace::Token, 2, "jeton 3 : *");
  // The top of the stack is the base, so this is -2 to the power 1e19, reported as an invalid
  // operation and not as an overflow.
  failed("invalid operation", "1e19 -2 ^", "", "", false, TStatus::Fault,
         "Processeur : Opération en virgule flottante incorrecte !", TPlace::Token, 2, "jeton 3 : ^");
  failed("constant beyond the range", "1 1e5000 +", "", "", false, TStatus::Fault,
         "Processeur : Débordement en virgule flottante !", TPlace::Token, 1, "jeton 2 : 1e5000");
  // A well-formed number that is too large is a Fault, unlike the unreadable value above, which is
  // an Error.
  failed("value beyond the range", "x y +", "x y", "1 -1e5000", false, TStatus::Fault,
         "Processeur : Débordement en virgule flottante !", TPlace::Value, 1, "valeur 2 : -1e5000");
  failed("character beyond latin-1 in the expression", "1 √ +", "", "", false, TStatus::Error,
         "Encodage : caractère hors Latin-1 « √ » !", TPlace::Token, 1, "jeton 2 : √");
  // This character takes two UTF-16 units and must appear whole in the message, not as half a
  // pair. The message names the character alone, the place text the whole token.
  failed("character beyond the basic plane", "1 x𝑥 +", "", "", false, TStatus::Error,
         "Encodage : caractère hors Latin-1 « 𝑥 » !", TPlace::Token, 1, "jeton 2 : x𝑥");
  failed("character beyond latin-1 in a name", "x", "x 名", "1 2", false, TStatus::Error,
         "Encodage : caractère hors Latin-1 « 名 » !", TPlace::Name, 1, "nom 2 : 名");
  // A full-width digit is a digit to Unicode but lies outside Latin-1, so the encoding is reported
  // before the number is read.
  failed("character beyond latin-1 in a value", "x", "x", "３", false, TStatus::Error,
         "Encodage : caractère hors Latin-1 « ３ » !", TPlace::Value, 0, "valeur 1 : ３");
  // A tab does not separate tokens: the whole text is one token, shown with the tab as \x09
  // followed by the 2.
  failed("a control character is shown, not printed", "1\t2", "", "", false, TStatus::Error,
         "Compilation : Expression ni fonction, ni variable, ni constante !", TPlace::Token, 0, "jeton 1 : 1\\x092");
}

void CalculationTest::ShowsTheResultOrTheErrorInPlace() {
  QFETCH(QString, expression);
  QFETCH(QString, names);
  QFETCH(QString, values);
  QFETCH(bool, comma);
  QFETCH(int, digits);
  QFETCH(TStatus, status);
  QFETCH(QString, result);
  QFETCH(QString, typeAndMessage);
  QFETCH(TPlace, place);
  QFETCH(int, index);
  QFETCH(QString, placeText);

  TCalculation calculation;
  TOptions options;
  options.DecimalComma = comma;
  options.Digits = digits;
  const TOutcome& o = calculation.Calculate(expression, names, values, options);
  QCOMPARE(o.Status, status);
  QCOMPARE(o.Result, result);
  // Type and message are compared as one text, and only on failure; on success the expected column
  // is empty.
  QCOMPARE(o.Failed() ? o.ErrorType + QStringLiteral(" : ") + o.ErrorMessage : QString(), typeAndMessage);
  QCOMPARE(o.Place, place);
  QCOMPARE(o.Index, index);
  QCOMPARE(o.PlaceText, placeText);
  // A failure must leave no 21 digits behind, and its summary is the message with the place in
  // parentheses, as in "Domaine : / : x = 0 ! (jeton 3 : /)".
  if (o.Failed()) {
    QVERIFY(o.Digits21.isEmpty());
    QCOMPARE(o.Summary(), placeText.isEmpty() ? typeAndMessage : typeAndMessage + " (" + placeText + ")");
  }
}

void CalculationTest::KeepsTheEngineForTheStepsOnlyWhenTheValuesWereBound_data() {
  QTest::addColumn<QString>("expression");
  QTest::addColumn<QString>("values");
  QTest::addColumn<bool>("replayable");
  QTest::newRow("result") << "x 2 *"
                          << "3" << true;
  QTest::newRow("run error") << "x 0 /"
                             << "3" << true;
  // The value 1e3000 is readable and gets bound; only its square, 1e6000, overflows. The steps up
  // to the fault can therefore be replayed.
  QTest::newRow("run fault") << "x x *"
                             << "1e3000" << true;
  QTest::newRow("compile error") << "x +"
                                 << "3" << false;
  QTest::newRow("values error") << "x 2 *"
                                << "a" << false;
  // Here the value itself is out of range, so binding fails and no engine is kept, although the
  // expression compiles.
  QTest::newRow("value overflow") << "x 2 *"
                                  << "1e9999" << false;
}

void CalculationTest::KeepsTheEngineForTheStepsOnlyWhenTheValuesWereBound() {
  QFETCH(QString, expression);
  QFETCH(QString, values);
  QFETCH(bool, replayable);
  TCalculation calculation;
  calculation.Calculate(expression, QStringLiteral("x"), values, TOptions());
  // Replayable gives a null pointer when there is nothing to replay; only that is checked, not the
  // steps themselves.
  QCOMPARE(calculation.Replayable() != nullptr, replayable);
}

// The 21 digits shown read back to the very value computed, whatever the
// digits and comma asked for the result.
void CalculationTest::TwentyOneDigitsReadBackToTheResult() {
  // The values are spread over the range: rounded quotients, transcendental results, a negative
  // one, (1/3) to the power 5040 near 2e-2405, and 1e-4940 / 3, which is below the smallest normal
  // number and has fewer significant bits.
  const char* expressions[] = {"3 1 /", "2 ln", "1 exp", "7 ! 3 1 / ^", "3 1e-4940 /", "-2 3 /", "10 1 /"};
  for (const char* e : expressions) {
    for (bool comma : {false, true}) {
      TCalculation calculation;
      TOptions options;
      options.DecimalComma = comma;
      // Differs from 21 on purpose, so that digits cut to the requested count would fail the
      // read-back.
      options.Digits = 16;
      const TOutcome& o = calculation.Calculate(QString::fromLatin1(e), QString(), QString(), options);
      QVERIFY2(!o.Failed(), e);
      QString digits = o.Digits21;
      // A comma is expected only if the option is on and the text has a decimal separator at all;
      // a whole number would have none.
      QCOMPARE(digits.contains(u','), comma && digits.contains(QRegularExpression(QStringLiteral("[.,]"))));
      digits.replace(u',', u'.');
      long double back = 0;
      QCOMPARE(polonaise::TextToExtended(digits.toStdString(), back), 0);
      // The x87 extended format occupies 10 bytes and the rest of a long double is padding with no
      // defined content, so only those 10 are compared. Comparing bytes is also stricter than ==,
      // which takes 0 and -0 as equal.
      QVERIFY2(std::memcmp(&back, &o.Value, 10) == 0, qPrintable(digits));
    }
  }
}

void CalculationTest::AFractionOnlyWhenItIsTheResultToTheLastBit() {
  // An empty second text means that no fraction is offered. The sign goes to the numerator: -7 2 /
  // is 2 / -7, shown as -2/7. The way to a value counts as well as the value: 1 1234567 1 / ^
  // raises 1/1234567 to the power 1 and gets no fraction, while the plain quotient does.
  const std::pair<const char*, const char*> rows[] = {
      {"3 1 /", "1/3"},
      {"3 2 /", "2/3"},
      {"-7 2 /", "-2/7"},
      {"10 1 /", "1/10"},
      {"125 15432 /", "15432/125"},
      {"5 2 *", ""}, // whole: no fraction
      {"2 1 /", "1/2"},
      {"1 exp", ""},
      {"2 ln", ""},                  // irrational: none equal to the last bit
      {"1e-30", ""},                 // beyond the range RationalApprox covers
      {"1 3 / 1 3 / 1 3 / + +", ""}, // 0.999...9 is not 1 to the last bit
      // Of the inputs' making, whatever the denominator; through a power,
      // only a small one; from a transcendental function, never.
      {"1234567 1 /", "1/1234567"},
      {"2 2 1 / ^", "1/4"},
      {"1 1234567 1 / ^", ""},
      {"10 ln", ""},
      {"1.5 hsin", ""},
      {"0.5 !", ""},
  };
  for (const auto& [e, fraction] : rows) {
    TCalculation calculation;
    const TOutcome& o = calculation.Calculate(QString::fromLatin1(e), QString(), QString(), TOptions());
    QCOMPARE(o.Fraction, QString::fromLatin1(fraction));
  }
}

// One summary column serves both outcomes: the result text with code 0, or the full error text
// with its code.
void CalculationTest::ReadsTheExtendedLanguageOnlyWhenAskedAndNamesWin_data() {
  QTest::addColumn<QString>("expression");
  QTest::addColumn<QString>("names");
  QTest::addColumn<QString>("values");
  QTest::addColumn<bool>("extended");
  QTest::addColumn<QString>("summary");
  QTest::addColumn<int>("code");
  const QString unknown =
      QStringLiteral("Compilation : Expression ni fonction, ni variable, ni constante ! (jeton %1)");
  // To 15 digits the root is 1.41421356237310; the trailing zero is dropped.
  QTest::newRow("racine on") << "2 racine"
                             << ""
                             << "" << true << "1.4142135623731" << 0;
  QTest::newRow("racine off") << "2 racine"
                              << ""
                              << "" << false << unknown.arg("2 : racine") << 1;
  QTest::newRow("pi on") << "2 pi /"
                         << ""
                         << "" << true << "1.5707963267949" << 0;
  QTest::newRow("pi off") << "2 pi /"
                          << ""
                          << "" << false << unknown.arg("2 : pi") << 1;
  // After swap the top is 2, so / gives 2 / 3 and its square is 0.444...; without the swap it
  // would be 2.25.
  QTest::newRow("stack words on") << "2 3 swap / dup *"
                                  << ""
                                  << "" << true << "0.444444444444444" << 0;
  // A declared name keeps its meaning, in any letter case.
  QTest::newRow("variable e") << "E 1 +"
                              << "e"
                              << "5" << true << "6" << 0;
  // Read as the function, min would find an empty stack here; as the variable it gives 4 * 2 = 8.
  QTest::newRow("variable min") << "min 2 *"
                                << "Min"
                                << "4" << true << "8" << 0;
  QTest::newRow("min beside a variable") << "a 3 min"
                                         << "a"
                                         << "7" << true << "3" << 0;
  // The extended words' errors, with their token, like any run error.
  QTest::newRow("25") << "-1 racine"
                      << ""
                      << "" << true << "Domaine : Racine : x < 0 ! (jeton 2 : racine)" << 25;
  QTest::newRow("26") << "x log"
                      << "x"
                      << "0" << true << "Domaine : Log : x <= 0 ! (jeton 2 : log)" << 26;
  // Extended words are read in any letter case, and the place repeats the spelling that was typed.
  QTest::newRow("27") << "0 LOG2"
                      << ""
                      << "" << true << "Domaine : Log2 : x <= 0 ! (jeton 2 : LOG2)" << 27;
  QTest::newRow("28") << "1 0 inv +"
                      << ""
                      << "" << true << "Domaine : Inv : x = 0 ! (jeton 3 : inv)" << 28;
  // As with /, the lower operand is the divisor: this is 3 mod 0.
  QTest::newRow("29") << "0 3 mod"
                      << ""
                      << "" << true << "Domaine : Mod : x = 0 ! (jeton 3 : mod)" << 29;
  // Short of operands: a compile error at the word.
  QTest::newRow("si short") << "1 2 si"
                            << ""
                            << "" << true << "Compilation : Dépilage excessif ! (jeton 3 : si)" << 3;
}

void CalculationTest::ReadsTheExtendedLanguageOnlyWhenAskedAndNamesWin() {
  QFETCH(QString, expression);
  QFETCH(QString, names);
  QFETCH(QString, values);
  QFETCH(bool, extended);
  QFETCH(QString, summary);
  QFETCH(int, code);
  TCalculation calculation;
  TOptions options;
  options.Extended = extended;
  const TOutcome& o = calculation.Calculate(expression, names, values, options);
  QCOMPARE(o.Summary(), summary);
  QCOMPARE(o.ErrorCode, code);
  // The classifier must follow the option of the last calculation, even when that calculation
  // failed.
  QCOMPARE(calculation.Classifier().Extended(), extended);
}

// Runs the slots under a QCoreApplication, so no display is needed. The slot defined after this
// line runs too, since it is declared in the class.
QTEST_GUILESS_MAIN(CalculationTest)
// The outcome's texts are the front-end core's, part by part and whole.
void CalculationTest::ShowsTheCoresDiagnosticsUnchanged() {
  using frontend::Diagnostic;
  using frontend::Place;
  using Kind = polonaise::FloatingPointFault::Kind;
  // The expected side is built by the core's own Diagnostic, so these rows follow a change of
  // wording there, unlike the literal texts of the tables above. They cover a fault, a numbered
  // error and an encoding error, placed at a token or a name.
  const struct {
    const char *expression, *names, *values;
    Diagnostic expected;
  } rows[] = {
      {"2 1e99999 +", "", "", Diagnostic::Fault(Kind::Overflow, Place::Token(1, "1e99999"))},
      {"x 1 /", "x", "0", Diagnostic::Error(18, Place::Token(2, "/"))},
      {"x", "x \xE2\x82\xAC", "1 2", Diagnostic::NotLatin1("\xE2\x82\xAC", Place::Name(1, "\xE2\x82\xAC"))},
  };
  for (const auto& row : rows) {
    TCalculation calculation;
    const TOutcome& o = calculation.Calculate(QString::fromUtf8(row.expression), QString::fromUtf8(row.names),
                                              QString::fromUtf8(row.values), TOptions());
    QCOMPARE(o.Summary(), QString::fromStdString(row.expected.Text()));
    QCOMPARE(o.ErrorType, QString::fromStdString(row.expected.Type()));
    QCOMPARE(o.ErrorMessage, QString::fromStdString(row.expected.Message()));
    QCOMPARE(o.PlaceText, QString::fromStdString(row.expected.Where().Shown()));
    // The only check of ErrorDetail in these tests.
    QCOMPARE(o.ErrorDetail, QString::fromStdString(row.expected.Detail()));
  }
}

#include "Calculation_test.moc"
