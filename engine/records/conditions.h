// Record conditions: tests of the form field:operator:value, joined by AND or OR (any letter
// case; AND when no word stands between two tests; AND binds tighter than OR). The field is a
// field spec as in keys (field[,position[,length]], split at plain commas) or the word
// "line_no1" / "line_no2" for the record number. Operators: "~" and "!~" (regular expression),
// "==" and "!=" (as numbers when both sides are whole numbers, else as bytes), "gt" and "st"
// (numeric), "bw" (numeric, both bounds included, the value written "low,high"). A backquote
// before ":" makes the colon part of an item.
//
// A condition is parsed once per input file; its errors are raised when it is first evaluated
// (a wrong operator only when a record reaches that test), so a file without data records
// never reports them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/records/fields.h"
#include "engine/records/key_spec.h"

namespace morvane {

class Regex;

// Reading of a file goes on (kReadOn), a record-number condition has been met (kMet), or
// reading stops before the next record (kStop).
enum ReadContinue { kStop = 0, kReadOn = 1, kMet = 2 };

class Condition {
 public:
  // `text` is the option text ("0": every record passes). `allow_early_end`: a condition made
  // of one record-number test (other than ~, !~, !=) may end reading once it stops holding.
  static Condition parse(std::string_view text, bool allow_early_end, std::string_view option = "");

  // One line describing the parsed form, e.g. "[1 == a OR] [2 ~ ^x AND]".
  std::string dump() const;
  // True when every record passes ("0").
  bool always_true() const { return always_true_; }
  // True when a test looks at the record number (whether a record passes then depends on the
  // records before it).
  bool uses_record_numbers() const {
    for (const Test& test : tests_) {
      if (test.line_number) return true;
    }
    return false;
  }

 private:
  friend bool conditiontrue(const Condition& condition, const Record& record, bool utf8,
                            uint64_t file_number, int* readcontinue);

  enum class Operator {
    kMatch,
    kNoMatch,
    kEqual,
    kNotEqual,
    kGreater,
    kSmaller,
    kBetween,
    kUnknown
  };
  struct Test {
    std::vector<std::string> field_items;
    FieldSpec field;
    bool line_number = false;  // "line_no1" / "line_no2"
    std::string operator_text;
    Operator op = Operator::kUnknown;
    std::string value;
    const Regex* pattern = nullptr;  // ~ and !~
    double number = 0;               // gt and st
    bool between_valid = false;      // bw: the value starts with two comma-free texts
    double low = 0, high = 0;        // bw
    bool connective_or = false;      // the word after this test
  };

  std::string text_;
  bool always_true_ = true;
  bool early_end_ = false;
  std::string error_;  // raised at the first evaluation
  std::vector<Test> tests_;
};

// True when `record` (its number in the file, header records counted, is `file_number`)
// satisfies `condition`. A record-number condition that can end reading early updates
// `*readcontinue`. Throws EngineError for a malformed condition.
bool conditiontrue(const Condition& condition, const Record& record, bool utf8,
                   uint64_t file_number, int* readcontinue);

}  // namespace morvane
