/*
 * Builds the parts of join lines that need no template: padded or cut records, header lines, the
 * empty columns of a missing partner, and the expanded field list of file 2. The column counts of
 * the sides decide how many separators stand in for an absent side.
 */
#include "engine/results/join_lines.h"

#include <algorithm>

#include "engine/common/output.h"
#include "engine/records/fields.h"

namespace morvane {
namespace {

// Copies of `text` repeated `count` times, appended to `*line`.
void append_repeated(std::string* line, const std::string& text, int count) {
  for (int i = 0; i < count; ++i) line->append(text);
}

}  // namespace

void RecordForm::append_adjusted(const Record& record, std::string* line) const {
  // The loop runs over columns, not over the record's fields, so "7" with 2 columns becomes "7;".
  for (int i = 1; i <= columns; ++i) {
    if (i > 1) line->append(separator);
    line->append(record.field(static_cast<size_t>(i)));
  }
}

void write_join_header(const JoinLineFormat& format, long long header_records1,
                       long long header_records2, OutputFile& out) {
  const RecordForm& side1 = format.sides[0];
  const RecordForm& side2 = format.sides[1];
  const std::string& ofs1 = format.separator;
  long long lines = std::max(header_records1, header_records2);
  std::string line;
  for (long long i = 1; i <= lines; ++i) {
    line.clear();
    auto line1 = side1.header.find(static_cast<int>(i));
    if (line1 != side1.header.end()) {
      line += line1->second;
      line += ofs1;
    } else {
      // Side 1's empty columns include the separator leading to the next part: 2 columns give
      // ";;".
      append_repeated(&line, ofs1, side1.columns);
    }
    if (format.hint) {
      line += "morvane_hint";
      line += ofs1;
    }
    auto line2 = side2.header.find(static_cast<int>(i));
    if (line2 != side2.header.end()) {
      line += line2->second;
    } else {
      // Nothing follows side 2, so 3 empty columns need only 2 separators.
      append_repeated(&line, ofs1, side2.columns - 1);
    }
    out.write_line(line);
  }
}

void append_missing_partner(const JoinLineFormat& format, std::string_view hint,
                            std::string* line) {
  *line += format.separator;
  // With a hint, 2 columns take two more separators, the first closing the hint; without one, the
  // separator just added closes side 1 and one more suffices.
  if (format.hint) {
    *line += hint;
    append_repeated(line, format.separator, format.sides[1].columns);
  } else {
    append_repeated(line, format.separator, format.sides[1].columns - 1);
  }
}

std::string build_list(const std::string& join2_option, int max_value) {
  std::string full;
  for (int i = 1; i <= max_value; ++i) {
    if (i > 1) full += ',';
    full += std::to_string(i);
  }
  std::string list;
  size_t from = 0;
  for (;;) {
    size_t comma = join2_option.find(',', from);
    std::string item = join2_option.substr(from, comma - from);
    if (from > 0) list += ',';
    // With 3 fields, "2,0" becomes "2,1,2,3"; the whole item must be "0", so 10 stays.
    list += item == "0" ? full : item;
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
  return list;
}

}  // namespace morvane
