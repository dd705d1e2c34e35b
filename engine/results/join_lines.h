// The lines of a join file: a file-1 record (side 1), an optional hint column, then the file-2
// record it meets (side 2) or, for a file-1 record without partner, side 2's columns left
// empty; before them the join header, one line per header line of the input with more of
// them. Sides and hint are separated by file 1's output separator. A side is the whole record
// with exactly as many fields as the file's first data record (padded or cut; a CSV record is
// kept as read) or the fields selected by --join1 / --join2.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "engine/records/fields.h"
#include "engine/results/field_lists.h"

namespace morvane {

class OutputFile;

// A record with its text as read, as the functions below take one: raw(), field_count() and
// record() (its fields; another source may split its record only when they are asked for).
struct RecordText {
  const Record& fields;
  std::string_view text;
  std::string_view raw() const { return text; }
  size_t field_count() const { return fields.field_count(); }
  const Record& record() const { return fields; }
};

// How one input's records are written into a value file or as one side of a join line.
struct RecordForm {
  bool whole = true;        // the list is "0": the record as it stands
  SelectedFields selected;  // otherwise the selected fields
  std::map<int, std::string> header;
  // Join sides only.
  int columns = 0;         // headernf1_joins / headernf2_joins
  bool keep_text = false;  // a CSV side: the record text as read, never re-joined
  std::string separator;   // the side's output separator

  // The side of a join line: the record's text with exactly `columns` fields (adjustfields),
  // or the selected fields. A whole record with as many fields is its text as read, and its
  // fields are not asked for.
  template <typename Source>
  void append_join_side(const Source& source, std::string* line) const {
    if (!whole) {
      append_selected_fields(selected, source.record(), source.raw(), line);
    } else if (keep_text || source.field_count() == static_cast<size_t>(columns)) {
      line->append(source.raw());
    } else {
      append_adjusted(source.record(), line);
    }
  }
  // The record's fields 1 to `columns`, joined by the side's separator.
  void append_adjusted(const Record& record, std::string* line) const;
};

// The form of the lines of one run's join files.
struct JoinLineFormat {
  RecordForm sides[2];    // file 1's, file 2's
  std::string separator;  // file 1's output separator: between the columns of a join line
  bool hint = true;       // --joinhint: a hint column between the sides
};

// The join header (joinheaderprint): lines 1 to the larger of `header_records1` and
// `header_records2`, each the header line of side 1 (or its columns empty), the hint column
// headed "morvane_hint", and the header line of side 2 (or its columns empty).
void write_join_header(const JoinLineFormat& format, long long header_records1,
                       long long header_records2, OutputFile& out);

// Appends the join line of R1 and R2 with hint text `hint` to `*line` (which is not cleared).
template <typename Source1, typename Source2>
void append_join_line(const JoinLineFormat& format, std::string_view hint, const Source1& record1,
                      const Source2& record2, std::string* line) {
  format.sides[0].append_join_side(record1, line);
  *line += format.separator;
  if (format.hint) {
    *line += hint;
    *line += format.separator;
  }
  format.sides[1].append_join_side(record2, line);
}
// The part of a join line of R1 without partner behind side 1: the hint and side 2's columns
// left empty.
void append_missing_partner(const JoinLineFormat& format, std::string_view hint, std::string* line);
// Appends the join line of R1 without partner: side 2's columns are empty.
template <typename Source>
void append_join_line_without_partner(const JoinLineFormat& format, std::string_view hint,
                                      const Source& record1, std::string* line) {
  format.sides[0].append_join_side(record1, line);
  append_missing_partner(format, hint, line);
}

// The list `join2_option` with each item "0" expanded to "1,...,max_value" (file 2's whole
// record as fields, so that they are written with file 1's separator).
std::string build_list(const std::string& join2_option, int max_value);

}  // namespace morvane
