/*
 * Exercises reading an input file end to end: write_file puts bytes on disk, prepare fills a
 * RunState, and read_input_file hands each accepted key with its record number and byte offset to
 * a callback for checking. The same path covers header lines, CSV records, record conditions,
 * debug files and the errors raised along the way. Debug files are compared only after
 * state.outputs.close_all(). A separate table at the end calls normalise_key directly, without a
 * file or a run state.
 */
#include "engine/reading/input_reading.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/common/errors.h"
#include "engine/common/test_support.h"
#include "engine/reading/key_process.h"
#include "engine/run/run_state.h"

namespace morvane {
namespace {

using testing_support::read_file;
using testing_support::write_file;

struct Entered {
  std::string key;
  uint64_t fnr;
  uint64_t offset;
  bool operator==(const Entered& other) const {
    return key == other.key && fnr == other.fnr && offset == other.offset;
  }
};

// GoogleTest finds this through the argument's namespace, so a mismatch is printed as (a,1,0)
// instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Entered& e) {
  return out << "(" << e.key << "," << e.fnr << "," << e.offset << ")";
}

// Runs in a scratch folder of its own, since debug files land in the working folder.
class InputReadingTest : public testing_support::WorkingFolderTest {
 protected:
  // A run state for input 1 with the options' defaults, then `options`.
  static void prepare(RunState& state, const std::string& fs,
                      const std::vector<std::pair<std::string, std::string>>& options) {
    for (const auto& [key, value] :
         std::vector<std::pair<std::string, std::string>>{{"--key1", "1"},
                                                          {"--trim", "1"},
                                                          {"--ltrim", "0"},
                                                          {"--rtrim", "0"},
                                                          {"--upper", "0"},
                                                          {"--lower", "0"},
                                                          {"--lpadzero", "0"},
                                                          {"--tabcon", "0"},
                                                          {"--conuni", "0"},
                                                          {"--csv1", "0"},
                                                          {"--utf81", "0"},
                                                          {"--debug", "0"},
                                                          {"--condition1", "0"}}) {
      state.OPTION_VALUES.set(key, value);
    }
    // Comes after the defaults so that a test's entry replaces the default of the same name;
    // read_switches follows both loops because it must see the final values.
    for (const auto& [key, value] : options) state.OPTION_VALUES.set(key, value);
    state.read_switches();
    state.input1.name = "in1.txt";
    state.input1.FS = Separator::make(fs);
  }

