#include "engine/sort/sort_key_line.h"

#include <bit>
#include <cstring>

#include "engine/common/errors.h"
#include "engine/common/numbers.h"
#include "engine/common/output.h"

namespace morvane {
namespace {

// Reads the decimal number at the start of `text` up to ","; advances `text` past the comma.
bool take_number(std::string_view* text, uint64_t* value) {
  const char* begin = text->data();
  const char* end = begin + text->size();
  const char* p = begin;
  uint64_t v = 0;
  while (p != end && static_cast<unsigned char>(*p - '0') < 10) {
    v = v * 10 + static_cast<unsigned>(*p - '0');
    ++p;
  }
  // At most 19 digits, so that the value cannot overflow.
  if (p == begin || p - begin > 19 || p == end || *p != ',') return false;
  *value = v;
  text->remove_prefix(p + 1 - begin);
  return true;
}

}  // namespace

void append_sort_key_line(std::string* line, uint64_t record_number, uint64_t offset,
                          std::string_view key) {
  // Two numbers of at most 20 digits, two commas, the key (a CR in it takes two bytes), CR LF.
  bool has_cr = std::memchr(key.data(), '\r', key.size()) != nullptr;
  size_t start = line->size();
  line->resize(start + 44 + (has_cr ? 2 * key.size() : key.size()));
  char* p = line->data() + start;
  p = put_decimal(p, record_number);
  *p++ = ',';
  p = put_decimal(p, offset);
  *p++ = ',';
  if (!has_cr) {
    if (!key.empty()) std::memcpy(p, key.data(), key.size());
    p += key.size();
  } else {
    for (char c : key) {
      *p++ = c;
      if (c == '\r') *p++ = '\0';
    }
  }
  *p++ = '\r';
  *p++ = '\n';
  line->resize(static_cast<size_t>(p - line->data()));
}

bool parse_sort_key_line(std::string_view stored, SortKeyLine* parsed) {
  parsed->line = stored;
  std::string_view rest = stored;
  if (rest.size() >= 2 && rest.substr(rest.size() - 2) == "\r\n") {
    rest.remove_suffix(2);
  } else if (!rest.empty() && rest.back() == '\n') {
    rest.remove_suffix(1);
  }
  if (!take_number(&rest, &parsed->record_number)) return false;
  if (!take_number(&rest, &parsed->offset)) return false;
  if (std::memchr(rest.data(), '\r', rest.size()) == nullptr) {
    parsed->key = rest;
    return true;
  }
  parsed->key_buffer.clear();
  for (size_t i = 0; i < rest.size(); ++i) {
    parsed->key_buffer.push_back(rest[i]);
    if (rest[i] == '\r' && i + 1 < rest.size() && rest[i + 1] == '\0') ++i;
  }
  parsed->key = parsed->key_buffer;
  return true;
}

std::string format_record_number(uint64_t record_number, int width) {
  char digits[20];
  std::string text(digits, put_decimal(digits, record_number));
  if (static_cast<int>(text.size()) < width) text.insert(0, width - text.size(), '0');
  return text;
}

SortKeyLineReader::SortKeyLineReader() = default;

bool SortKeyLineReader::open(const std::string& path) {
  scanned_ = 0;
  line_start_ = 0;
  return block_.open(path);
}

void SortKeyLineReader::close() { block_.close(); }

size_t SortKeyLineReader::find_line_end(bool* complete) {
  // A line ends at the first LF behind a CR; a lone LF belongs to a key.
  for (;;) {
    const char* base = block_.data();
    const size_t begin = block_.begin();
    const size_t end = block_.end();
    size_t from = begin + scanned_;
    while (from < end) {
      const char* found = static_cast<const char*>(std::memchr(base + from, '\n', end - from));
      if (found == nullptr) break;
      size_t at = found - base;
      if (at > begin && base[at - 1] == '\r') {
        *complete = true;
        return at + 1;
      }
      from = at + 1;
    }
    // Keep a trailing CR unscanned: its LF may come with the next block.
    scanned_ = end - begin;
    if (scanned_ > 0 && base[end - 1] == '\r') --scanned_;
    if (!block_.fill()) {
      *complete = false;
      return block_.begin() == block_.end() ? std::string_view::npos : block_.end();
    }
  }
}

bool SortKeyLineReader::next(SortKeyLine* parsed) {
  bool complete = false;
  const size_t line_end = find_line_end(&complete);
  if (line_end == std::string_view::npos) return false;  // nothing left
  scanned_ = 0;
  line_start_ = block_.position();
  std::string_view stored(block_.data() + block_.begin(), line_end - block_.begin());
  block_.set_begin(line_end);
  if (!parse_sort_key_line(stored, parsed)) {
    throw HostFailure("damaged line in " + block_.path() + " at offset " +
                      std::to_string(line_start_));
  }
  return true;
}

uint64_t SortKeyLineReader::seek_line_from(uint64_t offset) {
  if (offset == 0) {
    seek(0);
    return 0;
  }
  // From two bytes before: the CR LF that ends the line before a line starting at `offset`.
  seek(offset >= 2 ? offset - 2 : 0);
  bool complete = false;
  const size_t line_end = find_line_end(&complete);
  scanned_ = 0;
  if (!complete) {
    block_.set_begin(block_.end());
    return block_.position();  // no line starts behind: the end of the file
  }
  block_.set_begin(line_end);
  return block_.position();
}

void SortKeyLineReader::seek(uint64_t offset) {
  scanned_ = 0;
  // A line still in the buffer is read again without reading the file again.
  if (offset >= block_.offset() && offset <= block_.offset() + block_.end()) {
    block_.set_begin(static_cast<size_t>(offset - block_.offset()));
    return;
  }
  block_.seek(offset);
}

}  // namespace morvane
