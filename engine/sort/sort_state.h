// Run-wide state of the key index and the chunked sort.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <thread>

#include "engine/sort/key_index.h"

namespace morvane {

// At most this many distinct keys are held in memory (file 1 alone; while file 2 is read, the
// distinct keys of file 1 still held plus those of file 2).
constexpr uint64_t kMaxKeysInMemory = 5000000;

struct SortState {
  KeyIndex KEY1_KEYS;
  KeyIndex KEY2_KEYS;
  KeyIndex& keys(int file) { return file == 1 ? KEY1_KEYS : KEY2_KEYS; }

  uint64_t bytescount = 0;            // sort-key line bytes of the entries held in memory
  uint64_t maxbuffer = 300ull << 20;  // the memory budget in bytes
  bool do_merge = false;              // a chunk file was written: the merge path is taken
  uint64_t length_key1_keys = 0;      // distinct keys of file 1 held while file 2 is read
  uint64_t max_keys_in_memory = kMaxKeysInMemory;  // lowered only by tests
  // Chunk files are not kept for inspection, so their boundaries are free: on the merge path
  // the rest of file 2's index stays in memory at the end of the file (it takes part in the
  // last merge from there) instead of becoming a chunk file; and the distinct keys are counted
  // once, at the end of each input file, instead of after every key (where the limit is
  // reached then only decides the path: the indexes stay in memory and take part in the
  // comparison's merge from there; chunk boundaries follow the budget alone). Kept chunk files
  // follow the limit key by key.
  bool hold_last_chunk = false;
  int tmppid = 0;
  std::string mergefname[9];  // stems of the temporary files, 1 to 8
  // Chunk files written so far under each stem, 1 to 8 (1 and 2: the key chunks of file 1 and
  // file 2; while a merge runs the counter already counts the chunk being written).
  int filecounter[9] = {};
  // "%0<w>s" with w the digits of the last record number of file 1 / file 2 (merge path), and
  // the widths themselves.
  std::string argv1fmt, argv2fmt;
  int argv1width = 0, argv2width = 0;

  // With hold_last_chunk, file 1's index is sorted (and its keys counted) beside the
  // reading of file 2; whoever needs it next waits for it (key_store.cpp). Declared after the
  // indexes, so that it is joined before they go.
  std::jthread file1_sorting;
  std::exception_ptr file1_sorting_error;
};

}  // namespace morvane
