// CSV read and written by the front ends: the scanner's records, however the
// text is cut, and fields quoted exactly when they must be.
#include "frontend/Csv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using frontend::AppendCsvField;
using frontend::AppendCsvRecord;
using frontend::CsvState;
using Records = std::vector<std::vector<std::string>>;

// Reads Text in pieces cut at Cuts (ascending), the state carried across.
Records Read(std::string_view text, char separator, std::vector<std::size_t> cuts = {}) {
  // Each piece is scanned from where the previous one stopped: ScanCsv moves p forward and returns
  // the state to carry into the next call. FinishCsv must come last, because a record without a
  // final line end is only completed there.
  Records records;
  frontend::CsvRecord record;
  // The record is reused, so its fields are copied out before Clear. Returning true tells the
  // scanner to go on.
  frontend::CsvRecordSink sink{record, [&] {
                                 records.emplace_back();
                                 for (std::size_t i = 0; i < record.Count(); ++i)
                                   records.back().emplace_back(record[i]);
                                 record.Clear();
                                 return true;
                               }};
  // The end of the text closes the list of cuts, so the last piece reaches it even when the caller
  // gives no cut.
  cuts.push_back(text.size());
  CsvState state = CsvState::RecordStart;
  const char* p = text.data();
  for (const std::size_t cut : cuts) state = frontend::ScanCsv(state, p, text.data() + cut, separator, sink);
  frontend::FinishCsv(state, text.data() + text.size(), sink);
  return records;
}

struct ReadCase {
  const char* name;
  std::string text;
  char separator;
  Records records;
};

class Reading : public testing::TestWithParam<ReadCase> {};

TEST_P(Reading, GivesTheRecords) {
  const ReadCase& c = GetParam();
  EXPECT_EQ(Read(c.text, c.separator), c.records);
}

