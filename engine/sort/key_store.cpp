#include "engine/sort/key_store.h"

#include <algorithm>
#include <limits>
#include <string>
#include <system_error>

#include "engine/common/host.h"
#include "engine/common/numbers.h"
#include "engine/common/output.h"
#include "engine/common/parallel.h"
#include "engine/sort/sort_key_line.h"
#include "engine/sort/sort_state.h"

namespace morvane {
namespace {

// Sorts file 1's index beside the reading of file 2 (where a thread cannot be had, now). Until
// wait_for_file1 nothing else touches file 1's index.
void sort_file1_aside(SortState& sort) {
  try {
    sort.file1_sorting = std::jthread([&sort] {
      host::leave_interrupts_to_main_thread();
      try {
        sort.KEY1_KEYS.sort();
      } catch (...) {
        sort.file1_sorting_error = std::current_exception();
      }
    });
  } catch (const std::system_error&) {
    sort.KEY1_KEYS.sort();
  }
}

// Waits for the sort of file 1's index begun by sort_file1_aside, if any; its failure is the
// run's. Then length_key1_keys is file 1's number of distinct keys.
void wait_for_file1(SortState& sort) {
  if (!sort.file1_sorting.joinable()) return;
  sort.file1_sorting.join();
  if (sort.file1_sorting_error) std::rethrow_exception(sort.file1_sorting_error);
  sort.length_key1_keys = sort.KEY1_KEYS.count_distinct();  // sorted: no more work
}

// Writes the index of file 1 (when any is left) and then the one of `file` as chunks.
void write_chunks(SortState& sort, int file) {
  if (file == 2) {
    wait_for_file1(sort);
    sort_to_tempfile(sort.KEY1_KEYS, sort.filecounter[1], sort.mergefname[1]);
    sort.length_key1_keys = 0;
  }
  KeyIndex& index = sort.keys(file);
  sort_to_tempfile(index, sort.filecounter[file], sort.mergefname[file]);
  if (file == 2) {
    // File 1 has no more keys; its memory, touched already, serves file 2 from now on.
    index.clear_reusing(sort.KEY1_KEYS);
  } else {
    index.clear();
  }
  sort.bytescount = 0;
  sort.do_merge = true;
}

}  // namespace

uint64_t memory_budget_bytes(std::string_view largefiles) {
  constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
  uint64_t number = saturated_digits_value(leading_digits(largefiles));
  bool bytes = !largefiles.empty() && (largefiles.back() == 'b' || largefiles.back() == 'B');
  if (bytes) return number;
  return number > (kMax >> 20) ? kMax : number << 20;
}

void prepare_memory_budget(SortState& sort, std::string_view largefiles, bool keep_chunks) {
  sort.maxbuffer = memory_budget_bytes(largefiles.empty() ? "300" : largefiles);
  sort.do_merge = false;
  sort.bytescount = 0;
  sort.hold_last_chunk = !keep_chunks;
}

void enter_key(SortState& sort, int file, std::string_view key, uint64_t record_number,
               uint64_t offset) {
  KeyIndex& index = sort.keys(file);
  if (index.add(key, record_number, offset)) {
    sort.bytescount += key.size() + decimal_digits(record_number) + decimal_digits(offset) + 4;
  }
  if (sort.hold_last_chunk) {
    if (sort.bytescount >= sort.maxbuffer) write_chunks(sort, file);
    return;
  }
  // The distinct keys held may reach the limit only when their upper bound does; then they
  // are counted, and once the limit is near every new key is counted as it comes.
  uint64_t held_of_file1 = file == 2 ? sort.length_key1_keys : 0;
  uint64_t room =
      sort.max_keys_in_memory > held_of_file1 ? sort.max_keys_in_memory - held_of_file1 : 0;
  if (!index.counting_each_key() && index.distinct_upper_bound() >= room) {
    uint64_t distinct = index.count_distinct();
    if (room - distinct <= index.size() / 32) index.count_each_key();
  }
  if (sort.bytescount >= sort.maxbuffer || index.distinct_upper_bound() == room) {
    write_chunks(sort, file);
  }
}

void enter_blocks(SortState& sort, int file, const BlockKeys* blocks, size_t count,
                  unsigned threads) {
  KeyIndex& index = sort.keys(file);
  // The budget is checked after every key: the blocks that stay below it go in whole, side by
  // side; a block that reaches it goes key by key.
  std::vector<const KeyIndex*> whole;
  std::vector<uint64_t> whole_bases;
  auto enter_whole = [&]() {
    if (!whole.empty()) index.append_blocks(whole.data(), whole_bases.data(), whole.size(), threads);
    whole.clear();
    whole_bases.clear();
  };
  for (size_t b = 0; b < count; ++b) {
    const BlockKeys& block = blocks[b];
    const KeyIndex& keys = *block.index;
    if (sort.hold_last_chunk && !index.counting_each_key()) {
      uint64_t bytes = block.key_offset_bytes + keys.record_digits(block.record_base);
      if (sort.bytescount + bytes < sort.maxbuffer) {
        sort.bytescount += bytes;
        whole.push_back(&keys);
        whole_bases.push_back(block.record_base);
        continue;
      }
    }
    enter_whole();
    static const std::vector<RepeatedKey> kNone;
    const std::vector<RepeatedKey>& repeated = block.repeated != nullptr ? *block.repeated : kNone;
    size_t r = 0;
    auto enter_repeated_before = [&](size_t entry) {
      for (; r < repeated.size() && repeated[r].before_entry <= entry; ++r) {
        const RepeatedKey& key = repeated[r];
        enter_key(sort, file, block.repeated_bytes.substr(key.key_start, key.key_size),
                  block.record_base + key.record_number, key.offset);
      }
    };
    for (size_t i = 0; i < keys.size(); ++i) {
      enter_repeated_before(i);
      enter_key(sort, file, keys.key(i), block.record_base + keys.record_number(i),
                keys.offset(i));
    }
    enter_repeated_before(keys.size());
  }
  enter_whole();
}

void finish_input_file(SortState& sort, int file) {
  if (sort.hold_last_chunk && !sort.do_merge) {
    // Nothing was written yet: the keys held are counted now (file 1's while file 2 is read,
    // and then with file 2's, which is the same as reaching the limit in file 1 alone).
    // Reaching the limit sends the run to the merge path with the indexes still in memory,
    // where they stay (file 1's is written with file 2's should the budget be reached while
    // file 2 is read).
    if (file == 1) {
      sort_file1_aside(sort);
      return;
    }
    wait_for_file1(sort);
    uint64_t held = sort.KEY2_KEYS.count_distinct() + sort.length_key1_keys;
    if (held >= sort.max_keys_in_memory) sort.do_merge = true;
    return;
  }
  if (file == 2) wait_for_file1(sort);
  if (sort.do_merge && sort.bytescount != 0) {
    KeyIndex& index = sort.keys(file);
    if (file == 2 && sort.hold_last_chunk) {
      index.sort();  // held for the comparison, which reads it in order
    } else {
      sort_to_tempfile(index, sort.filecounter[file], sort.mergefname[file]);
      index.release();  // the file has no more keys
    }
    sort.bytescount = 0;
  }
  if (file == 1) {
    sort.length_key1_keys = sort.KEY1_KEYS.count_distinct();
  }
}

std::string chunk_file_name(const std::string& stem, int number) {
  return "$" + stem + "." + std::to_string(number) + "$";
}

void sort_to_tempfile(KeyIndex& index, int& filecounter, const std::string& stem, bool nodups) {
  if (index.empty()) return;
  index.sort();
  ++filecounter;
  OutputFile chunk(chunk_file_name(stem, filecounter));
  // The lines are made in pieces of the index on several threads and written in order; a few
  // pieces at a time (they count in the memory the run takes beside its budget).
  constexpr size_t kEntriesPerPiece = size_t{1} << 14;
  constexpr size_t kMostPiecesHeld = 8;
  const size_t pieces = (index.size() + kEntriesPerPiece - 1) / kEntriesPerPiece;
  const unsigned threads = worker_threads();
  std::vector<std::string> lines(threads > 1 ? std::min(2 * size_t{threads}, kMostPiecesHeld) : 1);
  pieces_in_order(
      pieces, lines.size(),
      [&](size_t piece, size_t slot) {
        std::string& text = lines[slot];
        text.clear();
        const size_t end = std::min(index.size(), (piece + 1) * kEntriesPerPiece);
        for (size_t i = piece * kEntriesPerPiece; i < end; ++i) {
          if (nodups && i > 0 && index.record_number(i) == index.record_number(i - 1) &&
              index.same_key(i, i - 1)) {
            continue;
          }
          append_sort_key_line(&text, index.record_number(i), index.offset(i), index.key(i));
        }
      },
      [&](size_t, size_t slot) { chunk.write_raw(lines[slot]); }, threads);
  chunk.close();
}

}  // namespace morvane
