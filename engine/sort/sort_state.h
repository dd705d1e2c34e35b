// Run-wide state of the key index and the chunked sort.
#pragma once

#include <cstdint>
#include <string>

#include "engine/sort/key_index.h"

namespace morvane {

struct SortState {
  KeyIndex KEY1_KEYS;
  KeyIndex KEY2_KEYS;
  uint64_t bytescount = 0;            // sort-key line bytes of the entries held in memory
  uint64_t maxbuffer = 300ull << 20;  // the memory budget in bytes
  bool do_merge = false;              // a chunk file was written: the merge path is taken
  uint64_t length_key1_keys = 0;      // distinct keys of file 1 held while file 2 is read
  int tmppid = 0;
  std::string mergefname[9];          // stems of the temporary files, 1 to 8
  std::string argv1fmt, argv2fmt;
};

}  // namespace morvane
