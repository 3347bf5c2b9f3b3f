// The command-line front end, run as a separate process as a user would:
// arguments, standard input, standard output, standard error, exit status.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <polonaise/KeywordCatalogue.h>
#include <polonaise/Latin1.h>
#include <polonaise/NumberText.h>
#include <polonaise/Polonaise_inverse.h>

#include "frontend/Diagnostics.h"
#include "numeric/Real.h"

namespace {

// What one finished run left behind: the whole of its two output streams and its exit status. The
// status is -1 when the process did not exit by itself, for instance when a signal killed it, so
// that case cannot be taken for any exit code, which lies between 0 and 255.
struct Result {
  std::string out, err;
  int status;
};

// The process number keeps two test programs running at the same time out of each other's files.
// Within one program the same name gives the same path again, so a test must not pick "in", "out"
// or "err", which RunProgram writes and removes at each call.
std::string TempPath(const std::string& name) {
  return testing::TempDir() + "polonaise_cli_" + std::to_string(getpid()) + "_" + name;
}

// Reads in binary, so that CR LF pairs and NUL bytes reach the comparisons unchanged. A file that
// cannot be opened gives an empty text and no failure: RunProgram relies on this when standard
// output was sent elsewhere and its file was never created.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Replaces whatever the file held. The stream is a temporary, closed at the end of the statement,
// so the bytes are in the file before the caller starts a process that reads them.
void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Runs a program with the given arguments, after the environment given
// ("LC_ALL=C"); standard input comes from the text given, or from `redirect`
// (a shell redirection such as "< /"). Standard output and error are files,
// as in a script, unless stdoutTarget redirects standard output elsewhere
// ("> /dev/full").
Result RunProgram(const std::string& program, const std::vector<std::string>& args, const std::string& input,
                  const std::string& environment = "", const std::string& redirect = "",
                  const std::string& stdoutTarget = "") {
  // The three paths are the same for every call in this process, so runs must follow one another
  // and never overlap. Each call writes its own input afresh and removes the files before it
  // returns.
  const std::string in = TempPath("in"), out = TempPath("out"), err = TempPath("err");
  WriteFile(in, input);
  // With "exec" the shell is replaced by the program, so the status obtained below is the
  // program's own, and death by a signal shows as such instead of as a shell's exit code. The
  // environment is left unquoted on purpose of use: it may hold several words for env, such as "-u
  // DISPLAY -u WAYLAND_DISPLAY".
  std::string command = "exec " + (environment.empty() ? "" : "env " + environment + " ") + "'" + program + "'";
  for (const std::string& a : args) {
    command += " '";
    // Inside single quotes the shell changes nothing, but a quote cannot be written there. It is
    // therefore closed, escaped and opened again: the argument l'un becomes 'l'\''un'. Blanks,
    // line feeds, "*" and "|" need nothing more. An argument cannot hold a NUL, as the command is
    // handed over as a C string.
    for (char c : a) c == '\'' ? command += "'\\''" : command += c;
    command += "'";
  }
  // A redirection given by the caller takes the place of the input file, and the input text is
  // then not read by the program. It may also close the descriptor, as "<&-" does.
  command += redirect.empty() ? " < '" + in + "'" : " " + redirect;
  // Standard error always goes to its file, even when standard output is sent to /dev/full or
  // closed, so the message about the failed output can still be read.
  command += (stdoutTarget.empty() ? " > '" + out + "'" : " " + stdoutTarget) + " 2> '" + err + "'";
  const int status = std::system(command.c_str());
  // std::system returns only when the program has ended, so both files are complete here.
  // WEXITSTATUS has a meaning only after WIFEXITED, hence the -1 for every other end.
  Result r{ReadFile(out), ReadFile(err), WIFEXITED(status) ? WEXITSTATUS(status) : -1};
  for (const std::string& path : {in, out, err}) std::remove(path.c_str());
  return r;
}

// The usual way to run the tool: standard input from a text, the environment of the test program,
// both outputs collected.
Result RunCli(const std::vector<std::string>& args, const std::string& input) {
  return RunProgram(POLONAISE_CLI_PATH, args, input);
}
// Environment and redirection have no default values here. If they had, a call with two arguments
// would fit both overloads and would not compile.
Result RunCli(const std::vector<std::string>& args, const std::string& input, const std::string& environment,
              const std::string& redirect, const std::string& stdoutTarget = "") {
  return RunProgram(POLONAISE_CLI_PATH, args, input, environment, redirect, stdoutTarget);
}

// One row of a table-driven test: a command line, what it reads, and what it must answer. The same
// type serves the instantiations Rows, Csv and Table, which all run through one test body.
struct CliCase {
  // Becomes part of the test's name through CaseName, so it may hold only letters, digits and
  // underscores, and must be unique within its instantiation.
  const char* name;
  std::vector<std::string> args;
  std::string input;
  std::string out;
  int status;
  std::string err = {}; // expected standard error when given, "-" for none
};

// GoogleTest finds this overload through the argument's namespace and uses it to show the
// parameter. Without it a failing case would be shown as the raw bytes of the structure.
void PrintTo(const CliCase& c, std::ostream* os) { *os << c.name; }

// Fixture of the parameterized cases. Their suites carry the instantiation's prefix, as in
// "Rows/Cli", so they stay apart from the plain TEST(Cli, ...) tests below, which belong to the
// suite "Cli" and do not use this class.
class Cli : public testing::TestWithParam<CliCase> {};

// Output and status are compared in every case, standard error only on demand. To add a behaviour,
// a row in one of the tables is enough.
TEST_P(Cli, PrintsAndExitsAsExpected) {
  const CliCase& c = GetParam();
  const Result r = RunCli(c.args, c.input);
  EXPECT_EQ(r.out, c.out);
  EXPECT_EQ(r.status, c.status);
  // Three situations: "-" demands that nothing was written, a text demands exactly that text, and
  // an empty string, the default, checks nothing. A case that wants silence must therefore say
  // "-"; leaving the field out would let any message pass.
  if (c.err == "-") {
    EXPECT_EQ(r.err, "");
  } else if (!c.err.empty()) {
    EXPECT_EQ(r.err, c.err);
  }
}

std::string CaseName(const testing::TestParamInfo<CliCase>& info) { return info.param.name; }

// The end of a usage message, line feed included, so a case that uses it adds none. These macros
// are string literals because they are joined to their neighbours by the compiler.
#define HELP " (--help pour l'aide)\n"
// Begins after the refused value and ends with HELP: "--digits 14" followed by this macro is the
// whole message for the value 14. The accepted range is 15 to 21, and the cases try 14 and 22,
// just outside each end.
#define DIGITS_EXPECTED " : valeur incorrecte ; attendu : un nombre de 15 \xC3\xA0 21" HELP
// Ends with a blank, since the place follows in parentheses: "(valeur 2 : abc)" for a row of
// values, "(colonne y : abc)" for a CSV field.
#define CONVERSION "Convertion : Repr\xC3\xA9sentation ASCII corrompue pour une variable ! "
// The literal is cut after \xA9 because a hexadecimal escape takes in every hexadecimal digit that
// follows: with "bordement" directly behind it, the b would be read as part of the number. The
// same cut appears below wherever an accented letter precedes a letter from a to f.
#define OVERFLOW_FAULT                                                                                                 \
  "Processeur : D\xC3\xA9"                                                                                             \
  "bordement en virgule flottante !"

// Status 0 means everything was computed, 1 that something failed to be read, compiled or
// evaluated, 2 that the command line was refused. Operators take the value pushed last first: "x y
// /" with 2 and 1 is 1 / 2 = 0.5, and a first value of 0 is the division by zero. "6 y 2 + 312 / -
// 12 +" with y = 24 goes 26, 312 / 26 = 12, 12 - 6 = 6, 18. A single evaluation writes its error
// on standard error; rows write it in place on standard output, with a summary on standard error.
INSTANTIATE_TEST_SUITE_P(
    Rows, Cli,
    testing::Values(
        CliCase{"OneEvaluation", {"6 y 2 + 312 / - 12 +", "x y", "2 24"}, "", "18\n", 0, "-"},
        CliCase{"ExpressionAlone", {"2 1 /"}, "", "0.5\n", 0},
        CliCase{"NegativeFirstToken", {"-5 \xC2\xB1"}, "", "5\n", 0},
        CliCase{"OptionEnd", {"--", "3 abs"}, "", "3\n", 0},
        CliCase{"OptionEndBeforeDashedExpression", {"-j", "1", "--", "-x", "-x", "4"}, "", "4\n", 0},
        CliCase{
            "OperatorErrorGoesToStderr", {"0 1 /"}, "", "", 1, "polonaise-cli: Domaine : / : x = 0 ! (jeton 3 : /)\n"},
        CliCase{"ValueError", {"x y +", "x y", "1 abc"}, "", "", 1, "polonaise-cli: " CONVERSION "(valeur 2 : abc)\n"},
        CliCase{"ValueCount",
                {"x y +", "x y", "1"},
                "",
                "",
                1,
                "polonaise-cli: " CONVERSION "(1 valeur pour 2 variables)\n"},
        CliCase{"ValueCountSingular",
                {"1", "", "2"},
                "",
                "",
                1,
                "polonaise-cli: " CONVERSION "(1 valeur pour 0 variable)\n"},
        CliCase{"CompileErrorGoesToStderr",
                {"1 q +"},
                "",
                "",
                1,
                "polonaise-cli: Compilation : Expression ni fonction, ni variable, ni constante ! (jeton 2 : q)\n"},
        CliCase{
            "ConstantOverflow", {"1 1e5000 +"}, "", "", 1, "polonaise-cli: " OVERFLOW_FAULT " (jeton 2 : 1e5000)\n"},
        CliCase{"OverflowGoesToStderr",
                {"1e4000 1e4000 *"},
                "",
                "",
                1,
                "polonaise-cli: " OVERFLOW_FAULT " (jeton 3 : *)\n"},
        CliCase{"NonLatin1Expression", {"1 \xE2\x82\xAC +"}, "", "", 1},
        CliCase{"NonLatin1Value",
                {"x", "x", "\xE2\x82\xAC"},
                "",
                "",
                1,
                "polonaise-cli: Encodage : caract\xC3\xA8re hors Latin-1 \xC2\xAB \xE2\x82\xAC \xC2\xBB ! (valeur 1 : "
                "\xE2\x82\xAC)\n"},
        CliCase{"Batch", {"x y /", "x y"}, "2 1\n4 2\n", "0.5\n0.5\n", 0, "-"},
        CliCase{"BatchWithoutFinalLineFeed", {"x 1 +", "x"}, "1\n2", "2\n3\n", 0},
        CliCase{"BatchCrLf", {"x 1 +", "x"}, "1\r\n2\r\n", "2\n3\n", 0},
        CliCase{"BatchTabsSeparateValues", {"x y -", "x y"}, "1\t3\n\t4 \t 10\t\n", "2\n6\n", 0},
        CliCase{"BatchByteOrderMark",
                {"x 1 +", "x"},
                "\xEF\xBB\xBF"
                "1\n2\n",
                "2\n3\n",
                0},
        CliCase{"BatchMixedRows",
                {"x y /", "x y"},
                "2 1\n0 1\n4 2\n1\n1e-4000 1e4000\n\xE2\x82\xAC 1\n9 3\n1e-4932 1e4932\n",
                "0.5\n"
                "Domaine : / : x = 0 ! (jeton 3 : /)\n"
                "0.5\n" CONVERSION "(1 valeur pour 2 variables)\n" OVERFLOW_FAULT " (jeton 3 : /)\n"
                "Encodage : caract\xC3\xA8re hors Latin-1 \xC2\xAB \xE2\x82\xAC \xC2\xBB ! (valeur 1 : \xE2\x82\xAC)\n"
                "0.333333333333333\n" OVERFLOW_FAULT " (jeton 3 : /)\n",
                1,
                "polonaise-cli: 5 lignes en \xC3\xA9"
                "chec sur 8 : 2, 4, 5, 6, 8\n"},
        CliCase{"BatchEmptyInput", {"x", "x"}, "", "", 0},
        CliCase{"BatchEmptyRowIsAValueCountError", {"x", "x"}, "\n", CONVERSION "(0 valeur pour 1 variable)\n", 1},
        CliCase{"BatchControlCharactersEscaped",
                {"x 1 +", "x"},
                "\033]0;pwned\007\n1\x7F\n\xC2\x85\n",
                CONVERSION "(valeur 1 : \\x1B]0;pwned\\x07)\n" CONVERSION "(valeur 1 : 1\\x7F)\n" CONVERSION
                           "(valeur 1 : \\x85)\n",
                1},
        CliCase{"ControlCharacterInExpressionEscaped",
                {"1 a\tb +"},
                "",
                "",
                1,
                "polonaise-cli: Compilation : Expression ni fonction, ni variable, ni constante ! (jeton 2 : "
                "a\\x09b)\n"},
        CliCase{"SeveralExpressionsOneColumnEach",
                {"-e", "x 1 +", "-e", "x 0 /", "-e", "x 2 *", "x"},
                "1\n0\n",
                "2\t0\t2\n1\tDomaine : / : x = 0 ! (jeton 3 : /)\t0\n",
                1,
                "polonaise-cli: 1 ligne en \xC3\xA9"
                "chec sur 2 : 2\n"},
        CliCase{
            "SeveralExpressionsOneEvaluation", {"-e", "x 1 +", "--expression", "x 2 *", "x", "5"}, "", "6\t10\n", 0},
        CliCase{"SeveralExpressionsOneEvaluationErrors",
                {"-e", "x 0 /", "-e", "x 1 +", "-e", "0 x /", "x", "5"},
                "",
                "0\t6\tDomaine : / : x = 0 ! (jeton 3 : /)\n",
                1,
                "polonaise-cli: expression 3 : Domaine : / : x = 0 ! (jeton 3 : /)\n"},
        CliCase{"SeveralExpressionsRowError",
                {"-e", "x", "-e", "x", "x"},
                "a\n",
                CONVERSION "(valeur 1 : a)\t" CONVERSION "(valeur 1 : a)\n",
                1},
        CliCase{"SeveralExpressionsCompileError",
                {"-e", "x", "-e", "x +", "x"},
                "1\n",
                "",
                1,
                "polonaise-cli: expression 2 : Compilation : D\xC3\xA9pilage excessif ! (jeton 2 : +)\n"},
        CliCase{"Latin1Name", {"\xC3\xA9t\xC3\xA9 2 *", "\xC3\x89T\xC3\x89", "4"}, "", "8\n", 0},
        CliCase{"DigitsShowTheExtendedReal", {"--digits", "21", "3 1 /"}, "", "0.333333333333333333342\n", 0},
        CliCase{"DigitsRoundCorrectly", {"3 2 /", "--digits", "18"}, "", "0.666666666666666667\n", 0},
        CliCase{"DigitsDropTrailingZeros", {"--digits=20", "x y *", "x y", "0.5 3"}, "", "1.5\n", 0},
        CliCase{"DigitsExponentForm", {"--digits", "16", "3 1e-10 /"}, "", "3.333333333333333E-11\n", 0},
        CliCase{"DigitsNegativeSmall", {"--digits", "17", "-3 2E-20 /"}, "", "-6.6666666666666667E-21\n", 0},
        CliCase{"DecimalCommaPlainRows", {"--decimal-comma", "x y *", "x y"}, "1,5 3\n", "4,5\n", 0},
        CliCase{"DecimalCommaConstants", {"--decimal-comma", "x 2,5 * 0,5 +", "x", "2"}, "", "5,5\n", 0},
        CliCase{"DecimalCommaNameKept", {"--decimal-comma", "1,5 2 *", "1,5", "4"}, "", "8\n", 0},
        CliCase{"DecimalCommaValueProposesTheOption",
                {"x y +", "x y", "2 1,5"},
                "",
                "",
                1,
                "polonaise-cli: " CONVERSION "(valeur 2 : 1,5) ; 1,5 : --decimal-comma ?\n"},
        CliCase{"DecimalCommaConstantProposesTheOption",
                {"x 2,5 *", "x", "2"},
                "",
                "",
                1,
                "polonaise-cli: Compilation : Expression ni fonction, ni variable, ni constante ! (jeton 2 : "
                "2,5) ; 2,5 : --decimal-comma ?\n"},
        CliCase{"FileOfExpressionsOnStandardInputWithRows",
                {"-f", "-", "x"},
                "x 1 +\n",
                "",
                2,
                "polonaise-cli: -f - lit les expressions sur l'entr\xC3\xA9"
                "e standard, o\xC3\xB9 NOMS sans VALEURS lit les lignes de valeurs" HELP},
        CliCase{"FileOfExpressionsOnStandardInputWithValues", {"-f", "-", "x", "3"}, "x 1 +\n", "4\n", 0},
        CliCase{"SecondTable",
                {"--table", "x=0:1:2", "--table=x=0:1:3", "x"},
                "",
                "",
                2,
                "polonaise-cli: l'option --table ne se donne qu'une fois" HELP},
        CliCase{"SecondCsv",
                {"--csv", "a", "--csv=b", "x"},
                "",
                "",
                2,
                "polonaise-cli: l'option --csv ne se donne qu'une fois" HELP},
        CliCase{"SecondJobs",
                {"-j2", "--jobs", "3", "x"},
                "",
                "",
                2,
                "polonaise-cli: l'option --jobs ne se donne qu'une fois" HELP},
        CliCase{"OutputNamesBeyondTheExpressions",
                {"--csv", "-", "--output-name", "a", "--output-name", "b", "x"},
                "x\n1\n",
                "",
                2,
                "polonaise-cli: 2 --output-name pour 1 expression : un nom par expression" HELP},
        CliCase{"OutputNamesBeyondTheFilesExpressions",
                {"--table", "x=0:1:2", "-f", "-", "--output-name", "a", "--output-name", "b"},
                "x\n",
                "",
                2,
                "polonaise-cli: 2 --output-name pour 1 expression : un nom par expression" HELP},
        CliCase{"OutputNameNotUtf8",
                {"--csv", "-", "--output-name", "r\xE9", "x"},
                "x\n1\n",
                "",
                2,
                "polonaise-cli: --output-name r\\xE9 : valeur incorrecte ; attendu : un nom en UTF-8" HELP},
        CliCase{"OutputNameWithoutCsvOrTable",
                {"--output-name", "a", "x", "x", "1"},
                "",
                "",
                2,
                "polonaise-cli: --output-name ne sert qu'avec --csv ou --table" HELP},
        CliCase{"NoArgument", {}, "", "", 2}, CliCase{"TooManyArguments", {"1", "x", "1", "extra"}, "", "", 2},
        CliCase{
            "UnknownOption", {"--frobnicate", "1"}, "", "", 2, "polonaise-cli: option inconnue : --frobnicate" HELP},
        CliCase{
            "UnknownShortOption",
            {"-x", "1"},
            "",
            "",
            2,
            "polonaise-cli: option inconnue : -x ; une expression qui commence par - se donne apr\xC3\xA8s --" HELP},
        CliCase{"DigitsBelowRange", {"--digits", "14", "1"}, "", "", 2, "polonaise-cli: --digits 14" DIGITS_EXPECTED},
        CliCase{"DigitsAboveRange", {"--digits=22", "1"}, "", "", 2, "polonaise-cli: --digits 22" DIGITS_EXPECTED},
        CliCase{"DigitsNotANumber", {"--digits", "abc", "1"}, "", "", 2, "polonaise-cli: --digits abc" DIGITS_EXPECTED},
        CliCase{"DigitsWithTrailingText",
                {"--digits", "17x", "1"},
                "",
                "",
                2,
                "polonaise-cli: --digits 17x" DIGITS_EXPECTED},
        CliCase{"DigitsWithoutValue",
                {"1", "--digits"},
                "",
                "",
                2,
                "polonaise-cli: l'option --digits attend une valeur" HELP},
        CliCase{"JobsZero",
                {"-j", "0", "1"},
                "",
                "",
                2,
                "polonaise-cli: --jobs 0 : valeur incorrecte ; attendu : un nombre de fils, 1 ou plus" HELP},
        CliCase{"SeparatorUnknown",
                {"--csv", "-", "--separator", "|", "1"},
                "",
                "",
                2,
                "polonaise-cli: --separator | : valeur incorrecte ; attendu : , ; ou tab" HELP},
        CliCase{"CsvWithoutFile",
                {"1", "--csv"},
                "",
                "",
                2,
                "polonaise-cli: l'option --csv attend un fichier (- pour l'entr\xC3\xA9"
                "e standard)" HELP},
        CliCase{"ColumnWithoutName",
                {"--csv", "-", "--column", "=net", "1"},
                "",
                "",
                2,
                "polonaise-cli: --column =net : valeur incorrecte ; attendu : NOM=COLONNE, sans blanc dans NOM" HELP},
        CliCase{"ColumnWithoutCsv",
                {"--column", "n=net", "n", "n", "1"},
                "",
                "",
                2,
                "polonaise-cli: --column ne sert qu'avec --csv" HELP},
        CliCase{"ValuesWithCsv", {"--csv", "-", "x", "x", "1"}, "", "", 2},
        // The extended language, with --etendu only; a name beats its words,
        // in CSV a column's name too.
        CliCase{"ExtendedWordWithoutTheOptionProposesIt",
                {"2 racine"},
                "",
                "",
                1,
                "polonaise-cli: Compilation : Expression ni fonction, ni variable, ni constante ! (jeton 2 : "
                "racine) ; racine : --etendu ?\n"},
        CliCase{"ExtendedConstantWithoutTheOptionProposesIt",
                {"pi"},
                "",
                "",
                1,
                "polonaise-cli: Compilation : Expression ni fonction, ni variable, ni constante ! (jeton 1 : "
                "pi) ; pi : --etendu ?\n"},
        CliCase{"CloseKeywordProposed",
                {"2 SINN"},
                "",
                "",
                1,
                "polonaise-cli: Compilation : Expression ni fonction, ni variable, ni constante ! (jeton 2 : "
                "SINN) ; SINN : sin ?\n"},
        CliCase{"SwappedLettersProposeTheKeyword",
                {"1 2 3 snas"},
                "",
                "",
                1,
                "polonaise-cli: Compilation : Expression ni fonction, ni variable, ni constante ! (jeton 4 : "
                "snas) ; snas : sans ?\n"},
        CliCase{"NothingCloseNothingProposed",
                {"1 zzz +"},
                "",
                "",
                1,
                "polonaise-cli: Compilation : Expression ni fonction, ni variable, ni constante ! (jeton 2 : "
                "zzz)\n"},
        CliCase{"ExtendedWords", {"--etendu", "2 racine pi *"}, "", "4.44288293815837\n", 0, "-"},
        CliCase{"ExtendedNamesWin", {"e min + e *", "e min", "2 3", "--etendu"}, "", "10\n", 0},
        CliCase{"ExtendedError",
                {"--etendu", "x racine", "x", "-4"},
                "",
                "",
                1,
                "polonaise-cli: Domaine : Racine : x < 0 ! (jeton 2 : racine)\n"},
        CliCase{"ExtendedRows",
                {"--etendu", "-e", "0 x 0 x > si", "-e", "x 3 mod", "x"},
                "-2\n7.5\n0\n",
                "0\t1\n7.5\t3\n0\tDomaine : Mod : x = 0 ! (jeton 3 : mod)\n",
                1},
        CliCase{"ExtendedCsvColumnOrWord",
                {"--etendu", "--csv", "-", "-e", "a b min", "-e", "max a +"},
                "a,b,max\n3,4,-1\n",
                "a,b,max,r\xC3\xA9sultat 1,r\xC3\xA9sultat 2\n3,4,-1,3,2\n",
                0},
        CliCase{"ExtendedTable",
                {"--etendu", "--table", "x=-4:4:3", "x racine"},
                "",
                "-4\tDomaine : Racine : x < 0 ! (jeton 2 : racine)\n0\t0\n4\t2\n",
                1},
        CliCase{"CsvWordWithoutTheOption",
                {"--csv", "-", "a b min"},
                "a,b\n3,4\n",
                "",
                1,
                "polonaise-cli: pas de colonne min dans l'en-t\xC3\xAAte\n"},
        // --infixe: the expression read in infix, the value pushed last first.
        CliCase{"Infix", {"--infixe", "6 y 2 + 312 / - 12 +", "x y"}, "", "12 + (312 / (2 + y) - 6)\n", 0, "-"},
        CliCase{"InfixOperandOrder", {"--infixe", "x a x - /", "x a"}, "", "(x - a) / x\n", 0, "-"},
        CliCase{"InfixExtended", {"--etendu", "--infixe", "x pi * 2 ^", "x"}, "", "2^(pi \xC3\x97 x)\n", 0, "-"},
        CliCase{"InfixStandardByDefault",
                {"--infixe", "x pi *", "x"},
                "",
                "",
                1,
                "polonaise-cli: Compilation : Expression ni fonction, ni variable, ni constante ! (jeton 2 : pi) ; "
                "pi : --etendu ?\n"},
        CliCase{"InfixWithoutValues",
                {"--infixe", "x 1 +", "x", "2"},
                "",
                "",
                2,
                "polonaise-cli: --infixe lit une expression et ses noms, sans valeurs" HELP},
        CliCase{"InfixOfOneExpression",
                {"--infixe", "-e", "1", "-e", "2"},
                "",
                "",
                2,
                "polonaise-cli: --infixe lit une seule expression, donn\xC3\xA9"
                "e en argument" HELP},
        CliCase{"Version", {"--version"}, "", "polonaise-cli " POLONAISE_VERSION "\n", 0},
        CliCase{"VersionAfterArguments", {"1 2 +", "--version"}, "", "polonaise-cli " POLONAISE_VERSION "\n", 0}),
    CaseName);

// Four command lines, with the help option alone, short, after an expression and its name, and
// after a value of --digits that is out of range: help is given in the last case too, instead of
// the refusal.
TEST(Cli, HelpAnywhereIsFrenchAndExplainsArgumentsOrderOptionsAndKeywords) {
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--help"}, {"-h"}, {"x 1 +", "x", "-h"}, {"--digits", "99", "--help"}}) {
    const Result r = RunCli(args, "");
    EXPECT_EQ(r.status, 0) << args[0];
    for (const char* part : {"EXPRESSION", "NOMS", "VALEURS", "x a /", "nsans", "ahtan", "/^", "\xC2\xB1", "--csv",
                             "--column", "--digits", "--jobs", "--decimal-comma", "--output-name",
                             "chiffres significatifs", "--table VAR=A:B:N", "--format", "--etendu", "--infixe"})
      EXPECT_NE(r.out.find(part), std::string::npos) << part;
    // The words come from the library's own catalogue, so a word added there and forgotten in the
    // help makes this test fail without any change here.
    for (const polonaise::TExtendedWord& w : polonaise::ExtendedWords()) {
      std::string word(1, ' '); // (built in steps: GCC 12 warns falsely of " " + word)
      word += w.Word;
      // A blank before the word and a blank or line feed after it: a word that only occurs inside
      // a longer one does not count as explained.
      EXPECT_TRUE(r.out.find(word + " ") != std::string::npos || r.out.find(word + "\n") != std::string::npos)
          << w.Word;
    }
  }
}

