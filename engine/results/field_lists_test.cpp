/*
 * Runs the field list functions on small inputs and compares resolved numbers, reduced header
 * lines, written records and error texts. The tests of select_fields go through read_headers,
 * which writes two files and parses their headers into state_, because select_fields needs the
 * name tables and reopens the file. The test of the report lists fills those tables by hand and
 * needs no input files. Maps and sets are flattened into short strings, so one comparison covers
 * content and order.
 */
#include "engine/results/field_lists.h"

#include <gtest/gtest.h>

#include "engine/common/errors.h"
#include "engine/common/output.h"
#include "engine/common/test_support.h"
#include "engine/reading/headers.h"
#include "engine/records/csv.h"
#include "engine/records/record_reader.h"
#include "engine/run/run_state.h"

namespace morvane {
namespace {

using testing_support::read_file;
using testing_support::write_file;

std::string dump(const std::map<int, std::string>& lines) {
  std::string out;
  for (const auto& [line, text] : lines) out += std::to_string(line) + ":" + text + "|";
  return out;
}

class FieldListsTest : public testing_support::WorkingFolderTest {
 protected:
  // Writes both inputs and reads their headers as a run does.
  void read_headers(const std::string& bytes1, const std::string& bytes2,
                    const std::map<std::string, std::string>& options) {
    write_file(folder_path("1.txt"), bytes1);
    write_file(folder_path("2.txt"), bytes2);
    // These switches get a value before the case's own options override them, so read_switches
    // finds each of them set.
    for (const char* key : {"--header1", "--header2", "--csv1", "--csv2", "--difa"}) {
      state_.OPTION_VALUES.set(key, "0");
    }
    for (const char* key : {"--fs1", "--fs2"}) state_.OPTION_VALUES.set(key, " ");
    for (const auto& [key, value] : options) state_.OPTION_VALUES.set(key, value);
    state_.read_switches();
    state_.input1.name = folder_path("1.txt");
    state_.input2.name = folder_path("2.txt");
    // The header lines are split by the inputs' separators, so this has to come before
    // headerparse.
    prepare_separators(state_);
    // Parsing the headers may print to standard output; the capture keeps that out of the test's
    // own output.
    testing_support::StdoutCapture hints;
    state_.input1.headernf = headerparse(state_, 1);
    state_.input2.headernf = headerparse(state_, 2);
    hints.bytes();
  }