  // Collects what read_input_file passes on for input 1. The key is copied into a string because
  // its view may point into KeyProcess::buffer, which the next key overwrites.
  static std::vector<Entered> read(RunState& state) {
    std::vector<Entered> entered;
    read_input_file(state, 1, [&](std::string_view key, uint64_t fnr, uint64_t offset) {
      entered.push_back({std::string(key), fnr, offset});
    });
    return entered;
  }
};

TEST_F(InputReadingTest, KeysRecordNumbersAndOffsets) {
  // Offsets count bytes from the start of the file. In the second row "a 1\r\n" takes 5 bytes and
  // "b 2\r" takes 4, so the records start at 0, 5 and 9. A byte order mark adds 3 and stays out of
  // the first key; with the 3-byte header "id\n" after it, the first data record starts at 6. In
  // the CSV row the quoted line break belongs to the first record, which is 16 bytes long.
  struct Case {
    const char* name;
    std::string bytes;
    std::string fs;
    // Leading lines that give no key but still count in the record numbers: with 2, the first key
    // is from record 3.
    int headernumber;
    std::vector<std::pair<std::string, std::string>> options;
    std::vector<Entered> entered;
    // Records read in all, header and rejected ones included. For line_no1:bw:2,3 this is 4, since
    // record 4 has to be read to find that the block is over; with --debug 1 early ending is off
    // and all 5 are read.
    uint64_t fnr;
  } cases[] = {
      {"lf", "a\nb\n", " ", 0, {}, {{"a", 1, 0}, {"b", 2, 2}}, 2},
      {"crlf and cr",
       "a 1\r\nb 2\rc 3",
       " ",
       0,
       {{"--key1", "2"}},
       {{"1", 1, 0}, {"2", 2, 5}, {"3", 3, 9}},
       3},
      {"empty records", "\n\nx\n", " ", 0, {}, {{"", 1, 0}, {"", 2, 1}, {"x", 3, 2}}, 3},
      {"bom",
       "\xEF\xBB\xBF"
       "a\nb\n",
       " ",
       0,
       {},
       {{"a", 1, 3}, {"b", 2, 5}},
       2},
      {"bom and header", "\xEF\xBB\xBFid\nx\n", " ", 1, {}, {{"x", 2, 6}}, 2},
      {"two header lines", "h\nh\nx\ny\n", " ", 2, {}, {{"x", 3, 4}, {"y", 4, 6}}, 4},
      {"trim", "  a  ,b\n", ",", 0, {}, {{"a", 1, 0}}, 1},
      {"normalised",
       " ab ,1\n",
       ",",
       0,
       {{"--upper", "1"}, {"--lpadzero", "4"}},
       {{"00AB", 1, 0}},
       1},
      {"key list",
       "a b\n",
       " ",
       0,
       {{"--key1", "1+2"}, {"--conuni", "1"}},
       {{"a", 1, 0}, {"b", 1, 0}},
       1},
      {"split", "a;b c;d\n", " ", 0, {{"--key1", "0:split,;,2-"}}, {{"b c", 1, 0}, {"d", 1, 0}}, 1},
      {"condition",
       "a\nb\nc\n",
       " ",
       0,
       {{"--condition1", "1:!=:b"}},
       {{"a", 1, 0}, {"c", 3, 4}},
       3},
      {"record number block",
       "a\nb\nc\nd\ne\n",
       " ",
       0,
       {{"--condition1", "line_no1:bw:2,3"}},
       {{"b", 2, 2}, {"c", 3, 4}},
       4},
      {"record number block, debug",
       "a\nb\nc\nd\ne\n",
       " ",
       0,
       {{"--condition1", "line_no1:bw:2,3"}, {"--debug", "1"}},
       {{"b", 2, 2}, {"c", 3, 4}},
       5},
      {"csv",
       "1,\"two\nlines\",3\nx,y\n",
       ",",
       0,
       {{"--key1", "2"}, {"--csv1", "1"}},
       {{"two\nlines", 1, 0}, {"y", 2, 16}},
       2},
  };
  for (const Case& c : cases) {
    RunState state;
    prepare(state, c.fs, c.options);
    state.input1.headernumber = c.headernumber;
    write_file("in1.txt", c.bytes);
    EXPECT_EQ(read(state), c.entered) << c.name;
    EXPECT_EQ(state.input1.fnr, c.fnr) << c.name;
  }
}

// A key of a field the record does not have (or of a field number below 0) is empty but never
// a view without memory: the index and the debug writers copy keys with memcpy.
TEST_F(InputReadingTest, KeyOfAMissingFieldPointsAtMemory) {
  const std::vector<std::pair<std::string, std::string>> cases[] = {
      {{"--key1", "2"}},
      {{"--key1", "2"}, {"--trim", "0"}},
      {{"--key1", "2,1,3"}},
      {{"--key1", "2+3"}, {"--conuni", "1"}},
      {{"--key1", "1+-1"}, {"--conuni", "1"}},
  };
  write_file("in1.txt", "a\n\n");
  for (const auto& options : cases) {
    RunState state;
    prepare(state, " ", options);
    size_t keys = 0;
    read_input_file(state, 1, [&](std::string_view key, uint64_t, uint64_t) {
      ++keys;
      EXPECT_NE(key.data(), nullptr) << options[0].second;
    });
    // The file holds two records, "a" and an empty one, and each must give at least one key;
    // without this check the case would pass if the callback were never called.
    EXPECT_GE(keys, 2u) << options[0].second;
  }
}

TEST_F(InputReadingTest, RecordNumberAsKey) {
  RunState state;
  prepare(state, " ", {{"--key1", "line_no"}, {"--lpadzero", "3"}});
  state.not_key_line_no = 0;
  state.input1.headernumber = 1;
  write_file("in1.txt", "h\na\nb\n");
  // The header is record 1, so the first data record gives "2", padded to "002", at offset 2 after
  // "h\n".
  std::vector<Entered> expected = {{"002", 2, 2}, {"003", 3, 4}};
  EXPECT_EQ(read(state), expected);
}

TEST_F(InputReadingTest, CsvRecordOverSeveralLines) {
  RunState state;
  prepare(state, ",", {{"--csv1", "1"}});
  write_file("in1.txt", "a,b\n");
  read(state);
  // The one-line record is read first, so this check cannot see a flag raised by the two-line one;
  // both reads share one state.
  EXPECT_FALSE(state.input1.multilineargv);
  write_file("in1.txt", "a,\"b\nc\"\n");
  read(state);
  EXPECT_TRUE(state.input1.multilineargv);
}

TEST_F(InputReadingTest, DebugFilesOfKeys) {
  RunState state;
  prepare(state, " ", {{"--debug", "2"}, {"--condition1", "1:!=:x"}, {"--fs1", "[ ]"}});
  state.input1.FS = Separator::make("[ ]");
  write_file("in1.txt", "a\nx y\n b \n");
  // With the separator [ ] the leading blank of " b " ends an empty first field, so the key is
  // empty. Its offset is 6: 2 bytes for "a\n" plus 4 for "x y\n".
  std::vector<Entered> expected = {{"a", 1, 0}, {"", 3, 6}};
  EXPECT_EQ(read(state), expected);
  state.outputs.close_all();
  EXPECT_EQ(read_file("debug_key_file1_original.txt"), "a\r\n\r\n");
  EXPECT_EQ(read_file("debug_key_file1_adjusted.txt"), "a\r\n\r\n");
  EXPECT_EQ(read_file("debug_key_file1_skipped.txt"), "x\r\n");
  EXPECT_EQ(read_file("debug_values_file1_skipped.txt"), "x y\r\n");

  // Blanks around a key: kept before the adjustments, gone after them (a run of its own, after
  // the results of the one before are gone).
  testing_support::clear_folder();
  RunState blanks;
  prepare(blanks, ",", {{"--debug", "2"}});
  write_file("in1.txt", " a ,1\n");
  read(blanks);
  blanks.outputs.close_all();
  EXPECT_EQ(read_file("debug_key_file1_original.txt"), " a \r\n");
  EXPECT_EQ(read_file("debug_key_file1_adjusted.txt"), "a\r\n");
}

TEST_F(InputReadingTest, RejectedRecordReportedOnceWithAllItsKeys) {
  RunState state;
  prepare(state, " ",
          {{"--debug", "2"}, {"--key1", "1+2"}, {"--conuni", "1"}, {"--condition1", "1:==:a"}});
  write_file("in1.txt", "a b\nc d\n");
  std::vector<Entered> expected = {{"a", 1, 0}, {"b", 1, 0}};
  EXPECT_EQ(read(state), expected);
  state.outputs.close_all();
  // Record 2 is rejected once for each of its keys, c and d. Both keys are listed, but
  // last_skipped_record lets the record text through only the first time.
  EXPECT_EQ(read_file("debug_key_file1_skipped.txt"), "c\r\nd\r\n");
  EXPECT_EQ(read_file("debug_values_file1_skipped.txt"), "c d\r\n");
}

TEST_F(InputReadingTest, DebugLevelOneWritesOnlyRejectedRecords) {
  RunState state;
  prepare(state, ",", {{"--debug", "1"}, {"--csv1", "1"}, {"--condition1", "1:==:a"}});
  write_file("in1.txt", "a,1\nb,\"x\ny\"\n");
  read(state);
  state.outputs.close_all();
  // The line break inside the quoted field is \n in the input and is written as \r\n, like the
  // line ends of the debug file.
  EXPECT_EQ(read_file("debug_values_file1_skipped.txt"), "b,\"x\r\ny\"\r\n");
  // prepare_key_process asks for the three key files only at debug level 2, so at level 1 they are
  // not even created.
  EXPECT_FALSE(std::filesystem::exists("debug_key_file1_skipped.txt"));
  EXPECT_FALSE(std::filesystem::exists("debug_key_file1_original.txt"));
  EXPECT_FALSE(std::filesystem::exists("debug_key_file1_adjusted.txt"));
}

TEST_F(InputReadingTest, ErrorsComeWithTheFirstDataRecord) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::pair<std::string, std::string>> options;
    const char* message;  // empty: no error
  } cases[] = {
      {"key", "h\na\n", {{"--key1", "1:foo"}}, "ERROR: [WRONG USAGE] unknown function: foo"},
      {"key, header only", "h\n", {{"--key1", "1:foo"}}, ""},
      {"condition",
       "h\na\n",
       {{"--condition1", "1:lt:2"}},
       "ERROR: [WRONG USAGE] wrong condition operator lt for condition 1:lt:2"},
      {"condition, header only", "h\n", {{"--condition1", "1:lt:2"}}, ""},
  };
  for (const Case& c : cases) {
    RunState state;
    prepare(state, " ", c.options);
    state.input1.headernumber = 1;
    write_file("in1.txt", c.bytes);
    // engine_error_text gives an empty text when nothing is thrown, which the header-only rows
    // rely on: their key or condition is just as wrong, but no data record brings it into use.
    EXPECT_EQ(testing_support::engine_error_text([&] { read(state); }), c.message) << c.name;
  }
}

