#include "engine/records/fields.h"

#include <cstring>

#include "engine/common/regex.h"

namespace morvane {
namespace {

bool is_white_space(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

Separator Separator::make(std::string_view fs) {
  Separator s;
  s.text = std::string(fs);
  s.output = fs == "[ ]" ? std::string(" ") : s.text;
  if (fs == " ") {
    s.kind = Kind::kWhiteSpace;
  } else if (fs.size() == 1) {
    s.kind = Kind::kCharacter;
    s.character = fs[0];
  } else {
    s.kind = Kind::kPattern;
    s.pattern = &Regex::get(fs);
  }
  return s;
}

void split_fields(std::string_view text, const Separator& separator,
                  std::vector<std::string_view>* fields) {
  fields->clear();
  const char* p = text.data();
  const char* end = p + text.size();
  switch (separator.kind) {
    case Separator::Kind::kWhiteSpace:
      while (p < end) {
        while (p < end && is_white_space(static_cast<unsigned char>(*p))) ++p;
        if (p == end) break;
        const char* start = p;
        while (p < end && !is_white_space(static_cast<unsigned char>(*p))) ++p;
        fields->emplace_back(start, static_cast<size_t>(p - start));
      }
      return;
    case Separator::Kind::kCharacter:
      for (;;) {
        const void* hit = std::memchr(p, separator.character, static_cast<size_t>(end - p));
        if (hit == nullptr) {
          fields->emplace_back(p, static_cast<size_t>(end - p));
          return;
        }
        const char* q = static_cast<const char*>(hit);
        fields->emplace_back(p, static_cast<size_t>(q - p));
        p = q + 1;
      }
    case Separator::Kind::kPattern: {
      size_t from = 0;
      size_t field_start = 0;
      std::string_view match;
      while (from <= text.size() && separator.pattern->find(text, from, &match)) {
        size_t match_begin = static_cast<size_t>(match.data() - text.data());
        size_t match_end = match_begin + match.size();
        if (match.empty()) {
          // An empty match separates nothing; look further.
          from = match_begin + 1;
          if (from > text.size()) break;
          continue;
        }
        fields->push_back(text.substr(field_start, match_begin - field_start));
        field_start = from = match_end;
      }
      fields->push_back(text.substr(field_start));
      return;
    }
  }
}

void Record::assign(std::string_view text, const Separator& separator) {
  text_ = text;
  split_fields(text_, separator, &fields_);
}

void Record::assign_fields(const std::vector<std::string>& fields, std::string_view output) {
  owned_.clear();
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) owned_.append(output);
    owned_.append(fields[i]);
  }
  text_ = owned_;
  fields_.clear();
  size_t pos = 0;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) pos += output.size();
    fields_.emplace_back(owned_.data() + pos, fields[i].size());
    pos += fields[i].size();
  }
}

}  // namespace morvane
