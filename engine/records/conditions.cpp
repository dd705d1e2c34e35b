/*
 * Turns a colon-separated condition text into a list of tests once, then evaluates that list
 * against one record at a time. Parsing groups the items in threes, with an optional joining word
 * between groups, and prepares patterns and numeric bounds for reuse. Malformed text does not
 * throw here: the message is stored and conditiontrue raises it. For a lone record-number test,
 * evaluation also updates a reading state that the caller must carry from record to record.
 */
#include "engine/records/conditions.h"

#include <charconv>

#include "engine/common/errors.h"
#include "engine/common/numbers.h"
#include "engine/common/regex.h"
#include "engine/records/key_functions.h"

namespace morvane {
namespace {

// Items separated by ":"; a backquote before ":" keeps the colon in the item.
std::vector<std::string> split_items(std::string_view text) {
  // Starting with one empty item makes empty text yield one item and keeps back() valid
  // throughout.
  std::vector<std::string> items(1);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == ':') {
      if (i > 0 && text[i - 1] == '`') {
        // The backquote is already the item's last character, so overwriting it leaves a plain
        // colon: a`:b becomes a:b.
        items.back().back() = ':';
        continue;
      }
      items.emplace_back();
      continue;
    }
    items.back() += text[i];
  }
  return items;
}

// Keeps empty pieces and returns at least one item, even for empty text.
std::vector<std::string> split_commas(std::string_view text) {
  std::vector<std::string> items;
  size_t start = 0;
  for (;;) {
    size_t comma = text.find(',', start);
    if (comma == std::string_view::npos) {
      items.emplace_back(text.substr(start));
      return items;
    }
    items.emplace_back(text.substr(start, comma - start));
    start = comma + 1;
  }
}

}  // namespace

Condition Condition::parse(std::string_view text, bool allow_early_end, std::string_view option) {
  Condition condition;
  condition.text_ = std::string(text);
  if (text == "0") return condition;
  condition.always_true_ = false;

  std::vector<std::string> items = split_items(text);
  std::vector<std::string> kept;
  std::vector<bool> connective_or;
  for (size_t i = 0; i < items.size(); ++i) {
    kept.push_back(items[i]);
    // A length divisible by three marks the end of a test. In 1:==:a:or:2:==:b the word "or" is
    // stepped over and never enters kept, which ends with six parts and two connectives.
    if (kept.size() % 3 != 0) continue;
    // The word after a test joins it to the next one; none means AND, and the last test's
    // word is OR.
    if (i + 1 == items.size()) {
      connective_or.push_back(true);
      continue;
    }
    std::string word = upper(items[i + 1]);
    if (word == "AND" || word == "OR") {
      connective_or.push_back(word == "OR");
      ++i;
    } else {
      connective_or.push_back(false);
    }
  }
  // 1:~:a:2 leaves four parts and fails here. There is at least one item, so passing this check
  // also guarantees a first test for front() below.
  if (kept.size() % 3 != 0) {
    condition.error_ = "ERROR: [WRONG USAGE] too many or too few arguments for " + condition.text_;
    return condition;
  }

  for (size_t k = 0; k * 3 < kept.size(); ++k) {
    Test test;
    test.field_items = split_commas(kept[3 * k]);
    test.line_number = test.field_items.size() == 1 &&
                       (test.field_items[0] == "line_no1" || test.field_items[0] == "line_no2");
    test.field = FieldSpec::make(test.field_items);
    test.operator_text = kept[3 * k + 1];
    test.value = kept[3 * k + 2];
    test.connective_or = connective_or[k];
    const std::string& op = test.operator_text;
    if (op == "~" || op == "!~") {
      test.op = op == "~" ? Operator::kMatch : Operator::kNoMatch;
      test.pattern = &Regex::get(test.value);
      // The first invalid pattern's message is kept and applies to the whole condition, even where
      // evaluation would have skipped that test.
      if (condition.error_.empty()) {
        condition.error_ = invalid_pattern_message(*test.pattern, option);
      }
    } else if (op == "==") {
      test.op = Operator::kEqual;
    } else if (op == "!=") {
      test.op = Operator::kNotEqual;
    } else if (op == "gt" || op == "st") {
      test.op = op == "gt" ? Operator::kGreater : Operator::kSmaller;
      test.number = number_value(test.value);
    } else if (op == "bw") {
      test.op = Operator::kBetween;
      size_t comma = test.value.find(',');
      // Unless both bounds are non-empty, between_valid stays false and the test fails without an
      // error. Text after a second comma is ignored: 10,20,30 means 10 to 20.
      if (comma != std::string::npos && comma > 0) {
        size_t end = test.value.find(',', comma + 1);
        std::string_view high =
            std::string_view(test.value)
                .substr(comma + 1, end == std::string::npos ? std::string::npos : end - comma - 1);
        if (!high.empty()) {
          test.between_valid = true;
          test.low = number_value(std::string_view(test.value).substr(0, comma));
          test.high = number_value(high);
        }
      }
    }
    condition.tests_.push_back(std::move(test));
  }
  // Record numbers only grow, so such a test selects one contiguous block of records.
  const Test& first = condition.tests_.front();
  // Operators whose matches can resume after a miss are excluded: line_no1:!=:2 holds for record
  // 1, fails for 2 and holds again from 3.
  condition.early_end_ = allow_early_end && condition.tests_.size() == 1 && first.line_number &&
                         first.op != Operator::kMatch && first.op != Operator::kNoMatch &&
                         first.op != Operator::kNotEqual;
  return condition;
}