// Trimming removes blanks but not tabs, and case changes leave bytes such as \xE4 alone. The
// padding width applies to the trimmed key: " 42 " with width 5 gets three zeros and becomes
// 00042, whereas its untrimmed 4 bytes would call for just one. A key already longer than the
// width, such as 123456, stays whole.
TEST(KeyProcessTest, Normalisation) {
  struct Case {
    const char* key;
    bool trim, ltrim, rtrim, upper, lower;
    long long lpadzero;
    const char* expected;
  } cases[] = {
      {"  a b  ", true, false, false, false, false, 0, "a b"},
      {"   ", true, false, false, false, false, 0, ""},
      {"\ta\t ", true, false, false, false, false, 0, "\ta\t"},
      {"  a  ", false, true, false, false, false, 0, "a  "},
      {"  a  ", false, false, true, false, false, 0, "  a"},
      {"  a  ", false, false, false, false, false, 0, "  a  "},
      {"abc\xE4", false, false, false, true, false, 0, "ABC\xE4"},
      {"ABC\xC4", false, false, false, false, true, 0, "abc\xC4"},
      {"42", false, false, false, false, false, 5, "00042"},
      {"123456", false, false, false, false, false, 5, "123456"},
      {" 42 ", true, false, false, false, false, 5, "00042"},
      {" ab ", true, false, false, true, false, 3, "0AB"},
  };
  for (const Case& c : cases) {
    KeyProcess process;
    process.trim = c.trim;
    process.ltrim = c.ltrim;
    process.rtrim = c.rtrim;
    process.upper = c.upper;
    process.lower = c.lower;
    process.lpadzero = c.lpadzero;
    std::string buffer;
    EXPECT_EQ(normalise_key(process, c.key, &buffer), c.expected) << "[" << c.key << "]";
  }
}

}  // namespace
}  // namespace morvane
