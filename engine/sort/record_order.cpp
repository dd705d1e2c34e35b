/*
 * Sorts lines by giving each a key whose text order is the wanted order, then running an external
 * merge sort. Lines pass through an in-memory index that is emptied into numbered chunks, which
 * are merged into the list. The second function takes a field back out of those keys, so both must
 * keep to one comma layout.
 */
#include "engine/sort/record_order.h"

#include "engine/common/errors.h"
#include "engine/common/host.h"
#include "engine/common/numbers.h"
#include "engine/common/progress.h"
#include "engine/sort/key_index.h"
#include "engine/sort/key_store.h"
#include "engine/sort/merge.h"
#include "engine/sort/sort_key_line.h"

namespace morvane {
namespace {

// Entries of an ordering index before it is written out as a chunk, as for the key index.
constexpr size_t kMaxEntriesInMemory = 5000000;

}  // namespace

void order_selection(const std::string& selection, const RecordOrder& order,
                     const std::string& stem, int& filecounter, const std::string& list) {
  filecounter = 0;
  if (host::file_exists(selection)) {
    SortKeyLineReader reader;
    if (!reader.open(selection)) {
      throw HostFailure("cannot open " + selection + " for reading: " + host::last_error_text());
    }
    KeyIndex index;
    uint64_t bytes = 0;
    SortKeyLine line;
    std::string key;
    while (reader.next(&line)) {
      key = format_record_number(line.record_number, order.width);
      // With both widths 2, "2,5,10,40" gets the key "02,10,40,10" and "2,5,," gets "02,,,", which
      // goes first because a comma sorts below the digits.
      if (order.pairs) {
        // The rest of a pair line is "r2,offset2"; of a line without partner ",".
        size_t comma = line.key.find(',');
        std::string_view record2 = line.key.substr(0, comma);
        std::string_view offset2 =
            comma == std::string_view::npos ? std::string_view() : line.key.substr(comma + 1);
        key += ',';
        if (!record2.empty()) {
          uint64_t number2 = 0;
          for (char c : record2) number2 = number2 * 10 + static_cast<uint64_t>(c - '0');
          key += format_record_number(number2, order.partner_width);
        }
        key += ',';
        key += offset2;
        key += ',';
        key += record2;
      }
      if (index.add(key, line.record_number, line.offset)) {
        // The 4 is two commas and CR LF: "3,9,03" counts 2 + 1 + 1 + 4 = 8 bytes.
        bytes += key.size() + decimal_digits(line.record_number) + decimal_digits(line.offset) + 4;
      }
      if (bytes >= order.budget || index.size() >= kMaxEntriesInMemory) {
        sort_to_tempfile(index, filecounter, stem, true);
        index.clear();
        bytes = 0;
      }
    }
    reader.close();
    // The merge reads only chunks, so entries still below the budget must be written too.
    sort_to_tempfile(index, filecounter, stem, true);
  }
  MergeSettings settings;
  // Equal lines can land in different chunks, so the merge has to drop them.
  settings.nodups = true;
  settings.keep_chunks = order.keep_chunks;
  terminal_progress().merges_planned(static_cast<int>(plan_merge(filecounter).size()));
  execute_merge(filecounter, stem, list, settings);
}

bool pair_partner_offset(std::string_view key, uint64_t* offset2) {
  // The key: file-1 number, file-2 number, file-2 offset, file-2 number.
  std::string_view rest = key.substr(key.find(',') + 1);
  rest = rest.substr(rest.find(',') + 1);
  std::string_view digits = rest.substr(0, rest.find(','));
  // "01,03,12,3" yields "12" here; "01,,," yields nothing, and `*offset2` stays untouched.
  if (digits.empty()) return false;
  uint64_t offset = 0;
  for (char ch : digits) offset = offset * 10 + static_cast<uint64_t>(ch - '0');
  *offset2 = offset;
  return true;
}

}  // namespace morvane
