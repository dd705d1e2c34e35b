/*
 * Checks separator decoding, header reading and name resolution, mostly with tables of small
 * cases. Tests of headerparse write their input into a working folder and go through the fixture,
 * which builds a new run state from default options and prepares the separators before the header
 * is read. Two tests call resolve_field_names on a bare RunState with a hand-filled FIELDBYNAME
 * and so need no file. Where hints may be printed, a StdoutCapture takes them, either to compare
 * them or just to keep them out of the way.
 */
#include "engine/reading/headers.h"

#include <gtest/gtest.h>

#include <utility>

#include "engine/common/errors.h"
#include "engine/common/test_support.h"
#include "engine/run/run_state.h"

namespace morvane {
namespace {

using testing_support::StdoutCapture;
using testing_support::write_file;
using Options = std::vector<std::pair<std::string, std::string>>;

// state_ is null until reset_state has run, so a test using it calls that or parse_file1 first.
class HeadersTest : public testing_support::WorkingFolderTest {
 protected:
  // A fresh run state with the defaults of the options this code reads, then `options`.
  void reset_state(const Options& options) {
    // A new state drops the tables and the dif_join_seps flag of the case before, so cases in a
    // loop do not influence each other.
    state_ = std::make_unique<RunState>();
    for (const char* key : {"--header1", "--header2", "--csv1", "--csv2", "--condition1",
                            "--condition2", "--dif1", "--dif2", "--difa", "--join", "--joinleft"}) {
      state_->OPTION_VALUES.set(key, "0");
    }
    for (const char* key : {"--key1", "--key2"}) state_->OPTION_VALUES.set(key, "1");
    for (const char* key : {"--fs1", "--fs2"}) state_->OPTION_VALUES.set(key, " ");
    // Set after the defaults, so a case's own value replaces the default of the same key.
    for (const auto& [key, value] : options) state_->OPTION_VALUES.set(key, value);
    // Has to follow the options: headerparse takes the header count and the CSV switch from the
    // input's state, not from the option store.
    state_->read_switches();
    state_->input1.name = folder_path("1.txt");
    state_->input2.name = folder_path("2.txt");
    prepare_separators(*state_);
  }

  // Runs headerparse on file 1 holding `bytes`; the error text, or "" and the field count.
  std::string parse_file1(const std::string& bytes, const Options& options, int* field_count) {
    write_file("1.txt", bytes);
    reset_state(options);
    // The count is assigned only if headerparse returns; after a refusal the caller's variable
    // keeps its old value.
    return testing_support::engine_error_text([&] { *field_count = headerparse(*state_, 1); });
  }

