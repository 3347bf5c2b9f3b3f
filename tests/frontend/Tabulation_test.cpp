// The row run on past its failed rows, and the tabulation of a function of
// one variable: each failure at its row with its cause, the other rows'
// results as single runs give them.
#include "frontend/Tabulation.h"
#include "numeric/Real.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

namespace {

using polonaise::FloatingPointFault;
using polonaise::TPolonaise_inverse;

// FRaiseLevel is set before Compile, so it already holds while the expression is compiled. The
// tests then read operator errors from the engine instead of catching them.
struct Compiled {
  TPolonaise_inverse engine;
  Compiled(const char* expression, const char* names) {
    engine.FRaiseLevel = 0;
    EXPECT_TRUE(engine.Compile(expression, names)) << expression;
  }
};

// A failure as seen by the callback: where, and what the engine holds then.
struct Seen {
  std::size_t row;
  // Separates a floating-point fault, which has a kind, from an error recorded by the engine,
  // which has a code. The member that does not apply is set to a fixed value, so that whole
  // records can be compared.
  bool fault;
  FloatingPointFault::Kind kind;
  int step, code;
  bool operator==(const Seen&) const = default;
};

// Runs the rows and collects what the callback sees at each failure; stopAfter is the number of
// failures after which the callback asks to stop.
std::vector<Seen> RunAll(TPolonaise_inverse& engine, std::size_t width, const std::vector<polonaise::TExtended>& rows,
                         std::vector<polonaise::TExtended>& results, std::size_t stopAfter = SIZE_MAX) {
  std::vector<Seen> seen;
  const std::size_t done =
      frontend::RunRows(engine, width, rows, results, [&](std::size_t row, const frontend::RowFailure& f) {
        // The engine's code has to be read here, inside the callback, because the error is cleared
        // by the time RunRows returns.
        seen.push_back(
            {row, f.fault, f.fault ? f.kind : FloatingPointFault::Kind{}, f.step, f.fault ? 0 : engine.ErrorCode()});
        return seen.size() < stopAfter;
      });
  // A full run returns the number of rows. A stopped one also counts the row that failed, so
  // stopping at row 1 gives 2.
  EXPECT_EQ(done, stopAfter == SIZE_MAX ? results.size() : seen.back().row + 1);
  return seen;
}

TEST(RunRows, EachFailedRowWithItsRecordedErrorTheOthersRun) {
  Compiled f("x y /", "x y");
  // Each pair is one row in the order of the names: the pair 4, 5 gives 5 / 4 = 1.25, and the rows
  // 1, 3 and 4 have x = 0.
  const std::vector<polonaise::TExtended> rows = {2, 1, 0, 3, 4, 5, 0, 7, 0, 9, 8, 1}; // y / x
  std::vector<polonaise::TExtended> results(6, -1);
  const std::vector<Seen> seen = RunAll(f.engine, 2, rows, results);
  ASSERT_EQ(seen.size(), 3u);
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_FALSE(seen[k].fault);
    EXPECT_GT(seen[k].code, 0);
    EXPECT_EQ(seen[k].code, seen[0].code);
  }
  EXPECT_EQ(seen[0].row, 1u);
  EXPECT_EQ(seen[1].row, 3u);
  EXPECT_EQ(seen[2].row, 4u);
  EXPECT_EQ(results[0], 0.5L);
  EXPECT_EQ(results[2], 1.25L);
  EXPECT_EQ(results[5], 0.125L);
  // The error is cleared, the program kept.
  EXPECT_FALSE(f.engine.FError);
  // Running again without compiling shows that the failures left the program usable: 3 / 6 = 0.5.
  f.engine.BindValues()[0] = 6;
  f.engine.BindValues()[1] = 3;
  EXPECT_EQ(f.engine.Run(), 0.5L);
}

TEST(RunRows, AFaultIsRaisedAgainForItsKindAndStep) {
  // The extended range ends near 1.19e4932, so 2 times 1e4930 fits while 500 times it, 5e4932,
  // overflows.
  Compiled f("x 1e4930 *", "x");
  const std::vector<polonaise::TExtended> rows = {1, 500, 2, 1e10L};
  std::vector<polonaise::TExtended> results(4);
  const std::vector<Seen> seen = RunAll(f.engine, 1, rows, results);
  const FloatingPointFault::Kind overflow = FloatingPointFault::Kind::Overflow;
  // Steps count from 0: x, the constant, then the product at step 2.
  EXPECT_EQ(seen, (std::vector<Seen>{{1, true, overflow, 2, 0}, {3, true, overflow, 2, 0}}));
  EXPECT_EQ(results[0], 1e4930L);
  EXPECT_EQ(results[2], 2e4930L);
}

