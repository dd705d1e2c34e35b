// Ordering the lines of an intermediate file by record number within the memory budget (the
// merge path of the value phase). The lines are sort-key lines of selected records (record
// number, offset, key) or of join pairs (file-1 record number, offset, then "r2,offset2", or ","
// for a file-1 record without partner). Each becomes an entry of an ordering index whose key is
// the record number padded with zeros to a common width, so that key order is number order;
// for a pair the padded file-2 record number, the file-2 offset and the file-2 record number
// follow (a line without partner has none and goes first). When the budget is reached the
// index is written as the next chunk under a stem of its own, and the chunks are merged into
// the ordered list as the key phase merges its chunks; equal lines are written once.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace morvane {

// What an ordering orders and the budget it keeps to.
struct RecordOrder {
  bool pairs = false;  // the lines are join pairs
  int width = 0;       // digits of the last record number of the lines' file (file 1's for pairs)
  int partner_width = 0;     // pairs: digits of the last record number of file 2
  uint64_t budget = 0;       // bytes of sort-key lines held before they become a chunk
  bool keep_chunks = false;  // merged chunks stay for inspection
};

// Orders the lines of `selection` (missing: empty) into the file `list` (not created when there
// is no line) through chunks of `stem`; `filecounter` starts at 0 and ends as the number of the
// last chunk written, for the clean-up at the end of the run.
void order_selection(const std::string& selection, const RecordOrder& order,
                     const std::string& stem, int& filecounter, const std::string& list);

// The file-2 offset in the key of a line of an ordered list of pairs; false for a line without
// partner.
bool pair_partner_offset(std::string_view key, uint64_t* offset2);

}  // namespace morvane
