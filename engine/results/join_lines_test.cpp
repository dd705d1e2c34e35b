#include "engine/results/join_lines.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/common/output.h"
#include "engine/common/test_support.h"
#include "engine/records/fields.h"

namespace morvane {
namespace {

using testing_support::read_file;
using testing_support::visible;

// A side of the whole record: `columns` fields of the file's first data record, its fields
// joined by `separator`; a CSV side keeps the text as read.
RecordForm whole_side(int columns, const std::string& separator, bool csv = false,
                      std::map<int, std::string> header = {}) {
  RecordForm form;
  form.whole = true;
  form.columns = columns;
  form.separator = separator;
  form.keep_text = csv;
  form.header = std::move(header);
  return form;
}

// A side of selected fields, joined by `separator` (file 1's for file 2 when the two files'
// separators differ), quoted for CSV with `csv_quote`.
RecordForm selected_side(std::vector<int> fields, const std::string& separator,
                         bool csv_quote = false, std::map<int, std::string> header = {}) {
  RecordForm form;
  form.whole = false;
  form.selected.fields = std::move(fields);
  form.selected.separator = separator;
  form.selected.csv_quote = csv_quote;
  form.selected.csv_split = csv_quote;
  form.columns = static_cast<int>(form.selected.fields.size());
  form.separator = separator;
  form.keep_text = csv_quote;
  form.selected.header = std::move(header);
  form.header = form.selected.header;
  return form;
}

JoinLineFormat format_of(RecordForm side1, RecordForm side2, const std::string& ofs1, bool hint) {
  JoinLineFormat format;
  format.sides[0] = std::move(side1);
  format.sides[1] = std::move(side2);
  format.separator = ofs1;
  format.hint = hint;
  return format;
}

// A record as a writer gets it: its text as read, split by the file's separator, or for a CSV
// file the fields of the CSV re-split.
struct Input {
  Input(std::string raw_text, std::string separator = ";", std::vector<std::string> csv = {})
      : raw(std::move(raw_text)), fs(std::move(separator)), csv_fields(std::move(csv)) {}
  std::string raw;
  std::string fs;
  std::vector<std::string> csv_fields;  // non-empty: a CSV record with these fields
};

struct SplitRecord {
  explicit SplitRecord(const Input& input) : separator(Separator::make(input.fs)) {
    if (input.csv_fields.empty()) {
      record.assign(input.raw, separator);
    } else {
      // As the CSV re-split leaves it: the fields joined by the output separator.
      std::string& text = record.begin_rebuild();
      for (size_t i = 0; i < input.csv_fields.size(); ++i) {
        if (i > 0) text += input.fs;
        const size_t start = text.size();
        text += input.csv_fields[i];
        record.end_rebuild_field(start);
      }
      record.finish_rebuild();
    }
  }
  Separator separator;
  Record record;
};

// The shapes of join lines, from the join files of the end-to-end cases and the rules of the
// sides: a whole record is padded or cut to the field count of its file's first data record
// unless it is CSV; the hint column stands between the sides; a line without partner leaves
// side 2's columns empty, hint or not.
TEST(JoinLinesTest, LineShapes) {
  struct Case {
    const char* name;
    JoinLineFormat format;
    const char* hint;
    Input record1;
    std::optional<Input> record2;  // none: the file-1 record has no partner
    std::string line;
  };
  const Case cases[] = {
      // clang-format off
      {"whole records with the hint",
       format_of(whole_side(2, ";"), whole_side(3, ";"), ";", true),
       "joined", {"7;Ann"}, Input{"7;Rome;IT"}, "7;Ann;joined;7;Rome;IT"},
      {"a shorter record is padded to its file's columns",
       format_of(whole_side(2, ";"), whole_side(3, ";"), ";", true),
       "joined", {"7"}, Input{"7;Rome;IT"}, "7;;joined;7;Rome;IT"},
      {"a longer record is cut, side 2 of the same file too",
       format_of(whole_side(2, ";"), whole_side(2, ";"), ";", true),
       "joined both", {"8;Bob;extra"}, Input{"8;Oslo;NO"}, "8;Bob;joined both;8;Oslo"},
      {"without partner, with the hint: the hint, then side 2's columns empty",
       format_of(whole_side(2, ";"), whole_side(3, ";"), ";", true),
       "joined left", {"8;Bob;extra"}, std::nullopt, "8;Bob;joined left;;;"},
      {"blank separator without partner",
       format_of(whole_side(2, " "), whole_side(2, " "), " ", true),
       "joined left", {"c d", " "}, std::nullopt, "c d joined left  "},
      {"blank separator, a record split at a run of blanks is re-joined by one",
       format_of(whole_side(2, " "), whole_side(2, " "), " ", false),
       "joined", {"  a   b c", " "}, Input{"b x", " "}, "a b b x"},
      {"a record with its file's columns stays as read, blanks and all",
       format_of(whole_side(2, " "), whole_side(2, " "), " ", true),
       "joined", {" a  b", " "}, Input{"b x", " "}, " a  b joined b x"},
      {"without hint, with partner",
       format_of(whole_side(2, ";"), whole_side(2, ";"), ";", false),
       "joined", {"1;a"}, Input{"1;b"}, "1;a;1;b"},
      {"without hint, without partner: side 2's columns empty",
       format_of(whole_side(2, ","), whole_side(2, ","), ",", false),
       "joined left", {"2,plain", ","}, std::nullopt, "2,plain,,"},
      {"CSV kept as read, its line break included",
       format_of(whole_side(2, ",", true), whole_side(2, ",", true), ",", false),
       "joined both", {"1,\"x\ny\"", ",", {"1", "x\ny"}},
       Input{"1,z", ",", {"1", "z"}}, "1,\"x\ny\",1,z"},
      {"CSV kept as read when it has fewer fields than its file's columns",
       format_of(whole_side(3, ",", true), whole_side(3, ",", true), ",", true),
       "joined", {"2,\"a,b\"", ",", {"2", "a,b"}},
       Input{"2,\"\"\"q\"\"\",c,d,e", ",", {"2", "\"q\"", "c", "d", "e"}},
       "2,\"a,b\",joined,2,\"\"\"q\"\"\",c,d,e"},
      {"selected CSV fields are quoted as needed",
       format_of(selected_side({2}, ",", true), whole_side(2, ",", true), ",", true),
       "joined", {"1,\"Smith, Ann\",\"a \"\"q\"\"\"", ",", {"1", "Smith, Ann", "a \"q\""}},
       Input{"Ann,1", ",", {"Ann", "1"}}, "\"Smith, Ann\",joined,Ann,1"},
      {"file 2's fields written with file 1's separator",
       format_of(whole_side(2, ";"), selected_side({1, 2, 3}, ";"), ";", true),
       "joined", {"k;1"}, Input{"k,x,10", ","}, "k;1;joined;k;x;10"},
      {"selected fields in list order, the whole record as field 0",
       format_of(selected_side({2, 0}, ";"), selected_side({3, 1}, ";"), ";", true),
       "joined", {"7;Ann;x"}, Input{"7;Rome;IT"}, "Ann;7;Ann;x;joined;IT;7"},
      {"selected fields without partner: as many empty columns as fields selected",
       format_of(selected_side({2}, ";"), selected_side({3, 1}, ";"), ";", false),
       "joined left", {"7;Ann"}, std::nullopt, "Ann;;"},
      {"selected fields without partner, with the hint",
       format_of(selected_side({2}, ";"), selected_side({3, 1}, ";"), ";", true),
       "joined left", {"7;Ann"}, std::nullopt, "Ann;joined left;;"},
      // clang-format on
  };
  for (const Case& c : cases) {
    SplitRecord record1(c.record1);
    std::string line = "kept:";
    if (c.record2) {
      SplitRecord record2(*c.record2);
      append_join_line(c.format, c.hint, RecordText{record1.record, c.record1.raw},
                       RecordText{record2.record, c.record2->raw}, &line);
    } else {
      append_join_line_without_partner(c.format, c.hint, RecordText{record1.record, c.record1.raw},
                                       &line);
    }
    EXPECT_EQ(visible(line), visible("kept:" + c.line)) << c.name;
  }
}

class JoinHeaderTest : public testing_support::WorkingFolderTest {};

// The join header has a line for each header line of the input with more of them; a side
// without that header line leaves its columns empty.
TEST_F(JoinHeaderTest, HeaderLines) {
  struct Case {
    const char* name;
    JoinLineFormat format;
    long long header_records1, header_records2;
    std::string file;  // the join file's bytes; "<missing>" when nothing was written
  };
  const Case cases[] = {
      {"file 1 with a header line, file 2 without",
       format_of(whole_side(2, ";", false, {{1, "id;name"}}), whole_side(3, ";"), ";", true), 1, 0,
       "id;name;morvane_hint;;;\r\n"},
      {"file 2 with a header line, file 1 without",
       format_of(whole_side(2, ";"), whole_side(3, ";", false, {{1, "id;city;land"}}), ";", true),
       0, 1, ";;morvane_hint;id;city;land\r\n"},
      {"file 2 with a header line, file 1 without, no hint",
       format_of(whole_side(2, ";"), whole_side(3, ";", false, {{1, "id;city;land"}}), ";", false),
       0, 1, ";;id;city;land\r\n"},
      {"both with a header line, no hint",
       format_of(whole_side(2, ",", true, {{1, "id,text"}}),
                 whole_side(2, ",", true, {{1, "id,t"}}), ",", false),
       1, 1, "id,text,id,t\r\n"},
      {"selected fields' header lines",
       format_of(selected_side({2}, ",", true, {{1, "name"}}),
                 whole_side(2, ",", true, {{1, "name,id"}}), ",", true),
       1, 1, "name,morvane_hint,name,id\r\n"},
      {"two header lines in file 1, one in file 2",
       format_of(whole_side(2, ";", false, {{1, "a1;b1"}, {2, "a2;b2"}}),
                 whole_side(3, ";", false, {{1, "c1;d1;e1"}}), ";", true),
       2, 1, "a1;b1;morvane_hint;c1;d1;e1\r\na2;b2;morvane_hint;;;\r\n"},
      {"one header line in file 1, two in file 2, blank separator",
       format_of(whole_side(2, " ", false, {{1, "a b"}}),
                 whole_side(2, " ", false, {{1, "c d"}, {2, "x y"}}), " ", false),
       1, 2, "a b c d\r\n  x y\r\n"},
      {"no header lines", format_of(whole_side(2, ";"), whole_side(3, ";"), ";", true), 0, 0,
       "<missing>"},
  };
  for (const Case& c : cases) {
    testing_support::clear_folder();
    OutputFile out("join.txt");
    write_join_header(c.format, c.header_records1, c.header_records2, out);
    out.close();
    EXPECT_EQ(visible(read_file("join.txt")), visible(c.file)) << c.name;
  }
}

// With different separators file 2's whole record becomes the list of all its fields.
TEST(JoinLinesTest, WholeRecordOfFile2AsFieldList) {
  struct Case {
    const char* option;
    int fields;
    const char* list;
  };
  const Case cases[] = {
      {"0", 3, "1,2,3"},
      {"0", 1, "1"},
      {"2,0,1", 2, "2,1,2,1"},
      {"3,10", 4, "3,10"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(build_list(c.option, c.fields), c.list) << c.option << " of " << c.fields;
  }
}

}  // namespace
}  // namespace morvane
