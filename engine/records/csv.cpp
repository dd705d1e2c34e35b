#include "engine/records/csv.h"

namespace morvane {

// TODO(csv): quoting rules and continuation lines.
bool csvsplitline(RecordReader&, Record& record, const Separator&, std::string* raw) {
  if (raw != nullptr) raw->assign(record.text());
  return false;
}

std::string csvenquote(std::string_view text, std::string_view, bool) { return std::string(text); }

bool remove_utf8bom(std::string_view& text) {
  if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") {
    text.remove_prefix(3);
    return true;
  }
  return false;
}

std::string read_raw_record_at(RecordReader& reader, uint64_t offset, bool, const Separator&) {
  reader.seek(offset);
  std::string_view record;
  if (!reader.next(&record)) return std::string();
  return std::string(record);
}

}  // namespace morvane
