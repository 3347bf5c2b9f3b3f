// The command-line front end, run as a separate process on a table of cases.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Result {
  std::string out;
  int status;
};

std::string Quote(const std::string& arg) {
  std::string q(1, '\'');
  for (char c : arg) {
    if (c == '\'') {
      q.append("'\\''");
    } else {
      q.push_back(c);
    }
  }
  q.push_back('\'');
  return q;
}

// Runs the command line with the given arguments and standard input.
Result RunCli(const std::vector<std::string>& args, const std::string& input) {
  std::string inputPath = testing::TempDir();
  inputPath.append("polonaise_cli_input.").append(std::to_string(getpid())); // tests may run in parallel
  std::ofstream(inputPath, std::ios::binary) << input;
  std::string command = Quote(POLONAISE_CLI_PATH);
  for (const std::string& a : args) command.append(" ").append(Quote(a));
  command.append(" < ").append(Quote(inputPath)).append(" 2>/dev/null");
  FILE* pipe = popen(command.c_str(), "r");
  Result r{{}, -1};
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) r.out.append(buf, n);
  const int status = pclose(pipe);
  std::remove(inputPath.c_str());
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

struct CliCase {
  const char* name;
  std::vector<std::string> args;
  std::string input;
  std::string out;
  int status;
};

class Cli : public testing::TestWithParam<CliCase> {};

TEST_P(Cli, PrintsAndExitsAsExpected) {
  const CliCase& c = GetParam();
  const Result r = RunCli(c.args, c.input);
  EXPECT_EQ(r.out, c.out);
  EXPECT_EQ(r.status, c.status);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Cli,
    testing::Values(
        CliCase{"OneEvaluation", {"6 y 2 + 312 / - 12 +", "x y", "2 24"}, "", "18\n", 0},
        CliCase{"ExpressionAlone", {"2 1 /"}, "", "0.5\n", 0},
        CliCase{"NegativeFirstToken", {"-5 \xC2\xB1"}, "", "5\n", 0},
        CliCase{"OptionEnd", {"--", "3 abs"}, "", "3\n", 0},
        CliCase{"OperatorError", {"0 1 /"}, "", "Domaine : / : x = 0 ! (jeton 3 : /)\n", 1},
        CliCase{"ValueError",
                {"x y +", "x y", "1 abc"},
                "",
                "Convertion : Repr\xC3\xA9sentation ASCII corrompue pour une variable ! (valeur 2 : abc)\n",
                1},
        CliCase{"ValueCount",
                {"x y +", "x y", "1"},
                "",
                "Convertion : Repr\xC3\xA9sentation ASCII corrompue pour une variable ! (1 valeur pour 2 variables)\n",
                1},
        CliCase{"CompileErrorGoesToStderr", {"1 q +"}, "", "", 1}, CliCase{"ConstantOverflow", {"1e5000"}, "", "", 1},
        CliCase{"Overflow",
                {"1e4000 1e4000 *"},
                "",
                "D\xC3\xA9"
                "bordement en virgule flottante.\n",
                1},
        CliCase{"NonLatin1Expression", {"1 \xE2\x82\xAC +"}, "", "", 1},
        CliCase{"NonLatin1Value",
                {"x", "x", "\xE2\x82\xAC"},
                "",
                "Encodage : caract\xC3\xA8re hors Latin-1 dans les valeurs (refus\xC3\xA9)\n",
                1},
        CliCase{"Batch", {"x y /", "x y"}, "2 1\n4 2\n", "0.5\n0.5\n", 0},
        CliCase{"BatchWithoutFinalLineFeed", {"x 1 +", "x"}, "1\n2", "2\n3\n", 0},
        CliCase{"BatchCrLf", {"x 1 +", "x"}, "1\r\n2\r\n", "2\n3\n", 0},
        CliCase{"BatchMixedRows",
                {"x y /", "x y"},
                "2 1\n0 1\n4 2\n1\n1e-4000 1e4000\n\xE2\x82\xAC 1\n9 3\n",
                "0.5\n"
                "Domaine : / : x = 0 ! (jeton 3 : /)\n"
                "0.5\n"
                "Convertion : Repr\xC3\xA9sentation ASCII corrompue pour une variable ! (1 valeur pour 2 variables)\n"
                "D\xC3\xA9"
                "bordement en virgule flottante.\n"
                "Encodage : caract\xC3\xA8re hors Latin-1 dans les valeurs (refus\xC3\xA9)\n"
                "0.333333333333333\n",
                1},
        CliCase{"BatchEmptyInput", {"x", "x"}, "", "", 0},
        CliCase{"BatchEmptyRowIsAValueCountError",
                {"x", "x"},
                "\n",
                "Convertion : Repr\xC3\xA9sentation ASCII corrompue pour une variable ! (0 valeur pour 1 variables)\n",
                1},
        CliCase{"Latin1Name", {"\xC3\xA9t\xC3\xA9 2 *", "\xC3\x89T\xC3\x89", "4"}, "", "8\n", 0},
        CliCase{"NoArgument", {}, "", "", 2}, CliCase{"TooManyArguments", {"1", "x", "1", "extra"}, "", "", 2},
        CliCase{"Version", {"--version"}, "", "polonaise-cli " POLONAISE_VERSION "\n", 0}),
    [](const testing::TestParamInfo<CliCase>& info) { return info.param.name; });

TEST(Cli, HelpExplainsArgumentsOrderAndKeywords) {
  const Result r = RunCli({"--help"}, "");
  EXPECT_EQ(r.status, 0);
  for (const char* part : {"EXPRESSION", "NOMS", "VALEURS", "x a /", "nsans", "ahtan", "/^", "\xC2\xB1"})
    EXPECT_NE(r.out.find(part), std::string::npos) << part;
}

} // namespace