// An expression that does not compile fails under --infixe exactly as its
// one evaluation does; one whose reading would explode is refused.
TEST(Cli, InfixFailsAsTheOneEvaluation) {
  // Each list fails at a different point: an unknown word, too few operands, an operand left over,
  // a constant beyond the range, a character outside Latin-1 in the expression, then one in the
  // names. None gives values, since --infixe refuses them.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"1 q +"}, {"x +", "x"}, {"1 2", ""}, {"1 1e5000 +"}, {"x \xE2\x88\x9A", "x"}, {"x", "x \xE2\x88\x9A"}}) {
    // The option goes in front and the rest stays the same, so the two runs differ only in what is
    // asked of the expression. Their messages must then be identical, place and proposals
    // included.
    std::vector<std::string> infix{"--infixe"};
    infix.insert(infix.end(), args.begin(), args.end());
    const Result once = RunCli(args, ""), read = RunCli(infix, "");
    EXPECT_EQ(read.status, 1) << args[0];
    EXPECT_EQ(once.status, 1) << args[0];
    EXPECT_EQ(read.err, once.err) << args[0];
    EXPECT_EQ(read.out, "") << args[0];
  }
  // Each step repeats the whole of what precedes it, so the infix text doubles every time: after
  // 40 steps it would hold 2^40 copies of x, more than a million million. The expression itself
  // stays short, about 240 characters, so only its reading can be what is refused.
  std::string doubling = "x";
  for (int i = 0; i < 40; ++i) doubling += " dup *";
  const Result r = RunCli({"--etendu", "--infixe", doubling, "x"}, "");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("lecture infixe trop longue"), std::string::npos) << r.err;
}

// The manual page names every word of the extended language.
TEST(Cli, ManualPageNamesTheExtendedWords) {
  // Read from the source tree, not from an installed copy, so the page checked is the one that
  // belongs to the code being tested.
  const std::string page = ReadFile(POLONAISE_SOURCE_DIR "/app/cli/polonaise-cli.1");
  // A page that could not be read is an empty text. Stopping here gives one failure that says so,
  // instead of one for each word of the catalogue. In the page's source the hyphens of an option
  // are written with a backslash.
  ASSERT_NE(page.find("\\fB\\-\\-etendu\\fR"), std::string::npos);
  for (const polonaise::TExtendedWord& w : polonaise::ExtendedWords()) {
    // The word must be set in bold, between \fB and \fR, with nothing else inside: a mention in
    // plain text, or within a longer bold word, is not enough.
    std::string bold = "\\fB";
    bold.append(w.Word).append("\\fR");
    EXPECT_NE(page.find(bold), std::string::npos) << w.Word;
  }
}

#ifdef POLONAISE_WINDOW_PATH
// The window program answers --help and --version itself, in French, without
// a display: no window system is needed to ask it.
TEST(Window, HelpAndVersionNeedNoDisplay) {
  // Each -u makes env remove a variable, so neither an X11 nor a Wayland display can be found and
  // no Qt platform is imposed by the environment of the test. RunProgram puts this text after
  // "env" unquoted, as separate words.
  const std::string noDisplay = "-u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM";
  // An empty expected output marks the cases that show the help: there only some parts of the text
  // are looked for. With --version before --help the version is the answer. A Qt option with its
  // value, as in "-style fusion", may come first.
  struct {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{"--version"}, "polonaise " POLONAISE_VERSION "\n"},
      {{"-style", "fusion", "--version"}, "polonaise " POLONAISE_VERSION "\n"},
      {{"--help"}, ""},
      {{"--version", "--help"}, "polonaise " POLONAISE_VERSION "\n"},
  };
  for (const auto& c : cases) {
    const Result r = RunProgram(POLONAISE_WINDOW_PATH, c.args, "", noDisplay);
    EXPECT_EQ(r.status, 0) << c.args.back() << ": " << r.err;
    EXPECT_EQ(r.err, "") << c.args.back();
    if (!c.out.empty()) {
      EXPECT_EQ(r.out, c.out);
    } else {
      for (const char* part :
           {"Usage : polonaise", "--help", "--version", "fen\xC3\xAAtre", "polonaise-cli", "man polonaise"})
        EXPECT_NE(r.out.find(part), std::string::npos) << part << " in " << r.out;
    }
  }
  // /dev/full accepts being opened and fails each write for want of space. The help must then end
  // with status 1 and a message, not as if it had been shown.
  const Result full = RunProgram(POLONAISE_WINDOW_PATH, {"--help"}, "", noDisplay, "", "> /dev/full");
  EXPECT_EQ(full.status, 1);
  EXPECT_EQ(full.err, "polonaise: \xC3\xA9"
                      "criture de la sortie impossible\n");
}
#endif