TEST(RunRows, StopsAtTheFailureThatSaysSo) {
  Compiled f("x 1 /", "x");
  const std::vector<polonaise::TExtended> rows = {1, 0, 2, 0, 4};
  std::vector<polonaise::TExtended> results(5);
  // The second zero, in row 3, must never be reported, and the error of the row that stopped the
  // run must be cleared as well.
  const std::vector<Seen> seen = RunAll(f.engine, 1, rows, results, 1);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].row, 1u);
  EXPECT_FALSE(f.engine.FError);
}

TEST(RunRows, NoRowsNoRun) {
  Compiled f("x", "x");
  std::vector<polonaise::TExtended> results;
  EXPECT_TRUE(RunAll(f.engine, 1, {}, results).empty());
}

TEST(Tabulate, TheVariableInItsSlotTheOthersFixed) {
  // Operands pushed first are the second ones of - and /, hence (x - a) / b. With a = 10 and b =
  // 4, x = 2 gives -2.
  Compiled f("b a x - /", "a x b");
  // Slot 1 belongs to x, so its 999 must be overwritten by each abscissa and appear nowhere in
  // rows.
  const std::vector<polonaise::TExtended> fixed = {10, 999, 4}, xs = {2, 6, 10, 14};
  std::vector<polonaise::TExtended> rows, ys(4);
  std::vector<std::size_t> failed;
  frontend::Tabulate(f.engine, fixed, 1, xs, ys, rows, [&](std::size_t row, const frontend::RowFailure&) {
    failed.push_back(row);
    return true;
  });
  EXPECT_TRUE(failed.empty());
  EXPECT_EQ(ys, (std::vector<polonaise::TExtended>{-2, -1, 0, 1})); // (x - a) / b
  EXPECT_EQ(rows, (std::vector<polonaise::TExtended>{10, 2, 4, 10, 6, 4, 10, 10, 4, 10, 14, 4}));
}

// The grid has count points, both ends included, and i runs from 0 to count - 1.
struct GridCase {
  const char* name;
  polonaise::TExtended a, b;
  std::uint64_t count, i;
  polonaise::TExtended point;
};

class Grid : public testing::TestWithParam<GridCase> {};

TEST_P(Grid, PointOfTheGrid) {
  const GridCase& c = GetParam();
  EXPECT_EQ(frontend::GridPoint(c.a, c.b, c.count, c.i), c.point);
}

// The middle row has four intervals over a width of 2, so point 3 is -1 + 3 * 0.5 = 0.5. A single
// point has no interval to divide by and must still give a. In the last row b - a is beyond the
// range, though the point halfway is 0.
INSTANTIATE_TEST_SUITE_P(Rows, Grid,
                         testing::Values(GridCase{"FirstIsA", 0.1L, 0.7L, 7, 0, 0.1L},
                                         GridCase{"LastIsB", 0.1L, 0.7L, 7, 6, 0.7L},
                                         GridCase{"Middle", -1, 1, 5, 3, 0.5L}, GridCase{"Descending", 1, -1, 3, 1, 0},
                                         GridCase{"OnePoint", 2.5L, 2.5L, 1, 0, 2.5L},
                                         GridCase{"EndsFarApart", -std::numeric_limits<polonaise::TExtended>::max(),
                                                  std::numeric_limits<polonaise::TExtended>::max(), 3, 1, 0}),
                         [](const testing::TestParamInfo<GridCase>& info) { return std::string(info.param.name); });

TEST(Grid, EndsFarApartGiveFinitePointsInOrder) {
  polonaise::TExtended previous = -std::numeric_limits<polonaise::TExtended>::max();
  // Point 0 is the starting value of previous, so the loop begins at 1; the ninth point must be
  // the upper end exactly.
  for (std::uint64_t i = 1; i < 9; ++i) {
    const polonaise::TExtended x = frontend::GridPoint(-std::numeric_limits<polonaise::TExtended>::max(),
                                                       std::numeric_limits<polonaise::TExtended>::max(), 9, i);
    EXPECT_TRUE(polonaise::real::IsFinite(x)) << i;
    EXPECT_GT(x, previous) << i;
    previous = x;
  }
  EXPECT_EQ(previous, std::numeric_limits<polonaise::TExtended>::max());
}

} // namespace
