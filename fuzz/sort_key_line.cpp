// Sort-key lines: a chunk file of any bytes read through the line reader (a damaged line is a
// host failure), a line read again after a seek, and any key written as a line and parsed back.
// Input: the file's bytes; they are also taken as one key.
#include "engine/sort/sort_key_line.h"

#include <cstdint>
#include <string>
#include <vector>

#include "engine/common/errors.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  // Any key survives being written and parsed.
  const uint64_t record_number = size * 7919u;
  const uint64_t offset = size > 8 ? (uint64_t{data[0]} << 40 | data[1]) : 0;
  std::string line;
  morvane::append_sort_key_line(&line, record_number, offset, bytes);
  morvane::SortKeyLine parsed;
  if (!morvane::parse_sort_key_line(line, &parsed) || parsed.key != bytes ||
      parsed.record_number != record_number || parsed.offset != offset) {
    __builtin_trap();
  }
  (void)morvane::parse_sort_key_line(bytes, &parsed);

  morvane::fuzz::write_scratch_file("chunk", bytes);
  morvane::SortKeyLineReader reader;
  if (!reader.open("chunk")) __builtin_trap();
  std::vector<std::pair<uint64_t, std::string>> seen;  // line start, key
  try {
    morvane::SortKeyLine next;
    while (reader.next(&next)) {
      if (seen.size() < 64) seen.emplace_back(reader.line_start(), std::string(next.key));
    }
  } catch (const morvane::HostFailure&) {
  }
  for (size_t i = seen.size(); i-- > 0;) {
    reader.seek(seen[i].first);
    morvane::SortKeyLine again;
    if (!reader.next(&again) || again.key != seen[i].second) __builtin_trap();
  }
  return 0;
}