// Every digit count reads back to the value the engine computes, and 21
// digits to that exact extended real.
TEST(Cli, DigitsReadBackToTheExtendedReal) {
  // The values span the range: 1/3 and ln 2, an integer that needs no rounding, quotients and
  // products near 1e300 and 1e4000, and 0.1 + 0.2, whose operands are themselves rounded. The
  // engine compiled into this test computes the value that the tool's text is held against.
  for (const char* expression : {"3 1 /", "2 ln", "7 !", "1e-300 3 /", "3 -2 /^", "10 exp 1e4000 *", "0.1 0.2 +"}) {
    polonaise::TPolonaise_inverse engine;
    engine.FRaiseLevel = 0;
    ASSERT_TRUE(engine.Compile(expression, ""));
    const polonaise::TExtended exact = engine.Run();
    // The whole range that --digits accepts, both ends included.
    for (int digits = 15; digits <= 21; ++digits) {
      const Result r = RunCli({"--digits", std::to_string(digits), expression}, "");
      ASSERT_EQ(r.status, 0) << expression;
      polonaise::TExtended back;
      // The line feed that ends the answer is taken off first; what is left must be read as a
      // number in full. The status was asserted just above, so there is an output to cut.
      ASSERT_EQ(polonaise::TextToExtended(r.out.substr(0, r.out.size() - 1), back), 0) << r.out;
      const polonaise::TExtended error = polonaise::real::Abs(back - exact) / polonaise::real::Abs(exact);
      // Rounding to d digits moves a value by at most half a unit of its last digit, and relative
      // to the value that is at most 0.5 × 10^(1 - d): for 15 digits, 5e-15. A text cut off
      // instead of rounded could go beyond this.
      EXPECT_LE(error, 0.5L * std::pow(10.0L, 1 - digits)) << expression << " " << r.out;
      // An extended real has a 64-bit significand, and 21 significant digits are what it takes to
      // tell any two of them apart. With fewer digits only the bound above can hold; with 21 the
      // value must come back to the last bit.
      if (digits == 21) {
        EXPECT_EQ(back, exact) << expression << " " << r.out;
      }
    }
  }
}

// CSV files: the input comes back with one result column per expression.
INSTANTIATE_TEST_SUITE_P(
    Csv, Cli,
    testing::Values(
        CliCase{
            "Quoting",
            {"--csv", "-", "prix qte *"},
            "nom,prix,qte\n\"Dupont, Jean\",2.5,4\n\"a \"\"b\"\"\",1,2\n\"deux\nlignes\",3,3\n",
            "nom,prix,qte,r\xC3\xA9sultat\n\"Dupont, Jean\",2.5,4,10\n\"a \"\"b\"\"\",1,2,2\n\"deux\nlignes\",3,3,9\n",
            0,
            "-"},
        CliCase{"CrLfAndByteOrderMarkKept",
                {"prix 2 *", "--csv", "-"},
                "\xEF\xBB\xBFprix,nom\r\n1.5,\"a\r\nb\"\r\n2,c\r\n",
                "\xEF\xBB\xBFprix,nom,r\xC3\xA9sultat\r\n1.5,\"a\r\nb\",3\r\n2,c,4\r\n",
                0},
        CliCase{"DecimalCommaWithSemicolons",
                {"--csv", "-", "--decimal-comma", "a b +"},
                "a;b\n1,5;2\n\"3,25\";0,5\n",
                "a;b;r\xC3\xA9sultat\n1,5;2;3,5\n3,25;0,5;3,75\n",
                0},
        CliCase{"TabSeparatorDetected", {"--csv", "-", "x y -"}, "x\ty\n1\t3\n", "x\ty\tr\xC3\xA9sultat\n1\t3\t2\n", 0},
        CliCase{"SeparatorGiven",
                {"--csv", "-", "--separator", ";", "c 1 +"},
                "a,b;c\n1;x\n",
                "a,b;c;r\xC3\xA9sultat\n1;x;Convertion : Repr\xC3\xA9sentation ASCII corrompue pour une variable ! "
                "(colonne c : x)\n",
                1},
        CliCase{"EmptyLinesSkippedBlankRecordsAnswered",
                {"--csv", "-", "x 1 +"},
                "x\n\n1\n   \n\n2\n",
                "x,r\xC3\xA9sultat\n1,2\n   ," CONVERSION "(colonne x :    )\n2,3\n",
                1,
                "polonaise-cli: 1 enregistrement en \xC3\xA9"
                "chec sur 3 : 2\n"},
        CliCase{"DoubledColumnRefused",
                {"--csv", "-", "a 1 +"},
                "a,a\n1,2\n",
                "",
                1,
                "polonaise-cli: l'en-t\xC3\xAAte a 2 colonnes a (colonnes 1, 2)\n"},
        CliCase{"DoubledColumnInAnyCaseRefused",
                {"--csv", "-", "--column", "v=a", "v 1 +"},
                "A,b, a\n1,2,3\n",
                "",
                1,
                "polonaise-cli: l'en-t\xC3\xAAte a 2 colonnes a (colonnes 1, 3)\n"},
        CliCase{"DoubledColumnNotUsedIsNoMatter",
                {"--csv", "-", "b 1 +"},
                "a,a,b\n1,2,3\n",
                "a,a,b,r\xC3\xA9sultat\n1,2,3,4\n",
                0},
        CliCase{"SeparatorMismatchShowsTheHeaderAsSplit",
                {"--csv", "-", "--decimal-comma", "a b +"},
                "a,b\n1,2\n",
                "",
                1,
                "polonaise-cli: pas de colonne a dans l'en-t\xC3\xAAte (s\xC3\xA9parateur ; : 1 colonne \xC2\xAB a,b "
                "\xC2\xBB)\n"},
        CliCase{"SeparatorGivenMismatchShowsTheHeaderAsSplit",
                {"--csv", "-", "--separator", ";", "b"},
                "a,b\n1,2\n",
                "",
                1,
                "polonaise-cli: pas de colonne b dans l'en-t\xC3\xAAte (s\xC3\xA9parateur ; : 1 colonne \xC2\xAB a,b "
                "\xC2\xBB)\n"},
        CliCase{"KeywordColumnPointsToTheColumnOption",
                {"--csv", "-", "net b *"},
                "net,b\n1,2\n",
                "",
                1,
                "polonaise-cli: Compilation : Fonction sur pile non initialis\xC3\xA9"
                "e ! (jeton 1 : net) ; net : --column n=net ?\n"},
        CliCase{"DecimalCommaValueProposesTheOption",
                {"--csv", "-", "a"},
                "a;b\n1,5;2\n",
                "a;b;r\xC3\xA9sultat\n1,5;2;\"" CONVERSION "(colonne a : 1,5) ; 1,5 : --decimal-comma ?\"\n",
                1},
        CliCase{"InvalidUtf8FieldIsCalledSo",
                {"--csv", "-", "a"},
                "a\n\xFF\n",
                "a,r\xC3\xA9sultat\n\xFF,Encodage : UTF-8 invalide \xC2\xAB \\xFF \xC2\xBB ! (colonne a : \\xFF)\n",
                1},
        CliCase{"FileAndCsvBothOnStandardInput",
                {"--csv", "-", "-f", "-"},
                "x\n1\n",
                "",
                2,
                "polonaise-cli: -f - et --csv - lisent tous deux l'entr\xC3\xA9"
                "e standard : l'un des deux doit \xC3\xAAtre un fichier" HELP},
        CliCase{"ColumnsByNameInAnyCase",
                {"--csv", "-", "Prix QTE *"},
                "qte,nom,prix\n2,a,3\n",
                "qte,nom,prix,r\xC3\xA9sultat\n2,a,3,6\n",
                0},
        CliCase{"NamesGiven", {"--csv", "-", "a b -", "b a"}, "a,b\n1,10\n", "a,b,r\xC3\xA9sultat\n1,10,9\n", 0},
        CliCase{"ErrorsInTheResultColumn",
                {"--csv", "-", "x y /", "--output-name", "q"},
                "x,y\n2,1\n0,1\n1\n3,abc\n1e-4932,1e4932\n",
                "x,y,q\n2,1,0.5\n0,1,Domaine : / : x = 0 ! (jeton 3 : /)\n1,," CONVERSION
                "(colonne y : absente)\n3,abc," CONVERSION "(colonne y : abc)\n1e-4932,1e4932," OVERFLOW_FAULT
                " (jeton 3 : /)\n",
                1,
                "polonaise-cli: 4 enregistrements en \xC3\xA9"
                "chec sur 5 : 2, 3, 4, 5\n"},
        CliCase{"ErrorWithSeparatorIsQuoted",
                {"--csv", "-", "x y ^"},
                "x,y\n0.5,-2\n",
                "x,y,r\xC3\xA9sultat\n0.5,-2,\"Domaine : ^ : 1/[x] non naturelle-impaire, a < 0 ! (jeton 3 : ^)\"\n",
                1},
        CliCase{"SeveralExpressions",
                {"--csv", "-", "-e", "a b +", "-e", "a b *", "--output-name", "somme"},
                "a,b\n2,3\n",
                "a,b,somme,r\xC3\xA9sultat 2\n2,3,5,6\n",
                0},
        CliCase{"ControlCharactersEscaped",
                {"--csv", "-", "a"},
                "a\n\"\033[2J\"\n",
                "a,r\xC3\xA9sultat\n\033[2J," CONVERSION "(colonne a : \\x1B[2J)\n",
                1},
        CliCase{"MissingColumnNamed", {"--csv", "-", "a b +", "a b"}, "a,c\n1,2\n", "", 1},
        CliCase{"UnknownNameIsAMissingColumn",
                {"--csv", "-", "a c +"},
                "a,b\n1,2\n",
                "",
                1,
                "polonaise-cli: pas de colonne c dans l'en-t\xC3\xAAte\n"},
        CliCase{"ColumnBindsKeywordNames",
                {"--csv", "-", "--column", "n=net", "--column", "s=SANS", "n s -"},
                "net,sans,et\n1,3,0\n",
                "net,sans,et,r\xC3\xA9sultat\n1,3,0,2\n",
                0,
                "-"},
        CliCase{"ColumnNamesWithBlanks",
                {"--csv", "-", "--column", "p=prix unitaire", "--column", "q=qt\xC3\xA9 ", "p q *"},
                "\" prix unitaire \",Qt\xC3\xA9\n2.5,4\n",
                " prix unitaire ,Qt\xC3\xA9,r\xC3\xA9sultat\n2.5,4,10\n",
                0},
        CliCase{"ColumnBesideNames",
                {"--csv", "-", "--column", "n=net", "x n +", "x n"},
                "x,net\n1,2\n",
                "x,net,r\xC3\xA9sultat\n1,2,3\n",
                0},
        CliCase{"ColumnBesideNamesFound",
                {"--csv", "-", "--column", "n=net", "n x /"},
                "net,x\n0,2\n",
                "net,x,r\xC3\xA9sultat\n0,2,Domaine : / : x = 0 ! (jeton 3 : /)\n",
                1},
        CliCase{"ColumnMissing",
                {"--csv", "-", "--column", "t=tva", "t"},
                "prix\n1\n",
                "",
                1,
                "polonaise-cli: pas de colonne tva dans l'en-t\xC3\xAAte\n"},
        CliCase{"ColumnBoundTwice",
                {"--csv", "-", "--column", "n=a", "--column", "N=b", "n"},
                "a,b\n1,2\n",
                "",
                2,
                "polonaise-cli: --column lie deux fois la variable N\n"},
        CliCase{"MissingColumnWithoutNames",
                {"--csv", "-", "prix tax *"},
                "prix,taxe\n1,2\n",
                "",
                1,
                "polonaise-cli: pas de colonne tax dans l'en-t\xC3\xAAte\n"},
        CliCase{"MalformedNumberIsLeftToTheCompiler",
                {"--csv", "-", "a 1.2.3 +"},
                "a\n1\n",
                "",
                1,
                "polonaise-cli: Compilation : Expression ni fonction, ni variable, ni constante ! (jeton 2 : 1.2.3)\n"},
        CliCase{"OutputNameIsAColumn",
                {"--csv", "-", "--output-name", "A", "a b +"},
                "a,b\n1,2\n",
                "",
                1,
                "polonaise-cli: la colonne A existe d\xC3\xA9j\xC3\xA0 : --output-name donne un autre nom \xC3\xA0 la "
                "colonne de r\xC3\xA9sultat\n"},
        CliCase{
            "DefaultOutputNameIsAColumn",
            {"--csv", "-", "x"},
            "x; R\xC3\xA9sultat\n1;2\n",
            "",
            1,
            "polonaise-cli: la colonne r\xC3\xA9sultat existe d\xC3\xA9j\xC3\xA0 : --output-name donne un autre nom "
            "\xC3\xA0 la colonne de r\xC3\xA9sultat\n"},
        CliCase{"OutputNamesRepeated",
                {"--csv", "-", "-e", "x", "-e", "x 2 *", "--output-name", "y", "--output-name", "y"},
                "x\n1\n",
                "",
                1,
                "polonaise-cli: la colonne y existe d\xC3\xA9j\xC3\xA0 : --output-name donne un autre nom \xC3\xA0 la "
                "colonne de r\xC3\xA9sultat\n"},
        CliCase{"MissingFileIsNeverTheExpression",
                {"--csv", "donnees-absentes", "a b +"},
                "a,b\n1,2\n",
                "",
                1,
                "polonaise-cli: ouverture de donnees-absentes : fichier ou dossier introuvable\n"},
        CliCase{"HeaderOnly", {"--csv", "-", "a"}, "a\n", "a,r\xC3\xA9sultat\n", 0},
        CliCase{"EmptyInput", {"--csv", "-", "a"}, "", "", 0}),
    CaseName);

// CSV read by the book: what Python's csv module reads from the same bytes
// (the "excel" dialect spreadsheets write) is the reference for the records
// of every input below, with one thread and with two.
using Records = std::vector<std::vector<std::string>>;

// Writes the records of a CSV file as "count\n" then "length\n" + bytes for
// each field (empty lines hold none); a byte-order mark is dropped.
constexpr char kPythonReader[] = R"(import csv, io, sys
csv.field_size_limit(sys.maxsize)
data = open(sys.argv[1], 'rb').read().decode('utf-8-sig', 'surrogateescape')
out = sys.stdout.buffer
for r in csv.reader(io.StringIO(data, newline=''), delimiter=chr(int(sys.argv[2]))):
    if not r:
        continue
    out.write(b'%d\n' % len(r))
    for f in r:
        b = f.encode('utf-8', 'surrogateescape')
        out.write(b'%d\n' % len(b) + b)
)";

// A fixed path, not a search through PATH. The tests that need the interpreter check that it can
// be run and are skipped where it cannot.
constexpr char kPython[] = "/usr/bin/python3";

