/*
 * Checks record conditions stage by stage: the parsed form as dump shows it, the outcome of the
 * operators and of AND and OR together, the errors that appear on evaluation, and the early-end
 * signal. Apart from the dump table, the checks parse a text, split a line at blanks into a Record
 * and call conditiontrue. Only the last table carries readcontinue from one record to the next.
 */
#include "engine/records/conditions.h"

#include <gtest/gtest.h>

#include "engine/common/errors.h"
#include "engine/common/test_support.h"

namespace morvane {
namespace {

// Early ending is switched off here, so the result depends on this one record and readcontinue can
// be dropped.
bool holds(std::string_view condition_text, std::string_view line, uint64_t fnr = 1,
           bool utf8 = false) {
  Condition condition = Condition::parse(condition_text, false);
  Separator fs = Separator::make(" ");
  Record record;
  record.assign(line, fs);
  int readcontinue = kReadOn;
  return conditiontrue(condition, record, utf8, fnr, &readcontinue);
}

// In the dump, the word after a test is the one that joins it to the next. A missing word reads as
// AND, and the last test shows OR. A backquote before a colon is removed, one before a comma is
// kept. The operator lt still parses, because a wrong operator is left for evaluation, whereas
// 1:~:a:2 is an error since its 2 begins a test without operator and value.
TEST(ConditionsTest, ParsedForm) {
  struct Case {
    const char* text;
    const char* dump;
  } cases[] = {
      {"0", "always"},
      {"3:~:^A", "[3 ~ ^A OR]"},
      {"1:==:a:or:2:==:b", "[1 == a OR] [2 == b OR]"},
      {"1:==:a:2:==:b", "[1 == a AND] [2 == b OR]"},
      {"1:==:a:And:2:==:b:OR:3:gt:4", "[1 == a AND] [2 == b OR] [3 gt 4 OR]"},
      {"2,1,4:==:2024", "[2,1,4 == 2024 OR]"},
      {"1:==:a`:b", "[1 == a:b OR]"},
      {"1:~:x`,y", "[1 ~ x`,y OR]"},
      {"1:lt:5", "[1 lt 5 OR]"},
      {"1:~:a:2", "error"},
      {"1:==:a:or", "[1 == a OR]"},
      {"", "error"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Condition::parse(c.text, false).dump(), c.dump) << c.text;
  }
}

// A field the record lacks compares as empty text, as in 3:~:^A on "x y". Equality is numeric when
// it can be, so 7 equals 007, but 7a and 7 are compared as bytes. For bw only the first two
// numbers count as bounds, so 10,20,30 rejects 25, and a test lacking either bound does not hold.
TEST(ConditionsTest, Operators) {
  struct Case {
    const char* condition;
    const char* line;
    bool expected;
  } cases[] = {
      {"0", "anything", true},
      {"3:~:^A", "x y Abc", true},
      {"3:~:^A", "x y bAc", false},
      {"3:!~:^A", "x y Abc", false},
      {"3:!~:^A", "x y bAc", true},
      {"3:~:^A", "x y", false},
      {"2,1,4:==:2024", "x 2024-01-31", true},
      {"2,1,4:==:2024", "x 2023-01-31", false},
      {"2,6:==:01-31", "x 2024-01-31", true},
      {"1:==:7", "007", true},
      {"1:==:7.0", "7", true},
      {"1:==:ABC", "abc", false},
      {"1:!=:ABC", "abc", true},
      {"1:!=:7", "007", false},
      {"1:==:7a", "7", false},
      {"1:==:", "", true},
      {"1:gt:1,5", "2", true},
      {"1:gt:1,5", "1", false},
      {"1:gt:31", "0x20", true},
      {"1:st:-1", "-2", true},
      {"1:st:10", "9abc", true},
      {"1:st:1", "abc", true},
      {"1:bw:10,20", "10", true},
      {"1:bw:10,20", "20", true},
      {"1:bw:10,20", "15", true},
      {"1:bw:10,20", "9", false},
      {"1:bw:10,20", "21", false},
      {"1:bw:10,20,30", "25", false},
      {"1:bw:10", "10", false},
      {"1:bw:,20", "10", false},
      {"1:bw:10,", "10", false},
      {"1:==:a:or:1:==:b", "a", true},
      {"1:==:a:or:1:==:b", "b", true},
      {"1:==:a:or:1:==:b", "c", false},
      {"1:==:a:2:==:b", "a b", true},
      {"1:==:a:2:==:b", "a c", false},
      {"1:==:a:2:==:b", "c b", false},
      // (a and b) or c
      {"1:==:a:AND:2:==:b:OR:3:==:c", "x y c", true},
      {"1:==:a:AND:2:==:b:OR:3:==:c", "a y z", false},
      {"1:==:a:AND:2:==:b:OR:3:==:c", "a b z", true},
      // a or (b and c)
      {"1:==:a:OR:2:==:b:AND:3:==:c", "a q q", true},
      {"1:==:a:OR:2:==:b:AND:3:==:c", "q b q", false},
      {"1:==:a:OR:2:==:b:AND:3:==:c", "q b c", true},
      {"1:==:a:OR:2:==:b:AND:3:==:c", "q q c", false},
      {"1:==:a`:b", "a:b", true},
      {"line_no1:st:3", "x", true},
      {"line_no2:==:1", "x", true},
      {"line_no1:==:01", "x", true},
      {"line_no1:gt:1", "x", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(holds(c.condition, c.line), c.expected) << c.condition << " on " << c.line;
  }
  // The line starts with a two-byte character. Counted in characters, position 2 is b; counted in
  // bytes it is the second half of that character, so the same test fails below.
  EXPECT_TRUE(holds("1,2,1:==:b",
                    "\xC3\xA4"
                    "b",
                    1, true));
  EXPECT_FALSE(holds("1,2,1:==:b",
                     "\xC3\xA4"
                     "b",
                     1, false));
}

TEST(ConditionsTest, ErrorsAtEvaluation) {
  struct Case {
    const char* condition;
    const char* line;
    const char* message;  // empty: no error for this record
  } cases[] = {
      {"1:~:a:2", "a", "ERROR: [WRONG USAGE] too many or too few arguments for 1:~:a:2"},
      {"1:==:a:or:2", "a", "ERROR: [WRONG USAGE] too many or too few arguments for 1:==:a:or:2"},
      {"1:lt:5", "a", "ERROR: [WRONG USAGE] wrong condition operator lt for condition 1:lt:5"},
      // A test that a record never reaches cannot complain about its operator.
      {"1:==:a:OR:2:lt:5", "a", ""},
      {"1:==:a:OR:2:lt:5", "b",
       "ERROR: [WRONG USAGE] wrong condition operator lt for condition 1:==:a:OR:2:lt:5"},
      {"1:==:a:2:=:5", "b", ""},
      // A pattern that does not compile stops the run at the first record, whatever it holds.
      {"1:~:(a", "x",
       "ERROR: [WRONG USAGE] invalid regular expression \"(a\" in --condition1: missing )"},
      {"1:==:a:OR:1:!~:[b-a]", "a",
       "ERROR: [WRONG USAGE] invalid regular expression \"[b-a]\" in --condition1: invalid range "
       "in [ ]"},
  };
  for (const Case& c : cases) {
    Condition condition;
    // Parsing has to succeed even for a malformed text: the error is kept in the condition and
    // thrown when a record is evaluated.
    ASSERT_NO_THROW(condition = Condition::parse(c.condition, false, "--condition1"))
        << c.condition;
    Separator fs = Separator::make(" ");
    Record record;
    record.assign(c.line, fs);
    int readcontinue = kReadOn;
    EXPECT_EQ(testing_support::engine_error_text(
                  [&] { conditiontrue(condition, record, false, 1, &readcontinue); }),
              c.message)
        << c.condition << " on " << c.line;
  }
}

TEST(ConditionsTest, RecordNumberConditionsEndReadingEarly) {
  struct Case {
    const char* condition;
    bool allow_early_end;
    // Here 2 is kMet, 1 kReadOn and 0 kStop. With line_no1:bw:2,3 record 1 leaves 1, records 2 and
    // 3 give 2, and record 4 gives 0; line_no1:gt:2, once met, stays at 2.
    std::vector<int> readcontinue;  // after records 1, 2, ...
  } cases[] = {
      {"line_no1:st:3", true, {2, 2, 0}},  {"line_no1:bw:2,3", true, {1, 2, 2, 0}},
      {"line_no2:==:2", true, {1, 2, 0}},  {"line_no1:gt:2", true, {1, 1, 2, 2}},
      {"line_no1:st:3", false, {1, 1, 1}}, {"line_no1:!=:2", true, {1, 1, 1}},
      {"line_no1:~:^1$", true, {1, 1, 1}}, {"line_no1:st:3:1:~:x", true, {1, 1, 1}},
      {"1:st:3", true, {1, 1, 1}},
  };
  for (const Case& c : cases) {
    Condition condition = Condition::parse(c.condition, c.allow_early_end);
    Separator fs = Separator::make(" ");
    Record record;
    record.assign("x", fs);
    // Kept outside the loop, since kStop depends on the records before: a test that fails gives 0
    // only after it has held.
    int readcontinue = kReadOn;
    std::vector<int> seen;
    for (size_t fnr = 1; fnr <= c.readcontinue.size(); ++fnr) {
      conditiontrue(condition, record, false, fnr, &readcontinue);
      seen.push_back(readcontinue);
    }
    EXPECT_EQ(seen, c.readcontinue) << c.condition << (c.allow_early_end ? "" : " (debug)");
  }
}

}  // namespace
}  // namespace morvane
