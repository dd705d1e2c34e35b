// The dialect is translated to RE2 syntax by one left-to-right pass. Every character that stands
// for itself is written as a plain letter or digit or as a hexadecimal escape, and every
// bracket expression is resolved into a set of bytes written as explicit ranges, so RE2 sees only
// literals, ".", classes, groups, alternatives, repetitions and the two anchors. Letters are
// folded here (ASCII only) rather than by RE2, whose Latin-1 folding would also fold accented
// letters. RE2 runs with Latin-1 (every byte one character), leftmost-longest matching and "."
// matching a line feed.
//
// RE2 has no back-references, so a "$" is always the end anchor, also when a digit follows it.
#include "engine/common/regex.h"

#include <re2/re2.h>

#include <algorithm>
#include <bitset>
#include <map>
#include <vector>

#include "engine/common/errors.h"

namespace morvane {
namespace {

using ByteSet = std::bitset<256>;

constexpr size_t kNoAtom = std::string::npos;
constexpr int kMaxCount = 1000;  // the largest count RE2 accepts

bool is_ascii_letter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_alnum(int c) { return is_ascii_letter(c) || (c >= '0' && c <= '9'); }
int other_case(int c) { return c >= 'a' ? c - 'a' + 'A' : c - 'A' + 'a'; }

int hex_digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads the character at `*i` of `pattern`, a backslash escape included, and moves past it.
int read_character(std::string_view pattern, size_t* i) {
  unsigned char c = static_cast<unsigned char>(pattern[*i]);
  ++*i;
  if (c != '\\') return c;
  if (*i >= pattern.size()) return '\\';  // a backslash that ends the pattern stands for itself
  unsigned char e = static_cast<unsigned char>(pattern[*i]);
  ++*i;
  switch (e) {
    case 'n':
      return '\n';
    case 't':
      return '\t';
    case 'r':
      return '\r';
    case 'f':
      return '\f';
    case 'v':
      return '\v';
    case 'a':
      return '\a';
    case 'b':
      return '\b';
    case 'x': {
      int value = 0, digits = 0;
      while (digits < 2 && *i < pattern.size() && hex_digit_value(pattern[*i]) >= 0) {
        value = value * 16 + hex_digit_value(pattern[*i]);
        ++*i, ++digits;
      }
      return digits == 0 ? 'x' : value;
    }
    default:
      break;
  }
  if (e >= '0' && e <= '7') {
    int value = e - '0';
    for (int digits = 1;
         digits < 3 && *i < pattern.size() && pattern[*i] >= '0' && pattern[*i] <= '7';
         ++digits, ++*i) {
      value = value * 8 + (pattern[*i] - '0');
    }
    return value & 0xFF;
  }
  return e;
}

void append_byte(std::string* out, int c) {
  static const char kHex[] = "0123456789abcdef";
  out->append("\\x{");
  out->push_back(kHex[c >> 4]);
  out->push_back(kHex[c & 15]);
  out->push_back('}');
}

void append_literal(std::string* out, int c, bool fold) {
  if (fold && is_ascii_letter(c)) {
    out->push_back('[');
    out->push_back(static_cast<char>(c));
    out->push_back(static_cast<char>(other_case(c)));
    out->push_back(']');
  } else if (is_ascii_alnum(c)) {
    out->push_back(static_cast<char>(c));
  } else {
    append_byte(out, c);
  }
}

void append_set(std::string* out, const ByteSet& set) {
  if (set.none()) {
    // No byte: a class that matches nothing.
    out->append("[^\\x{00}-\\x{ff}]");
    return;
  }
  out->push_back('[');
  for (int c = 0; c < 256;) {
    if (!set[c]) {
      ++c;
      continue;
    }
    int last = c;
    while (last + 1 < 256 && set[last + 1]) ++last;
    append_byte(out, c);
    if (last > c) {
      out->push_back('-');
      append_byte(out, last);
    }
    c = last + 1;
  }
  out->push_back(']');
}

// Reads the bracket expression that begins after the "[" at `*i`; on success `*i` is past the
// closing "]".
bool read_bracket(std::string_view pattern, size_t* i, bool fold, ByteSet* set,
                  std::string* error) {
  bool negate = *i < pattern.size() && pattern[*i] == '^';
  if (negate) ++*i;
  bool first = true;
  for (;;) {
    if (*i >= pattern.size()) {
      *error = "missing ]";
      return false;
    }
    if (pattern[*i] == ']' && !first) {
      ++*i;
      break;
    }
    first = false;
    int low = read_character(pattern, i);
    int high = low;
    if (*i + 1 < pattern.size() && pattern[*i] == '-' && pattern[*i + 1] != ']') {
      ++*i;
      high = read_character(pattern, i);
      if (low > high) {
        *error = "invalid range in [ ]";
        return false;
      }
    }
    for (int c = low; c <= high; ++c) set->set(static_cast<size_t>(c));
  }
  if (fold) {
    for (int c = 0; c < 256; ++c) {
      if (is_ascii_letter(c) && (*set)[c]) set->set(static_cast<size_t>(other_case(c)));
    }
  }
  if (negate) set->flip();
  return true;
}

// Reads a count "{n}", "{n,}" or "{n,m}" that begins at the "{" at `*i`. Gives false, leaving
// `*i`, when the text there is no count (the "{" then stands for itself).
bool read_count(std::string_view pattern, size_t* i, int* low, int* high) {
  size_t k = *i + 1;
  auto read_number = [&](int* value) {
    size_t start = k;
    long long v = 0;
    while (k < pattern.size() && pattern[k] >= '0' && pattern[k] <= '9') {
      if (v <= kMaxCount) v = v * 10 + (pattern[k] - '0');
      ++k;
    }
    *value = static_cast<int>(std::min<long long>(v, kMaxCount + 1));
    return k > start;
  };
  if (!read_number(low)) return false;
  *high = *low;
  if (k < pattern.size() && pattern[k] == ',') {
    ++k;
    if (!read_number(high)) *high = -1;  // no upper bound
  }
  if (k >= pattern.size() || pattern[k] != '}') return false;
  *i = k + 1;
  return true;
}

}  // namespace

bool translate_pattern(std::string_view pattern, std::string* re2_pattern, std::string* error) {
  return translate_pattern(pattern, false, re2_pattern, error);
}

bool translate_pattern(std::string_view pattern, bool case_insensitive, std::string* re2_pattern,
                       std::string* error) {
  std::string& out = *re2_pattern;
  out.clear();
  std::vector<size_t> open_groups;  // where each open "(" is in `out`
  size_t atom = kNoAtom;            // where the last thing that may be repeated begins
  bool repeated = false;            // that thing already carries a repetition
  bool branch_start = true;         // at the start of the pattern, after "(" or after "|"
  auto fail = [&](const char* message) {
    *error = message;
    out.clear();
    return false;
  };
  auto repeat = [&](std::string_view op) {
    if (atom == kNoAtom) return false;
    // "a*?" means (a*)? here, not a lazy repetition as RE2 would read it.
    if (repeated) {
      out.insert(atom, "(?:");
      out.push_back(')');
    }
    out.append(op);
    repeated = true;
    return true;
  };

  for (size_t i = 0; i < pattern.size();) {
    char c = pattern[i];
    bool at_branch_start = branch_start;
    branch_start = false;
    switch (c) {
      case '(':
        open_groups.push_back(out.size());
        out.push_back('(');
        atom = kNoAtom;
        branch_start = true;
        ++i;
        continue;
      case ')':
        if (open_groups.empty()) return fail("unmatched )");
        atom = open_groups.back();
        open_groups.pop_back();
        out.push_back(')');
        repeated = false;
        ++i;
        continue;
      case '|':
        out.push_back('|');
        atom = kNoAtom;
        branch_start = true;
        ++i;
        continue;
      case '$':
        out.push_back('$');
        atom = kNoAtom;
        ++i;
        continue;
      case '*':
      case '+':
      case '?':
        if (!repeat(std::string_view(&pattern[i], 1))) return fail("nothing to repeat");
        ++i;
        continue;
      case '{': {
        int low = 0, high = 0;
        size_t k = i;
        if (read_count(pattern, &k, &low, &high)) {
          if (low > kMaxCount || high > kMaxCount) return fail("count too large");
          if (high >= 0 && low > high) return fail("invalid count");
          std::string op = "{";
          op.append(std::to_string(low));
          if (high != low) op.push_back(',');
          if (high != low && high >= 0) op.append(std::to_string(high));
          op.push_back('}');
          if (!repeat(op)) return fail("nothing to repeat");
          i = k;
          continue;
        }
        break;  // a "{" that begins no count stands for itself
      }
      case '^':
        if (at_branch_start) {
          out.push_back('^');
          atom = kNoAtom;
          ++i;
          continue;
        }
        break;  // elsewhere "^" stands for itself
      default:
        break;
    }
    // One character's worth: a literal, ".", or a bracket expression.
    atom = out.size();
    repeated = false;
    if (c == '.') {
      out.push_back('.');
      ++i;
    } else if (c == '[') {
      ++i;
      ByteSet set;
      if (!read_bracket(pattern, &i, case_insensitive, &set, error)) {
        out.clear();
        return false;
      }
      append_set(&out, set);
    } else {
      append_literal(&out, read_character(pattern, &i), case_insensitive);
    }
  }
  if (!open_groups.empty()) return fail("missing )");
  return true;
}

namespace {

// One table per letter-case mode; std::less<> finds a pattern without copying it.
using RegexCache = std::map<std::string, std::unique_ptr<Regex>, std::less<>>;
RegexCache* regex_cache() {
  static RegexCache cache[2];
  return cache;
}

}  // namespace

void Regex::forget_all() {
  regex_cache()[0].clear();
  regex_cache()[1].clear();
}

const Regex& Regex::get(std::string_view pattern, bool case_insensitive) {
  auto& table = regex_cache()[case_insensitive ? 1 : 0];
  auto it = table.find(pattern);
  if (it == table.end()) {
    it = table.emplace(std::string(pattern), std::make_unique<Regex>(pattern, case_insensitive))
             .first;
  }
  return *it->second;
}

Regex::Regex(std::string_view pattern, bool case_insensitive) : pattern_(pattern) {
  std::string translated;
  if (!translate_pattern(pattern, case_insensitive, &translated, &error_)) {
    if (error_.empty()) error_ = "invalid pattern";
    return;
  }
  RE2::Options options;
  options.set_encoding(RE2::Options::EncodingLatin1);
  options.set_longest_match(true);
  options.set_dot_nl(true);
  options.set_case_sensitive(true);  // letters are folded by the translation
  options.set_log_errors(false);
  options.set_max_mem(64 << 20);
  re_ = std::make_unique<RE2>(translated, options);
  if (!re_->ok()) {
    error_ = re_->error();
    if (error_.empty()) error_ = "invalid pattern";
    re_.reset();
  }
}

Regex::~Regex() = default;

int Regex::group_count() const { return re_ ? re_->NumberOfCapturingGroups() : 0; }

bool Regex::matches(std::string_view text) const {
  if (!re_) return false;
  re2::StringPiece input(text.data(), text.size());
  return re_->Match(input, 0, text.size(), RE2::UNANCHORED, nullptr, 0);
}

bool Regex::find(std::string_view text, size_t from, std::string_view* match) const {
  return find_groups(text, from, match, 1);
}

bool Regex::find_groups(std::string_view text, size_t from, std::string_view* groups,
                        int group_slots) const {
  if (!re_ || from > text.size()) return false;
  // RE2 refuses more slots than the pattern has groups; the rest stay null.
  int slots = std::min(std::max(group_slots, 1), 1 + re_->NumberOfCapturingGroups());
  constexpr int kFixedSlots = 16;
  re2::StringPiece fixed[kFixedSlots];
  std::vector<re2::StringPiece> more;
  re2::StringPiece* pieces = fixed;
  if (slots > kFixedSlots) {
    more.resize(static_cast<size_t>(slots));
    pieces = more.data();
  }
  re2::StringPiece input(text.data(), text.size());
  if (!re_->Match(input, from, text.size(), RE2::UNANCHORED, pieces, slots)) return false;
  for (int i = 0; i < group_slots; ++i) {
    groups[i] = i >= slots || pieces[i].data() == nullptr
                    ? std::string_view()
                    : std::string_view(pieces[i].data(), pieces[i].size());
  }
  return true;
}

std::string invalid_pattern_message(const Regex& regex, std::string_view option) {
  if (regex.ok()) return std::string();
  std::string text = "ERROR: [WRONG USAGE] invalid regular expression \"" +
                     quoted_in_message(regex.pattern()) + "\"";
  if (!option.empty()) text.append(" in ").append(option);
  // The reason may quote the pattern again.
  return text + ": " + quoted_in_message(regex.error());
}

}  // namespace morvane