// The records that Python reads from the bytes.
Records PythonRecords(const std::string& bytes, char separator) {
  // Gives the script and the bytes to Python as files, then decodes what it prints. Every field is
  // preceded by its length, so fields holding separators, quotes, line ends or NUL bytes need no
  // escaping on the way back.
  const std::string script = TempPath("reader.py"), data = TempPath("python_data");
  WriteFile(script, kPythonReader);
  WriteFile(data, bytes);
  // The separator travels as its character code, 44 for a comma or 9 for a tab, so the shell has
  // nothing to quote or interpret.
  const std::string command =
      std::string(kPython) + " '" + script + "' '" + data + "' " + std::to_string(static_cast<int>(separator));
  std::string text;
  // Reads to the end before pclose: the script cannot then stay blocked on a full pipe. Its status
  // is checked because a script that stopped halfway could leave a text that still decodes to some
  // records.
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buf[1 << 16];
    for (std::size_t n; (n = fread(buf, 1, sizeof buf, pipe)) > 0;) text.append(buf, n);
    EXPECT_EQ(pclose(pipe), 0) << "python3 failed";
  }
  std::remove(script.c_str());
  std::remove(data.c_str());
  Records records;
  std::size_t at = 0;
  // Reads the decimal number at the current place and steps over the line feed behind it. It
  // serves both for the number of fields in a record and for the length of a field. The text must
  // be well formed: where no digits stand, std::stoul throws.
  auto number = [&] {
    const std::size_t lf = text.find('\n', at);
    const std::size_t n = std::stoul(text.substr(at, lf - at));
    at = lf + 1;
    return n;
  };
  while (at < text.size()) {
    // Creates the record with that many empty fields, which the loop then fills. For the record
    // a,bc the text is "2\n1\na2\nbc": two fields, one byte "a", then two bytes "bc". Nothing
    // separates a field from the next length.
    records.emplace_back(number());
    for (std::string& field : records.back()) {
      const std::size_t length = number();
      field = text.substr(at, length);
      at += length;
    }
  }
  return records;
}

// Where two lists of records first differ, or nothing when they do not.
std::string FirstDifference(const Records& got, const Records& expected) {
  // Only the records that both lists have are compared here; a difference in their number is
  // looked at after the loop, so that the first wrong record is reported rather than the mere
  // count.
  for (std::size_t i = 0; i < std::min(got.size(), expected.size()); ++i) {
    if (got[i] == expected[i]) continue;
    std::string text = "record " + std::to_string(i) + ": " + std::to_string(got[i].size()) + " fields, expected " +
                       std::to_string(expected[i].size());
    // Looks for the first field that differs. When one record is just the beginning of the other
    // there is none, and the two field counts above are the whole explanation.
    for (std::size_t k = 0; k < std::min(got[i].size(), expected[i].size()); ++k)
      if (got[i][k] != expected[i][k]) {
        text += "; field " + std::to_string(k) + " is \"";
        // At most 200 bytes of a field are shown, since some cases hold a field of about two
        // million bytes.
        text.append(got[i][k], 0, 200);
        text += "\", expected \"";
        text.append(expected[i][k], 0, 200);
        text += '"';
        break;
      }
    return text;
  }
  if (got.size() != expected.size())
    return std::to_string(got.size()) + " records, expected " + std::to_string(expected.size());
  // An empty text means equal, which is why the callers compare the result with "": on failure the
  // message printed is the difference itself.
  return {};
}

// The output records expected for input records (the header first): each
// record's fields under the header's columns, filled with empty fields when
// short, then its result, then the fields beyond the header.
Records Expected(const Records& in, const std::vector<std::string>& results) {
  // The width of the header decides where the result goes. Under a header of two columns the
  // record 4,5,6 becomes 4,5,result,6; under one of three columns the record 1 becomes 1, two
  // empty fields, then the result. The list must hold at least the header.
  const std::size_t columns = in[0].size();
  Records out;
  for (std::size_t i = 0; i < in.size(); ++i) {
    std::vector<std::string> record(in[i].begin(), in[i].begin() + std::min(columns, in[i].size()));
    record.resize(columns);
    // The header gets the default name of the result column, and record i gets result i - 1, as
    // the header has none. Where the results run out the field is left empty, which then shows as
    // a difference instead of reading past the end.
    record.push_back(i == 0 ? "r\xC3\xA9sultat" : i - 1 < results.size() ? results[i - 1] : "");
    record.insert(record.end(), in[i].begin() + std::min(columns, in[i].size()), in[i].end());
    out.push_back(std::move(record));
  }
  return out;
}

// A CSV input with its results only. The fields expected in the output are not written down: they
// are worked out from what Python reads, so a case cannot repeat a wrong idea of how quotes or
// line ends are read.
struct CsvBookCase {
  const char* name;
  // Kept apart because the test also repeats the body many times under a single header.
  std::string header, body;         // the input is the header, then the body
  std::vector<std::string> args;    // after "--csv -"
  std::vector<std::string> results; // the result column
  int status;
  // Tells Python how to cut the records. It is not passed to the tool, which has to find the same
  // separator from the header, or from --decimal-comma.
  char separator = ',';
};

void PrintTo(const CsvBookCase& c, std::ostream* os) { *os << c.name; }

// Separate from Cli since its parameter is of another type and its body checks against Python
// instead of fixed texts.
class CsvByTheBook : public testing::TestWithParam<CsvBookCase> {};

// Two stages. The input is first run as it stands, where the expected results are known; then the
// body is repeated until it is large, where the runs with one and two threads are compared with
// each other and the shape of the records with Python's.
TEST_P(CsvByTheBook, RecordsAreThoseOfPythonsCsvModule) {
  const CsvBookCase& c = GetParam();
  if (access(kPython, X_OK) != 0) GTEST_SKIP() << "no " << kPython;
  const std::string input = c.header + c.body;
  const Records in = PythonRecords(input, c.separator);
  // Checked before anything is run: it also ensures that there is a header, which Expected and the
  // end of this test use without looking.
  ASSERT_EQ(in.size(), c.results.size() + 1) << "the case gives one result for each record Python reads";
  const Records expected = Expected(in, c.results);
  // Both outputs are read back through Python rather than compared as bytes, so quotes that the
  // tool drops or adds do not matter here as long as the fields are the same. The byte-order mark
  // is checked apart, because the Python reader removes it.
  for (const char* jobs : {"1", "2"}) {
    std::vector<std::string> args{"-j", jobs, "--csv", "-"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Result r = RunCli(args, input);
    EXPECT_EQ(r.status, c.status) << jobs << " " << r.err;
    EXPECT_EQ(r.out.starts_with("\xEF\xBB\xBF"), input.starts_with("\xEF\xBB\xBF")) << "the byte-order mark is kept";
    EXPECT_EQ(FirstDifference(PythonRecords(r.out, c.separator), expected), "") << jobs;
  }

  // The body over and over, beyond a block: the threads take parts cut at
  // record ends, which must be those of one thread and of Python.
  std::string many = c.header;
  while (many.size() < (600u << 10)) many += c.body;
  // Python must read the repeated text again: its records are not simply the first ones repeated.
  // Where a body does not end with a line end, its last field runs into the next copy, and a quote
  // left open may be closed by the next copy.
  const Records manyIn = PythonRecords(many, c.separator);
  std::vector<std::string> args{"-j", "1", "--csv", "-"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  const Result one = RunCli(args, many);
  // args[1] is the value after "-j"; everything else stays the same between the two runs.
  args[1] = "2";
  const Result two = RunCli(args, many);
  // Compared with EXPECT_TRUE so that a failure prints one line instead of two outputs of more
  // than 600 KB each.
  EXPECT_TRUE(one.out == two.out) << "two threads differ from one";
  EXPECT_EQ(one.err, two.err);
  Records got = PythonRecords(one.out, c.separator);
  std::vector<std::string> results;
  // For the repeated body the results are not known beforehand, so they are taken from the tool's
  // own output, at the column right after the header's. The last comparison then checks all the
  // other fields, and their order, against Python. A record too short to have a result gives
  // "(none)", which cannot match unnoticed.
  for (std::size_t i = 1; i < got.size(); ++i)
    results.push_back(in[0].size() < got[i].size() ? got[i][in[0].size()] : "(none)");
  EXPECT_EQ(FirstDifference(got, Expected(manyIn, results)), "");
}

// One quoted field of 200000 pieces of 10 bytes, about two million bytes in all. Each piece holds
// a doubled quote, a comma and a CR LF, so a cut made inside the field at any of them would show.
// The two records have 2 and 4 in the second column, hence the results 3 and 5 of "x 1 +".
std::string LongQuotedField() {
  std::string text = "\"";
  for (int i = 0; i < 200000; ++i) text += "ab \"\"c,d\r\n";
  return text + "\",2\n3,4\n";
}

// The argument must be a string literal, as it is joined to its neighbours. The number of columns
// is fixed at 2, so the macro fits only the cases whose header has two.
#define FIELDS_FOR_COLUMNS(fields) CONVERSION "(" fields " champs pour 2 colonnes)"

INSTANTIATE_TEST_SUITE_P(
    Csv, CsvByTheBook,
    testing::Values(
        CsvBookCase{"HeaderEndedByBareCr", "x,y\r", "1,2\r3,4\r", {"x y +"}, {"3", "7"}, 0},
        CsvBookCase{"CrLfAndBareCrMixed", "x,y\r\n", "1,2\r3,4\n5,6\r\n", {"x y +"}, {"3", "7", "11"}, 0},
        CsvBookCase{"StrayQuoteThenQuotedLines", "a,b\n", "5\" a,1\n\"x\ny\",2\n3,4\n", {"b 1 +"}, {"2", "3", "5"}, 0},
        CsvBookCase{"TextAfterClosingQuote", "a,b\n", "\"ab\"cd,1\n\"ab\" ,2\n3,4\n", {"b"}, {"1", "2", "4"}, 0},
        CsvBookCase{"QuoteInsideUnquotedFieldIsText", "a,b\n", "x\"y,1\nx\"\"y\",2\n", {"b"}, {"1", "2"}, 0},
        CsvBookCase{"BlankBeforeQuote", "a,b\n", " \"1\",2\n", {"a"}, {CONVERSION "(colonne a :  \"1\")"}, 1},
        CsvBookCase{"DoubledQuotes",
                    "n,x\n",
                    "\"a \"\"b\"\", c\",1\n\"\"\"\",2\n\"\"\"\n\"\"\",3\n",
                    {"x"},
                    {"1", "2", "3"},
                    0},
        CsvBookCase{
            "RecordOfOneEmptyField", "a\n", "1\n\"\"\n2\n", {"a 1 +"}, {"2", CONVERSION "(colonne a : )", "3"}, 1},
        CsvBookCase{"MoreFieldsThanHeader",
                    "a,b\n",
                    "4,5,6\n1,2\n1,2,\n",
                    {"a b +"},
                    {FIELDS_FOR_COLUMNS("3"), "3", FIELDS_FOR_COLUMNS("3")},
                    1},
        CsvBookCase{
            "FewerFieldsThanHeader", "a,b,c\n", "1,2\n1\n", {"a b +"}, {"3", CONVERSION "(colonne b : absente)"}, 1},
        CsvBookCase{"ByteOrderMarkKept",
                    "\xEF\xBB\xBF"
                    "a,b\r\n",
                    "1,2\r\n",
                    {"a b +"},
                    {"3"},
                    0},
        CsvBookCase{"LineEndsInsideQuotes", "a,b\r\n", "\"1\r\n\",2\n\"\r\",3\r5,6", {"b"}, {"2", "3", "6"}, 0},
        CsvBookCase{"QuoteOpenToTheEnd",
                    "a,b\n",
                    "1,2\n\"3,4\n5,6",
                    {"a b +"},
                    {"3", CONVERSION "(guillemet ouvert ligne 3, jamais ferm\xC3\xA9)"},
                    1},
        CsvBookCase{"EmptyLines", "a\n", "\n\r\n\r1\n\n\r\r\n2", {"a 1 +"}, {"2", "3"}, 0},
        CsvBookCase{"BlankRecordsAnswered",
                    "a,b\n",
                    "1,2\n  \n\t\n3,4\n",
                    {"a b +"},
                    {"3", CONVERSION "(colonne a :   )", CONVERSION "(colonne a : \\x09)", "7"},
                    1},
        CsvBookCase{"QuoteOpenOnALaterLine",
                    "a,b\r\n",
                    "\"x\r\ny\",2\r3,\"4\r\n5,6\n",
                    {"b"},
                    {"2", CONVERSION "(guillemet ouvert ligne 4, jamais ferm\xC3\xA9)"},
                    1},
        CsvBookCase{"NulInAField", "a,b\n", std::string("x\0y,1\n", 6), {"b"}, {"1"}, 0},
        CsvBookCase{"SeparatorInQuotedHeader", "\"x,y\",z\n", "1,2\n", {"z"}, {"2"}, 0},
        CsvBookCase{"SeparatorDetectedOutsideQuotes", "a;\"b,c,d\"\n", "1;2\n", {"a"}, {"1"}, 0, ';'},
        CsvBookCase{"DecimalCommaQuoted", "a;b\n", "\"1,5\";2\n", {"--decimal-comma", "a b +"}, {"3,5"}, 0, ';'},
        CsvBookCase{"TabsInQuotes", "a\tb\n", "\"1\t\"\t2\n", {"b"}, {"2"}, 0, '\t'},
        CsvBookCase{"LongQuotedField", "note,x\n", LongQuotedField(), {"x 1 +"}, {"3", "5"}, 0}),
    [](const testing::TestParamInfo<CsvBookCase>& info) { return std::string(info.param.name); });

// The file can be named before the expression, after it, or joined to the option by "=". All three
// forms must give the same output.
TEST(Cli, CsvFileArgument) {
  const std::string path = TempPath("data.csv");
  WriteFile(path, "a;b\n1;2\n");
  // The expressions may then come from standard input.
  const Result expressions = RunCli({"--csv", path, "-f", "-", "b a"}, "a b +\n");
  // The names "b a" are in another order than the columns: columns are found by name, so each
  // value still reaches its own variable.
  EXPECT_EQ(expressions.out, "a;b;r\xC3\xA9sultat\n1;2;3\n");
  EXPECT_EQ(expressions.status, 0) << expressions.err;
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--csv", path, "a b +"}, {"a b +", "--csv", path}, {"--csv=" + path, "a b +"}}) {
    const Result r = RunCli(args, "");
    EXPECT_EQ(r.out, "a;b;r\xC3\xA9sultat\n1;2;3\n") << args[0];
    EXPECT_EQ(r.status, 0);
  }
  // Removed before the last run on purpose: that run asks for the same path and must fail with
  // status 1 and a message that names it.
  std::remove(path.c_str());
  const Result missing = RunCli({"--csv", path, "a"}, "");
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find(path), std::string::npos) << missing.err;
}

// With x = 4 and y = 2 the lines give 6, nothing, 2 / 4 = 0.5, a division by zero and a compile
// error. The empty line keeps its place as an empty line of output, so line n of the output
// answers line n of the file; it counts among the five but not as a failure. The CR at the end of
// the first line is not part of the expression.
TEST(Cli, FileOfExpressionsGivesOneLineEach) {
  const std::string path = TempPath("expressions");
  WriteFile(path, "x y +\r\n\nx y /\n0 x /\nx q +\n");
  Result r = RunCli({"-f", path, "x y", "4 2"}, "");
  EXPECT_EQ(r.out, "6\n\n0.5\nDomaine : / : x = 0 ! (jeton 3 : /)\n"
                   "Compilation : Expression ni fonction, ni variable, ni constante ! (jeton 2 : q)\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "polonaise-cli: 2 expressions en \xC3\xA9"
                   "chec sur 5 : lignes 4, 5 de " +
                       path + "\n");
  // Without values, the expressions are the columns of every row.
  WriteFile(path, "x 1 +\nx 2 *\n");
  // The same path now holds two expressions. Each row of input gives one line with a column for
  // each of them: 1 gives 2 and 2, 2 gives 3 and 4.
  r = RunCli({"--file", path, "x"}, "1\n2\n");
  EXPECT_EQ(r.out, "2\t2\n3\t4\n");
  EXPECT_EQ(r.status, 0);
  std::remove(path.c_str());
}

