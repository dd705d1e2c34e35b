// Entering keys into the key indexes under the memory budget, and writing an index out as a
// sorted chunk file when the budget is reached.
//
// The budget is counted in bytes of sort-key lines (key + digits of the record number + digits
// of the offset + 4), one counter for both files. When it is reached, or when the distinct
// keys held reach kMaxKeysInMemory, the index being filled becomes a chunk file (while file 2
// is read, the part of file 1 still held goes first) and the run takes the merge path: from
// then on every key of both files ends up in chunk files, the rest of each index at the end of
// its file (file 2's rest may instead stay in memory, sorted, and join the last merge from
// there: SortState::hold_last_chunk). Otherwise both indexes stay in memory for the comparison.
// Unless chunk files are kept for inspection, the distinct keys are counted only at the end of
// each file (SortState::hold_last_chunk too): the limit then decides the path alone, and
// the indexes still held join the comparison's merge from memory.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace morvane {

class KeyIndex;
struct SortState;

// The budget in bytes for a --largefiles text: its digits, in megabytes, or in bytes when the
// text ends in "b" or "B".
uint64_t memory_budget_bytes(std::string_view largefiles);
// Sets the memory budget from a --largefiles text (empty: the default of 300 megabytes) and
// resets the chunking state; `keep_chunks` when chunk files are kept for inspection.
void prepare_memory_budget(SortState& sort, std::string_view largefiles, bool keep_chunks);

// Enters a normalised key of input `file` with its record number and record start offset.
void enter_key(SortState& sort, int file, std::string_view key, uint64_t record_number,
               uint64_t offset);
// A key that a block's index left out because its record had it already. Entered one by one,
// it would be entered anew where a chunk file is written between the record's keys.
struct RepeatedKey {
  size_t before_entry;  // the block's entries before it
  uint64_t record_number;
  uint64_t offset;
  size_t key_start, key_size;  // in the block's repeated_bytes
};
// The keys of a block of records of one input read on its own (numbered from 1 there).
struct BlockKeys {
  const KeyIndex* index = nullptr;
  uint64_t record_base = 0;  // the records before the block
  // What its entries add to the budget besides the digits of their record numbers: the key's
  // bytes, the digits of the offset and 4, summed.
  uint64_t key_offset_bytes = 0;
  const std::vector<RepeatedKey>* repeated = nullptr;
  std::string_view repeated_bytes;
};
// Enters the keys of `count` blocks of input `file` that follow the records entered so far and
// one another, with their record numbers moved on by `record_base`: the same as entering every
// key of their records one by one with enter_key (a block that reaches the budget goes key by
// key). The blocks below the budget are copied in on up to `threads` threads.
void enter_blocks(SortState& sort, int file, const BlockKeys* blocks, size_t count,
                  unsigned threads);
// At the end of reading input `file`: on the merge path the rest of its index becomes a chunk,
// or for file 2 with hold_last_chunk stays in memory, sorted; with hold_last_chunk the
// distinct keys held are counted and reaching the limit takes the merge path.
// After file 1, length_key1_keys is the number of its distinct keys held in memory.
void finish_input_file(SortState& sort, int file);

// "$" + stem + "." + number + "$".
std::string chunk_file_name(const std::string& stem, int number);
// Writes `index` (sorted first) as the next chunk file of `stem` and increments `filecounter`;
// an empty index writes nothing. With `nodups` an entry with the key and record number of the
// one before it is left out. The caller empties the index.
void sort_to_tempfile(KeyIndex& index, int& filecounter, const std::string& stem,
                      bool nodups = false);

}  // namespace morvane
