// Field lists of the value and join files (--value1/2, --join1/2: "fnames=" and names, or field
// numbers, 0 standing for the whole record), the reduced header lines that go with them, the
// writing of the selected fields of a record, and the field lists of the field difference
// report (--dife, --difi). Unknown names and numbers stop the run with EngineError.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace morvane {

struct RunState;
struct InputFileState;
class Record;

// A field list resolved against one input file, with the form its fields are written in.
struct SelectedFields {
  std::vector<int> fields;            // SELECT_FIELDS: the field numbers in list order
  std::map<int, std::string> header;  // HEADERARGV_SELECT_FIELDS: header line -> its fields
  std::string separator;              // joins the selected fields
  bool csv_quote = false;             // fields are quoted for CSV
  bool csv_split = false;             // records of the file are re-split as CSV (its own --csv)
};

// The field numbers of the field list `list` of `input`, in list order: "fnames=" and names
// (a backquote before a comma makes it part of the name), or numbers separated by ","; 0 (the
// whole record) only when `whole_record_allowed`. Unknown names or numbers throw EngineError.
std::vector<int> field_list_numbers(const InputFileState& input, std::string_view list,
                                    bool whole_record_allowed);

// Resolves the field list `select_option` of input `argv_number` into `*selected` and reads
// the header lines again to build the reduced header copy. Fields are written with the file's
// output separator and CSV setting; `join_list` with dif_join_seps set makes file 2's list use
// file 1's.
void select_fields(RunState& state, int argv_number, std::string_view select_option, bool join_list,
                   SelectedFields* selected);

// Appends the selected fields of `record` to `*line`: a record already split (and re-split as
// CSV for a CSV file), whose text as read is `whole` (field 0).
void append_selected_fields(const SelectedFields& selected, const Record& record,
                            std::string_view whole, std::string* line);

// Writes the header lines, in line order, into result file `filename` unless this run has
// already written its header.
void headerprint(RunState& state, const std::map<int, std::string>& HEADERARRAY,
                 const std::string& filename);

// --dife: the file-1 numbers of the fields left out of the field difference report.
void exclude_fields(RunState& state, std::set<int>* EXCLUDE_FIELDS);
// --difi: file-1 field number -> file-2 field numbers to compare. "keys" pairs the key fields
// of the two files; returns true in that case.
bool include_fields(RunState& state, std::map<int, std::set<int>>* INCLUDE_FIELDS);

}  // namespace morvane