// A failing expression of a file is named by its line in the file, whether
// each line is computed once or every row of values goes through them all.
TEST(Cli, FileOfExpressionsNamesTheLineThatFails) {
  const std::string path = TempPath("lines");
  WriteFile(path, "x 1 +\n\nx 2 *\nx +\n");
  const std::string failure = "ligne 4 de " + path;
  const std::string compile = "Compilation : D\xC3\xA9pilage excessif ! (jeton 2 : +)";
  // With values, or without names, each line stands alone: all are tried and the failures are
  // counted at the end. With rows or CSV every expression is needed for each row, so the first
  // that fails stops the run and its reason is given. An expression from -e is counted with the
  // lines, five in all, but is named by its rank as "expression 1" and not by a line.
  struct {
    const char* what;
    std::vector<std::string> args;
    std::string input, err;
  } cases[] = {
      {"with values",
       {"-f", path, "x", "1"},
       "",
       "polonaise-cli: 1 expression en \xC3\xA9"
       "chec sur 4 : " +
           failure + "\n"},
      {"without names",
       {"-f", path},
       "",
       "polonaise-cli: 3 expressions en \xC3\xA9"
       "chec sur 4 : lignes 1, 3, 4 de " +
           path + "\n"},
      {"rows of values", {"-f", path, "x"}, "1\n", "polonaise-cli: " + failure + " : " + compile + "\n"},
      {"csv", {"--csv", "-", "-f", path}, "x\n1\n", "polonaise-cli: " + failure + " : " + compile + "\n"},
      {"csv without the column",
       {"--csv", "-", "-f", path},
       "y\n1\n",
       "polonaise-cli: ligne 1 de " + path + " : pas de colonne x dans l'en-t\xC3\xAAte\n"},
      {"after an expression",
       {"-e", "x", "-f", path, "x"},
       "1\n",
       "polonaise-cli: " + failure + " : " + compile + "\n"},
      {"with values after an expression",
       {"-e", "x -", "-f", path, "x", "1"},
       "",
       "polonaise-cli: 2 expressions en \xC3\xA9"
       "chec sur 5 : expression 1, " +
           failure + "\n"},
  };
  for (const auto& c : cases) {
    const Result r = RunCli(c.args, c.input);
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_EQ(r.err, c.err) << c.what;
  }
  std::remove(path.c_str());
}

// The reasons are French whatever the locale, as every other message.
TEST(Cli, FailuresOfInputAndOutputAreReportedWithTheSystemsReason) {
// These four macros serve only the table below and are undefined right after it. The first two end
// with " : ", the last two with a line feed, so one of each makes a whole message.
#define WRITING                                                                                                        \
  "polonaise-cli: \xC3\xA9"                                                                                            \
  "criture de la sortie : "
#define READING_INPUT                                                                                                  \
  "polonaise-cli: lecture de l'entr\xC3\xA9"                                                                           \
  "e standard : "
#define NO_SPACE "plus de place sur le p\xC3\xA9riph\xC3\xA9rique\n"
#define CLOSED "descripteur ferm\xC3\xA9 ou invalide\n"
  // An empty redirection leaves the default input, the single row "1\n"; an empty target leaves
  // standard output in its file. The redirections are what creates each failure: /dev/full for a
  // full disk, ">&-" and "<&-" for a closed descriptor, "< /" for a folder.
  struct {
    const char* what;
    std::vector<std::string> args;
    std::string redirect, stdoutTarget, message;
  } cases[] = {
      {"full disk", {"1 2 +"}, "", "> /dev/full", WRITING NO_SPACE},
      {"full disk in batch", {"x", "x"}, "", "> /dev/full", WRITING NO_SPACE},
      {"full disk in csv", {"--csv", "-", "1"}, "", "> /dev/full", WRITING NO_SPACE},
      {"full disk with help", {"--help"}, "", "> /dev/full", WRITING NO_SPACE},
      {"closed output", {"1 2 +"}, "", ">&-", WRITING CLOSED},
      {"directory as input", {"x", "x"}, "< /", "", READING_INPUT "c'est un dossier\n"},
      {"closed input", {"x", "x"}, "<&-", "", READING_INPUT CLOSED},
      {"closed csv input", {"--csv", "-", "1"}, "<&-", "", READING_INPUT CLOSED},
      {"directory as expression file",
       {"-f", "/", "x", "1"},
       "",
       "",
       "polonaise-cli: lecture de / : c'est un dossier\n"},
      {"directory as csv file", {"--csv", "/", "1"}, "", "", "polonaise-cli: lecture de / : c'est un dossier\n"},
      {"missing csv file",
       {"--csv", "/nonexistent/data.csv", "1"},
       "",
       "",
       "polonaise-cli: ouverture de /nonexistent/data.csv : fichier ou dossier introuvable\n"},
      {"missing expression file",
       {"-f", "/nonexistent/list", "x", "1"},
       "",
       "",
       "polonaise-cli: ouverture de /nonexistent/list : fichier ou dossier introuvable\n"},
  };
#undef WRITING
#undef READING_INPUT
#undef NO_SPACE
#undef CLOSED
  // Under a German locale a reason taken as it is from the system could appear in German, and
  // under C in English. The same French text is expected under both.
  for (const char* locale : {"de_DE.UTF-8", "C"}) {
    for (const auto& c : cases) {
      const Result r = RunCli(c.args, "1\n", "LC_ALL=" + std::string(locale), c.redirect, c.stdoutTarget);
      EXPECT_EQ(r.status, 1) << c.what;
      EXPECT_EQ(r.err, c.message) << c.what << " under " << locale;
    }
  }
}

// In a forked child: standard input from the pipe in, standard output to the
// pipe out, standard error to the file errPath; then the command line.
[[noreturn]] void ExecCli(const std::vector<std::string>& args, const int in[2], const int out[2],
                          const char* errPath) {
  // The pipe ends take the places of descriptors 0 and 1 first, and only then are all four
  // originals closed. If the child kept in[1], its own copy would hold the input open and it would
  // never see the end of it.
  dup2(in[0], 0);
  dup2(out[1], 1);
  for (int fd : {in[0], in[1], out[0], out[1]}) close(fd);
  // The file is emptied at each start, so a test that uses the same path for several runs reads
  // only the messages of the last one.
  if (const int err = open(errPath, O_WRONLY | O_CREAT | O_TRUNC, 0600); err >= 0) dup2(err, 2);
  // execv wants pointers to char that are not const, although it does not change the texts. The
  // array must end with a null pointer. The strings belong to args, which stays alive until the
  // process image is replaced.
  std::vector<char*> argv{const_cast<char*>(POLONAISE_CLI_PATH)};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execv(POLONAISE_CLI_PATH, argv.data());
  // Reached only when execv fails. _exit ends the child at once: exit would run the test program's
  // own cleanup and write its buffered output a second time. 127 is the status a shell gives a
  // command it cannot find.
  _exit(127);
}

// A child process with its standard input and output on pipes.
class Coprocess {
public:
  explicit Coprocess(const std::vector<std::string>& args) {
    // With the signal ignored, writing to a pipe that nobody reads returns an error, which Send
    // turns into a failure. The setting holds for the whole test program from here on.
    signal(SIGPIPE, SIG_IGN); // a child that ends early fails the test, not the test program
    int in[2], out[2];
    EXPECT_EQ(pipe(in), 0);
    EXPECT_EQ(pipe(out), 0);
    FPid = fork();
    if (FPid == 0) {
      ExecCli(args, in, out, "/dev/null"); // (standard error: the closing summary)
    }
    // The parent gives up the ends that the child uses. If it kept out[1], reading would never
    // reach the end when the child stops; if it kept in[0], writing to a dead child would not
    // fail.
    close(in[0]);
    close(out[1]);
    FIn = in[1];
    FOut = out[0];
  }
  // The order matters. Closing the input lets the tool finish, closing the output makes a tool
  // that is still writing fail instead of waiting for a reader, and only then can the wait for its
  // end be sure not to block on either pipe.
  ~Coprocess() {
    CloseInput();
    close(FOut);
    int status;
    waitpid(FPid, &status, 0);
  }
  // One write for the whole text, which must be taken completely. A text larger than what the pipe
  // holds would wait for the tool to read, while nobody reads its answers. The assertion leaves
  // only this method: the test itself goes on.
  void Send(const std::string& text) { ASSERT_EQ(write(FIn, text.data(), text.size()), ssize_t(text.size())); }
  // May be called twice, by the test and then by the destructor. The -1 makes the second call do
  // nothing; closing the same number again could close a descriptor that has since been given to
  // something else.
  void CloseInput() {
    if (FIn >= 0) close(FIn);
    FIn = -1;
  }
  // The next line of output, or "(nothing)" when none comes within 10 s.
  std::string Line() {
    // Looks in what has already been read before it waits for more, because one read may bring
    // many lines or only part of one. What follows the line stays in FPending for the next call.
    // When the output ends, or reading fails, the answer is "(end)", and an unfinished line is not
    // returned.
    for (;;) {
      if (const std::size_t lf = FPending.find('\n'); lf != std::string::npos) {
        std::string line = FPending.substr(0, lf);
        FPending.erase(0, lf + 1);
        return line;
      }
      pollfd p{FOut, POLLIN, 0};
      if (poll(&p, 1, 10000) <= 0) return "(nothing)";
      char buf[4096];
      const ssize_t n = read(FOut, buf, sizeof buf);
      if (n <= 0) return "(end)";
      FPending.append(buf, static_cast<std::size_t>(n));
    }
  }

private:
  pid_t FPid;
  // The parent's ends: FIn writes to the tool's standard input and is -1 once closed, FOut reads
  // from its standard output.
  int FIn, FOut;
  // Output that has been read but not yet returned by Line.
  std::string FPending;
};

// Each answer arrives before the next row is sent: a script can talk to the
// tool row by row.
TEST(Cli, CoprocessGetsEachAnswerAtOnce) {
  // Both values of -j are tried, since handing rows to threads must not hold an answer back until
  // more rows have come.
  for (const char* jobs : {"1", "2"}) {
    Coprocess plain({"-j", jobs, "6 y 2 + 312 / - 12 +", "x y"});
    plain.Send("2 24\n");
    // With y = -2 in the next row, y + 2 is 0 and 312 / 0 fails at the sixth token. The
    // conversation goes on after an error: the following rows are answered as usual.
    EXPECT_EQ(plain.Line(), "18") << jobs;
    plain.Send("2 -2\n");
    EXPECT_EQ(plain.Line(), "Domaine : / : x = 0 ! (jeton 6 : /)") << jobs;
    // A batch large enough for the threads, then the answers before more rows.
    std::string batch;
    // 3000 rows of 5 bytes make 15000 bytes, below the 64 KB that a Linux pipe holds by default,
    // so the whole batch can be sent before the first answer is read.
    for (int i = 0; i < 3000; ++i) batch += "2 24\n";
    plain.Send(batch);
    for (int i = 0; i < 3000; ++i) ASSERT_EQ(plain.Line(), "18") << jobs << " row " << i;
    // The last row has no line feed, so the tool can know that it is complete only from the end of
    // the input. The tabs show that blanks before and between values do not matter here either.
    plain.Send("\t2\t24");
    plain.CloseInput();
    EXPECT_EQ(plain.Line(), "18") << jobs;

    // The header is answered before any record has been sent. The quotes around 3 and 4 are not
    // needed and do not come back in the output.
    Coprocess csv({"-j", jobs, "--csv", "-", "a b *"});
    csv.Send("a,b\n");
    EXPECT_EQ(csv.Line(), "a,b,r\xC3\xA9sultat") << jobs;
    csv.Send("2,\"3\"\n");
    EXPECT_EQ(csv.Line(), "2,3,6") << jobs;
    csv.Send("\"4\",5\n");
    EXPECT_EQ(csv.Line(), "4,5,20") << jobs;
  }
}

// Rows generated with every kind of answer, some long, some failing.
std::string MixedRows(std::size_t count, char separator) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    // Scatters the kinds of row without a random generator, so every run gets the same text. The
    // multiplier ends in 761, which has no common factor with 1000, so any 1000 rows in succession
    // take each value of k once: one row divides by zero, one has "abc" for a number, 998 are
    // ordinary. Row 0 gives k = 0, row 1 gives k = 761 and the text "761.1", the separator,
    // "1e-3".
    const std::size_t k = i * 2654435761u % 1000;
    if (k == 0) {
      text.append("0").append(1, separator).append("5\n");
    } else if (k == 1) {
      text.append("abc").append(1, separator).append("1\n");
    } else {
      text.append(std::to_string(k)).append(".").append(std::to_string(i % 97)).append(1, separator);
      text.append(std::to_string(i % 1013)).append("e-3\n");
    }
  }
  return text;
}

TEST(Cli, ParallelOutputIsThatOfOneThread) {
  // A million rows, of which 1000 have a zero for x and 1000 a value that is no number. The
  // failures fall all over the input, so the list of failing rows on standard error also depends
  // on the threads' parts being put together in order.
  const std::string rows = MixedRows(1000000, ' ');
  const Result one = RunCli({"-j", "1", "x y / sin x *", "x y"}, rows);
  ASSERT_EQ(one.status, 1);
  // One line for each row, failing or not. This makes sure that the output used for the
  // comparisons is complete before two other runs are held against it.
  ASSERT_EQ(std::count(one.out.begin(), one.out.end(), '\n'), 1000000);
  for (const char* jobs : {"2", "3"}) {
    const Result many = RunCli({"-j", jobs, "x y / sin x *", "x y"}, rows);
    EXPECT_EQ(many.status, 1);
    // A plain true or false: EXPECT_EQ would print both outputs, a million lines each, on failure.
    EXPECT_TRUE(many.out == one.out) << jobs << " threads differ";
    EXPECT_EQ(many.err, one.err);
  }
  // The last record holds a line feed inside quotes, so line feeds alone do not tell where records
  // end. The header quotes a name that does not need it.
  const std::string csv = "x,\"y\"\n" + MixedRows(700000, ',') + "\"1\n\",2\n"; // more than one block
  const Result csvOne = RunCli({"-j", "1", "--csv", "-", "-e", "x y /", "-e", "y x -"}, csv);
  const Result csvTwo = RunCli({"-j", "2", "--csv", "-", "-e", "x y /", "-e", "y x -"}, csv);
  EXPECT_EQ(csvOne.status, 1);
  EXPECT_TRUE(csvOne.out == csvTwo.out);
  EXPECT_EQ(csvOne.err, csvTwo.err);
}

// RunProgram sends standard error to a file. All the rows succeed, so there is no summary of
// failures either, and the stream must be completely empty.
TEST(Cli, NoProgressLineWhenStandardErrorIsNotATerminal) {
  std::string rows;
  for (int i = 0; i < 200000; ++i) rows += "1 2\n";
  const Result r = RunCli({"x y +", "x y"}, rows);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
}

