// Record conditions: a condition option parsed once and tested on records in order, stopping
// when a record-number condition ends the reading, as the Engine reads an input file.
// Input: [flags][condition option]\n[records, one per line]; flags bits 0-2 choose the
// separator, bit 3 UTF-8 positions, bit 4 allows an early end (no --debug).
#include "engine/records/conditions.h"

#include <cstdint>
#include <string>

#include "engine/common/errors.h"
#include "engine/records/fields.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 8192) return 0;
  const morvane::fuzz::ForgetPatterns forget_patterns;
  const morvane::fuzz::Input input = morvane::fuzz::split_input(data, size);
  const morvane::Separator fs = input.separator();
  const bool utf8 = (input.flags & 8) != 0;
  const bool allow_early_end = (input.flags & 16) != 0;
  try {
    const morvane::Condition condition =
        morvane::Condition::parse(input.head, allow_early_end, "--condition1");
    (void)condition.dump();
    morvane::Record record;
    int readcontinue = morvane::kReadOn;
    uint64_t fnr = 0;
    for (std::string_view line : morvane::fuzz::lines_of(input.rest, 64)) {
      if (readcontinue == morvane::kStop) break;
      record.assign(line, fs);
      (void)morvane::conditiontrue(condition, record, utf8, ++fnr, &readcontinue);
    }
  } catch (const morvane::EngineError&) {
  }
  return 0;
}