std::string Condition::dump() const {
  if (always_true_) return "always";
  if (!error_.empty()) return "error";
  // Indexed by the enum's value, so the entries must stay in the order of Operator.
  static const char* const kNames[] = {"~", "!~", "==", "!=", "gt", "st", "bw", "?"};
  std::string out;
  for (size_t k = 0; k < tests_.size(); ++k) {
    const Test& test = tests_[k];
    if (k > 0) out += ' ';
    out += '[';
    for (size_t i = 0; i < test.field_items.size(); ++i) {
      if (i > 0) out += ',';
      out += test.field_items[i];
    }
    out += ' ';
    out += test.op == Operator::kUnknown ? test.operator_text : kNames[static_cast<int>(test.op)];
    out += ' ';
    out += test.value;
    out += test.connective_or ? " OR]" : " AND]";
  }
  if (early_end_) out += " early";
  return out;
}

// One running result suffices because AND binds tighter than OR. In "a AND b OR c" with a false, b
// is skipped, the result stays false and c decides; with a and b true, the OR after b ends the
// loop.
bool conditiontrue(const Condition& condition, const Record& record, bool utf8,
                   uint64_t file_number, int* readcontinue) {
  using Operator = Condition::Operator;
  if (condition.always_true_) return true;
  if (!condition.error_.empty()) throw EngineError(condition.error_);

  char number_text[24];
  std::string_view record_number;
  bool result = false;
  const std::vector<Condition::Test>& tests = condition.tests_;
  for (size_t k = 0; k < tests.size(); ++k) {
    // A failed test followed by AND makes the next test irrelevant.
    if (k > 0 && !result && !tests[k - 1].connective_or) continue;
    const Condition::Test& test = tests[k];
    std::string_view tested;
    if (test.line_number) {
      // Formatted once per call and shared by later record-number tests; 24 characters exceed the
      // 20 digits of the largest uint64_t.
      if (record_number.empty()) {
        auto end = std::to_chars(number_text, number_text + sizeof number_text, file_number).ptr;
        record_number = std::string_view(number_text, static_cast<size_t>(end - number_text));
      }
      tested = record_number;
    } else {
      tested = test.field.value(record, utf8);
    }
    switch (test.op) {
      case Operator::kMatch:
        result = test.pattern->matches(tested);
        break;
      case Operator::kNoMatch:
        result = !test.pattern->matches(tested);
        break;
      case Operator::kEqual:
        result = compare_values(tested, test.value) == 0;
        break;
      case Operator::kNotEqual:
        result = compare_values(tested, test.value) != 0;
        break;
      case Operator::kGreater:
        result = number_value(tested) > test.number;
        break;
      case Operator::kSmaller:
        result = number_value(tested) < test.number;
        break;
      case Operator::kBetween: {
        double value = number_value(tested);
        result = test.between_valid && test.low <= value && value <= test.high;
        break;
      }
      case Operator::kUnknown:
        throw EngineError("ERROR: [WRONG USAGE] wrong condition operator " + test.operator_text +
                          " for condition " + condition.text_);
    }
    if (result && test.connective_or) break;
  }

  // A miss stops reading only after a hit. For line_no1:bw:2,3, starting from kReadOn, records 1
  // to 4 leave kReadOn, kMet, kMet and kStop.
  if (condition.early_end_ && readcontinue != nullptr) {
    if (result) {
      *readcontinue = kMet;
    } else if (*readcontinue == kMet) {
      *readcontinue = kStop;
    }
  }
  return result;
}

}  // namespace morvane
