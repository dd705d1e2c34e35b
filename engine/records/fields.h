// Splitting a record into numbered fields. A separator of one blank splits at runs of white
// space (blank, tab, LF, VT, FF, CR) and ignores white space at both ends; any other single
// character splits literally at every occurrence; a longer separator is a regular expression
// whose leftmost non-overlapping matches separate the fields. Fields are views into the record
// text and stay valid as long as that text does. Splitting reuses the caller's vector and
// allocates nothing once the vector has grown to the widest record.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace morvane {

class Regex;

struct Separator {
  enum class Kind { kWhiteSpace, kCharacter, kPattern };

  // The separator for the option text `fs` (tabs and line feeds already decoded).
  static Separator make(std::string_view fs);

  Kind kind = Kind::kWhiteSpace;
  char character = ' ';
  const Regex* pattern = nullptr;
  std::string text = " ";    // the separator as given
  std::string output = " ";  // the text that joins fields into a line
  // Faster forms of some patterns, found when the separator is made; splitting gives the same
  // fields as running the pattern. `literal`: the one text the pattern can match (";;", "[ ]"),
  // else empty. `one_of`: for a pattern that is one bracket expression ("[,;]", "[^0-9]"),
  // the bytes it matches (`is_one_of` set).
  std::string literal;
  bool is_one_of = false;
  std::array<bool, 256> one_of{};
};

// Splits `text` into `fields` (cleared first). An empty text gives no field for white space
// and one empty field for the other separators.
void split_fields(std::string_view text, const Separator& separator,
                  std::vector<std::string_view>* fields);

// The number of fields split_fields would give, without keeping them (a record of millions of
// fields costs no memory per field).
size_t count_fields(std::string_view text, const Separator& separator);

// Field `number` of `text` (0: the whole text; "" beyond the last field) for a blank or
// one-character separator, without splitting off the others: what Record::field(number) gives
// after assign_leading(text, separator, number).
std::string_view leading_field(std::string_view text, const Separator& separator, size_t number);

// The current record of a file with its fields 1..N; field 0 is the whole record.
class Record {
 public:
  // Takes `text` (which must outlive the record's use) and splits it.
  void assign(std::string_view text, const Separator& separator);
  // As assign, but a blank or one-character separator splits off only the first `count`
  // fields (field_count() is then at most `count`): for readers that need no more.
  void assign_leading(std::string_view text, const Separator& separator, size_t count);

  std::string_view text() const { return text_; }
  size_t field_count() const { return fields_.size(); }
  // Field `number` (1-based); 0 is the whole record; a number beyond the last field is ""
  // (a view with a valid pointer, so that it can be copied like any other field).
  std::string_view field(size_t number) const {
    if (number == 0) return text_;
    return number <= fields_.size() ? fields_[number - 1] : std::string_view("");
  }
  const std::vector<std::string_view>& fields() const { return fields_; }

  // Rebuilding the record field by field (the CSV re-split does this): begin_rebuild() gives an
  // empty buffer of the record's own; each new field is appended to it and closed with
  // end_rebuild_field(start), where `start` is the buffer size before the field was appended.
  // The current text and fields stay valid until finish_rebuild() makes the buffer the record.
  std::string& begin_rebuild();
  void end_rebuild_field(size_t start);
  void finish_rebuild();

 private:
  std::string_view text_;
  std::vector<std::string_view> fields_;
  std::string owned_;
  std::string rebuild_;
  std::vector<std::pair<size_t, size_t>> rebuild_spans_;
};

}  // namespace morvane