TEST_P(Reading, GivesTheSameRecordsCutAnywhere) {
  const ReadCase& c = GetParam();
  // Both ends are included, which gives an empty first or last piece. Cuts also fall inside CR LF
  // and between two doubled quotes, where only the carried state can tell what the next character
  // means.
  for (std::size_t cut = 0; cut <= c.text.size(); ++cut) EXPECT_EQ(Read(c.text, c.separator, {cut}), c.records) << cut;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Reading,
    testing::Values(ReadCase{"CrLf", "x,y\r\n1,2\r\n", ',', {{"x", "y"}, {"1", "2"}}},
                    ReadCase{"LfAndCrAlone", "a\nb\rc", ',', {{"a"}, {"b"}, {"c"}}},
                    ReadCase{"EmptyLinesHoldNoRecord", "\r\n\na\r\n\r\n\nb\n", ',', {{"a"}, {"b"}}},
                    ReadCase{"EmptyFields", ",,\n;x;\n", ',', {{"", "", ""}, {";x;"}}},
                    ReadCase{"SemicolonKeepsTheComma", "1,5;2\r\n", ';', {{"1,5", "2"}}},
                    ReadCase{"TabSeparated", "a b\tc\n", '\t', {{"a b", "c"}}},
                    ReadCase{
                        "QuotedSeparatorsAndLineEnds", "\"a,b\",\"c\r\nd\",\"\"\"\"\n", ',', {{"a,b", "c\r\nd", "\""}}},
                    ReadCase{"EmptyQuotedFieldIsARecord", "\"\"\r\n", ',', {{""}}},
                    ReadCase{"AfterTheClosingQuoteTheFieldGoesOn", "\"ab\"cd,e\n", ',', {{"abcd", "e"}}},
                    ReadCase{"QuoteInsideAnUnquotedField", "5\" a,b\n", ',', {{"5\" a", "b"}}},
                    ReadCase{"BlanksKept", " a , b \n", ',', {{" a ", " b "}}},
                    ReadCase{"NoFinalLineEnd", "a,b\nc,", ',', {{"a", "b"}, {"c", ""}}},
                    ReadCase{"OpenQuoteEndsWithTheInput", "a,\"b\nc", ',', {{"a", "b\nc"}}}),
    [](const testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

TEST(Reading, StopsWhereTheSinkSays) {
  frontend::CsvRecord record;
  // Returning false stops the scan after the first record. The record is not cleared, so its
  // fields can still be read below. The line break inside the quotes belongs to the field and does
  // not end the record.
  frontend::CsvRecordSink sink{record, [] { return false; }};
  const std::string text = "a,\"b\r\n\"\r\nc\r\n";
  const char* p = text.data();
  EXPECT_EQ(frontend::ScanCsv(CsvState::RecordStart, p, text.data() + text.size(), ',', sink), CsvState::RecordStart);
  ASSERT_EQ(record.Count(), 2u);
  EXPECT_EQ(record[1], "b\r\n");
  EXPECT_EQ(std::string_view(p), "\nc\r\n"); // the LF of the CR LF is the next record's to skip
}

struct FieldCase {
  const char* name;
  std::string field;
  char separator;
  std::string written;
};

class Writing : public testing::TestWithParam<FieldCase> {};

TEST_P(Writing, QuotesOnlyWhatMustBe) {
  const FieldCase& c = GetParam();
  // Text already in the buffer shows that the field is appended and not written over it.
  std::string out = "before";
  AppendCsvField(out, c.field, c.separator);
  EXPECT_EQ(out, "before" + c.written);
}

TEST_P(Writing, ReadsBackTheField) {
  const FieldCase& c = GetParam();
  std::string out;
  // The second field shows that the first one ended at its own separator: an unquoted separator or
  // a stray quote would shift or swallow "next".
  AppendCsvRecord(out, std::vector<std::string>{c.field, "next"}, c.separator);
  EXPECT_EQ(Read(out, c.separator), (Records{{c.field, "next"}}));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Writing,
    testing::Values(FieldCase{"Plain", "x 1 /", ',', "x 1 /"}, FieldCase{"CommaUnderSemicolon", "1,5", ';', "1,5"},
                    FieldCase{"TheSeparator", "a;b", ';', "\"a;b\""},
                    FieldCase{"CommaUnderComma", "1,5", ',', "\"1,5\""}, FieldCase{"TheTab", "a\tb", '\t', "\"a\tb\""},
                    FieldCase{"QuotesDoubled", "dit \"non\"", ',', "\"dit \"\"non\"\"\""},
                    FieldCase{"LoneQuote", "\"", ',', "\"\"\"\""}, FieldCase{"CrLf", "a\r\nb", ',', "\"a\r\nb\""},
                    FieldCase{"CrAlone", "a\rb", ',', "\"a\rb\""}, FieldCase{"LfAlone", "a\nb", ',', "\"a\nb\""},
                    FieldCase{"BlanksAtTheEndsAsTheyAre", " a ", ',', " a "},
                    FieldCase{"Latin1AndUtf8AsTheyAre", "r\xC3\xA9sultat", ',', "r\xC3\xA9sultat"}),
    [](const testing::TestParamInfo<FieldCase>& info) { return std::string(info.param.name); });

TEST(Writing, RecordsEndWithTheLineEndAsked) {
  const std::vector<std::string> fields = {"x", "", "a,b"};
  std::string out;
  AppendCsvRecord(out, fields, ',');
  AppendCsvRecord(out, fields, ',', "\n");
  // A record without fields writes only its line end. Such a line does not come back as a record
  // when read, as EmptyLinesHoldNoRecord shows.
  AppendCsvRecord(out, {}, ',', "\n");
  EXPECT_EQ(out, "x,,\"a,b\"\r\nx,,\"a,b\"\n\n");
}

TEST(Writing, SeparatorFollowsTheDecimalComma) {
  EXPECT_EQ(frontend::CsvSeparator(false), ',');
  // With a decimal comma, a number such as 1,5 can then be written without quotes, as in the
  // CommaUnderSemicolon row.
  EXPECT_EQ(frontend::CsvSeparator(true), ';');
}

} // namespace
