// One expression as a function of one of its variables: prepared from the
// texts typed (or refused, saying why), evaluated over many abscissae with
// each failed point's message.
#include "frontend/Function.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using frontend::Function;
using frontend::FunctionInput;
using frontend::MessageTable;

// Members of input left out of a row take their defaults, so a row gives the option for the comma
// or the index of the variable only where it matters.
struct RefusedCase {
  const char* name;
  FunctionInput input;
  const char* error;
};

class Refused : public testing::TestWithParam<RefusedCase> {};

TEST_P(Refused, SaysWhy) {
  const RefusedCase& c = GetParam();
  Function f;
  EXPECT_FALSE(f.Prepare(c.input));
  EXPECT_FALSE(f.Ready());
  EXPECT_EQ(f.Error(), c.error);
  polonaise::TExtended y = 1;
  std::string message;
  // Asking a refused function for a point must fail too, and give the reason that Error() holds,
  // so a caller who skips Ready() still gets a message.
  EXPECT_FALSE(f.At(1, y, message));
  EXPECT_EQ(message, c.error);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Refused,
    testing::Values(
        RefusedCase{
            "NotLatin1",
            {"x \xE2\x82\xAC +", "x", ""},
            "Encodage : caract\xC3\xA8re hors Latin-1 \xC2\xAB \xE2\x82\xAC \xC2\xBB ! (jeton 2 : \xE2\x82\xAC)"},
        RefusedCase{"NoSuchVariable", {"x", "x", "", 1}, "aucune variable \xC3\xA0 faire varier"},
        RefusedCase{
            "ValueCount",
            {"x y +", "x y", "1 2 3"},
            "Convertion : Repr\xC3\xA9sentation ASCII corrompue pour une variable ! (3 valeurs pour 2 variables)"},
        RefusedCase{"CommaWithoutTheOption",
                    {"x y +", "x y", "0 1,5"},
                    "Convertion : Repr\xC3\xA9sentation ASCII corrompue pour une variable ! (valeur 2 : 1,5)"},
        RefusedCase{"TokenNamed",
                    {"x 2 ++", "x", ""},
                    "Compilation : Expression ni fonction, ni variable, ni constante ! (jeton 3 : ++)"},
        RefusedCase{"StackEmptied", {"x +", "x", ""}, "Compilation : D\xC3\xA9pilage excessif ! (jeton 2 : +)"}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

TEST(Function, OtherVariablesHeldAtTheirValuesTheCommaRead) {
  Function f;
  // Index 1 selects x, the second name, so its own value text is never read as a number and may be
  // anything, here "ignored". The value 2,5 goes to a, and the point x = 4 gives 2.5 * 4 = 10.
  ASSERT_TRUE(f.Prepare({"a x *", "a x", "2,5 ignored", 1, true})) << f.Error();
  EXPECT_EQ(f.VariableName(), "x");
  polonaise::TExtended y = 0;
  std::string message;
  ASSERT_TRUE(f.At(4, y, message)) << message;
  EXPECT_EQ(y, 10.0L);
}

TEST(Function, EachFailedPointWithItsMessageOncePerText) {
  Function f;
  // The operand pushed first is the divisor, so this is 1 / x: 2 gives 0.5 and 8 gives 0.125.
  ASSERT_TRUE(f.Prepare({"x 1 /", "x", ""})) << f.Error();
  const polonaise::TExtended inf = std::numeric_limits<polonaise::TExtended>::infinity();
  // Both zeros must share one message, infinity is refused as an abscissa, and 1e-4940 is a
  // subnormal whose inverse overflows.
  const std::vector<polonaise::TExtended> xs = {2, 0, 4, 0, inf, 1e-4940L, 8};
  // The -1 here and the 99 below are results no point can give, so an entry left unwritten would
  // show.
  std::vector<polonaise::TExtended> ys(xs.size(), -1);
  std::vector<std::uint16_t> status(xs.size(), 99);
  MessageTable messages;
  EXPECT_EQ(f.Evaluate(xs, ys, status, messages), 4u);
  // Status 0 means a result; any other status is the number of the message in the table, numbered
  // from 1 in order of first appearance.
  const std::vector<std::uint16_t> expected = {0, 1, 0, 1, 2, 3, 0};
  EXPECT_EQ(status, expected);
  EXPECT_EQ(messages.Text(1), "Domaine : / : x = 0 ! (jeton 3 : /)");
  // The literal is cut before "els" because e is a hexadecimal digit and would otherwise be read
  // as part of the escape \xA9.
  EXPECT_EQ(messages.Text(2), "abscisse hors de l'\xC3\xA9tendue des r\xC3\xA9"
                              "els");
  EXPECT_EQ(messages.Text(3).rfind("Processeur : ", 0), 0u) << messages.Text(3);
  EXPECT_NE(messages.Text(3).find(" ! (jeton 3 : /)"), std::string::npos) << messages.Text(3);
  // A failed point leaves 0 in ys, so only its status tells it apart from a true zero.
  EXPECT_EQ(ys, (std::vector<polonaise::TExtended>{0.5L, 0, 0.25L, 0, 0, 0, 0.125L}));
}

} // namespace
