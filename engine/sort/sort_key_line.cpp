#include "engine/sort/sort_key_line.h"

#include <bit>
#include <cstring>

#include "engine/common/errors.h"
#include "engine/common/output.h"

namespace morvane {
namespace {

void append_number(std::string* out, uint64_t value) {
  char digits[20];
  char* p = digits + sizeof digits;
  do {
    *--p = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  out->append(p, digits + sizeof digits - p);
}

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
  append_number(line, record_number);
  line->push_back(',');
  append_number(line, offset);
  line->push_back(',');
  if (std::memchr(key.data(), '\r', key.size()) == nullptr) {
    line->append(key);
  } else {
    for (char c : key) {
      line->push_back(c);
      if (c == '\r') line->push_back('\0');
    }
  }
  line->append("\r\n");
}

void write_sort_key_line(OutputFile& out, uint64_t record_number, uint64_t offset,
                         std::string_view key) {
  static std::string line;
  line.clear();
  append_sort_key_line(&line, record_number, offset, key);
  out.write_raw(line);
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

int decimal_digits(uint64_t value) {
  static constexpr uint64_t kPowers[] = {1ull,
                                         10ull,
                                         100ull,
                                         1000ull,
                                         10000ull,
                                         100000ull,
                                         1000000ull,
                                         10000000ull,
                                         100000000ull,
                                         1000000000ull,
                                         10000000000ull,
                                         100000000000ull,
                                         1000000000000ull,
                                         10000000000000ull,
                                         100000000000000ull,
                                         1000000000000000ull,
                                         10000000000000000ull,
                                         100000000000000000ull,
                                         1000000000000000000ull,
                                         10000000000000000000ull};
  // bit_width * 1233 / 4096 is log10 of 2^bit_width, rounded down: off by at most one.
  int guess = (std::bit_width(value) * 1233) >> 12;
  return guess + 1 - (value < kPowers[guess] ? 1 : 0) + (value == 0 ? 1 : 0);
}

std::string format_record_number(uint64_t record_number, int width) {
  std::string text;
  append_number(&text, record_number);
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

bool SortKeyLineReader::next(SortKeyLine* parsed) {
  // A line ends at the first LF behind a CR; a lone LF belongs to a key.
  size_t line_end = 0;
  for (;;) {
    const char* base = block_.data();
    const size_t begin = block_.begin();
    const size_t end = block_.end();
    size_t from = begin + scanned_;
    const char* found = nullptr;
    while (from < end) {
      found = static_cast<const char*>(std::memchr(base + from, '\n', end - from));
      if (found == nullptr) break;
      size_t at = found - base;
      if (at > begin && base[at - 1] == '\r') break;
      from = at + 1;
      found = nullptr;
    }
    if (found != nullptr) {
      line_end = found - base + 1;
      break;
    }
    // Keep a trailing CR unscanned: its LF may come with the next block.
    scanned_ = end - begin;
    if (scanned_ > 0 && base[end - 1] == '\r') --scanned_;
    if (!block_.fill()) {
      if (block_.begin() == block_.end()) return false;
      line_end = block_.end();  // a last line without its line end
      break;
    }
  }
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