// With standard error on a terminal, a run that lasts shows its progress and
// erases it at the end; the answers on standard output are untouched.
TEST(Cli, ProgressLineOnATerminalIsErasedAtTheEnd) {
  // A pseudo-terminal stands in for the screen: the child gets the slave side as its standard
  // error and sees a terminal there, while the test reads from the master side what would have
  // been displayed. Input and output remain pipes, so only standard error is a terminal.
  int master, slave;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  int in[2], out[2];
  ASSERT_EQ(pipe(in), 0);
  ASSERT_EQ(pipe(out), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(slave, 2);
    for (int fd : {in[0], in[1], out[0], out[1], master, slave}) close(fd);
    execl(POLONAISE_CLI_PATH, POLONAISE_CLI_PATH, "x 1 +", "x", static_cast<char*>(nullptr));
    _exit(127);
  }
  // The parent closes the slave too. Otherwise its own copy would keep the terminal open after the
  // child's end, and reading the master could not come to a close.
  for (int fd : {in[0], out[1], slave}) close(fd);
  std::string answers, terminal;
  // The rows are spread over time because progress is shown for a run that lasts, not for one with
  // much data. Eight rows 0.2 s apart keep the tool waiting on its input for most of the run.
  for (int i = 0; i < 8; ++i) { // 1.6 s of rows
    ASSERT_EQ(write(in[1], "1\n", 2), 2);
    usleep(200000);
  }
  close(in[1]);
  char buf[4096];
  // Ends when the child has closed its output. The sixteen bytes of answers fit in the pipe, so
  // nothing was blocked while the rows were being sent.
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) answers.append(buf, static_cast<std::size_t>(n));
  int status;
  waitpid(pid, &status, 0);
  // What the child wrote is still held by the terminal after its end. Once that has been read,
  // reading from the master fails on Linux because no slave is open, and the loop stops; the 100
  // ms limit ends it in any other case.
  for (pollfd p{master, POLLIN, 0}; poll(&p, 1, 100) > 0;) {
    const ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) break;
    terminal.append(buf, static_cast<std::size_t>(n));
  }
  close(out[0]);
  close(master);
  EXPECT_EQ(answers, "2\n2\n2\n2\n2\n2\n2\n2\n");
  EXPECT_NE(terminal.find(" lignes, "), std::string::npos) << terminal;
  EXPECT_NE(terminal.find(" lignes/s"), std::string::npos) << terminal;
  // A return to the start of the line, then the sequence that erases to its end. As the last thing
  // written, it leaves the cursor on an empty line.
  EXPECT_TRUE(terminal.ends_with("\r\033[K")) << terminal;
}

// Runs the command line under an address-space limit of that many MB, with
// a row of 100 MB between the given texts; returns what it wrote and its
// status.
Result RunUnderMemoryLimit(const std::vector<std::string>& args, const std::string& before, const std::string& after,
                           rlim_t megabytes = 128) {
  // The tool's messages go to a file rather than a third pipe, so nobody has to read them while
  // the run goes on.
  const std::string errPath = TempPath("limit_err");
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) return {"", "", -1};
  const pid_t pid = fork();
  if (pid == 0) {
    // Set in the child between fork and exec: the limit survives exec and holds for the tool,
    // while the test program keeps its own memory. The shift turns megabytes into bytes, 128 into
    // 134217728.
    const rlimit limit{megabytes << 20, megabytes << 20};
    setrlimit(RLIMIT_AS, &limit);
    ExecCli(args, in, out, errPath.c_str());
  }
  close(in[0]);
  close(out[1]);
  Result r{"", "", -1};
  // Reads in parallel with the sending below. With a single thread, the tool could fill its output
  // pipe and stop reading while the test waits for it to read, and neither would go on. Until the
  // join, only this thread may touch r.out.
  std::thread reader([&] {
    char buf[4096];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) r.out.append(buf, static_cast<std::size_t>(n));
  });
  signal(SIGPIPE, SIG_IGN); // the tool may end before reading everything
  // 1048576 digits, sent 100 times: 104857600 in all, the length that the test below expects in
  // the message. The row as a whole is longer by whatever stands after the last line feed of the
  // text before it and before the first one of the text after it.
  const std::string block(1 << 20, '7');
  bool sent = write(in[1], before.data(), before.size()) == ssize_t(before.size());
  // A short or failed write stops the sending, since the tool may already have ended. What it
  // wrote and its status are still collected and returned.
  for (int i = 0; i < 100 && sent; ++i) sent = write(in[1], block.data(), block.size()) == ssize_t(block.size());
  if (sent) sent = write(in[1], after.data(), after.size()) == ssize_t(after.size());
  // Gives the tool the end of its input. The join must come after it: the reader stops only when
  // the tool has closed its output.
  close(in[1]);
  reader.join();
  close(out[0]);
  int status;
  waitpid(pid, &status, 0);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.err = ReadFile(errPath);
  std::remove(errPath.c_str());
  return r;
}

// A row longer than the memory the process may have is that row's error,
// after the answers of the rows before it, whatever the limit; the rows after
// it go on, a CSV record as a row of values. A value that long is quoted by
// its start and length, never whole.
TEST(Cli, RowTooLongForMemory) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address space limit does not fit the sanitizer's shadow memory";
#endif
  // The limits run from little more than the row itself to several times its size, so the memory
  // may run out at different moments, or not at all. The row fails in every case: it is the digit
  // 2 followed by 104857600 sevens, a number far beyond the range, which ends near 1.19E4932.
  for (const rlim_t megabytes : {128u, 192u, 256u, 384u, 1024u}) {
    const Result plain = RunUnderMemoryLimit({"-j", "1", "x 1 +", "x"}, "1\n2", "\n3\n", megabytes);
    EXPECT_EQ(plain.status, 1) << megabytes;
    // The answers are 2 for the first row, one line of error ending with ")", and 4 for the last:
    // three line feeds. The bound of 300 bytes is what shows that the long value is not repeated
    // in the error.
    EXPECT_TRUE(plain.out.starts_with("2\n")) << megabytes << plain.out.substr(0, 200);
    EXPECT_TRUE(plain.out.ends_with(")\n4\n")) << megabytes << plain.out.substr(0, 200);
    EXPECT_EQ(std::count(plain.out.begin(), plain.out.end(), '\n'), 3) << megabytes;
    EXPECT_LT(plain.out.size(), 300u) << megabytes << plain.out.substr(0, 200);
    EXPECT_EQ(plain.err, "polonaise-cli: 1 ligne en \xC3\xA9"
                         "chec sur 3 : 2\n")
        << megabytes;

    // The same row as a CSV record. Here the field itself may be copied to the output, since CSV
    // output repeats the input's columns, so the bound is 100 MB and 300 bytes: one copy, and
    // never a second one in the error.
    const Result csv = RunUnderMemoryLimit({"-j", "1", "--csv", "-", "x 1 +"}, "x\n1\n2", "\n3\n", megabytes);
    EXPECT_EQ(csv.status, 1) << megabytes;
    EXPECT_TRUE(csv.out.starts_with("x,r\xC3\xA9sultat\n1,2\n")) << megabytes << csv.out.substr(0, 200);
    EXPECT_TRUE(csv.out.ends_with(")\n3,4\n")) << megabytes << csv.out.substr(csv.out.size() - 200);
    EXPECT_LT(csv.out.size(), (100u << 20) + 300) << megabytes << ": the field is written once at most";
    EXPECT_EQ(csv.err, "polonaise-cli: 1 enregistrement en \xC3\xA9"
                       "chec sur 3 : 2\n")
        << megabytes;
  }
  // The error quotes the start of the value and its length.
  const Result quoted = RunUnderMemoryLimit({"-j", "1", "x 1 +", "x"}, "1\n", "\n", 1024);
  // Here the row consists of the sevens only, so the length is exactly 100 × 1048576 = 104857600
  // bytes. The text shows the first 32 characters, then an ellipsis, whose three UTF-8 bytes are
  // written out.
  EXPECT_NE(quoted.out.find("(valeur 1 : " + std::string(32, '7') + "\xE2\x80\xA6 (104857600 octets))"),
            std::string::npos)
      << quoted.out.substr(0, 300);
}

// The tool lists every column of a wide header once: its columns are found
// by name at once, however many (the processor time allowed is far beyond
// what it takes, and far below what a search of every column for every name
// takes).
TEST(Cli, WideHeaderColumnsFoundByName) {
  // Columns c0 to c199999 hold the digits 0 to 9 in turn, and the expression names every one of
  // them with a capital C, so each name must also be matched whatever its case.
  constexpr int kColumns = 200000;
  std::string header, row, expression;
  for (int i = 0; i < kColumns; ++i) {
    const std::string number = std::to_string(i);
    header.append(i ? ",c" : "c").append(number);
    row.append(i ? "," : "").append(1, static_cast<char>('0' + i % 10));
    expression.append(" C").append(number);
  }
  // 200000 operands need 199999 additions to leave a single value, so the count starts at 1.
  for (int i = 1; i < kColumns; ++i) expression += " +";
  const std::string csv = TempPath("wide.csv"), expressions = TempPath("wide.txt"), out = TempPath("wide.out");
  WriteFile(csv, header + "\n" + row + "\n");
  // The expression is far too long for a command line, which the system limits, so it is given as
  // a file with -f.
  WriteFile(expressions, expression + "\n");
  // The shell is called directly, as both the table and the expression are files. Standard error
  // joins standard output, so that a message of the tool appears in the failure text.
  const std::string command = "exec '" + std::string(POLONAISE_CLI_PATH) + "' --csv '" + csv + "' -f '" + expressions +
                              "' > '" + out + "' 2>&1";
  const int status = std::system(command.c_str());
  const std::string text = ReadFile(out);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text.substr(0, 300);
  // Each group of ten columns adds up to 45, and there are 20000 groups: the last field must be
  // 900000.
  EXPECT_TRUE(text.ends_with("," + std::to_string(kColumns / 10 * 45) + "\n")) << text.substr(text.size() - 100);
  for (const std::string& path : {csv, expressions, out}) std::remove(path.c_str());
}

// The engine stops reading a text at a NUL byte: every text that would reach
// it with one is refused, at the NUL's position, with "UTF-16 ?" when the
// text looks like UTF-16.
TEST(Cli, NulByteIsRefusedWithItsPosition) {
  const std::string path = TempPath("nul");
  // Puts a zero byte after each character, which is UTF-16 with the low byte first for plain ASCII
  // text; the mark is FF FE. Positions count from 1, so the first zero byte is at 4 with the mark
  // (FF FE 78 00 for "x") and at 2 without it.
  const auto utf16 = [](const std::string& text, bool mark) {
    std::string bytes = mark ? "\xFF\xFE" : "";
    for (char c : text) bytes.append(1, c).append(1, '\0');
    return bytes;
  };
// The position is turned into text by the preprocessor, so it must be written as a number, not as
// a variable.
#define NUL_AT(n) "Encodage : octet nul en position " #n " !"
  // Texts with a NUL are built with an explicit length, as a literal alone would end at the NUL.
  // In a row of values the position counts from the start of the row, so "1 2" followed by a NUL
  // gives 4; in a CSV record it counts within the field, so "2" and a NUL give 2. One stray NUL in
  // ordinary text brings no "UTF-16 ?".
  struct {
    const char* what;
    std::string file; // the file of expressions, or none
    std::vector<std::string> args;
    std::string input, out, err;
    int status;
  } cases[] = {
      {"UTF-16 file of expressions",
       utf16("x 1 +\n", true),
       {"-f", path, "x", "5"},
       "",
       "",
       "polonaise-cli: ligne 1 de " + path + " : " NUL_AT(4) " UTF-16 ?\n",
       1},
      {"UTF-16 file without a mark",
       utf16("x 1 +\nx 2 *\n", false),
       {"-f", path, "x", "5"},
       "",
       "",
       "polonaise-cli: ligne 1 de " + path + " : " NUL_AT(2) " UTF-16 ?\n",
       1},
      {"NUL inside a line",
       std::string("x 1 +\nx 2 *\0 1000 +\n", 20),
       {"-f", path, "x", "5"},
       "",
       "",
       "polonaise-cli: ligne 2 de " + path + " : " NUL_AT(6) "\n",
       1},
      {"file of expressions for rows",
       std::string("x\0\n", 3),
       {"-f", path, "x"},
       "1\n",
       "",
       "polonaise-cli: ligne 1 de " + path + " : " NUL_AT(2) "\n",
       1},
      {"row of values",
       "",
       {"x y +", "x y"},
       std::string("1 2\n1 2\0\n", 9),
       "3\n" NUL_AT(4) " (valeur 2 : 2\\x00)\n",
       "-",
       1},
      {"UTF-16 rows",
       "",
       {"x y +", "x y"},
       utf16("1 2", false) + "\n",
       NUL_AT(2) " UTF-16 ? (valeur 1 : 1\\x00)\n",
       "-",
       1},
      {"CSV field",
       "",
       {"--csv", "-", "a b +"},
       std::string("a,b\n1,2\0\n", 9),
       "a,b,r\xC3\xA9sultat\n1,2" + std::string(1, '\0') + "," NUL_AT(2) " (colonne b : 2\\x00)\n",
       "-",
       1},
      {"UTF-16 CSV",
       "",
       {"--csv", "-", "a b +"},
       utf16("a,b\n1,2\n", true),
       "",
       "polonaise-cli: " NUL_AT(4) " UTF-16 ? (en-t\xC3\xAAte, colonne 1)\n",
       1},
      {"UTF-16 CSV without a mark",
       "",
       {"--csv", "-", "a b +"},
       utf16("a,b\n1,2\n", false),
       "",
       "polonaise-cli: " NUL_AT(2) " UTF-16 ? (en-t\xC3\xAAte, colonne 1)\n",
       1},
  };
#undef NUL_AT
  for (const auto& c : cases) {
    // Only the cases whose arguments name the file write it; the others read standard input alone,
    // so a file left by the case before does not matter to them.
    if (!c.file.empty()) WriteFile(path, c.file);
    const Result r = RunCli(c.args, c.input);
    EXPECT_EQ(r.out, c.out) << c.what;
    // Here "-" leaves standard error unchecked, whereas in CliCase it demands that it be empty.
    // The cases that use it fail on a row, and their error is checked in the output.
    if (c.err != "-") {
      EXPECT_EQ(r.err, c.err) << c.what;
    }
    EXPECT_EQ(r.status, c.status) << c.what;
  }
  std::remove(path.c_str());
}