  RunState state_;
};

TEST_F(FieldListsTest, SelectFieldsAndReducedHeaders) {
  // Both header records of file 1 supply names: the cases find h1 as well as id, and both lead to
  // field 1.
  read_headers("h1;h2\nid;name\n7;Ann\n", "x\n1\n",
               {{"--header1", "2"}, {"--header2", "1"}, {"--fs1", ";"}});
  const std::string f = folder_path("1.txt");
  // For "0,2" the first header line is the whole record h1;h2, then a separator and field 2 again,
  // giving h1;h2;h2.
  struct Case {
    std::string option;
    std::vector<int> fields;
    std::string header;  // or the error
  } cases[] = {
      {"2", {2}, "1:h2|2:name|"},
      {"0,2", {0, 2}, "1:h1;h2;h2|2:id;name;name|"},
      {"02", {2}, "1:h2|2:name|"},
      {"fnames=name,id", {2, 1}, "1:h2;h1|2:name;id|"},
      {"fnames=h1", {1}, "1:h1|2:id|"},
      {"3", {}, "ERROR: [WRONG USAGE] field number \"3\" not found for file " + f},
      {"1,x", {}, "ERROR: [WRONG USAGE] field number \"x\" not found for file " + f},
      {"2,", {}, "ERROR: [WRONG USAGE] field number \"\" not found for file " + f},
      {"fnames=id,zz", {}, "ERROR: [WRONG USAGE] field name \"zz\" not found for file " + f},
  };
  for (const Case& c : cases) {
    SelectedFields selected;
    std::string error = testing_support::engine_error_text(
        [&] { select_fields(state_, 1, c.option, false, &selected); });
    // Failing cases keep their expected message in `header`; `selected` is not looked at after an
    // error.
    if (!error.empty()) {
      EXPECT_EQ(error, c.header) << c.option;
      continue;
    }
    EXPECT_EQ(selected.fields, c.fields) << c.option;
    EXPECT_EQ(dump(selected.header), c.header) << c.option;
    EXPECT_EQ(selected.separator, ";") << c.option;
  }
}

TEST_F(FieldListsTest, CsvRecordsAndHeadersArePrintedQuoted) {
  // The second field name contains the separator, and the first data record runs over two text
  // lines.
  read_headers("id,\"na,me\"\n1,\"two\nlines\"\n3,x\n", "a\n1\n",
               {{"--header1", "1"}, {"--csv1", "1"}, {"--fs1", ","}});
  // List "0" keeps the quotes as read; "2,1" writes them anew only where a field needs them, so x
  // and 3 stay bare.
  struct Case {
    std::string option;
    std::string header, written;
  } cases[] = {
      {"0", "1:id,\"na,me\"|", "1,\"two\r\nlines\"\r\n3,x\r\n"},
      {"2,1", "1:\"na,me\",id|", "\"two\r\nlines\",1\r\nx,3\r\n"},
      {"fnames=na`,me", "1:\"na,me\"|", "\"two\r\nlines\"\r\nx\r\n"},
  };
  for (const Case& c : cases) {
    SelectedFields selected;
    select_fields(state_, 1, c.option, false, &selected);
    EXPECT_EQ(dump(selected.header), c.header) << c.option;
    EXPECT_TRUE(selected.csv_quote);
    EXPECT_TRUE(selected.csv_split);
    const std::string out_path = folder_path("out.txt");
    std::filesystem::remove(out_path);
    {
      OutputFile out(out_path);
      RecordReader reader;
      ASSERT_TRUE(reader.open(state_.input1.name));
      std::string_view text;
      Record record;
      ASSERT_TRUE(reader.next(&text));  // the header
      record.assign(text, state_.input1.FS);
      // The header record is consumed up front so that only data records reach the output; its raw
      // text is not wanted, hence the null.
      csvsplitline(reader, record, state_.input1.FS, nullptr);
      std::string raw, line;
      while (reader.next(&text)) {
        // As a record is fetched for a value file: re-split as CSV, then its selected fields.
        record.assign(text, state_.input1.FS);
        csvsplitline(reader, record, state_.input1.FS, &raw);
        line.clear();
        append_selected_fields(selected, record, raw, &line);
        out.write_line(line);
      }
      // The file is closed before it is read back, so that no line is still held in a buffer.
      out.close();
    }
    EXPECT_EQ(read_file(out_path), c.written) << c.option;
  }
}

TEST_F(FieldListsTest, JoinListOfFile2TakesFile1sFormWithDifferentSeparators) {
  read_headers("a;b\n1;2\n", "c,d\n3,4\n",
               {{"--header1", "1"},
                {"--header2", "1"},
                {"--fs1", ";"},
                {"--fs2", ","},
                {"--csv1", "1"},
                {"--join", "1"}});
  // The separators ; and , differ while --join is on, which sets dif_join_seps; without it both
  // lists would come out alike.
  ASSERT_TRUE(state_.dif_join_seps);
  SelectedFields join2, value2;
  // File and list are the same in both calls, so the differences checked below come from join_list
  // alone.
  select_fields(state_, 2, "2,1", true, &join2);
  select_fields(state_, 2, "2,1", false, &value2);
  EXPECT_EQ(join2.separator, ";");
  EXPECT_TRUE(join2.csv_quote);
  EXPECT_FALSE(join2.csv_split);  // file 2's own records are not CSV
  EXPECT_EQ(dump(join2.header), "1:d;c|");
  EXPECT_EQ(value2.separator, ",");
  EXPECT_FALSE(value2.csv_quote);
  EXPECT_EQ(dump(value2.header), "1:d,c|");
}

TEST_F(FieldListsTest, HeaderPrintedOncePerFile) {
  const std::string path = folder_path("out.txt");
  std::map<int, std::string> header = {{2, "second"}, {1, "first\nline"}};
  headerprint(state_, header, path);
  // The text differs from the first call's, so it would show up in the file if this call wrote
  // anything.
  headerprint(state_, {{1, "again"}}, path);
  state_.outputs.close_all();
  EXPECT_EQ(read_file(path), "first\r\nline\r\nsecond\r\n");
}

TEST_F(FieldListsTest, DifferenceReportLists) {
  state_.input1.name = "F1";
  state_.input2.name = "F2";
  // The field city is 3 in F1 but 2 in F2, and name and zip each exist on one side only, so mixing
  // up the files changes the results.
  state_.input1.FIELDBYNAME = {{"id", 1}, {"name", 2}, {"city", 3}};
  state_.input1.FIELDNUMBER = {{1, "id"}, {2, "name"}, {3, "city"}};
  state_.input2.FIELDBYNAME = {{"id", 1}, {"city", 2}, {"zip", 3}};
  state_.input2.FIELDNUMBER = {{1, "id"}, {2, "city"}, {3, "zip"}};
  state_.OPTION_VALUES.set("--key1", "3");
  state_.OPTION_VALUES.set("--key2", "2");

  // Excluding "1,3" passes although field 3 of F2 is zip: the check goes by the name city, which
  // F2 has at 2.
  struct ExcludeCase {
    std::string dife, result;
  } excludes[] = {
      {"fnames=id,city", "1 3 "},
      {"1,3", "1 3 "},
      {"fnames=name", "ERROR: [WRONG USAGE] field name \"name\" not found for file F2"},
      {"fnames=zip", "ERROR: [WRONG USAGE] field name \"zip\" not found for file F1"},
      {"2", "ERROR: [WRONG USAGE] field name \"name\" not found for file F2"},
      {"4", "ERROR: [WRONG USAGE] field number \"4\" not found for file F1"},
  };
  for (const ExcludeCase& c : excludes) {
    state_.OPTION_VALUES.set("--dife", c.dife);
    std::set<int> fields;
    std::string result;
    std::string error =
        testing_support::engine_error_text([&] { exclude_fields(state_, &fields); });
    for (int number : fields) result += std::to_string(number) + " ";
    if (!error.empty()) result = error;
    EXPECT_EQ(result, c.result) << c.dife;
  }

  // The list "1:2,3:2,1:3" gathers 2 and 3 under field 1, and "keys" joins --key1 and --key2 into
  // the pair 3:2.
  struct IncludeCase {
    std::string difi, result;
  } includes[] = {
      {"1:2,3:2,1:3", "1:2 1:3 3:2 "},
      {"fname=id:fname=id,fname=city:fname=zip", "1:1 3:3 "},
      {"keys", "keys 3:2 "},
      {"1:4", "ERROR: [WRONG USAGE] field number \"4\" not found for file F2"},
      {"5:1", "ERROR: [WRONG USAGE] field number \"5\" not found for file F1"},
      {"fname=zip:fname=id", "ERROR: [WRONG USAGE] field name \"zip\" not found for file F1"},
      {"fname=id:fname=name", "ERROR: [WRONG USAGE] field name \"name\" not found for file F2"},
  };
  for (const IncludeCase& c : includes) {
    state_.OPTION_VALUES.set("--difi", c.difi);
    std::map<int, std::set<int>> pairs;
    std::string result;
    std::string error = testing_support::engine_error_text([&] {
      if (include_fields(state_, &pairs)) result = "keys ";
    });
    for (const auto& [number1, numbers2] : pairs) {
      for (int number2 : numbers2) {
        result += std::to_string(number1) + ":" + std::to_string(number2) + " ";
      }
    }
    if (!error.empty()) result = error;
    EXPECT_EQ(result, c.result) << c.difi;
  }
}

}  // namespace
}  // namespace morvane
