/*
 * Turns each candidate key of a data record into an accepted entry or a rejection.
 * prepare_key_process gathers the settings of one input; argv_process then runs per key: it tests
 * the record condition, normalises the key and passes it to take_key. The KeyProcess also carries
 * state between calls: the early-stop signal in readcontinue, the last rejected record and the
 * buffer a normalised key may live in.
 */
#include "engine/reading/key_process.h"

#include "engine/common/numbers.h"
#include "engine/common/output.h"
#include "engine/records/key_functions.h"
#include "engine/run/run_state.h"
#include "engine/sort/key_store.h"

namespace morvane {

KeyProcess prepare_key_process(RunState& state, int file) {
  KeyProcess process;
  const std::string n = std::to_string(file);
  process.file = file;
  const bool debug_off = state.debug == 0;
  // No condition option at all means no condition.
  const std::string condition_key = "--condition" + n;
  // Early ending is allowed only without debugging, because records after a met record-number
  // block must still be read to reach the skipped file.
  process.condition =
      Condition::parse(state.OPTION_VALUES.has(condition_key) ? state.option(condition_key) : "0",
                       debug_off, condition_key);
  process.utf8 = state.input(file).utf8;
  process.trim = state.option_is("--trim", "1");
  process.ltrim = state.option_is("--ltrim", "1");
  process.rtrim = state.option_is("--rtrim", "1");
  process.upper = state.option_is("--upper", "1");
  process.lower = state.option_is("--lower", "1");
  const std::string& lpadzero = state.option("--lpadzero");
  if (!lpadzero.empty() && lpadzero != "0") {
    double width = number_value(lpadzero);
    // The cap comes before the cast, since converting a double beyond the range of long long is
    // undefined; zero and negative widths turn padding off.
    process.lpadzero = width > 1e12 ? static_cast<long long>(1e12)
                                    : (width > 0 ? static_cast<long long>(width) : 0);
  }
  process.debug = !debug_off;
  process.debug_keys = state.debug == 2;
  const ResultNames& names = state.names;
  if (process.debug) {
    process.skipped_values = &state.outputs.get(file == 1 ? names.debug_values_file1_skipped
                                                          : names.debug_values_file2_skipped);
  }
  if (process.debug_keys) {
    process.skipped_keys = &state.outputs.get(file == 1 ? names.debug_key_file1_skipped
                                                        : names.debug_key_file2_skipped);
    process.original_keys = &state.outputs.get(file == 1 ? names.debug_key_file1_original
                                                         : names.debug_key_file2_original);
    process.adjusted_keys = &state.outputs.get(file == 1 ? names.debug_key_file1_adjusted
                                                         : names.debug_key_file2_adjusted);
  }
  return process;
}

std::string_view normalise_key(const KeyProcess& process, std::string_view key,
                               std::string* buffer) {
  // Trimming takes blanks off both ends: a key without one at either end stays as it is.
  if (process.trim && !key.empty() && (key.front() == ' ' || key.back() == ' ')) key = trim(key);
  if (process.ltrim) key = ltrim(key);
  if (process.rtrim) key = rtrim(key);
  // Measured in bytes after trimming, so " 42 " at width 5 counts as 2 and gets three zeros.
  bool pad = static_cast<long long>(key.size()) < process.lpadzero;
  if (!process.upper && !process.lower && !pad) return key;
  buffer->assign(key);
  if (process.upper) upper_in_place(buffer);
  // Runs after upper, so with both options set the key ends up in lower case.
  if (process.lower) lower_in_place(buffer);
  if (pad) buffer->insert(0, static_cast<size_t>(process.lpadzero) - buffer->size(), '0');
  return *buffer;
}

void argv_process(RunState& state, KeyProcess& process, std::string_view key,
                  const CurrentRecord& current) {
  // A rejection can also set readcontinue to kStop, as record 4 does for line_no1:bw:2,3 without
  // debugging.
  if (!conditiontrue(process.condition, *current.record, process.utf8, current.fnr,
                     &process.readcontinue)) {
    if (process.debug_keys) process.skipped_keys->write_line(key);
    // In key-list mode a record passes here once per key; it is reported once.
    if (process.debug && process.last_skipped_record != current.fnr) {
      process.skipped_values->write_line(current.text);
      // Record numbers start at 1, so the initial 0 matches no record.
      process.last_skipped_record = current.fnr;
    }
    return;
  }
  if (process.debug_keys) process.original_keys->write_line(key);
  std::string_view normal = normalise_key(process, key, &process.buffer);
  if (process.debug_keys) process.adjusted_keys->write_line(normal);
  take_key(state, process, normal, current.fnr, current.lastftell);
}

void take_key(RunState& state, const KeyProcess& process, std::string_view key,
              uint64_t record_number, uint64_t offset) {
  // The sink replaces the index: a key goes to one or the other, not both.
  if (process.sink) {
    process.sink(key, record_number, offset);
  } else {
    enter_key(state.sort, process.file, key, record_number, offset);
  }
}

}  // namespace morvane