  std::unique_ptr<RunState> state_;
};

TEST_F(HeadersTest, PrepareSeparatorsDecodesEscapes) {
  reset_state({{"--fs1", "\\t"},
               {"--fs2", "[ ]"},
               {"--key1", "1:suffix,a`\\nb"},
               {"--value2", "x`\\n"},
               {"--join1", "\\n"}});
  EXPECT_EQ(state_->option("--fs1"), "\t");
  EXPECT_EQ(state_->input1.FS.kind, Separator::Kind::kCharacter);
  EXPECT_EQ(state_->input1.FS.character, '\t');
  EXPECT_EQ(state_->input2.FS.output, " ");
  EXPECT_EQ(state_->option("--key1"), "1:suffix,a\nb");
  EXPECT_EQ(state_->option("--value2"), "x\n");
  EXPECT_EQ(state_->option("--join1"), "\\n");  // only the backquote form
  // In memory --fs2 is two backslashes and a t. The first backslash stays and the pair after it
  // becomes a tab, which shows that a doubled backslash does not protect the escape.
  reset_state({{"--fs1", "a\\nb\\tc"}, {"--fs2", "\\\\t"}});
  EXPECT_EQ(state_->option("--fs1"), "a\nb\tc");
  EXPECT_EQ(state_->option("--fs2"), "\\\t");
}

// Runs the whole of headerparse for each row. "fname=a" over the header lines "a b" and "id name"
// gives 1, because names of earlier lines stay known; "fname=c" resolves to 3 and is then refused
// when the data record has one field. With both a condition 9 and a key 8 out of range, the
// condition is the one reported, which fixes the order of the checks.
TEST_F(HeadersTest, HeaderparseResolvesAndChecks) {
  const std::string f = folder_path("1.txt");
  struct Case {
    std::string name;
    std::string bytes;
    Options options;
    // Empty when the case must succeed; otherwise the exact message, and the two members below are
    // not compared.
    std::string error;
    int field_count;
    // Lists only the options to compare, so a row without entries checks the field count alone.
    Options after;  // options as rewritten
  } cases[] = {
      // clang-format off
      {"name", "id name city\n1 Ann Rome\n", {{"--header1", "1"}, {"--key1", "fname=name"}},
       "", 3, {{"--key1", "2"}}},
      {"parts", "id name city\n1 Ann Rome\n", {{"--header1", "1"}, {"--key1", "fname=id+city"}},
       "", 3, {{"--key1", "1+3"}}},
      {"condition and dif", "id name city\n1 Ann Rome\n",
       {{"--header1", "1"}, {"--condition1", "fname=city:==:Rome"}, {"--dif1", "fname=name"}},
       "", 3, {{"--condition1", "3:==:Rome"}, {"--dif1", "2"}, {"--key1", "1"}}},
      {"name only in first header line", "a b\nid name\n1 x\n",
       {{"--header1", "2"}, {"--key1", "fname=a"}}, "", 2, {{"--key1", "1"}}},
      {"csv header across lines", "\"first\nname\",b\n1,2\n",
       {{"--header1", "1"}, {"--csv1", "1"}, {"--fs1", ","}, {"--key1", "fname=first`\\nname"}},
       "", 2, {{"--key1", "1"}}},
      {"byte order mark", "\xEF\xBB\xBFid,name\n1,2\n",
       {{"--header1", "1"}, {"--fs1", ","}, {"--key1", "fname=id"}}, "", 2, {{"--key1", "1"}}},
      {"no header", "a b c\n", {{"--key1", "3"}}, "", 3, {}},
      {"empty first record", "\nx\n", {}, "", 1, {}},
      {"substring numbers are no field numbers", "a b c\n", {{"--key1", "3,5,2"}}, "", 3, {}},
      {"escaped plus", "a b\n", {{"--key1", "1:prefix,`+9"}}, "", 2, {}},
      {"condition values", "a b c\n", {{"--condition1", "2:==:+49"}}, "", 3, {}},
      // Refusals.
      {"fname without header", "a\n", {{"--key1", "fname=x"}},
       "ERROR: [WRONG USAGE] fname used without header option for file " + f, 0, {}},
      {"fname~ without header", "a\n", {{"--key1", "fname~x"}},
       "ERROR: [WRONG USAGE] fname used without header option for file " + f, 0, {}},
      {"fname in condition without header", "a\n", {{"--condition1", "fname=x:==:1"}},
       "ERROR: [WRONG USAGE] fname used without header option for file " + f, 0, {}},
      {"difa without header", "a\n", {{"--difa", "1"}},
       "ERROR: [WRONG USAGE] difa used without header option for file " + f, 0, {}},
      {"header only", "id name\n", {{"--header1", "1"}},
       "ERROR: [WRONG USAGE] header number greater than rows number for file " + f, 0, {}},
      {"empty file", "", {},
       "ERROR: [WRONG USAGE] header number greater than rows number for file " + f, 0, {}},
      {"unknown name before the row count", "id name\n",
       {{"--header1", "1"}, {"--key1", "fname=zzz"}},
       "ERROR: [WRONG USAGE] fname=zzz not found for file " + f, 0, {}},
      {"reference without name", "id\n1\n", {{"--header1", "1"}, {"--key1", "fname="}},
       "ERROR: [WRONG USAGE] fname= not allowed for file " + f, 0, {}},
      {"key out of range", "a b c d\n", {{"--key1", "5"}},
       "ERROR: [WRONG USAGE] field number (5) out of range (max 4) for file " + f, 0, {}},
      {"part out of range", "a b c d\n", {{"--key1", "1+05"}},
       "ERROR: [WRONG USAGE] field number (05) out of range (max 4) for file " + f, 0, {}},
      {"huge number", "a\n", {{"--key1", "99999999999999999999999"}},
       "ERROR: [WRONG USAGE] field number (99999999999999999999999) out of range (max 1) for "
       "file " + f, 0, {}},
      {"empty record has one field", "\n", {{"--key1", "2"}},
       "ERROR: [WRONG USAGE] field number (2) out of range (max 1) for file " + f, 0, {}},
      {"condition checked first", "a b c\n", {{"--condition1", "9:==:x"}, {"--key1", "8"}},
       "ERROR: [WRONG USAGE] field number (9) out of range (max 3) for file " + f, 0, {}},
      {"resolved name checked against the data", "a b c\n1\n",
       {{"--header1", "1"}, {"--key1", "fname=c"}},
       "ERROR: [WRONG USAGE] field number (3) out of range (max 1) for file " + f, 0, {}},
      // clang-format on
  };
  for (const Case& c : cases) {
    int field_count = 0;
    StdoutCapture hints;
    std::string error = parse_file1(c.bytes, c.options, &field_count);
    // The captured text is taken but not compared, as this test is about errors and rewritten
    // options.
    hints.bytes();
    EXPECT_EQ(error, c.error) << c.name;
    if (!c.error.empty()) continue;
    EXPECT_EQ(field_count, c.field_count) << c.name;
    for (const auto& [key, value] : c.after) {
      EXPECT_EQ(state_->option(key), value) << c.name << " " << key;
    }
  }
}

TEST_F(HeadersTest, HeaderTablesAndPhysicalLines) {
  int field_count = 0;
  ASSERT_EQ(parse_file1("a b\nid name\n1 x y\n", {{"--header1", "2"}}, &field_count), "");
  EXPECT_EQ(field_count, 3);
  EXPECT_EQ(state_->input1.headernumber, 2);
  EXPECT_EQ(state_->input1.HEADERARGV, (std::map<int, std::string>{{1, "a b"}, {2, "id name"}}));
  // The second header line has replaced both entries of the first, whereas FIELDBYNAME below still
  // holds all four names.
  EXPECT_EQ(state_->input1.FIELDNUMBER, (std::map<int, std::string>{{1, "id"}, {2, "name"}}));
  EXPECT_EQ(state_->input1.FIELDBYNAME.size(), 4u);
  EXPECT_EQ(state_->input1.FIELDBYNAME.at("b"), 2);

  // A name that occurs twice keeps its last column; line breaks inside quoted CSV header
  // fields count as header lines.
  ASSERT_EQ(parse_file1("\xEF\xBB\xBFk,\"x\ny\",k\r\n\"p\nq\n\",r\n1,2\n",
                        {{"--header1", "2"}, {"--csv1", "1"}, {"--fs1", ","}}, &field_count),
            "");
  // Two header records, plus one line feed inside the first and two inside the second: 2 + 1 + 2 =
  // 5.
  EXPECT_EQ(state_->input1.headernumber, 5);
  EXPECT_EQ(state_->input1.HEADERARGV,
            (std::map<int, std::string>{{1, "k,\"x\ny\",k"}, {2, "\"p\nq\n\",r"}}));
  // "k" heads columns 1 and 3, and the later one wins.
  EXPECT_EQ(state_->input1.FIELDBYNAME.at("k"), 3);
  EXPECT_EQ(state_->input1.FIELDBYNAME.at("x\ny"), 2);
  // The second header line has only two fields, so column 3 keeps "k" from the first.
  EXPECT_EQ(state_->input1.FIELDNUMBER,
            (std::map<int, std::string>{{1, "p\nq\n"}, {2, "r"}, {3, "k"}}));

  // Without header lines the first data record gives the field numbers, without names.
  ASSERT_EQ(parse_file1("a,b,c\nx\n", {{"--fs1", ","}}, &field_count), "");
  EXPECT_EQ(state_->input1.headernumber, 0);
  EXPECT_TRUE(state_->input1.FIELDNUMBER.empty());
  // FIELDNUMBER is empty here, so this count is what tells that fields 1 to 3 exist; 0 and 4 lie
  // just outside.
  EXPECT_EQ(state_->input1.unnamed_fields, 3);
  EXPECT_TRUE(state_->input1.field_exists(3));
  EXPECT_FALSE(state_->input1.field_exists(4));
  EXPECT_FALSE(state_->input1.field_exists(0));
  EXPECT_TRUE(state_->input1.HEADERARGV.empty());
}

// Covers how far a reference reaches and what it hands on. In "fname=name,2,3" the name ends at
// the first comma, giving "2,2,3". In "fname~^ci+name" the second part inherits "~", so "name" is
// searched as a pattern too and the result is "3+2".
TEST_F(HeadersTest, ResolveFieldNames) {
  struct Case {
    std::string text, resolved;  // resolved: the error text when it starts with "ERROR"
  } cases[] = {
      {"fname=name", "2"},
      {"fname=id+city", "1+3"},
      {"fname=id+fname=city", "1+3"},
      {"1+fname=city", "1+3"},
      {"2+1+fname=city", "2+1+3"},  // parts before the first reference stay
      {"fname=name,2,3", "2,2,3"},
      {"fname=name:upper+fname=id", "2:upper+1"},
      {"fname=a`,b", "4"},
      {"fname=x`:y:lower", "5:lower"},
      {"fname=p`+q", "6"},
      {"fname=city:==:Rome", "3:==:Rome"},
      {"fname=id:prefix,`+x", "1:prefix,`+x"},
      {"fname~^CI", "3"},
      {"fname~^ci+name", "3+2"},
      {"fname~i+fname=name", "3+2"},  // "city" is the first name in order that holds an i
      {"fname=nope", "ERROR: [WRONG USAGE] fname=nope not found for file F1"},
      {"fname=id+nope", "ERROR: [WRONG USAGE] fname=nope not found for file F1"},
      {"fname=", "ERROR: [WRONG USAGE] fname= not allowed for file F1"},
      {"fname~^x$", "ERROR: [WRONG USAGE] fname~^x$ not found for file F1"},
  };
  // One state serves all rows, since resolving reads the name table without changing it.
  RunState state;
  state.input1.name = "F1";
  // The last three names contain the characters that end a name, so a reference reaches them whole
  // only with a backquote, as in "fname=a`,b".
  state.input1.FIELDBYNAME = {{"id", 1},  {"name", 2}, {"city", 3},
                              {"a,b", 4}, {"x:y", 5},  {"p+q", 6}};
  for (const Case& c : cases) {
    std::string text = c.text;
    StdoutCapture hints;
    std::string error =
        testing_support::engine_error_text([&] { resolve_field_names(state, 1, text); });
    // Lets one comparison cover both outcomes. The text itself would be no use after an error: for
    // "fname=id+nope" it is already "1+fname=nope" when the lookup fails.
    if (!error.empty()) text = error;
    hints.bytes();
    EXPECT_EQ(text, c.resolved) << c.text;
  }
}

TEST_F(HeadersTest, RegularExpressionNamesPrintTheHint) {
  RunState state;
  state.input2.name = "F2";
  state.input2.FIELDBYNAME = {{"ID", 1}, {"Name", 2}, {"Surname", 3}};
  // No bracket, so case is ignored: both "Name" and "Surname" match, and "Name" comes first,
  // giving 2.
  std::string insensitive = "fname~name";
  // The bracket expression makes the match case-sensitive. "Name" fails on its capital N, and
  // "Surname" is found through its lower-case "name", giving 3.
  std::string with_bracket = "fname~[n]ame";
  StdoutCapture capture;
  resolve_field_names(state, 2, insensitive);
  resolve_field_names(state, 2, with_bracket);
  // Each resolved pattern prints its own three-line hint; unlike the join hint, it is not limited
  // to once per run.
  EXPECT_EQ(capture.bytes(),
            "Hint: field name searched with regular expression for file 2 =>\r\n"
            "The following field name was found: Name\r\n"
            "\r\n"
            "Hint: field name searched with regular expression for file 2 =>\r\n"
            "The following field name was found: Surname\r\n"
            "\r\n");
  EXPECT_EQ(insensitive, "2");
  EXPECT_EQ(with_bracket, "3");
}

// The hint depends on the option texts: ";" and "[;]" count as different, equal texts give no
// hint, and different ones give none without a join.
TEST_F(HeadersTest, JoinSeparatorsHintOnceForDifferentSeparators) {
  struct Case {
    Options options;
    bool hint;
  } cases[] = {
      {{{"--join", "1"}, {"--fs1", ";"}, {"--fs2", ","}}, true},
      {{{"--joinleft", "1"}, {"--fs1", ";"}, {"--fs2", "[;]"}}, true},
      {{{"--join", "1"}, {"--fs1", ";"}, {"--fs2", ";"}}, false},
      {{{"--fs1", ";"}, {"--fs2", ","}}, false},
  };
  write_file("1.txt", "a\n");
  write_file("2.txt", "a\n");
  for (const Case& c : cases) {
    reset_state(c.options);
    StdoutCapture capture;
    // Called for both files in run order: the hint comes with file 1, and the call for file 2 must
    // not add another.
    headerparse(*state_, 1);
    headerparse(*state_, 2);
    std::string out = capture.bytes();
    EXPECT_EQ(out, c.hint ? "Hint: join used with different field separators =>\r\n"
                            "The field separator of the first file will be used.\r\n\r\n"
                          : "")
        << c.options[0].first;
    // The flag has to agree with the output, as it is what keeps the hint from being printed
    // again.
    EXPECT_EQ(state_->dif_join_seps, c.hint) << c.options[0].first;
  }
}

}  // namespace
}  // namespace morvane
