// What happens to each key built from a data record: the record condition of its file decides
// whether it counts, the key is brought into its normal form (--trim, --ltrim, --rtrim,
// --upper, --lower, --lpadzero, in that order) and entered into the key index of its file.
// Rejected records and, at debug level 2, the keys before and after normalisation go to the
// debug files of their file.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "engine/records/conditions.h"
#include "engine/records/fields.h"

namespace morvane {

class OutputFile;
struct RunState;

// Receives each accepted key with its record number and record start offset.
using KeySink = std::function<void(std::string_view key, uint64_t record_number, uint64_t offset)>;

// The settings of one input file for argv_process, read from the options once per file.
struct KeyProcess {
  int file = 1;
  Condition condition;
  bool utf8 = false;
  bool trim = true;
  bool ltrim = false;
  bool rtrim = false;
  bool upper = false;
  bool lower = false;
  long long lpadzero = 0;   // 0: off
  bool debug = false;       // --debug not "0"
  bool debug_keys = false;  // --debug "2"
  OutputFile* skipped_values = nullptr;
  OutputFile* skipped_keys = nullptr;
  OutputFile* original_keys = nullptr;
  OutputFile* adjusted_keys = nullptr;
  KeySink sink;  // empty: enter_key

  int readcontinue = kReadOn;
  uint64_t last_skipped_record = 0;  // a rejected record is written to the debug file once
  std::string buffer;
};

// Reads the options of input `file` (1 or 2) into a KeyProcess.
KeyProcess prepare_key_process(RunState& state, int file);

// The record a key came from.
struct CurrentRecord {
  const Record* record = nullptr;
  std::string_view text;   // as read (a CSV record with all its lines)
  uint64_t fnr = 0;        // record number, header records counted
  uint64_t lastftell = 0;  // offset of the record's start
};

// argv1_process / argv2_process: the condition, normalisation and the key index for one key.
void argv_process(RunState& state, KeyProcess& process, std::string_view key,
                  const CurrentRecord& current);

// An accepted key in normal form to the process's sink, or into the key index of its file.
void take_key(RunState& state, const KeyProcess& process, std::string_view key,
              uint64_t record_number, uint64_t offset);

// The key in normal form; the result may view `key` or `*buffer`.
std::string_view normalise_key(const KeyProcess& process, std::string_view key,
                               std::string* buffer);

}  // namespace morvane
