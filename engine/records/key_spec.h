// The key language: "+"-joined parts, each a field spec
// (field[,position[,length]]) followed by ":"-introduced function calls whose items are
// separated by ","; a backquote right before "+", ":" or "," makes that character part of the
// item. A key option is parsed once per input file into a KeySpec; a KeyBuilder evaluates
// it per record into one key (single-key mode) or a list of keys (key-list mode) without
// parsing anything again. A bare field number skips the machinery entirely.
//
// Errors in function calls (unknown name, wrong number of items, an item of the wrong form, a
// bad split range) are found while parsing but raised only when the key is
// evaluated, so a file without data records never reports them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "engine/records/fields.h"
#include "engine/records/key_functions.h"

namespace morvane {

class Regex;

// A field, optionally cut: field number (0: the whole record), then a start position and a
// length (in bytes, or in UTF-8 characters), both counted from 1.
struct FieldSpec {
  long long field = 0;
  int items = 1;  // 1: the whole field; 2: from position to the end; 3: position and length
  long long position = 0;
  long long length = 0;

  // From the items number[,position[,length]] (numbers are the integer values of the texts).
  static FieldSpec make(const std::vector<std::string>& items);
  // The value in `record`; a field beyond the record's fields is "".
  std::string_view value(const Record& record, bool utf8) const;
};

// `length` bytes from byte `position` (both truncated to integers): the result begins at byte
// max(position, 1), a negative length counts as 0, and it is cut at the end of the text.
std::string_view byte_substr(std::string_view text, long long position, long long length);
// The rest of the text from byte max(position, 1).
std::string_view byte_substr(std::string_view text, long long position);

enum class KeyFunctionKind {
  kUnknown,
  kLeftpad,
  kRightpad,
  kReplace,
  kMatch,
  kSplit,
  kTrim,
  kLtrim,
  kRtrim,
  kLower,
  kUpper,
  kPrefix,
  kSuffix,
  kSort,
};

// One function call of a part, with its arguments prepared for evaluation.
struct KeyFunction {
  KeyFunctionKind kind = KeyFunctionKind::kUnknown;
  std::vector<std::string> items;  // item 1 is the name; escapes removed; defaults filled in
  std::string error;               // set when applying the call stops the run

  uint64_t length = 0;             // leftpad, rightpad
  std::string text;                // pad sign; decoded prefix/suffix; split sign, "\t" decoded
  Replacement replacement;         // replace
  const Regex* pattern = nullptr;  // match
  std::vector<int> groups;         // match
  Separator separator;             // split
  bool all = true;                 // split with range "1-"
  std::vector<RangeItem> range;    // split
};

struct KeyPart {
  std::vector<std::string> field_items;
  FieldSpec field;
  std::vector<KeyFunction> functions;
};

struct KeySpec {
  // A bare field number: the key is that field (0: the whole record), nothing else.
  bool plain = false;
  size_t plain_field = 0;

  std::vector<KeyPart> parts;
  bool sort = false;  // "sort" is an item of a call: the part values are ordered before joining
  std::string error;  // the first error of any call, raised when the key is evaluated

  // One line describing the parsed form, e.g. "[1|2|3][leftpad|10|0] + [2]" or "plain 3".
  std::string dump() const;
};

// Parses the option text `str` (of option `option`, named in error messages). With `tabcon`,
// every part but the last gets one more call that appends a TAB to its value.
KeySpec keystringparse(std::string_view str, bool tabcon, std::string_view option = "");

// True when the key text asks for a list of keys per record (a split with an argument).
bool key_text_has_split(std::string_view str);

// The error text for the call `items` (item 1: the name; defaults already filled in), or ""
// when the call is well formed.
std::string checkfunction(const std::vector<std::string>& items);

// Evaluates a parsed key option per record, reusing its buffers.
class KeyBuilder {
 public:
  // keyfieldparse: the key (not_conuni) or the list of keys of `record`. `file_separator` is
  // the separator of the record's file (a split by that separator takes the record's fields).
  // The views stay valid until the next call or until the record changes. Throws EngineError
  // when the key option holds a faulty function call.
  const std::vector<std::string_view>& keyfieldparse(const KeySpec& spec, const Record& record,
                                                     const Separator& file_separator, bool utf8,
                                                     bool not_conuni);

 private:
  struct PartValue {
    std::vector<std::string_view> values;
  };

  std::string* fresh_buffer();
  std::string_view apply(const KeyFunction& function, std::string_view value, bool utf8);

  std::deque<std::string> buffers_;  // deque: views into its strings survive growth
  size_t buffers_used_ = 0;
  std::vector<PartValue> parts_;
  std::vector<std::string_view> next_;
  std::vector<std::string_view> split_;
  std::vector<char> selected_;
  std::vector<std::pair<std::string_view, size_t>> sorted_;
  std::string joined_;
  std::vector<std::string_view> keys_;
};

}  // namespace morvane
