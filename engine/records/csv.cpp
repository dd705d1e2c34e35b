// CSV re-split. The record arrives split by the file's separator. Its fields are walked in
// order; a field that begins with a double quote takes the following fields (and, when the
// line ends first, the following lines) until it holds an even number of double quotes. On
// one line the pieces are joined by the text that separated them (one blank for the white
// space separator); a line break inside the field becomes a line feed. A field that began
// with a double quote then loses its enclosing quotes and has its doubled quotes halved; any
// other field stays as it is. The new fields are written one after the other into the
// record's own rebuild buffer, joined by the output separator, so nothing read before a
// continuation line is lost when the reader's buffer moves on.
#include "engine/records/csv.h"

#include <algorithm>

namespace morvane {
namespace {

size_t count_quotes(std::string_view text) {
  return static_cast<size_t>(std::count(text.begin(), text.end(), '"'));
}

// Removes the opening quote of the field that starts at `start` in `out`, the closing one when
// there is one, and halves every doubled quote.
void unquote_field(std::string& out, size_t start) {
  size_t end = out.size();
  size_t from = start + 1;
  if (end > from && out[end - 1] == '"') --end;
  size_t write = start;
  for (size_t read = from; read < end; ++read) {
    char c = out[read];
    out[write++] = c;
    if (c == '"' && read + 1 < end && out[read + 1] == '"') ++read;
  }
  out.resize(write);
}

}  // namespace

bool csvsplitline(RecordReader& reader, Record& record, const Separator& fs, std::string* raw,
                  bool* open_at_end) {
  if (raw != nullptr) raw->assign(record.text());
  const bool white_space = fs.kind == Separator::Kind::kWhiteSpace;
  bool multiline = false;
  std::string& out = record.begin_rebuild();
  size_t old = 0;
  size_t written = 0;
  while (old < record.field_count()) {
    std::string_view field = record.fields()[old++];
    if (written++ > 0) out.append(fs.output);
    size_t start = out.size();
    out.append(field);
    if (field.empty() || field.front() != '"') {
      record.end_rebuild_field(start);
      continue;
    }
    size_t quotes = count_quotes(field);
    const char* piece_end = field.data() + field.size();
    while (quotes % 2 == 1) {
      std::string_view joiner;
      if (old >= record.field_count()) {
        multiline = true;
        std::string_view line;
        if (!reader.next(&line)) {
          if (open_at_end != nullptr) *open_at_end = true;
          break;
        }
        if (raw != nullptr) {
          raw->push_back('\n');
          raw->append(line);
        }
        record.assign(line, fs);
        old = 0;
        joiner = "\n";
      } else if (white_space) {
        joiner = " ";
      } else {
        // The text the separator matched between the two pieces.
        joiner = std::string_view(piece_end,
                                  static_cast<size_t>(record.fields()[old].data() - piece_end));
      }
      std::string_view piece =
          old < record.field_count() ? record.fields()[old] : std::string_view();
      ++old;
      out.append(joiner);
      out.append(piece);
      quotes += count_quotes(joiner) + count_quotes(piece);
      piece_end = piece.data() + piece.size();
    }
    unquote_field(out, start);
    record.end_rebuild_field(start);
  }
  record.finish_rebuild();
  return multiline;
}

void csvenquote(std::string_view text, std::string_view separator, bool always_quote,
                std::string* out) {
  bool quote = always_quote || text.find('"') != std::string_view::npos ||
               text.find('\n') != std::string_view::npos ||
               (!separator.empty() && text.find(separator) != std::string_view::npos);
  if (!quote) {
    out->append(text);
    return;
  }
  out->push_back('"');
  for (char c : text) {
    if (c == '"') out->push_back('"');
    out->push_back(c);
  }
  out->push_back('"');
}

std::string csvenquote(std::string_view text, std::string_view separator, bool always_quote) {
  std::string out;
  csvenquote(text, separator, always_quote, &out);
  return out;
}

bool remove_utf8bom(std::string_view& text) {
  if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") {
    text.remove_prefix(3);
    return true;
  }
  return false;
}

bool read_raw_record_at(RecordReader& reader, uint64_t offset, bool csv, const Separator& fs,
                        Record* scratch, std::string* raw) {
  reader.seek(offset);
  std::string_view text;
  if (!reader.next(&text)) {
    raw->clear();
    return false;
  }
  if (!csv) {
    raw->assign(text);
    return true;
  }
  scratch->assign(text, fs);
  csvsplitline(reader, *scratch, fs, raw);
  return true;
}

std::string read_raw_record_at(RecordReader& reader, uint64_t offset, bool csv,
                               const Separator& fs) {
  Record scratch;
  std::string raw;
  read_raw_record_at(reader, offset, csv, fs, &scratch, &raw);
  return raw;
}

}  // namespace morvane