// SIGINT ends a run once the lines being written are out, with the count of
// lines answered on standard error, and the status a shell gives SIGINT.
TEST(Cli, InterruptionEndsAfterTheLinesWritten) {
  signal(SIGPIPE, SIG_IGN);
  const std::string errPath = TempPath("interrupt_err");
  // An answer count of 0 marks the table, which reads no rows and would write a hundred thousand
  // million lines: it is certain to be still running when the signal comes. In the CSV case the
  // two answers are the header and one record, and only the record is counted in the message.
  struct {
    const char* what;
    std::vector<std::string> args;
    std::string rows; // sent and answered before the interruption
    std::size_t answers;
    std::string err;
  } cases[] = {
      {"rows", {"-j", "1", "x 1 +", "x"}, "1\n2\n", 2, "polonaise-cli: interrompu apr\xC3\xA8s 2 lignes\n"},
      {"rows with a failure",
       {"-j", "2", "x 1 /", "x"},
       "0\n",
       1,
       "polonaise-cli: 1 ligne en \xC3\xA9"
       "chec sur 1 : 1\npolonaise-cli: interrompu apr\xC3\xA8s 1 ligne\n"},
      {"csv", {"--csv", "-", "a 2 *"}, "a\n1\n", 2, "polonaise-cli: interrompu apr\xC3\xA8s 1 enregistrement\n"},
      {"table", {"-j", "2", "--table", "x=0:1:100000000000", "x 1 +"}, "", 0, ""},
  };
  for (const auto& c : cases) {
    int in[2], out[2];
    ASSERT_EQ(pipe(in), 0);
    ASSERT_EQ(pipe(out), 0);
    const pid_t pid = fork();
    if (pid == 0) ExecCli(c.args, in, out, errPath.c_str());
    close(in[0]);
    close(out[1]);
    // The input stays open after the rows, so the tool that has answered them waits for more. It
    // then ends because of the signal and not because the input is over.
    ASSERT_EQ(write(in[1], c.rows.data(), c.rows.size()), ssize_t(c.rows.size()));
    // The answers so far (the table: some of its lines), then SIGINT while
    // the tool waits for more rows or writes more lines.
    std::string answers;
    char buf[1 << 16];
    const auto lines = [&] { return static_cast<std::size_t>(std::count(answers.begin(), answers.end(), '\n')); };
    // Waits for all the expected answers before interrupting, so the count in the message is
    // known. For the table it waits for at least one line and one megabyte, so the signal comes in
    // the middle of the writing. Ten seconds without output end the wait, and the checks below
    // then fail.
    while (lines() < std::max<std::size_t>(c.answers, 1) || (c.answers == 0 && answers.size() < (1u << 20))) {
      pollfd p{out[0], POLLIN, 0};
      if (poll(&p, 1, 10000) <= 0) break;
      const ssize_t n = read(out[0], buf, sizeof buf);
      if (n <= 0) break;
      answers.append(buf, static_cast<std::size_t>(n));
    }
    kill(pid, SIGINT);
    // Reads on until the tool closes its output: it may be blocked writing its last lines and
    // could not finish if nobody took them. The input is closed only afterwards, so its end cannot
    // be mistaken for the cause of the stop.
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) answers.append(buf, static_cast<std::size_t>(n));
    close(in[1]);
    close(out[0]);
    int status;
    waitpid(pid, &status, 0);
    // 130 is 128 + 2, the number of SIGINT. WIFEXITED must hold as well: the tool catches the
    // signal and exits by itself after its last line, it is not killed.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 130) << c.what;
    const std::string err = ReadFile(errPath);
    EXPECT_TRUE(answers.ends_with('\n')) << c.what;
    // With a known number of answers the output and the message are fixed. For the table neither
    // can be known beforehand, so the count in the message is held against the lines received.
    if (c.answers > 0) {
      EXPECT_EQ(lines(), c.answers) << c.what;
      EXPECT_EQ(err, c.err) << c.what;
    } else {
      // The last line is whole, and the count is that of the lines written.
      EXPECT_EQ(err, "polonaise-cli: interrompu apr\xC3\xA8s " + std::to_string(lines()) + " lignes\n") << c.what;
    }
  }
  std::remove(errPath.c_str());
}

// --table VAR=A:B:N: one line per point of the grid, the point and the
// results, errors in place.
#define POLE "Domaine : / : x = 0 ! (jeton 3 : /)"
// Like POLE, the text of one error with its token. It contains a comma, so in comma-separated
// output the cell has to be quoted, while with tabs it stands as it is.
#define ODD_ROOT "Domaine : ^ : 1/[x] non naturelle-impaire, a < 0 ! (jeton 3 : ^)"
// Adds the program's name and the line feed around a summary; the argument must be a string
// literal, possibly in several pieces.
#define FAILED_ROWS(text) "polonaise-cli: " text "\n"
// The first cell of a line is the point, then one cell follows for each expression; a line counts
// as failed as soon as one of its cells does. In "ErrorsInPlace" only x = 0.5 succeeds in both: ln
// needs x > 0, and 1 / (1 - x) fails at x = 1, so 4 lines of 5 fail. Values given are for the
// names other than the table's variable, in order: names "a x b" with "10 0.5" give a = 10 and b =
// 0.5, and 10 × (x + 0.5) is 5, 15, 25.
INSTANTIATE_TEST_SUITE_P(
    Table, Cli,
    testing::Values(
        CliCase{"Squares",
                {"--table", "x=0:1:5", "x x *"},
                "",
                "0\t0\n0.25\t0.0625\n0.5\t0.25\n0.75\t0.5625\n1\t1\n",
                0,
                "-"},
        CliCase{"Descending", {"--table=x=1:-1:3", "x 2 +"}, "", "1\t3\n0\t2\n-1\t1\n", 0},
        CliCase{"OnePointWhereBothEndsMeet", {"--table", "x=2.5:2.5:1", "x 2 *"}, "", "2.5\t5\n", 0},
        CliCase{"TwoPointsAreTheEnds", {"--table", "x=-3:5:2", "3 x /"}, "", "-3\t-1\n5\t1.66666666666667\n", 0},
        CliCase{"NamesDefaultToTheVariable", {"x 1 +", "--table", "x=0:1:2"}, "", "0\t1\n1\t2\n", 0},
        CliCase{"ValuesAreTheOtherNamesInOrder",
                {"--table", "X=0:2:3", "a x b + *", "a x b", "10 0.5"},
                "",
                "0\t5\n1\t15\n2\t25\n",
                0},
        CliCase{"SeveralExpressionsOneColumnEach",
                {"--table", "x=-1:1:3", "-e", "x 1 /", "-e", "x 2 *"},
                "",
                "-1\t-1\t-2\n0\t" POLE "\t0\n1\t1\t2\n",
                1,
                FAILED_ROWS("1 ligne en \xC3\xA9"
                            "chec sur 3 : 2")},
        CliCase{"ErrorsInPlace",
                {"--table", "x=-1:1:5", "-e", "x ln", "-e", "x 1 - 1 /"},
                "",
                "-1\tDomaine : Ln : x <= 0 ! (jeton 2 : ln)\t0.5\n"
                "-0.5\tDomaine : Ln : x <= 0 ! (jeton 2 : ln)\t0.666666666666667\n"
                "0\tDomaine : Ln : x <= 0 ! (jeton 2 : ln)\t1\n"
                "0.5\t-0.693147180559945\t2\n"
                "1\t0\tDomaine : / : x = 0 ! (jeton 5 : /)\n",
                1,
                FAILED_ROWS("4 lignes en \xC3\xA9"
                            "chec sur 5 : 1, 2, 3, 5")},
        CliCase{"OverflowInPlace",
                {"--table", "x=1:1000:3", "x 1e4930 *"},
                "",
                "1\t1E4930\n500.5\t" OVERFLOW_FAULT " (jeton 3 : *)\n1000\t" OVERFLOW_FAULT " (jeton 3 : *)\n",
                1,
                FAILED_ROWS("2 lignes en \xC3\xA9"
                            "chec sur 3 : 2, 3")},
        CliCase{"DigitsOnBothColumns",
                {"--digits", "21", "--table", "x=0:1:3", "3 x /"},
                "",
                "0\t0\n0.5\t0.166666666666666666671\n1\t0.333333333333333333342\n",
                0},
        CliCase{"DecimalComma",
                {"--decimal-comma", "--table", "x=0,25:1:4", "x y *", "x y", "0,5"},
                "",
                "0,25\t0,125\n0,5\t0,25\n0,75\t0,375\n1\t0,5\n",
                0},
        CliCase{"CsvHeaderNamesTheVariableAndTheExpression",
                {"--table", "x=-0.5:0.5:3", "--format", "csv", "x y ^", "x y", "-8"},
                "",
                "x,x y ^\n-0.5,\"" ODD_ROOT "\"\n0,1\n0.5,\"" ODD_ROOT "\"\n",
                1},
        CliCase{"CsvOutputName",
                {"--table", "x=1:2:2", "--format=csv", "--output-name", "f, \"g\"", "-e", "x", "-e", "x 2 *"},
                "",
                "x,\"f, \"\"g\"\"\",x 2 *\n1,1,2\n2,2,4\n",
                0},
        CliCase{"CsvDecimalCommaUsesSemicolons",
                {"--table", "x=0:1:3", "--format", "csv", "--decimal-comma", "3 x /"},
                "",
                "x;3 x /\n0;0\n0,5;0,166666666666667\n1;0,333333333333333\n",
                0},
        CliCase{"CsvSeparatorGiven",
                {"--table", "x=0:1:2", "--format", "csv", "--separator", "tab", "x 1 /"},
                "",
                "x\tx 1 /\n0\t" POLE "\n1\t1\n",
                1},
        CliCase{"TabFormatIsTheDefault", {"--table", "x=0:1:2", "--format", "tab", "x"}, "", "0\t0\n1\t1\n", 0},
        CliCase{
            "TableWithoutValue", {"x", "--table"}, "", "", 2, "polonaise-cli: l'option --table attend une valeur" HELP},
        CliCase{"VariableNotAmongTheNames",
                {"--table", "y=0:1:3", "x", "x"},
                "",
                "",
                2,
                "polonaise-cli: --table y : la variable n'est pas parmi les noms (x)" HELP},
        CliCase{"FormatWithoutTable",
                {"--format", "csv", "x"},
                "",
                "",
                2,
                "polonaise-cli: --format ne sert qu'avec --table" HELP},
        CliCase{"FormatUnknown",
                {"--table", "x=0:1:3", "--format", "xml", "x"},
                "",
                "",
                2,
                "polonaise-cli: --format xml : valeur incorrecte ; attendu : tab ou csv" HELP},
        CliCase{"TableReadsNoCsvFile",
                {"--table", "x=0:1:3", "--csv", "-", "x"},
                "",
                "",
                2,
                "polonaise-cli: --table ne lit pas de fichier CSV : --format csv \xC3\xA9"
                "crit le tableau en CSV" HELP},
        CliCase{"ValueMissing",
                {"--table", "x=0:1:3", "x y +", "x y"},
                "",
                "",
                1,
                "polonaise-cli: " CONVERSION "(0 valeur pour 1 variable autre que x)\n"},
        CliCase{"ValueForTheVariableToo",
                {"--table", "x=0:1:3", "x y +", "x y", "1 2"},
                "",
                "",
                1,
                "polonaise-cli: " CONVERSION "(2 valeurs pour 1 variable autre que x)\n"},
        CliCase{"ValueNotANumber",
                {"--table", "y=0:1:3", "x y z + +", "x y z", "1 abc"},
                "",
                "",
                1,
                "polonaise-cli: " CONVERSION "(valeur 2 : abc)\n"},
        CliCase{"ValueBeyondTheRange",
                {"--table", "x=0:1:3", "x y +", "x y", "1e5000"},
                "",
                "",
                1,
                "polonaise-cli: " OVERFLOW_FAULT " (valeur 1 : 1e5000)\n"},
        CliCase{"CompileError",
                {"--table", "x=0:1:3", "x q +", "x"},
                "",
                "",
                1,
                "polonaise-cli: Compilation : Expression ni fonction, ni variable, ni constante ! (jeton 2 : q)\n"}),
    CaseName);

// A wrong grid is refused before anything runs, named with its value.
TEST(Cli, TableRefusesWrongGrids) {
  // Each part of VAR=A:B:N is made wrong in turn: the count, the two ends, then the form as a
  // whole. 18446744073709551616 is 2^64, one more than the largest count accepted. A single point
  // is allowed only when both ends are equal, as there is no telling which one is meant otherwise.
  const struct {
    const char *grid, *expected;
  } cases[] = {
      {"x=0:1:0", "un nombre de points N entier, 1 ou plus, et non 0"},
      {"x=0:1:-3", "un nombre de points N entier, 1 ou plus, et non -3"},
      {"x=0:1:dix", "un nombre de points N entier, 1 ou plus, et non dix"},
      {"x=0:1:2.5", "un nombre de points N entier, 1 ou plus, et non 2.5"},
      {"x=0:1:", "un nombre de points N entier, 1 ou plus"},
      {"x=0:1:18446744073709551616",
       "un nombre de points N jusqu'\xC3\xA0 18446744073709551615, et non 18446744073709551616"},
      {"x=0:1:1", "A = B pour un seul point (N = 1)"},
      {"x=a:1:3", "un nombre pour A, et non a"},
      {"x=0::3", "un nombre pour B"},
      {"x=0:1e5000:3", "un nombre pour B, et non 1e5000"},
      {"x=0,5:1:3", "un nombre pour A, et non 0,5 (virgule d\xC3\xA9"
                    "cimale : --decimal-comma)"},
      {"=0:1:3", "VAR=A:B:N, par exemple x=-10:10:21"},
      {"x=0:1", "VAR=A:B:N, par exemple x=-10:10:21"},
      {"x=0:1:3:4", "VAR=A:B:N, par exemple x=-10:10:21"},
      {"x y=0:1:3", "VAR=A:B:N, par exemple x=-10:10:21"},
  };
  for (const auto& c : cases) {
    const Result r = RunCli({"--table", c.grid, "x"}, "");
    EXPECT_EQ(r.status, 2) << c.grid;
    EXPECT_EQ(r.out, "") << c.grid;
    // The message repeats the grid exactly as it was given, then says what was expected in its
    // place. Status 2 and an empty output show that no point was computed.
    EXPECT_EQ(r.err,
              std::string("polonaise-cli: --table ") + c.grid + " : valeur incorrecte ; attendu : " + c.expected + HELP)
        << c.grid;
  }
}

// Point i of a grid as the table computes it: the ends exactly, the points
// between them A + i·(B − A)/(N − 1) in extended precision.
polonaise::TExtended GridPoint(polonaise::TExtended a, polonaise::TExtended b, polonaise::TExtended n,
                               polonaise::TExtended i) {
  // The count and the index are extended reals, so the whole formula is computed in that
  // precision. The order, multiplication before division, matters because the result is compared
  // to the last bit. Both ends are returned as they are: the formula might miss B by a rounding,
  // and for n = 1 it would divide by zero.
  if (i == 0) return a;
  if (i == n - 1) return b;
  return a + i * (b - a) / (n - 1);
}

// The lines of a text, each cut at its tabs.
std::vector<std::vector<std::string>> Cells(const std::string& text) {
  // A line always has at least one cell, so an empty line gives one empty cell and two tabs in a
  // row give an empty cell between them. The result has the same type as Records and can be
  // compared with what Python reads.
  std::vector<std::vector<std::string>> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> cells(1);
    for (char c : line) {
      if (c == '\t')
        cells.emplace_back();
      else
        cells.back().push_back(c);
    }
    lines.push_back(std::move(cells));
  }
  return lines;
}

// A text that is no number is reported as a failure and the test goes on with the value obtained,
// as a function that returns a value cannot use ASSERT.
polonaise::TExtended Read(const std::string& text) {
  polonaise::TExtended value = 0;
  EXPECT_EQ(polonaise::TextToExtended(text, value), 0) << text;
  return value;
}

