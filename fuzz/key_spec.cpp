// The key language: a key option parsed once and evaluated on records, as the Engine reads an
// input file. Faulty function calls are usage errors raised when a key is evaluated.
// Input: [flags][key option]\n[records, one per line]; flags bits 0-2 choose the separator,
// bit 3 --tabcon, bit 4 UTF-8 positions, bit 5 --conuni.
#include "engine/records/key_spec.h"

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
  const bool tabcon = (input.flags & 8) != 0;
  const bool utf8 = (input.flags & 16) != 0;
  const std::string key_text = morvane::fuzz::decode_line_feeds(input.head);
  const bool not_conuni = !((input.flags & 32) != 0 || morvane::key_text_has_split(key_text));
  try {
    const morvane::KeySpec spec = morvane::keystringparse(key_text, tabcon, "--key1");
    (void)spec.dump();
    for (const morvane::KeyPart& part : spec.parts) {
      for (const morvane::KeyFunction& function : part.functions) {
        if ((function.kind == morvane::KeyFunctionKind::kLeftpad ||
             function.kind == morvane::KeyFunctionKind::kRightpad) &&
            function.length > static_cast<uint64_t>(morvane::fuzz::kLongestPad)) {
          return 0;
        }
      }
    }
    morvane::KeyBuilder builder;
    morvane::Record record;
    for (std::string_view line : morvane::fuzz::lines_of(input.rest, 64)) {
      record.assign(line, fs);
      size_t total = 0;
      for (std::string_view key : builder.keyfieldparse(spec, record, fs, utf8, not_conuni)) {
        total += key.size();
      }
      (void)total;
    }
  } catch (const morvane::EngineError&) {
  }
  return 0;
}
