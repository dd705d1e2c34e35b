/*
 * Turns the text of a key into a KeySpec and builds the key values of a record from it.
 * keystringparse cuts the text into parts, each a field followed by calls; every call is completed
 * with its default, checked and prepared once. A faulty call does not stop parsing: its message is
 * stored in the spec, and keyfieldparse throws it when a key is first built. KeyBuilder passes
 * lists of views through the calls, storing changed texts in buffers it reuses, so the keys it
 * returns hold only until its next keyfieldparse call and while the record's text stays in place.
 */
#include "engine/records/key_spec.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/common/errors.h"
#include "engine/common/numbers.h"
#include "engine/common/regex.h"
#include "engine/common/text_order.h"
#include "engine/records/utf8_text.h"

namespace morvane {
namespace {

constexpr char kEscape = '`';

// Splits `text` at every `separator` that does not follow a backquote.
std::vector<std::string_view> split_unescaped(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == separator && (i == 0 || text[i - 1] != kEscape)) {
      pieces.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  pieces.push_back(text.substr(start));
  return pieces;
}

// Drops every backquote that escapes a "+", ":" or ",".
std::string unescape(std::string_view item) {
  std::string out;
  out.reserve(item.size());
  for (size_t i = 0; i < item.size(); ++i) {
    if (item[i] == kEscape && i + 1 < item.size() &&
        (item[i + 1] == '+' || item[i + 1] == ':' || item[i + 1] == ',')) {
      continue;
    }
    out += item[i];
  }
  return out;
}

bool only_digits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// The integer part of the number at the start of `text`, kept within a safe range.
long long integer_value(std::string_view text) {
  double value = number_value(text);
  if (std::isnan(value)) return 0;
  // Converting a double outside the range of long long is undefined behaviour, so the limit comes
  // before the cast, and NaN, which clamp would let through, is handled before both. The cast
  // drops the fraction.
  value = std::clamp(value, -1e18, 1e18);
  return static_cast<long long>(value);
}

// The forms an item of a call must have.
enum class ItemForm {
  kAny,       // ".*"
  kNonEmpty,  // ".+"
  kDigits,    // "^[0-9]+$"
  kOneByte,   // "^.$"
};

bool has_form(std::string_view item, ItemForm form) {
  switch (form) {
    case ItemForm::kAny:
      return true;
    case ItemForm::kNonEmpty:
      return !item.empty();
    case ItemForm::kDigits:
      return only_digits(item);
    case ItemForm::kOneByte:
      return item.size() == 1;
  }
  return false;
}

// The size of `forms` is also the exact number of items a call must have once its default is
// filled in, so a new row needs one form for the name and one for each argument.
struct FunctionTable {
  std::string_view name;
  KeyFunctionKind kind;
  std::vector<ItemForm> forms;    // one per item, the name included
  std::string_view default_last;  // default of the last item, or empty when it has none
  bool has_default;
};

const std::vector<FunctionTable>& function_tables() {
  using F = ItemForm;
  // Built once on first use and not changed afterwards, so the pointers find_table returns stay
  // valid.
  static const std::vector<FunctionTable> tables = {
      {"leftpad", KeyFunctionKind::kLeftpad, {F::kNonEmpty, F::kDigits, F::kOneByte}, "", false},
      {"rightpad", KeyFunctionKind::kRightpad, {F::kNonEmpty, F::kDigits, F::kOneByte}, "", false},
      {"replace",
       KeyFunctionKind::kReplace,
       {F::kNonEmpty, F::kNonEmpty, F::kAny, F::kAny},
       "0",
       true},
      {"match", KeyFunctionKind::kMatch, {F::kNonEmpty, F::kNonEmpty, F::kAny}, "0", true},
      {"split", KeyFunctionKind::kSplit, {F::kNonEmpty, F::kNonEmpty, F::kNonEmpty}, "1-", true},
      {"trim", KeyFunctionKind::kTrim, {F::kNonEmpty}, "", false},
      {"ltrim", KeyFunctionKind::kLtrim, {F::kNonEmpty}, "", false},
      {"rtrim", KeyFunctionKind::kRtrim, {F::kNonEmpty}, "", false},
      {"lower", KeyFunctionKind::kLower, {F::kNonEmpty}, "", false},
      {"upper", KeyFunctionKind::kUpper, {F::kNonEmpty}, "", false},
      {"prefix", KeyFunctionKind::kPrefix, {F::kNonEmpty, F::kNonEmpty}, "", false},
      {"suffix", KeyFunctionKind::kSuffix, {F::kNonEmpty, F::kNonEmpty}, "", false},
      {"sort", KeyFunctionKind::kSort, {F::kNonEmpty}, "", false},
  };
  return tables;
}

const FunctionTable* find_table(std::string_view name) {
  for (const FunctionTable& table : function_tables()) {
    if (table.name == name) return &table;
  }
  return nullptr;
}

// Fills in the default of a missing last item.
void fill_default(const FunctionTable& table, std::vector<std::string>* items) {
  // Only a single missing item is filled: "match" with a pattern gets "0", but "replace" with just
  // a pattern still lacks two items and fails the count check.
  if (table.has_default && items->size() + 1 == table.forms.size()) {
    items->emplace_back(table.default_last);
  }
}

std::string escape_for_dump(std::string_view item) {
  std::string out;
  for (char c : item) {
    if (c == '\t') {
      out += "\\t";
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out;
}

void dump_piece(const std::vector<std::string>& items, std::string* out) {
  *out += '[';
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) *out += '|';
    *out += escape_for_dump(items[i]);
  }
  *out += ']';
}

// Prepares the arguments of a well-formed call.
void prepare_function(KeyFunction* function, std::string_view option) {
  // The items are indexed without bounds checks, so this may run only after checkfunction has
  // accepted them.
  const std::vector<std::string>& items = function->items;
  switch (function->kind) {
    case KeyFunctionKind::kLeftpad:
    case KeyFunctionKind::kRightpad:
      function->length = saturated_digits_value(items[1]);
      function->text = items[2];
      break;
    case KeyFunctionKind::kReplace:
      // A negative count becomes 0, which means no limit; converted directly to unsigned it would
      // become a huge number.
      function->replacement = Replacement(
          items[1], items[2], static_cast<uint64_t>(std::max(0LL, integer_value(items[3]))));
      break;
    case KeyFunctionKind::kMatch:
      function->pattern = &Regex::get(items[1]);
      function->groups = parse_group_list(items[2]);
      break;
    case KeyFunctionKind::kSplit:
      // Compared with the file's separator with every backslash-t read as a TAB.
      for (size_t i = 0; i < items[1].size(); ++i) {
        bool tab = items[1][i] == '\\' && i + 1 < items[1].size() && items[1][i + 1] == 't';
        function->text += tab ? '\t' : items[1][i];
        if (tab) ++i;
      }
      function->separator = Separator::make(items[1]);
      // The default range selects everything, so fsplit can skip the selection step for it.
      function->all = items[2] == "1-";
      if (!parse_range(items[2], &function->range)) {
        function->error = "ERROR: [WRONG USAGE] wrong range for function: split";
      }
      break;
    case KeyFunctionKind::kPrefix:
    case KeyFunctionKind::kSuffix:
      function->text = decode_affix(items[1]);
      break;
    default:
      break;
  }
  // A pattern that does not compile stops the run when the key is first built, as the other
  // errors of a call do.
  for (const Regex* pattern :
       {function->pattern, function->replacement.pattern(), function->separator.pattern}) {
    if (pattern != nullptr && function->error.empty()) {
      function->error = invalid_pattern_message(*pattern, option);
    }
  }
}

KeyFunction make_function(std::vector<std::string> items, std::string_view option) {
  KeyFunction function;
  function.items = std::move(items);
  // items[0] exists because the lists come from split_unescaped or hold a fixed call. The default
  // must be filled in before the check, which compares the number of items exactly.
  const FunctionTable* table = find_table(function.items[0]);
  if (table != nullptr) {
    function.kind = table->kind;
    fill_default(*table, &function.items);
  }
  function.error = checkfunction(function.items);
  if (function.error.empty()) prepare_function(&function, option);
  return function;
}

}  // namespace

FieldSpec FieldSpec::make(const std::vector<std::string>& items) {
  FieldSpec spec;
  spec.field = items.empty() ? 0 : integer_value(items[0]);
  // No items count as one and items beyond the third are ignored, so value only has to tell three
  // cases apart.
  spec.items = static_cast<int>(std::min<size_t>(std::max<size_t>(items.size(), 1), 3));
  if (spec.items >= 2) spec.position = integer_value(items[1]);
  if (spec.items >= 3) spec.length = integer_value(items[2]);
  return spec;
}

std::string_view FieldSpec::value(const Record& record, bool utf8) const {
  // Empty, but with memory behind it like every other field: keys are copied with memcpy.
  if (field < 0) return std::string_view("");
  std::string_view text = record.field(static_cast<size_t>(field));
  switch (items) {
    case 2:
      return utf8 ? utf8_substr(text, position) : byte_substr(text, position);
    case 3:
      // The byte version handles a length below 1 itself; for the UTF-8 version a negative length
      // is raised to 0 here.
      return utf8 ? utf8_substr(text, position, std::max(length, 0LL))
                  : byte_substr(text, position, length);
    default:
      return text;
  }
}

std::string_view byte_substr(std::string_view text, long long position, long long length) {
  // Positions count from 1 and lower ones are treated as 1 without shortening the length: position
  // -1 with length 3 on "abcdef" gives "abc", position 3 with length 2 gives "cd".
  long long start = std::max(position, 1LL) - 1;
  if (start >= static_cast<long long>(text.size()) || length <= 0) {
    // An empty view at the end of the text still points into it. The test also keeps `start`
    // within the text, since substr throws beyond it; a length that is too long is simply cut.
    return text.substr(text.size());
  }
  return text.substr(static_cast<size_t>(start), static_cast<size_t>(length));
}

std::string_view byte_substr(std::string_view text, long long position) {
  long long start = std::max(position, 1LL) - 1;
  if (start >= static_cast<long long>(text.size())) return text.substr(text.size());
  return text.substr(static_cast<size_t>(start));
}

std::string checkfunction(const std::vector<std::string>& items) {
  const std::string& name = items[0];
  const FunctionTable* table = find_table(name);
  if (table == nullptr) return "ERROR: [WRONG USAGE] unknown function: " + name;
  // This comparison must precede the loop, which uses the same index for items and forms.
  if (items.size() != table->forms.size()) {
    return "ERROR: [WRONG USAGE] wrong number of arguments for function: " + name;
  }
  for (size_t i = 0; i < items.size(); ++i) {
    if (!has_form(items[i], table->forms[i])) {
      return "ERROR: [WRONG USAGE] wrong argument input for function: " + name;
    }
  }
  return std::string();
}

bool key_text_has_split(std::string_view str) {
  // A plain search of the key text is enough to find a split call without parsing: the name
  // follows a ":" and needs a "," behind it, because its separator has no default.
  return str.find(":split,") != std::string_view::npos;
}

KeySpec keystringparse(std::string_view str, bool tabcon, std::string_view option) {
  KeySpec spec;
  // A bare field number skips parts and calls altogether, so keyfieldparse can return the field
  // directly. Numbers too large for size_t become the largest one.
  if (only_digits(str)) {
    spec.plain = true;
    uint64_t field = saturated_digits_value(str);
    spec.plain_field = field > SIZE_MAX ? SIZE_MAX : static_cast<size_t>(field);
    return spec;
  }
  std::vector<std::string_view> parts = split_unescaped(str, '+');
  for (size_t p = 0; p < parts.size(); ++p) {
    KeyPart part;
    std::vector<std::string_view> pieces = split_unescaped(parts[p], ':');
    for (size_t i = 0; i < pieces.size(); ++i) {
      std::vector<std::string> items;
      for (std::string_view item : split_unescaped(pieces[i], ',')) items.push_back(unescape(item));
      // The first piece names the field and every later one is a call, applied from left to right.
      // In 2,3:lower:trim the field items are 2 and 3, followed by two calls.
      if (i == 0) {
        part.field_items = std::move(items);
        part.field = FieldSpec::make(part.field_items);
      } else {
        part.functions.push_back(make_function(std::move(items), option));
      }
    }
    // Joined parts get a TAB between them: a call appending it, after the part's own calls.
    if (tabcon && p + 1 < parts.size())
      part.functions.push_back(make_function({"suffix", "\t"}, option));
    // This runs after the joining TAB call is added. The first error in text order is the one
    // kept, since later ones find spec.error already set.
    for (const KeyFunction& function : part.functions) {
      // "sort" anywhere in a call, as its name or as an argument, orders the parts.
      for (const std::string& item : function.items) {
        if (item == "sort") spec.sort = true;
      }
      if (spec.error.empty()) spec.error = function.error;
    }
    spec.parts.push_back(std::move(part));
  }
  return spec;
}

std::string KeySpec::dump() const {
  // As an example of the other form, 1:lower+2,3 gives "[1][lower] + [2|3]".
  if (plain) return "plain " + std::to_string(plain_field);
  std::string out;
  for (size_t p = 0; p < parts.size(); ++p) {
    if (p > 0) out += " + ";
    dump_piece(parts[p].field_items, &out);
    for (const KeyFunction& function : parts[p].functions) dump_piece(function.items, &out);
  }
  if (sort) out += " sorted";
  return out;
}

std::string* KeyBuilder::fresh_buffer() {
  // Earlier buffers are still viewed by values of the same key when a new one is added, so
  // buffers_ must be a container whose elements do not move on emplace_back. Buffers are kept
  // between records, and clearing one usually saves a new allocation.
  if (buffers_used_ == buffers_.size()) buffers_.emplace_back();
  std::string* buffer = &buffers_[buffers_used_++];
  buffer->clear();
  return buffer;
}

// The result views either `value` itself or a buffer taken for this call. `value` may lie in an
// earlier buffer, which is why the text is written to a fresh one and never changed in place.
std::string_view KeyBuilder::apply(const KeyFunction& function, std::string_view value, bool utf8) {
  std::string* out;
  switch (function.kind) {
    case KeyFunctionKind::kLeftpad:
    case KeyFunctionKind::kRightpad: {
      out = fresh_buffer();
      // The padding functions take a signed length, so a saturated number is limited before the
      // conversion.
      long long length = static_cast<long long>(std::min<uint64_t>(function.length, LLONG_MAX));
      bool left = function.kind == KeyFunctionKind::kLeftpad;
      if (utf8) {
        (left ? leftpad_utf8 : rightpad_utf8)(value, length, function.text, out);
      } else {
        (left ? leftpad : rightpad)(value, length, function.text, out);
      }
      return *out;
    }
    case KeyFunctionKind::kReplace:
      if (function.replacement.is_identity()) return value;
      out = fresh_buffer();
      function.replacement.apply(value, out);
      return *out;
    case KeyFunctionKind::kMatch:
      out = fresh_buffer();
      fmatch(value, *function.pattern, function.groups, out);
      return *out;
    case KeyFunctionKind::kTrim:
      return trim(value);
    case KeyFunctionKind::kLtrim:
      return ltrim(value);
    case KeyFunctionKind::kRtrim:
      return rtrim(value);
    case KeyFunctionKind::kLower:
      out = fresh_buffer();
      out->assign(value);
      lower_in_place(out);
      return *out;
    case KeyFunctionKind::kUpper:
      out = fresh_buffer();
      out->assign(value);
      upper_in_place(out);
      return *out;
    case KeyFunctionKind::kPrefix:
      out = fresh_buffer();
      out->append(function.text);
      out->append(value);
      return *out;
    case KeyFunctionKind::kSuffix:
      out = fresh_buffer();
      out->append(value);
      out->append(function.text);
      return *out;
    // "sort" ends up here and leaves the value alone; its effect is the flag in the spec. Splits
    // are handled by keyfieldparse, because they can turn one value into several.
    default:
      return value;
  }
}

const std::vector<std::string_view>& KeyBuilder::keyfieldparse(const KeySpec& spec,
                                                               const Record& record,
                                                               const Separator& file_separator,
                                                               bool utf8, bool not_conuni) {
  keys_.clear();
  if (spec.plain) {
    keys_.push_back(record.field(spec.plain_field));
    return keys_;
  }
  if (!spec.error.empty()) throw EngineError(spec.error);
  // Releases every buffer of the previous key at once, which ends the life of the views returned
  // for it.
  buffers_used_ = 0;
  // parts_ grows but is never shrunk, so its lists keep their memory. Entries beyond the current
  // spec can hold old values, so the loops below must stop at spec.parts.size().
  if (parts_.size() < spec.parts.size()) parts_.resize(spec.parts.size());
  size_t value_count = 0;
  for (size_t p = 0; p < spec.parts.size(); ++p) {
    const KeyPart& part = spec.parts[p];
    std::vector<std::string_view>& values = parts_[p].values;
    values.clear();
    values.push_back(part.field.value(record, utf8));
    for (const KeyFunction& function : part.functions) {
      next_.clear();
      // Each call maps the whole list to a new one. A split that yields three elements makes the
      // calls behind it run three times, and one that selects nothing leaves the part without
      // values.
      for (std::string_view value : values) {
        if (function.kind == KeyFunctionKind::kSplit) {
          fsplit(value, record, file_separator, function.text, function.separator, function.all,
                 function.range, &split_, &selected_);
          next_.insert(next_.end(), split_.begin(), split_.end());
        } else {
          next_.push_back(apply(function, value, utf8));
        }
      }
      // The swap hands the old list to next_ for reuse instead of copying the views.
      values.swap(next_);
    }
    value_count += values.size();
  }

  if (spec.sort) {
    // Ordered by value in byte order, equal values by part; a value repeated within one part
    // counts once.
    sorted_.clear();
    for (size_t p = 0; p < spec.parts.size(); ++p) {
      for (std::string_view value : parts_[p].values) sorted_.emplace_back(value, p);
    }
    std::sort(sorted_.begin(), sorted_.end(), [](const auto& a, const auto& b) {
      int c = byte_order_compare(a.first, b.first);
      return c != 0 ? c < 0 : a.second < b.second;
    });
    // unique drops only neighbours, so it relies on the order by value and then part. Values b, a,
    // b in part 0 and a in part 1 leave a, a, b: the a of each part stays, the second b of part 0
    // goes.
    sorted_.erase(std::unique(sorted_.begin(), sorted_.end(),
                              [](const auto& a, const auto& b) {
                                return a.second == b.second && a.first == b.first;
                              }),
                  sorted_.end());
    // Without not_conuni every value is a key of its own; with it they are run together, giving
    // "aab" for that example.
    if (!not_conuni) {
      for (const auto& entry : sorted_) keys_.push_back(entry.first);
      return keys_;
    }
    joined_.clear();
    for (const auto& entry : sorted_) joined_.append(entry.first);
    // The view is taken only after the last append, since growing joined_ may move its text.
    keys_.push_back(joined_);
    return keys_;
  }

  // In part order, and with no key at all when splits left every part empty.
  if (!not_conuni) {
    for (size_t p = 0; p < spec.parts.size(); ++p) {
      keys_.insert(keys_.end(), parts_[p].values.begin(), parts_[p].values.end());
    }
    return keys_;
  }
  // A single value is passed on as the view it already is, without a copy. Other parts may be
  // empty after a split, so the loop looks for the one that has it.
  if (value_count == 1) {
    for (size_t p = 0; p < spec.parts.size(); ++p) {
      if (!parts_[p].values.empty()) keys_.push_back(parts_[p].values[0]);
    }
    return keys_;
  }
  // With no values at all this still gives one key, an empty one.
  joined_.clear();
  for (size_t p = 0; p < spec.parts.size(); ++p) {
    for (std::string_view value : parts_[p].values) joined_.append(value);
  }
  keys_.push_back(joined_);
  return keys_;
}

}  // namespace morvane