// The ends are the numbers given, to the last bit, even where A plus the
// width does not give B back (0.1 + (1.9 − 0.1) is not 1.9), and the points
// between them are A + i·(B − A)/(N − 1), each a 21-digit text that reads
// back to itself.
TEST(Cli, TableEndsAreExactAndPointsFollowTheGrid) {
  // Grids that rise and fall, with steps that have no exact binary form. The last one lies among
  // the subnormal numbers of the extended format, where only a few bits are left and each rounding
  // is large compared with the values.
  struct {
    const char *a, *b;
    int n;
  } grids[] = {{"0.1", "1.9", 7}, {"0.1", "1e-5", 3}, {"-10", "10", 21}, {"1", "0", 11}, {"-1e-4950", "7e-4951", 4}};
  for (const auto& g : grids) {
    const std::string grid = "x=" + std::string(g.a) + ":" + g.b + ":" + std::to_string(g.n);
    const Result r = RunCli({"--digits", "21", "--table", grid, "x"}, "");
    ASSERT_EQ(r.status, 0) << grid << r.err;
    const auto lines = Cells(r.out);
    ASSERT_EQ(lines.size(), std::size_t(g.n)) << grid;
    const polonaise::TExtended a = Read(g.a), b = Read(g.b);
    for (int i = 0; i < g.n; ++i) {
      // The number of cells is asserted before the second is read. The expression is "x" alone, so
      // both cells must be the same text: the value evaluated is the one shown, not another
      // rounding of it.
      ASSERT_EQ(lines[i].size(), 2u) << grid;
      const polonaise::TExtended x = Read(lines[i][0]);
      EXPECT_EQ(x, GridPoint(a, b, g.n, i)) << grid << " point " << i << ": " << lines[i][0];
      EXPECT_EQ(lines[i][1], lines[i][0]) << grid;
    }
  }
  // Ends so far apart that B − A is beyond the range: the points stay within it.
  const Result wide = RunCli({"--table", "x=-1e4932:1e4932:5", "x"}, "");
  // The width would be 2E4932 while the range ends near 1.19E4932, so A + i·(B - A)/(N - 1) cannot
  // be used directly. GridPoint would overflow in the same way, hence the expected points written
  // out, 5E4931 apart.
  EXPECT_EQ(wide.out, "-1E4932\t-1E4932\n-5E4931\t-5E4931\n0\t0\n5E4931\t5E4931\n1E4932\t1E4932\n");
  EXPECT_EQ(wide.status, 0) << wide.err;
}

// Each row of a table is what one evaluation of its point gives: the same
// result, or the error that a single evaluation writes on standard error.
TEST(Cli, TableRowsAreSingleEvaluations) {
  // Expressions that fail over part of their grid, each for another reason, and two where the
  // table's variable is not the first name. Every point costs one more process, so the grids are
  // small, 17 points at most.
  struct {
    const char *expression, *names, *values, *grid;
    std::size_t slot; // the variable's place among the names
  } cases[] = {
      {"x 1 /", "x", "", "x=-1:1:9", 0},              // a pole at 0
      {"x ln", "x", "", "x=-2:2:9", 0},               // no logarithm from 0 down
      {"x asin", "x", "", "x=-1.5:1.5:7", 0},         // a domain error past 1
      {"x 1e4000 *", "x", "", "x=1e931:1e933:5", 0},  // an overflow from 1.19e932 on
      {"x !", "x", "", "x=1500:1600:11", 0},          // the factorial, too large past 1545
      {"y x - b ^", "b x y", "-8 0", "x=-1:1:13", 1}, // a negative base: odd roots only
      {"3 y + ln 10 y \xC2\xB1 / exp x sin * x 1 + y y * x x * + / - +", "x y", "0.5", "y=-4:4:17", 1},
  };
  for (const auto& c : cases) {
    const Result table = RunCli({"--digits", "21", "--table", c.grid, c.expression, c.names, c.values}, "");
    const auto lines = Cells(table.out);
    // The number of points is what follows the last colon of the grid. Asserting it first means
    // that no missing line goes unseen in the loop.
    ASSERT_EQ(lines.size(), std::stoul(std::string(c.grid).substr(std::string(c.grid).rfind(':') + 1)));
    bool failed = false;
    for (const auto& line : lines) {
      ASSERT_EQ(line.size(), 2u) << c.expression;
      std::istringstream in(c.values);
      std::vector<std::string> values(std::istream_iterator<std::string>(in), {});
      // Puts the point back at the variable's place among the other values: for names "b x y",
      // values "-8 0" and the point 0.5, the single evaluation receives "-8 0.5 0". With 21 digits
      // the text of the point reads back to the same number, so both runs compute from the same x.
      values.insert(values.begin() + static_cast<std::ptrdiff_t>(c.slot), line[0]);
      std::string text;
      for (const std::string& v : values) text += (text.empty() ? "" : " ") + v;
      const Result one = RunCli({"--digits", "21", c.expression, c.names, text}, "");
      // A single evaluation writes its error on standard error behind the program's name, a table
      // writes it bare in the cell. With the name removed the two must be equal, line feed
      // included.
      const std::string expected = one.status == 0 ? one.out : one.err.substr(std::string("polonaise-cli: ").size());
      EXPECT_EQ(line[1] + "\n", expected) << c.expression << " at " << c.names << " = " << text;
      failed |= one.status != 0;
    }
    // One failing row is enough for the table's status to be 1, just as that point alone would
    // give.
    EXPECT_EQ(table.status, failed ? 1 : 0) << c.expression;
  }
}

// A table spanning many blocks is the engine's, row by row, and the same
// whatever the threads: a pole, a domain and an overflow cut through it.
TEST(Cli, LargeTableIsTheEnginesOnEveryThreadCount) {
  // The first is 1 / (7 - x), with its pole at 7. The second fails for every x up to 0. The third
  // is e^(100/x) × 1e4900, which overflows at x = 1, since e^100 is about 2.7e43, but no longer at
  // 2, and divides by zero at 0. Together they make 20001 + 1 + 1 = 20003 failing rows out of
  // 40001.
  const std::vector<std::string> expressions{"x 7 - 1 /", "x ln", "x 100 / exp 1e4900 *"};
  std::vector<std::string> args{"-j", "1", "--digits", "21", "--table", "x=-20000:20000:40001"};
  for (const std::string& e : expressions) args.insert(args.end(), {"-e", e});
  const Result one = RunCli(args, "");
  for (const char* jobs : {"2", "3"}) {
    // Replaces the value after "-j" and nothing else. The output with one thread is the one
    // compared with the engine further down, so it stands for the others once they are equal to
    // it.
    args[1] = jobs;
    const Result many = RunCli(args, "");
    EXPECT_TRUE(many.out == one.out) << jobs << " threads differ from one";
    EXPECT_EQ(many.err, one.err);
    EXPECT_EQ(many.status, one.status);
  }

  std::vector<std::unique_ptr<polonaise::TPolonaise_inverse>> engines;
  // One engine for each expression, compiled once with x as its only name and then run for each
  // row, so each keeps its own program and its own bound value.
  for (const std::string& e : expressions) {
    engines.push_back(std::make_unique<polonaise::TPolonaise_inverse>());
    engines.back()->FRaiseLevel = 0;
    ASSERT_TRUE(engines.back()->Compile(e, "x"));
  }
  const auto lines = Cells(one.out);
  ASSERT_EQ(lines.size(), 40001u);
  std::size_t failed = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    ASSERT_EQ(lines[i].size(), 4u) << i;
    // The grid has 40001 points over a width of 40000, so its step is exactly 1 and point i is i -
    // 20000 without any rounding.
    const polonaise::TExtended x = polonaise::TExtended(i) - 20000;
    ASSERT_EQ(Read(lines[i][0]), x) << i;
    bool ok = true;
    for (std::size_t e = 0; e < expressions.size(); ++e) {
      polonaise::TPolonaise_inverse& engine = *engines[e];
      // Sets x, the first and only name, for the next Run; the expression is not compiled again.
      engine.BindValues()[0] = x;
      std::string expected;
      try {
        const polonaise::TExtended result = engine.Run();
        // An error of the expression is left in FError and no exception is thrown, so it has to be
        // asked for after each Run. It is set back to 0 once its text has been taken, so that it
        // is not found again for the next row.
        if (engine.FError) {
          expected = polonaise::Latin1ToUtf8(engine.ErrorTypeText() + " : " + engine.ErrorMessageText());
          engine.SetError(0);
        }
        // An empty text means that no error was found: the cell must then be the engine's result
        // to the last bit. The continue skips the part below, which is for failures only.
        if (expected.empty()) {
          EXPECT_TRUE(Read(lines[i][e + 1]) == result) << expressions[e] << " at " << static_cast<long double>(x);
          continue;
        }
      } catch (const polonaise::FloatingPointFault&) {
        // A processor fault comes as an exception instead of through FError. Only the beginning of
        // its text is compared, which does not tell one kind of fault from another.
        expected = "Processeur : ";
      }
      ok = false;
      // The tool adds the token in parentheses after the engine's text, so the cell can only be
      // expected to start with it.
      EXPECT_TRUE(lines[i][e + 1].starts_with(expected))
          << expressions[e] << " at " << static_cast<long double>(x) << ": " << lines[i][e + 1];
    }
    // Counts rows, not cells: at x = 0 both the logarithm and the division fail, yet the row
    // counts once, as in the tool's summary.
    failed += !ok;
  }
  EXPECT_EQ(one.status, 1);
  // The first rows are the most negative points, where the logarithm fails, so the list of failing
  // lines must begin with 1, 2, 3.
  EXPECT_TRUE(one.err.starts_with("polonaise-cli: " + std::to_string(failed) +
                                  " lignes en \xC3\xA9"
                                  "chec sur 40001 : 1, 2, 3"))
      << one.err;
}

// Every mode writes the diagnostics of the front ends' core as they are.
TEST(Cli, WritesTheCoresDiagnosticsUnchanged) {
  using frontend::Diagnostic;
  using frontend::Place;
  using Kind = polonaise::FloatingPointFault::Kind;
  // The texts are built with the same class that the front ends use, so a change of wording there
  // needs none here. Places count from 0 while messages count from 1: token 2 of "x 1 /" is shown
  // as "jeton 3".
  const std::string division = Diagnostic::Error(18, Place::Token(2, "/")).Text();
  const std::string square = Diagnostic::Fault(Kind::Overflow, Place::Token(2, "*")).Text();
  // One row for each way of working: a constant that fails to compile, a name outside Latin-1,
  // rows of values, CSV and a table. An empty err means that standard error is not checked, not
  // that it must be empty.
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string input, out, err;
  } rows[] = {
      {"constant",
       {"2 1e99999 +"},
       "",
       "",
       "polonaise-cli: " + Diagnostic::Fault(Kind::Overflow, Place::Token(1, "1e99999")).Text() + "\n"},
      {"names",
       {"x", "x \xE2\x82\xAC", "1 2"},
       "",
       "",
       "polonaise-cli: " + Diagnostic::NotLatin1("\xE2\x82\xAC", Place::Name(1, "\xE2\x82\xAC")).Text() + "\n"},
      {"rows",
       {"x 1 /", "x"},
       "0\n1\t\xFF\n",
       division + "\n" + Diagnostic::NotUtf8(0xFF, Place::Value(1, "\xFF")).Text() + "\n",
       ""},
      {"csv", {"--csv", "-", "x 1 /"}, "x\n0\n", "x,r\xC3\xA9sultat\n0," + division + "\n", ""},
      {"table",
       {"--table", "x=0:1e3000:2", "-e", "x 1 /", "-e", "x x *"},
       "",
       "0\t" + division + "\t0\n1E3000\t1E-3000\t" + square + "\n",
       ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const Result r = RunCli(row.args, row.input);
    EXPECT_EQ(r.out, row.out);
    if (!row.err.empty()) {
      EXPECT_EQ(r.err, row.err);
    }
    // Every row of the table above contains at least one failure, so the status is 1 throughout.
    EXPECT_EQ(r.status, 1);
  }
}

// A CSV table reads back, with Python's csv module, to the header and the
// cells of the same table written with tabs.
TEST(Cli, TableCsvReadsBackToTheCells) {
  // The outputs with tabs and as CSV come from the same command line but for --format, so they
  // must hold the same cells. Python decides how the CSV is read, quotes and separators included.
  if (access(kPython, X_OK) != 0) GTEST_SKIP() << "no " << kPython;
  struct {
    std::vector<std::string> args, header;
    char separator;
  } cases[] = {
      {{"--table", "x=-2:2:9", "-e", "x y ^", "-e", "x 1 /", "x y", "-8"}, {"x", "x y ^", "x 1 /"}, ','},
      {{"--decimal-comma", "--table", "x=-1,5:1,5:7", "-e", "x y ^", "-e", "x 1 /", "x y", "-8"},
       {"x", "x y ^", "x 1 /"},
       ';'},
      {{"--output-name", "a \"b\"; c", "--table", "x=0:1:3", "-e", "x 1 /", "-e", "x\nx +", "x"},
       {"x", "a \"b\"; c", "x\nx +"},
       ','},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    // Placed in front of the other arguments, which stay as they are; the run without these two
    // words gives tabs, the default.
    args.insert(args.begin(), {"--format", "csv"});
    const Result csv = RunCli(args, "");
    const Result tab = RunCli(c.args, "");
    EXPECT_EQ(csv.status, tab.status);
    EXPECT_EQ(csv.status, 1);
    // The output with tabs has no header, so the expected one is put in front. In the last case a
    // name holds quotes and a semicolon, and an expression that becomes a column's name holds a
    // line feed; both must come back whole.
    Records expected = Cells(tab.out);
    expected.insert(expected.begin(), c.header);
    EXPECT_EQ(FirstDifference(PythonRecords(csv.out, c.separator), expected), "") << csv.out;
  }
}

// The expressions of a file are the table's columns; a failing one is named
// by its line.
TEST(Cli, TableOfAFileOfExpressions) {
  const std::string path = TempPath("table_expressions");
  // The empty line gives no column, unlike in a file evaluated once, where it gives an empty line.
  // At x = 1 the two expressions give 2 and 2.
  WriteFile(path, "x 1 +\n\nx 2 *\n");
  Result r = RunCli({"--table", "x=0:1:2", "-f", path}, "");
  EXPECT_EQ(r.out, "0\t1\t0\n1\t2\t2\n");
  EXPECT_EQ(r.status, 0);
  WriteFile(path, "x 1 +\nx +\n");
  r = RunCli({"--table", "x=0:1:2", "-f", path}, "");
  // Nothing at all is written: every expression is compiled before the first line of the table, so
  // a bad one does not leave half a table behind.
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "polonaise-cli: ligne 2 de " + path + " : Compilation : D\xC3\xA9pilage excessif ! (jeton 2 : +)\n");
  std::remove(path.c_str());
}

// Two million rows in an address space of 16 MB: the rows are computed and
// written as they go, never gathered.
TEST(Cli, LargeTableRunsInConstantMemory) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address space limit does not fit the sanitizer's shadow memory";
#endif
  // The output is read through a pipe and counted as it comes, so the test does not gather two
  // million lines either.
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    // The limit applies to the child only and stays in force through exec. 16 MB has to hold the
    // program with its libraries as well as its data.
    const rlimit limit{16u << 20, 16u << 20};
    setrlimit(RLIMIT_AS, &limit);
    dup2(out[1], 1);
    close(out[0]);
    close(out[1]);
    execl(POLONAISE_CLI_PATH, POLONAISE_CLI_PATH, "-j", "1", "--table", "x=0:1:2000001", "x 2 *",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  // The parent must close its copy of the writing end, or the loop below would wait for more
  // output after the tool has ended.
  close(out[1]);
  std::size_t lines = 0;
  // At most 64 bytes are kept between reads, enough to recognise the last line even when it is
  // split between two of them.
  std::string tail; // the last bytes read
  char buf[1 << 16];
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) {
    lines += static_cast<std::size_t>(std::count(buf, buf + n, '\n'));
    tail.append(buf, static_cast<std::size_t>(n));
    if (tail.size() > 64) tail.erase(0, tail.size() - 64);
  }
  close(out[0]);
  int status;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // One line for each point, ends included. The last point is exactly 1 and its double is 2; the
  // line feed looked for in front of it shows that the cell is the whole "1" and not the end of a
  // longer number.
  EXPECT_EQ(lines, 2000001u);
  EXPECT_TRUE(tail.ends_with("\n1\t2\n")) << tail;
}

} // namespace
