// CSV records with continuation lines, read as the Engine reads an input file (byte order mark,
// re-split of every record, a quoted field open at a line end takes the next line), then every
// record read again by its start offset as the value, join and difference writers do. The
// record read again must be the record read first.
// Input: [flags][file bytes]; flags bits 0-2 choose the separator, bit 3 holds the file whole
// for the second reading.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/records/csv.h"
#include "engine/records/fields.h"
#include "engine/records/record_reader.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 65536) return 0;
  const uint8_t flags = data[0];
  std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  morvane::fuzz::write_scratch_file("input.csv", bytes);
  const morvane::Separator fs = morvane::Separator::make(morvane::fuzz::separator_choice(flags));

  std::vector<std::pair<uint64_t, std::string>> records;  // start offset, record as read
  {
    morvane::RecordReader reader;
    if (!reader.open("input.csv")) __builtin_trap();
    morvane::Record record;
    std::string raw;
    std::string_view text;
    uint64_t start = 0;
    for (uint64_t fnr = 1; reader.next(&text); ++fnr) {
      if (fnr == 1 && morvane::remove_utf8bom(text)) start = 3;
      record.assign(text, fs);
      morvane::csvsplitline(reader, record, fs, &raw);
      // The fields are views of the record's own text.
      for (std::string_view field : record.fields()) {
        if (field.data() < record.text().data() ||
            field.data() + field.size() > record.text().data() + record.text().size()) {
          __builtin_trap();
        }
      }
      if (records.size() < 256) records.emplace_back(start, raw);
      start = reader.position();
    }
  }

  morvane::RecordReader again;
  if (!again.open("input.csv")) __builtin_trap();
  if (flags & 8) again.hold_whole_file(bytes.size(), true);
  morvane::Record scratch;
  std::string raw;
  for (size_t i = records.size(); i-- > 0;) {
    const auto& [offset, first] = records[i];
    if (morvane::read_raw_record_at(again, offset, true, fs, &scratch, &raw)) {
      if (raw != first) __builtin_trap();
    } else if (!first.empty() || offset != bytes.size()) {
      // Only an empty last record found behind a byte order mark alone is not there again.
      __builtin_trap();
    }
  }
  return 0;
}
